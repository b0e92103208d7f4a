// The main window's commands that lead to the other windows: the data display
// opens on the memory selected here at the upper half's first row, and the
// about box is reached from the window's own menu key.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <thread>

#include "console/app/termination.h"
#include "console/fixture_installation.h"
#include "console/windows/data_display/DataDisplay.h"
#include "console/windows/dialogs/FileLoadDlgTemplate.h"
#include "console/windows/dialogs/FileSaveDlgTemplate.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "platform/replacing_file.h"
#include "service/launchers.h"
#include "ui/combo_box.h"
#include "ui/list_view.h"

namespace {

namespace id = console::main_id;
using console_test::FixtureInstallation;
using console_test::StartedConsole;

// Records the caption of every modal dialog and runs it through `script`.
class RecordingDialogs final : public ui::ModalHook {
  public:
    RecordingDialogs() { ui::SetModalHook(this); }
    ~RecordingDialogs() override { ui::SetModalHook(nullptr); }
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        boxes.push_back(request.text);
        return ui::kIdOk;
    }
    int RunDialog(ui::Dialog& dialog) override {
        dialogs.push_back(dialog.Caption());
        return script ? script(dialog) : ui::kIdCancel;
    }
    std::vector<std::string> boxes;
    std::vector<std::string> dialogs;
    std::function<int(ui::Dialog&)> script;  // else cancelled
};

// MEM_A (1,024 bytes) with a page whose first row is at 0x40, and MEM_B without pages.
void WriteSite(FixtureInstallation& fixture) {
    fixture.WriteDefinitions(console_test::HeaderWithSwitches(1, "TITLE"),
                             {fixture.Memory("MEM_A", 1024), fixture.Memory("MEM_B", 64)});
    fixture.WriteSystemIni({"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini"});
    FixtureInstallation::WriteFile(fixture.SiteFolder() / "set" / "a.csv",
                                   "comment,offset,type,name,initial,comment\r\n"
                                   "0x40,B,first,0,\r\n"
                                   "0x41,B,second,0,\r\n");
    fixture.WriteSiteIni("site.ini",
                         {"INITIAL_ZRV_NAME_001=MEM_A", "INITIAL_FILE_NAME_001_01=a.csv",
                          "INITIAL_TITLE_NAME_001_01=A", "INITIAL_ZRV_NAME_002=MEM_B"});
}

TEST(MainWindowCommands, BinaryDisplayOpensTheSelectedMemoryAtTheFirstRowShown) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    RecordingDialogs dialogs;
    StartedConsole console;
    ASSERT_EQ(console.app.StartupState, kStartupClean);
    CDIALOG_IMAGEDISP& display = *console.app.DataDisplay;
    ASSERT_FALSE(display.isVisible());

    console.window->SendCommand(id::kBinaryDisplay);

    EXPECT_TRUE(display.isVisible());
    EXPECT_EQ(display.Model().SourceName, "【001】MEM_A");
    EXPECT_EQ(display.Model().SourceSize(), 1024u);
    EXPECT_EQ(display.Model().Page().Start(), 0x40u);
    EXPECT_TRUE(display.IsTimerRunning(CDIALOG_IMAGEDISP::kRefreshTimer));
    EXPECT_TRUE(dialogs.boxes.empty());
}

// A data file loaded without its management file into another memory than the one shown: that
// memory becomes current, and the memory list follows it.
TEST(MainWindowCommands, ALoadWithoutManagementFileShowsTheLoadedMemoryInTheList) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    FixtureInstallation::WriteFile(fixture.SiteFolder() / "img" / "raw.bin",
                                   std::string(16, '\x5A'));
    RecordingDialogs dialogs;
    StartedConsole console;
    CZORVEKDlg& window = *console.window;
    auto* memories = window.Item<ui::ComboBox>(id::kMemoryList);
    ASSERT_EQ(memories->CurSel(), 0);
    dialogs.script = [](ui::Dialog& loading) {
        loading.Item<ui::ListView>(console::file_load_id::kList)->SelectRow(0);
        loading.Item<ui::ComboBox>(console::file_load_id::kMemoryList)->SetCurSel(1);
        loading.SendCommand(console::file_load_id::kMemoryList, ui::Notification::SelectionChanged);
        loading.SendCommand(console::file_load_id::kList, ui::Notification::DoubleClicked);
        return loading.result();
    };

    window.SendCommand(id::kImageLoad);

    EXPECT_EQ(memories->CurSel(), 1);
    EXPECT_EQ(console.app.Memory.CurrentMemorySize, 64u);
    EXPECT_EQ(console.app.Memory.CurrentMemoryBase[15], 0x5A);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front();
}

