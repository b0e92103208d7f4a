/*
 * Prompts for a definition workbook name. OnInitDialog keeps the caller's FileName in PresetName
 * and shows its base name. OK hands Folder and the typed text to site::DecideDefinitionFileName
 * and closes only when that accepts.
 */
#include "console/windows/dialogs/InputCsvDlg.h"

#include "console/engine/site/name_checks.h"
#include "console/windows/dialogs/InputCsvDlgTemplate.h"
#include "ui/modal_hook.h"

namespace id = console::input_csv_id;

CDialog_InputCsvDlg::CDialog_InputCsvDlg() : ui::Dialog(console::InputCsvDlgTemplate()) {}

bool CDialog_InputCsvDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // PresetName is copied before FileName is reduced to its base name, so the full preset stays
    // available.
    PresetName = FileName;
    FileName = console::site::DefinitionPresetBaseName(FileName);
    SetItemText(id::kFileName, FileName);
    return true;
}

void CDialog_InputCsvDlg::OnOK() {
    const console::site::PromptDecision decision =
        console::site::DecideDefinitionFileName(Folder, ItemText(id::kFileName));
    if (decision.Accept) {
        FileName = decision.Name;
        EndDialog(ui::kIdOk);
    } else if (!decision.Message.empty()) {
        ui::MessageBox(decision.Message, ui::MessageButtons::Ok, ui::MessageIcon::Exclamation,
                       this);
    }
}
