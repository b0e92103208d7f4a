/*
 * Runs the image save dialog as a thin layer over console::ImageSaveDialogModel. Every handler
 * first copies the three editable fields (file name, relative address, range size) into
 * model_.Fields, lets the model act, then writes all of the model's fields back to the controls.
 * The file list, the memory combo and the field texts are filled once in OnInitDialog. OK asks the
 * model to confirm and shows any message it returns. The dialog closes only when a value came
 * back, and that value is kept in choice_ for the caller.
 */
#include "console/windows/dialogs/FileSaveDlg.h"

#include <utility>

#include "console/engine/images/image_naming.h"
#include "console/windows/dialogs/DialogSupport.h"
#include "console/windows/dialogs/FileSaveDlgTemplate.h"
#include "service/ini_model.h"
#include "service/shared_memory_table.h"
#include "ui/combo_box.h"
#include "ui/list_view.h"

namespace {

namespace id = console::file_save_id;

constexpr const char* kTitle = "共有メモリイメージファイル保存";
// Where the dialog stands, from the main window's top-left corner.
constexpr QPoint kBesideMainWindow(196, 0);

}  // namespace

CDialog_FileSaveDlg::CDialog_FileSaveDlg(const CSharedMem_Table& memoryTable,
                                         const CVQM_PROG_INIFile& iniFile,
                                         std::string sourceMemoryName, std::uint8_t* view,
                                         std::uint32_t size)
    : ui::Dialog(console::FileSaveDlgTemplate()),
      memoryTable_(memoryTable),
      iniFile_(iniFile),
      model_(memoryTable, iniFile.SiteImgFolder, std::move(sourceMemoryName), view, size) {}

ui::ListView* CDialog_FileSaveDlg::List() const { return Item<ui::ListView>(id::kList); }

bool CDialog_FileSaveDlg::OnInitDialog() {
    console::FillImageFileList(List(), model_.Folder());
    // A click on a row, and not only a change of selection, reaches the model through
    // InspectClicked, so clicking the row that is already selected still counts.
    connect(List(), &ui::ListView::cellClicked, this, [this] { OnListClicked(); });
    SetCaption(kTitle);
    console::ComboListTarget memories(Item<ui::ComboBox>(id::kMemoryList));
    memoryTable_.FillSharedMemCombo(model_.ChosenRecord(), memories);
    // The model's fields, computed in its constructor from the source memory name, view and size,
    // reach the controls only here.
    FieldsToControls();
    console::PlaceBesideMainWindow(*this, kBesideMainWindow);
    return true;
}

// Only the three fields the user can type into are read back; the def name, address and sizes are
// display-only and always come from the model.
void CDialog_FileSaveDlg::FieldsFromControls() {
    model_.Fields.FileName = ItemText(id::kFileName);
    model_.Fields.RelativeAddress = ItemText(id::kRelativeAddress);
    model_.Fields.RangeSize = ItemText(id::kRangeSize);
}

void CDialog_FileSaveDlg::FieldsToControls() {
    const console::ImageSaveFields& fields = model_.Fields;
    SetItemText(id::kFileName, fields.FileName);
    SetItemText(id::kDefName, fields.DefName);
    SetItemText(id::kAddress, fields.View);
    SetItemText(id::kSizeHex, fields.MemorySizeHex);
    SetItemText(id::kSizeDecimal, fields.MemorySizeDecimal);
    SetItemText(id::kRelativeAddress, fields.RelativeAddress);
    SetItemText(id::kRangeSize, fields.RangeSize);
}

void CDialog_FileSaveDlg::OnCommand(int controlId, ui::Notification code) {
    using ui::Notification;
    if (controlId == id::kList && code == Notification::SelectionChanged) {
        FieldsFromControls();
        const std::string name = console::SelectedName(List());
        model_.ListSelectionChanged(name);
        // With nothing selected the typed name stays in its field.
        if (!name.empty()) FieldsToControls();
    } else if (controlId == id::kMemoryList && code == Notification::SelectionChanged) {
        FieldsFromControls();
        // The combo's current row is handed to the model unchanged; the model's ChooseMemory
        // decides what that index means.
        model_.ChooseMemory(Item<ui::ComboBox>(id::kMemoryList)->CurSel());
        FieldsToControls();
    } else if (controlId == id::kBinaryDump && code == Notification::Clicked) {
        console::RunFileDump(model_.Folder(), console::SelectedName(List()));
    } else if (controlId == id::kSiteFolder && code == Notification::Clicked) {
        console::ShowSiteImageFolder(iniFile_.SiteFolder);
    } else {
        ui::Dialog::OnCommand(controlId, code);
    }
}

void CDialog_FileSaveDlg::OnListClicked() {
    FieldsFromControls();
    const std::string message = model_.InspectClicked();
    // The fields are written back before any refusal box, so the dialog already shows the model's
    // state while the message is up.
    FieldsToControls();
    if (!message.empty()) console::ShowRefusal(message, this);
}

void CDialog_FileSaveDlg::OnOK() {
    FieldsFromControls();
    const console::Checked<console::ImageSaveChoice> confirmed = model_.Confirm();
    // A message may come with either outcome. It is shown first, and only a present Value ends the
    // dialog, so a refusal keeps the dialog open with the typed fields intact.
    if (!confirmed.Message.empty()) console::ShowRefusal(confirmed.Message, this);
    if (!confirmed.Value) return;
    choice_ = *confirmed.Value;
    EndDialog(ui::kIdOk);
}