// Another console's save writes into the img folder: this one waits its turn with the
// application's timers running, and writes once the other is done.
TEST(MainWindowCommands, ASaveThatWaitsItsTurnKeepsTheTimersRunning) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    RecordingDialogs dialogs;
    StartedConsole console;
    const std::filesystem::path img = fixture.SiteFolder() / "img";
    platform::files::FolderWriteLock otherSave;
    ASSERT_TRUE(otherSave.Take((img / "other.mng").string()));
    bool timerRan = false;
    dialogs.script = [&](ui::Dialog& saving) {
        saving.SetItemText(console::file_save_id::kFileName, "snap");
        QTimer::singleShot(0, [&] {
            timerRan = true;
            otherSave.Release();
        });
        saving.SendCommand(ui::kIdOk);
        return saving.result();
    };

    console.window->SendCommand(id::kImageSave);

    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(dialogs.boxes.empty()) << dialogs.boxes.front();
    std::error_code missing;
    EXPECT_EQ(std::filesystem::file_size(img / "snap.bin", missing), 1024u);
    EXPECT_TRUE(std::filesystem::exists(img / "snap.mng"));
}

// Another process that holds the img folder's lock, as another console's save does, until it is
// told to let go.
class OtherSaveProcess {
  public:
    explicit OtherSaveProcess(const std::filesystem::path& folder) {
        int held[2];
        int release[2];
        if (::pipe2(held, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            // Only calls that are safe after a fork of a threaded process.
            ::close(release[1]);
            const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            char byte = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0 ? 'H' : 'F';
            (void)!::write(held[1], &byte, 1);
            (void)!::read(release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(held[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char byte = 0;
        holds_ = child_ > 0 && ::read(held[0], &byte, 1) == 1 && byte == 'H';
        ::close(held[0]);
    }
    ~OtherSaveProcess() { Release(); }
    OtherSaveProcess(const OtherSaveProcess&) = delete;
    OtherSaveProcess& operator=(const OtherSaveProcess&) = delete;

    bool Holds() const { return holds_; }
    // Returns once the other process has ended, and with it its lock.
    void Release() {
        if (releaseFd_ >= 0) ::close(releaseFd_);
        releaseFd_ = -1;
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
        child_ = -1;
        holds_ = false;
    }

  private:
    pid_t child_ = -1;
    int releaseFd_ = -1;
    bool holds_ = false;
};

// Real message boxes; the save dialog gets a name and OK.
class SavingUser final : public ui::ModalHook {
  public:
    SavingUser() { ui::SetModalHook(this); }
    ~SavingUser() override { ui::SetModalHook(nullptr); }
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        boxes.push_back(request.text);
        if (onBox) onBox();
        return ui::ModalHook::ShowMessageBox(request);
    }
    int RunDialog(ui::Dialog& saving) override {
        saving.SetItemText(console::file_save_id::kFileName, "snap");
        saving.SendCommand(ui::kIdOk);
        return saving.result();
    }
    std::vector<std::string> boxes;
    std::function<void()> onBox;
};

// The children the window's thread has started, each with whether it has ended.
std::map<pid_t, bool> Children() {
    std::map<pid_t, bool> ended;
    std::ifstream children("/proc/self/task/" + std::to_string(::getpid()) + "/children");
    for (pid_t child; children >> child;) {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t state = line.rfind(") ");
        ended[child] = state == std::string::npos || line[state + 2] == 'Z';
    }
    return ended;
}

QMessageBox* OpenBox() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

// A save waits its turn while another process's save holds the img folder, and a launch that
// failed meanwhile opens its box: the box shows the normal pointer and takes the user's Enter
// while the main window still takes nothing, and the save goes on to write once the folder is free.
TEST(MainWindowCommands, ABoxOpenedWhileASaveWaitsIsAnsweredAndTheSaveGoesOn) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    SavingUser user;
    StartedConsole console;
    const std::filesystem::path img = fixture.SiteFolder() / "img";
    OtherSaveProcess otherSave(img);
    ASSERT_TRUE(otherSave.Holds());
    const std::map<pid_t, bool> before = Children();
    ASSERT_TRUE(service::RunCommand({"false"}));
    // Ended before the save's tries of the lock begin, so that its report comes within them.
    const auto launchEnded = [&before] {
        for (const auto& [child, ended] : Children()) {
            if (before.count(child) == 0 && !ended) return false;
        }
        return true;
    };
    while (!launchEnded()) std::this_thread::yield();

    // The launch watch of the running console, which reports the failure once it has ended.
    std::vector<Qt::CursorShape> cursorsWhileWaiting;
    QTimer launchWatch;
    QObject::connect(&launchWatch, &QTimer::timeout, [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        cursorsWhileWaiting.push_back(cursor != nullptr ? cursor->shape() : Qt::BitmapCursor);
        service::ReportEndedLaunches();
    });
    launchWatch.start(0);
    int tries = 0;
    Qt::CursorShape cursorOverTheBox = Qt::BitmapCursor;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QMessageBox* box = OpenBox();
        if (box == nullptr) return;
        if (tries++ == 0) {
            launchWatch.stop();
            cursorOverTheBox = QApplication::overrideCursor()->shape();
            QTest::keyClick(console.window.data(), Qt::Key_Escape);  // ignored while it waits
            otherSave.Release();
        }
        QTest::keyClick(box, Qt::Key_Return);
        if (tries == 20) box->hide();  // never answered: the test fails instead of hanging
    });
    user.onBox = [&answer] { answer.start(0); };

    console.window->SendCommand(id::kImageSave);
    answer.stop();
    launchWatch.stop();

    ASSERT_EQ(user.boxes.size(), 1u);
    EXPECT_NE(user.boxes[0].find("コマンドが失敗しました。"), std::string::npos) << user.boxes[0];
    EXPECT_EQ(tries, 1) << "the box did not take the key";
    EXPECT_EQ(cursorOverTheBox, Qt::ArrowCursor);
    EXPECT_NE(std::find(cursorsWhileWaiting.begin(), cursorsWhileWaiting.end(), Qt::WaitCursor),
              cursorsWhileWaiting.end());
    EXPECT_FALSE(console.window->IsDestroyed());
    std::error_code missing;
    EXPECT_EQ(std::filesystem::file_size(img / "snap.bin", missing), 1024u);
    EXPECT_TRUE(std::filesystem::exists(img / "snap.mng"));
}

// A termination signal heard while a save waits its turn ends the console at once: the memories
// the save would read are not closed under it, nothing is written, and the memories are removed
// as at a normal end. The other save holds the folder all the while, so that the save could not
// go on before the signal is heard, however late that is.
TEST(MainWindowCommandsDeathTest, ATerminationSignalDuringASavesWaitEndsTheConsoleWithoutWriting) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    const std::filesystem::path img = fixture.SiteFolder() / "img";
    EXPECT_EXIT(
        {
            RecordingDialogs dialogs;
            StartedConsole console;
            const console::TerminationHandler termination(console.app);
            platform::files::FolderWriteLock otherSave;
            if (!otherSave.Take((img / "other.mng").string())) std::_Exit(3);
            dialogs.script = [&](ui::Dialog& saving) {
                saving.SetItemText(console::file_save_id::kFileName, "snap");
                QTimer::singleShot(0, [] { std::raise(SIGTERM); });
                saving.SendCommand(ui::kIdOk);
                return saving.result();
            };
            console.window->SendCommand(id::kImageSave);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(std::filesystem::exists(img / "snap.bin"));
    EXPECT_FALSE(std::filesystem::exists(img / "snap.mng"));
    for (const std::string& name : fixture.MemoryNames()) {
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/dev/shm") / name)) << name;
    }
}

TEST(MainWindowCommands, AboutBoxIsTheVersionDialog) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    RecordingDialogs dialogs;
    StartedConsole console;

    console.window->OnAbout();

    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0], "ZORVEKのﾊﾞｰｼﾞｮﾝ情報");
}

}  // namespace
