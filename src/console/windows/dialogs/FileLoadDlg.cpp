/*
 * Runs the image file choice: the list holds the img folder's data files, and each selection of or
 * click on an entry has the model inspect it. The dialog then shows either the record layout, with
 * the memory and range the management file describes, or the memory layout, with the drop-down of
 * memories to read into; both layouts share one place in the window. The model holds the state;
 * the dialog copies its texts into controls and switches layouts. OK asks the model to confirm the
 * selected name and typed position and keeps the choice only if it does.
 */
#include "console/windows/dialogs/FileLoadDlg.h"

#include "console/windows/dialogs/DialogSupport.h"
#include "console/windows/dialogs/FileLoadDlgTemplate.h"
#include "service/ini_model.h"
#include "service/shared_memory_table.h"
#include "ui/combo_box.h"
#include "ui/list_view.h"

namespace {

namespace id = console::file_load_id;

constexpr const char* kTitle = "共有メモリイメージファイル選択";
// The typed read position: at most this many characters.
constexpr int kPositionLimit = 18;
// Where the dialog stands, from the main window's top-left corner.
constexpr QPoint kBesideMainWindow(196, 0);

// The layout of a data file with a valid management file: its memory and range.
constexpr int kRecordLayout[] = {
    id::kImageMemoryGroup,  id::kImageMemoryLabel, id::kImageDefNameLabel, id::kImageDefName,
    id::kImageAddressLabel, id::kImageAddress,     id::kImageSizeLabel,    id::kImageSizeHex,
    id::kImageSizeDecimal,  id::kRangeGroup,       id::kRelativeLabel,     id::kRelativeAddress,
    id::kRangeSizeLabel,    id::kRangeSizeHex,     id::kRangeSizeDecimal};
// Its read position, shown only when the system allows a position to be typed.
constexpr int kPositionGroup[] = {id::kPositionGroup,   id::kModeLabel,     id::kMode,
                                  id::kHeaderSizeLabel, id::kHeaderSize,    id::kRecordSizeLabel,
                                  id::kRecordSize,      id::kPositionLabel, id::kPosition};
// The layout of a data file alone: the memory to read into.
constexpr int kMemoryLayout[] = {
    id::kNoManagementNotice, id::kChosenMemoryGroup,  id::kMemoryList,    id::kChosenDefNameLabel,
    id::kChosenDefName,      id::kChosenAddressLabel, id::kChosenAddress, id::kChosenSizeLabel,
    id::kChosenSizeHex,      id::kChosenSizeDecimal};
// The record's fields that an inspection without a valid record clears.
constexpr int kRecordFields[] = {id::kImageAddress,    id::kImageSizeHex, id::kImageSizeDecimal,
                                 id::kRelativeAddress, id::kRangeSizeHex, id::kRangeSizeDecimal};

}  // namespace

// The model gets the folder the list is filled from and the current record that preselects the
// memory.
CDialog_FileLoadDlg::CDialog_FileLoadDlg(const CSharedMem_Table& memoryTable,
                                         const CVQM_PROG_INIFile& iniFile, int currentRecord)
    : ui::Dialog(console::FileLoadDlgTemplate()),
      memoryTable_(memoryTable),
      iniFile_(iniFile),
      model_(memoryTable, iniFile.SiteImgFolder, currentRecord) {}

ui::ListView* CDialog_FileLoadDlg::List() const { return Item<ui::ListView>(id::kList); }

bool CDialog_FileLoadDlg::OnInitDialog() {
    // The list is filled before the click handler is connected and before any inspection.
    console::FillImageFileList(List(), model_.Folder());
    connect(List(), &ui::ListView::cellClicked, this, [this] { OnListClicked(); });
    SetCaption(kTitle);
    console::PlaceBesideMainWindow(*this, kBesideMainWindow);
    // Starts in the memory layout, as the template does, until an entry with a valid record is
    // inspected.
    ShowRecordLayout(false);
    console::ComboListTarget memories(Item<ui::ComboBox>(id::kMemoryList));
    // The memory list is filled with the current record's memory selected, and its details are
    // shown next.
    memoryTable_.FillSharedMemCombo(model_.ChosenRecord(), memories);
    ShowChosenMemory();
    LimitText(id::kPosition, kPositionLimit);
    return true;
}

