// The console as the program runs it, with a user who starts one operation on a file as soon as
// the event loop runs, named by the environment variable ZORVEK_OPERATION:
// - "save": the image save of the selected memory as "snap" (Yes to every question);
// - "load": the image load of "snap.bin", the first file the load dialog lists;
// - "fexcopy": the sequence file "copy.csv" picked and started, one statement a tick.
// Standard error says "<operation> started" as it begins. Tests start it in a fixture
// installation's bin folder, offscreen, with the operation's file on a mount that never answers.

#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "console/app/ZorvekApp.h"
#include "console/app/console_run.h"
#include "console/windows/dialogs/FileLoadDlgTemplate.h"
#include "console/windows/dialogs/FileSaveDlgTemplate.h"
#include "console/windows/dialogs/FileSelectDlg3Template.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "console/windows/sequence/SequenceDialog.h"
#include "console/windows/sequence/SequenceDialogTemplate.h"
#include "ui/list_view.h"
#include "ui/modal_hook.h"

namespace {

// Says Yes (or OK) to every box and goes through each dialog as the operation needs.
class OperatingUser final : public ui::ModalHook {
  public:
    explicit OperatingUser(std::string operation) : operation_(std::move(operation)) {
        ui::SetModalHook(this);
    }
    ~OperatingUser() override { ui::SetModalHook(nullptr); }
    OperatingUser(const OperatingUser&) = delete;
    OperatingUser& operator=(const OperatingUser&) = delete;

    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        return request.buttons == ui::MessageButtons::YesNo ? ui::kIdYes : ui::kIdOk;
    }
    int RunDialog(ui::Dialog& dialog) override {
        if (operation_ == "save") {
            dialog.SetItemText(console::file_save_id::kFileName, "snap");
            dialog.SendCommand(ui::kIdOk);
        } else if (operation_ == "load") {
            SelectListed(dialog, console::file_load_id::kList, "snap.bin");
            dialog.SendCommand(console::file_load_id::kList, ui::Notification::DoubleClicked);
        } else if (operation_ == "fexcopy") {
            SelectListed(dialog, console::file_select_id::kList, "copy.csv");
            dialog.SendCommand(console::file_select_id::kSelect);
        }
        return dialog.result() == ui::kIdOk ? ui::kIdOk : ui::kIdCancel;
    }

  private:
    static void SelectListed(ui::Dialog& dialog, int list, const std::string& name) {
        auto& files = *dialog.Item<ui::ListView>(list);
        for (int row = 0; row < files.ItemCount(); ++row) {
            if (files.ItemText(row, 0) == name) files.SelectRow(row);
        }
    }

    std::string operation_;
};

void Say(const std::string& operation) {
    std::fputs((operation + " started\n").c_str(), stderr);
    std::fflush(stderr);
}

void Operate(CZORVEKApp& app, const std::string& operation) {
    Say(operation);
    if (operation == "save") {
        app.MainDialog->SendCommand(console::main_id::kImageSave);
    } else if (operation == "load") {
        app.MainDialog->SendCommand(console::main_id::kImageLoad);
    } else if (operation == "fexcopy") {
        app.MainDialog->SendCommand(console::main_id::kSequence);
        app.SequenceDialog->SendCommand(console::sequence_id::kLoad);
        app.SequenceDialog->SendCommand(console::sequence_id::kStart);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* chosen = std::getenv("ZORVEK_OPERATION");
    const std::string operation = chosen != nullptr ? chosen : "";
    const OperatingUser user(operation);
    return console::RunConsole(argc, argv, [operation](CZORVEKApp& app) {
        QTimer::singleShot(0, [&app, operation] { Operate(app, operation); });
    });
}
