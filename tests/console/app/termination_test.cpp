// A termination signal heard while a box is open inside a command or a timer's tick ends the
// console there: the memories are closed as at a normal end, the process ends with 0, and the
// command that opened the box never goes on to read or write anything.

#include "console/app/termination.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "console/answering_hook.h"
#include "console/fixture_installation.h"
#include "console/windows/dialogs/FileLoadDlgTemplate.h"
#include "console/windows/dialogs/FileSaveDlgTemplate.h"
#include "console/windows/dialogs/FileSelectDlg3Template.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "console/windows/sequence/SequenceDialog.h"
#include "console/windows/sequence/SequenceDialogTemplate.h"
#include "platform/shared_memory.h"
#include "service/image_file.h"
#include "support/file_bytes.h"
#include "ui/list_view.h"

namespace {

namespace fs = std::filesystem;
using console_test::FixtureInstallation;
using console_test::StartedConsole;

constexpr std::size_t kMemorySize = 4096;
// The sequence window's timers: one statement a tick, and the loop block's tick.
constexpr int kStepTimer = 2011;
constexpr int kLoopTimer = 2013;

QMessageBox* OpenBox() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && box->isVisible()) return box;
    }
    return nullptr;
}

// The user of the console: dialogs through `dialogScript`, questions answered Yes and notes OK at
// once, except the box whose text begins with `interruptedBox`. That one is a real box, and a
// termination signal comes while it is open. It is answered only when the console, instead of
// ending, has gone on (its main window destroyed) or has run many turns of its loop without
// hearing the signal: then the command below it goes on, and the test fails instead of hanging.
class InterruptedUser final : public ui::ModalHook {
  public:
    explicit InterruptedUser(std::string interruptedBox)
        : interruptedBox_(std::move(interruptedBox)) {
        ui::SetModalHook(this);
    }
    ~InterruptedUser() override { ui::SetModalHook(nullptr); }

    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        if (!request.text.starts_with(interruptedBox_)) {
            return request.buttons == ui::MessageButtons::YesNo ? ui::kIdYes : ui::kIdOk;
        }
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        int turns = 0;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [this, &turns] {
            QMessageBox* box = OpenBox();
            const bool consoleWentOn = window != nullptr && window->IsDestroyed();
            if (box != nullptr && (consoleWentOn || ++turns == 1000)) box->defaultButton()->click();
        });
        answer.start(0);
        return ui::ModalHook::ShowMessageBox(request);
    }
    int RunDialog(ui::Dialog& dialog) override {
        if (dialogScript) dialogScript(dialog);
        return dialog.result() == ui::kIdOk ? ui::kIdOk : ui::kIdCancel;
    }

    std::function<void(ui::Dialog&)> dialogScript;
    QPointer<CZORVEKDlg> window;

  private:
    std::string interruptedBox_;
};

// MEM_A is selected at the start; this process holds it too, as a target would, so that what the
// console wrote into it can be read after the console has ended.
class TerminationInABox : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture_.WriteDefinitions(console_test::HeaderWithSwitches(1, "TITLE"),
                                  {fixture_.Memory("MEM_A", kMemorySize)});
        fixture_.WriteSystemIni({"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini"});
        fixture_.WriteSiteIni("site.ini", {"INITIAL_ZRV_NAME_001=MEM_A"});
        fs::create_directories(fixture_.SiteFolder() / "log");
        ASSERT_EQ(target_.Open(fixture_.MemoryNames().front(), kMemorySize),
                  platform::SharedMemoryResult::Created);
    }
    void TearDown() override {
        target_.Close();
        platform::SharedMemory::Remove(fixture_.MemoryNames().front());
    }

    std::string TargetBytes() const {
        return std::string(static_cast<const char*>(target_.View()), kMemorySize);
    }

    // In a child process: the started console with its termination handler; `prepare` runs
    // first, `interrupted` inside the application's event loop. The child must end with 0.
    void ExpectEndAtTheBox(InterruptedUser& user,
                           const std::function<void(StartedConsole&)>& prepare,
                           const std::function<void(StartedConsole&)>& interrupted) {
        EXPECT_EXIT(
            {
                StartedConsole console;
                const console::TerminationHandler termination(console.app);
                user.window = console.window;
                prepare(console);
                console_test::RunInEventLoop([&] { interrupted(console); });
                std::_Exit(3);  // the console went on after the signal
            },
            ::testing::ExitedWithCode(0), "");
    }

    FixtureInstallation fixture_;
    platform::SharedMemory target_;
};