void CDialog_FileLoadDlg::OnCommand(int controlId, ui::Notification code) {
    using ui::Notification;
    if (controlId == id::kList && code == Notification::SelectionChanged) {
        OnListSelectionChanged();
    } else if (controlId == id::kList && code == Notification::DoubleClicked) {
        // A double-click confirms the entry just as OK does.
        OnOK();
    } else if (controlId == id::kMemoryList && code == Notification::SelectionChanged) {
        // CurSel is -1 when nothing is chosen; the model receives the index as it is. The chosen
        // memory's text also becomes the record layout's memory label.
        model_.ChooseMemory(Item<ui::ComboBox>(id::kMemoryList)->CurSel());
        ShowChosenMemory();
        SetItemText(id::kImageMemoryLabel,
                    console::SelectedText(Item<ui::ComboBox>(id::kMemoryList)));
    } else if (controlId == id::kBinaryDump && code == Notification::Clicked) {
        console::RunFileDump(model_.Folder(), console::SelectedName(List()));
    } else if (controlId == id::kSiteFolder && code == Notification::Clicked) {
        console::ShowSiteImageFolder(iniFile_.SiteFolder);
    } else {
        ui::Dialog::OnCommand(controlId, code);
    }
}

void CDialog_FileLoadDlg::OnListSelectionChanged() {
    selectionJustChanged_ = true;
    Inspect();
}

// A click on the entry already selected inspects it again; a click that selected it was
// inspected by the selection change.
void CDialog_FileLoadDlg::OnListClicked() {
    if (!selectionJustChanged_) Inspect();
    selectionJustChanged_ = false;
}

void CDialog_FileLoadDlg::Inspect() {
    using Outcome = console::ImageInspection::Outcome;
    const console::ImageInspection& inspection = model_.Inspect(console::SelectedName(List()));
    // The model's message is shown for every outcome, even when the display is then left
    // unchanged.
    if (!model_.Message().empty()) console::ShowRefusal(model_.Message(), this);
    // Nothing selected or unreadable: the fields keep what the last inspection showed.
    if (inspection.outcome == Outcome::NothingSelected ||
        inspection.outcome == Outcome::Unreadable) {
        return;
    }
    if (!model_.ShowsRecord()) {
        // Clears the record's numbers so nothing from an earlier entry remains; the memory label
        // is cleared only for a rejected entry.
        for (const int field : kRecordFields) SetItemText(field, {});
        if (model_.Rejected()) SetItemText(id::kImageMemoryLabel, {});
        ShowRecordLayout(false);
        // Deselecting inspects again, with nothing selected.
        if (model_.Rejected()) List()->SelectRow(-1);
        return;
    }
    const console::ImageRecordTexts record = console::DescribeImageRecord(inspection);
    SetItemText(id::kImageMemoryLabel, record.MemoryLabel);
    SetItemText(id::kImageDefName, record.MemoryName);
    SetItemText(id::kImageAddress, record.View);
    SetItemText(id::kImageSizeHex, record.MemorySizeHex);
    SetItemText(id::kImageSizeDecimal, record.MemorySizeDecimal);
    SetItemText(id::kRelativeAddress, record.RelativeAddress);
    SetItemText(id::kRangeSizeHex, record.RangeSizeHex);
    SetItemText(id::kRangeSizeDecimal, record.RangeSizeDecimal);
    const console::PositionModeTexts position = console::DescribePositionMode(inspection.Record);
    // Without a label from the record, the position caption keeps its last text.
    if (position.PositionLabel) SetItemText(id::kPositionLabel, *position.PositionLabel);
    SetItemText(id::kMode, position.Mode);
    SetItemText(id::kHeaderSize, position.HeaderSize);
    SetItemText(id::kRecordSize, position.RecordSize);
    SetItemText(id::kPosition, position.Position);
    ShowRecordLayout(true);
}

void CDialog_FileLoadDlg::ShowRecordLayout(bool record) {
    for (const int control : kRecordLayout) ShowItem(control, record);
    for (const int control : kPositionGroup) {
        // The read position appears only with the record layout and only when the ini file's
        // ExtReadPosition is non-zero.
        ShowItem(control, record && iniFile_.ExtReadPosition != 0);
    }
    // The memory layout is always the opposite of the record layout, since both occupy the same
    // place.
    for (const int control : kMemoryLayout) ShowItem(control, !record);
}

void CDialog_FileLoadDlg::ShowChosenMemory() {
    const console::MemoryTexts memory = console::DescribeMemory(model_.ChosenMemory());
    SetItemText(id::kChosenDefName, memory.DefName);
    SetItemText(id::kChosenAddress, memory.View);
    SetItemText(id::kChosenSizeHex, memory.SizeHex);
    SetItemText(id::kChosenSizeDecimal, memory.SizeDecimal);
}

void CDialog_FileLoadDlg::OnOK() {
    const console::Checked<console::ImageLoadChoice> confirmed =
        model_.Confirm(console::SelectedName(List()), ItemText(id::kPosition));
    if (!confirmed.Message.empty()) console::ShowRefusal(confirmed.Message, this);
    // Without a confirmed choice the dialog stays open; choice_ is written only on success, so
    // Choice() holds it after OK.
    if (!confirmed.Value) return;
    choice_ = *confirmed.Value;
    EndDialog(ui::kIdOk);
}
