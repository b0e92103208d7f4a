// The main window's commands that lead to the other windows: the data display
// opens on the memory selected here at the upper half's first row, and the
// about box is reached from the window's own menu key.

#include <gtest/gtest.h>

#include <QTimer>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "console/app/termination.h"
#include "console/fixture_installation.h"
#include "console/windows/data_display/DataDisplay.h"
#include "console/windows/dialogs/FileLoadDlgTemplate.h"
#include "console/windows/dialogs/FileSaveDlgTemplate.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "platform/replacing_file.h"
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

// A termination signal heard while a save waits its turn (the other save ends just then) ends
// the console at once: the memories the save would read are not closed under it, nothing is
// written, and the memories are removed as at a normal end.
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
                QTimer::singleShot(0, [&] {
                    std::raise(SIGTERM);
                    otherSave.Release();
                });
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
