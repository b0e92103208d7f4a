/*
 * Helpers shared by the console's dialogs, each a thin step over the ui layer's combo box, list
 * view and message box, plus RunFileDump, which runs a whole file dump: the engine prepares the
 * request, the file dump dialog edits and writes it, and the output is then shown.
 */
#include "console/windows/dialogs/DialogSupport.h"

#include <QWidget>

#include "console/engine/data_display/dump_settings.h"
#include "console/engine/images/image_naming.h"
#include "console/windows/dialogs/BDumpDlg.h"
#include "service/list_utilities.h"
#include "ui/combo_box.h"
#include "ui/dialog.h"
#include "ui/list_view.h"
#include "ui/modal_hook.h"

namespace console {

void ComboListTarget::Clear() { combo_->ResetContent(); }

void ComboListTarget::Add(const std::string& label) { combo_->AddString(label); }

void ComboListTarget::Select(int index) { combo_->SetCurSel(index); }

std::string SelectedText(const ui::ComboBox* combo) {
    // CurSel is negative when nothing is selected.
    return combo->CurSel() >= 0 ? combo->Text(combo->CurSel()) : std::string();
}

void SelectEntry(ui::ComboBox* combo, const std::string& text) {
    // Searches from entry 0 for an exact match; a negative result leaves the selection as it was.
    const int entry = combo->FindStringExact(0, text);
    if (entry >= 0) combo->SetCurSel(entry);
}

void FillImageFileList(ui::ListView* list, const std::string& folder) {
    list->DeleteAllItems();
    // Columns are added only on the first fill, so filling again replaces the rows without
    // doubling the columns.
    if (list->ColumnCount() == 0) {
        list->InsertColumn(0, "名称", 460);
        list->InsertColumn(1, "ｻｲｽﾞ", 70, ui::ColumnAlignment::Right);
        list->InsertColumn(2, "日時", 170);
    }
    for (const service::FileListRow& row : service::FileListRows(folder, kImageFilePattern, {})) {
        // Each row is appended at the end, keeping the order FileListRows gives.
        const int at = list->InsertItem(list->ItemCount(), row.Name);
        list->SetItemText(at, 1, row.SizeText);
        list->SetItemText(at, 2, row.TimeText);
    }
}

std::string SelectedName(const ui::ListView* list) {
    const int row = list->SelectedRow();
    return row >= 0 ? list->ItemText(row, 0) : std::string();
}

void PlaceBesideMainWindow(QWidget& window, QPoint offset) {
    if (const QWidget* main = ui::MainWindow())
        window.move(main->frameGeometry().topLeft() + offset);
}

void ShowRefusal(const std::string& text, QWidget* owner) {
    ui::MessageBox(text, ui::MessageButtons::Ok, ui::MessageIcon::Exclamation, owner);
}

void RunFileDump(const std::string& folder, const std::string& listedName) {
    const Checked<FileDumpRequest> request = PrepareFileDump(folder, listedName);
    // A message can come with a usable request as well as without one, so it is shown first and
    // the request is checked on its own.
    if (!request.Message.empty()) ShowRefusal(request.Message, nullptr);
    if (!request.Value) return;
    CDIALOG_BDUMPDlg dialog(*request.Value);
    // The dialog ends with OK only after a dump was written, so only then is the output opened.
    if (dialog.DoModal() == ui::kIdOk) ShowFileDumpOutput(request.Value->OutputPath);
}

}  // namespace console
