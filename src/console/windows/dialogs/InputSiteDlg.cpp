/*
 * Prompts for a site name. The edit is limited to site::kSiteNameLimit before the caller's
 * SiteName is shown. OK closes only when site::DecideSiteName accepts, taking the name it returns;
 * otherwise its message, if any, is shown and the prompt stays.
 */
#include "console/windows/dialogs/InputSiteDlg.h"

#include "console/engine/site/name_checks.h"
#include "console/windows/dialogs/InputSiteDlgTemplate.h"
#include "ui/modal_hook.h"

namespace id = console::input_site_id;

CDialog_InputSiteDlg::CDialog_InputSiteDlg() : ui::Dialog(console::InputSiteDlgTemplate()) {}

bool CDialog_InputSiteDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    LimitText(id::kSiteName, static_cast<int>(console::site::kSiteNameLimit));
    SetItemText(id::kSiteName, SiteName);
    return true;
}

void CDialog_InputSiteDlg::OnOK() {
    const console::site::PromptDecision decision =
        console::site::DecideSiteName(ItemText(id::kSiteName));
    if (decision.Accept) {
        SiteName = decision.Name;
        EndDialog(ui::kIdOk);
    } else if (!decision.Message.empty()) {
        // A rejection with an empty message keeps the prompt open without any box.
        ui::MessageBox(decision.Message, ui::MessageButtons::Ok, ui::MessageIcon::Exclamation,
                       this);
    }
}