// A loop block's failing statement writes its error line into the site log, which a symbolic
// link has replaced: the box that says so opens inside the loop's tick. The block's next
// statement, a set into the memory, never runs.
TEST_F(TerminationInABox, InsideALoopBlocksTickTheNextStatementNeverRuns) {
    FixtureInstallation::WriteFile(fixture_.SiteFolder() / "seq" / "block.csv",
                                   "item,1,0,0,ブロック\r\nfor\r\nset,5000,B,1,\r\nset,0,B,7,\r\n"
                                   "endfor\r\nsleep,100000,,,待つ\r\n");
    const fs::path elsewhere = fixture_.Root() / "elsewhere.txt";
    InterruptedUser user("ファイルがシンボリックリンクのため");
    user.dialogScript = [](ui::Dialog& pick) {
        auto& list = *pick.Item<ui::ListView>(console::file_select_id::kList);
        for (int row = 0; row < list.ItemCount(); ++row) {
            if (list.ItemText(row, 0) == "block.csv") list.SelectRow(row);
        }
        pick.SendCommand(console::file_select_id::kSelect);
    };
    ExpectEndAtTheBox(
        user,
        [&](StartedConsole& console) {
            CDIALOG_SEQTEST_dlg& sequence = *console.app.SequenceDialog;
            console.window->SendCommand(console::main_id::kSequence);
            sequence.SendCommand(console::sequence_id::kLoad);
            sequence.SendCommand(console::sequence_id::kStart);
            for (int tick = 0; tick < 30 && sequence.Runner().State().BlockRunning == 0; ++tick) {
                sequence.OnTimer(kStepTimer);
            }
            if (sequence.Runner().State().BlockRunning == 0) std::_Exit(4);
            const fs::path log = console.app.IniFile.SiteLogFile;
            fs::remove(log);
            FixtureInstallation::WriteFile(elsewhere, "");
            fs::create_symlink(elsewhere, log);
        },
        [](StartedConsole& console) { console.app.SequenceDialog->OnTimer(kLoopTimer); });
    EXPECT_EQ(TargetBytes()[0], 0) << "the block's set ran after the signal";
    EXPECT_EQ(fs::file_size(elsewhere), 0u);
}

// The data file of an image is shorter than its range: the load says so and reads what there is,
// unless a termination signal comes while it says so.
TEST_F(TerminationInABox, AfterTheLoadsShortReadWarningNothingIsRead) {
    service::ImageRecord record;
    record.MemoryName = "def_MEM_A";
    record.MemorySize = kMemorySize;
    record.RangeSize = 0x400;
    record.MaskPattern = service::kImageMaskPattern;
    const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
    const fs::path img = fixture_.SiteFolder() / "img";
    testing_support::WriteFileBytes(
        img / "short.mng", std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    testing_support::WriteFileBytes(img / "short.bin", std::string(0x200, 'Z'));
    InterruptedUser user("共有メモリイメージファイル読み込みサイズが");
    user.dialogScript = [](ui::Dialog& loading) {
        loading.Item<ui::ListView>(console::file_load_id::kList)->SelectRow(0);
        loading.SendCommand(console::file_load_id::kList, ui::Notification::DoubleClicked);
    };
    ExpectEndAtTheBox(
        user, [](StartedConsole&) {},
        [](StartedConsole& console) { console.window->SendCommand(console::main_id::kImageLoad); });
    EXPECT_EQ(TargetBytes(), std::string(kMemorySize, '\0')) << "read after the signal";
}

// A save into a data file at a position finds less room there than its range: the save says it
// writes what fits, unless a termination signal comes while it says so.
TEST_F(TerminationInABox, AfterTheSavesShortWriteWarningNothingIsWritten) {
    service::ImageRecord record;
    record.MemoryName = "def_MEM_A";
    record.MemorySize = kMemorySize;
    record.RangeSize = 0x400;
    record.PositionKind = service::kImageBytePosition;
    record.DataFileName = "positioned.dat";
    record.MaskPattern = service::kImageMaskPattern;
    const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
    const std::string management(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const fs::path img = fixture_.SiteFolder() / "img";
    testing_support::WriteFileBytes(img / "snap.mng", management);
    testing_support::WriteFileBytes(img / "positioned.dat", std::string(100, 'Z'));
    std::memset(target_.View(), 0x11, kMemorySize);
    InterruptedUser user("共有メモリイメージファイル書き込みサイズが");
    user.dialogScript = [](ui::Dialog& saving) {
        saving.SetItemText(console::file_save_id::kFileName, "snap");
        saving.SendCommand(ui::kIdOk);
    };
    ExpectEndAtTheBox(
        user, [](StartedConsole&) {},
        [](StartedConsole& console) { console.window->SendCommand(console::main_id::kImageSave); });
    EXPECT_EQ(testing_support::ReadFileBytes(img / "positioned.dat"), std::string(100, 'Z'));
    EXPECT_EQ(testing_support::ReadFileBytes(img / "snap.mng"), management);
}

}  // namespace
