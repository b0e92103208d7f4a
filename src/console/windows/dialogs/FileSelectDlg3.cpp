/*
 * Fills the file pick list in OnInitDialog from service::FileListRows for the caller's Folder,
 * FilePattern and SelectedFileName. Each file gets one row with name, size and time columns, and
 * the row marked Selected is selected. OK, which a double click on the list also reaches, reads
 * column 0 of the selected row back into SelectedFileName.
 */
#include "console/windows/dialogs/FileSelectDlg3.h"

#include "console/windows/dialogs/FileSelectDlg3Template.h"
#include "service/list_utilities.h"
#include "ui/list_view.h"

namespace id = console::file_select_id;

CDialog_FileSelectDlg3::CDialog_FileSelectDlg3() : ui::Dialog(console::FileSelectDlg3Template()) {}

ui::ListView* CDialog_FileSelectDlg3::List() const { return Item<ui::ListView>(id::kList); }

bool CDialog_FileSelectDlg3::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    ui::ListView* list = List();
    list->InsertColumn(0, "名称", 460);
    list->InsertColumn(1, "ｻｲｽﾞ", 70, ui::ColumnAlignment::Right);
    list->InsertColumn(2, "日時", 170);
    for (const service::FileListRow& row :
         service::FileListRows(Folder, FilePattern, SelectedFileName)) {
        const int at = list->InsertItem(list->ItemCount(), row.Name);
        list->SetItemText(at, 1, row.SizeText);
        list->SetItemText(at, 2, row.TimeText);
        if (row.Selected) list->SelectRow(at);
    }
    SetCaption(Title);
    // The list takes the focus so the arrow keys act on it at once.
    list->setFocus(Qt::OtherFocusReason);
    return true;
}

void CDialog_FileSelectDlg3::OnCommand(int controlId, ui::Notification code) {
    if (controlId == id::kList && code == ui::Notification::DoubleClicked) {
        OnOK();
        return;
    }
    ui::Dialog::OnCommand(controlId, code);
}

void CDialog_FileSelectDlg3::OnOK() {
    const int row = List()->SelectedRow();
    // With no row selected, SelectedFileName is set to empty and the dialog stays open, which also
    // drops the caller's preset name.
    SelectedFileName = row >= 0 ? List()->ItemText(row, 0) : std::string();
    if (!SelectedFileName.empty()) EndDialog(ui::kIdOk);
}
