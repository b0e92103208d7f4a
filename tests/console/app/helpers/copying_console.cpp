// The console as the program runs it, with a user who copies the site in use as soon as the
// event loop runs: the system-management window, its site mode, the site chosen, "COPYして作成"
// with the new name COPY and Yes to the question. Standard error says "copy started" when the
// copy's wait begins. Tests start it in a fixture installation's bin folder, offscreen.

#include <QTimer>
#include <cstdio>
#include <string>

#include "console/app/ZorvekApp.h"
#include "console/app/console_run.h"
#include "console/windows/dialogs/InputSiteDlgTemplate.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "console/windows/system/SystemDialog.h"
#include "console/windows/system/SystemDialogTemplate.h"
#include "ui/list_view.h"
#include "ui/modal_hook.h"

namespace {

// Says Yes (or OK) to every box and gives the site prompt the new name.
class CopyingUser final : public ui::ModalHook {
  public:
    CopyingUser() { ui::SetModalHook(this); }
    ~CopyingUser() override { ui::SetModalHook(nullptr); }
    CopyingUser(const CopyingUser&) = delete;
    CopyingUser& operator=(const CopyingUser&) = delete;

    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        return request.buttons == ui::MessageButtons::YesNo ? ui::kIdYes : ui::kIdOk;
    }
    int RunDialog(ui::Dialog& dialog) override {
        dialog.SetItemText(console::input_site_id::kSiteName, "COPY");
        dialog.SendCommand(ui::kIdOk);
        return dialog.result() == ui::kIdOk ? ui::kIdOk : ui::kIdCancel;
    }
};

void CopyTheSiteInUse(CZORVEKApp& app) {
    app.MainDialog->SendCommand(console::main_id::kSystemManagement);
    CDIALOG_SITEMAKE_dlg& system = *app.SystemDialog;
    system.SendCommand(console::system_id::kSiteMode);
    auto& sites = *system.Item<ui::ListView>(console::system_id::kUpperList);
    for (int row = 0; row < sites.ItemCount(); ++row) {
        if (sites.ItemText(row, 0) == app.IniFile.SiteName) sites.SelectRow(row);
    }
    std::fputs("copy started\n", stderr);
    std::fflush(stderr);
    system.SendCommand(console::system_id::kAction3);
}

}  // namespace

int main(int argc, char** argv) {
    const CopyingUser user;
    return console::RunConsole(argc, argv, [](CZORVEKApp& app) {
        QTimer::singleShot(0, [&app] { CopyTheSiteInUse(app); });
    });
}
