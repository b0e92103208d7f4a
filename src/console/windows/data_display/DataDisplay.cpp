#include "console/windows/data_display/DataDisplay.h"

#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <span>

#include "console/engine/data_display/dump_lists.h"
#include "console/engine/images/image_naming.h"
#include "console/windows/data_display/DataDisplayTemplate.h"
#include "console/windows/dialogs/BinaryDumpDlg.h"
#include "console/windows/dialogs/DialogSupport.h"
#include "platform/clock.h"
#include "service/ini_model.h"
#include "service/shared_memory_table.h"
#include "ui/combo_box.h"
#include "ui/grid_control.h"
#include "ui/modal_hook.h"
#include "ui/plain_frame_style.h"

namespace {

namespace id = console::data_display_id;
using ui::Notification;

// Cell colours (0x00BBGGRR): the selected byte red on white, every other data cell black on
// white.
constexpr ui::ColorRef kWhite = 0xFFFFFF;
constexpr ui::ColorRef kBlack = 0x000000;
constexpr ui::ColorRef kRed = 0x0000FF;
// Every column centred at the top; the byte columns 450 twips wide, or wider where the font
// needs more for a byte, and the address column as wide as a 64-bit process's highest
// addresses need (12 digits; D is the widest hexadecimal digit of the usual fonts).
constexpr short kColumnAlignment = ui::GridControl::kCenterTop;
constexpr long kByteColumnWidth = 450;
constexpr const char* kWidestByte = "DD";
constexpr const char* kWidestAddress = "DDDDDDDDDDDD";

}  // namespace

const CDIALOG_IMAGEDISP::CommandRoute CDIALOG_IMAGEDISP::kCommandRoutes[] = {
    {id::kShowAddress, Notification::Clicked, &CDIALOG_IMAGEDISP::OnShowAddress},
    {id::kPageBack, Notification::Clicked, &CDIALOG_IMAGEDISP::OnPageBack},
    {id::kPageForward, Notification::Clicked, &CDIALOG_IMAGEDISP::OnPageForward},
    {id::kSetValue, Notification::Clicked, &CDIALOG_IMAGEDISP::OnSetValue},
    {id::kSourceMemory, Notification::SelectionChanged, &CDIALOG_IMAGEDISP::OnSourceMemory},
    {id::kTargetMemory, Notification::SelectionChanged, &CDIALOG_IMAGEDISP::OnTargetMemory},
    {id::kTransfer, Notification::Clicked, &CDIALOG_IMAGEDISP::OnTransfer},
    {id::kExpand, Notification::Clicked, &CDIALOG_IMAGEDISP::OnExpand},
    {id::kAddress, Notification::SetFocus, &CDIALOG_IMAGEDISP::OnAddressFocus},
    {id::kAddress, Notification::KillFocus, &CDIALOG_IMAGEDISP::OnAddressKillFocus},
    {id::kAddress, Notification::Changed, &CDIALOG_IMAGEDISP::OnAddressChanged},
    {id::kValue, Notification::SetFocus, &CDIALOG_IMAGEDISP::OnValueFocus},
    {id::kValue, Notification::KillFocus, &CDIALOG_IMAGEDISP::OnValueKillFocus},
    {id::kValue, Notification::Changed, &CDIALOG_IMAGEDISP::OnValueChanged},
    {id::kBinaryDump, Notification::Clicked, &CDIALOG_IMAGEDISP::OnBinaryDump},
    {id::kDumpList, Notification::Clicked, &CDIALOG_IMAGEDISP::OnDumpList},
    {id::kSiteFolder, Notification::Clicked, &CDIALOG_IMAGEDISP::OnSiteFolder},
};

CDIALOG_IMAGEDISP::CDIALOG_IMAGEDISP(const CSharedMem_Table& memoryTable,
                                     const CVQM_PROG_INIFile& iniFile)
    : ui::Dialog(console::DataDisplayTemplate()),
      memoryTable_(memoryTable),
      iniFile_(iniFile),
      model_(memoryTable) {}

CDIALOG_IMAGEDISP::~CDIALOG_IMAGEDISP() = default;

// ---- Creation and opening -------------------------------------------------------------------

bool CDIALOG_IMAGEDISP::OnInitDialog() {
    CreateGrid();
    PrepareFields();
    model_.Initialise({}, nullptr, 0);
    // Enabled once the address field has had the focus.
    EnableItem(id::kShowAddress, false);
    // An offset field takes at most 11 characters.
    constexpr int kOffsetFieldLimit = 11;
    LimitText(id::kAddress, kOffsetFieldLimit);
    LimitText(id::kTargetOffset, kOffsetFieldLimit);
    FillMemoryLists();
    SetExpanded();
    if (iniFile_.ExtMemoryCopy == 0) ShowItem(id::kExpand, false);
    ModelToControls();
    return true;
}

// The grid takes the place of the template's placeholder and shows every cell without
// scrolling: where its cells need more room than the placeholder has (a long address, a tall
// font), it grows, and the window grows with it.
void CDIALOG_IMAGEDISP::CreateGrid() {
    QWidget* placeholder = Item(id::kGrid);
    grid_ = new ui::GridControl(console::kGridRows, console::kGridColumns, id::kGridFixedRows,
                                id::kGridFixedColumns, this);
    for (int column = 0; column < console::kGridColumns; ++column) {
        grid_->SetColAlignment(column, kColumnAlignment);
        if (column > 0) {
            grid_->SetColWidth(column, kByteColumnWidth);
            grid_->FitColWidth(column, kWidestByte);
        }
    }
    grid_->FitColWidth(0, kWidestAddress);
    const QRect place = placeholder->geometry();
    const QSize needed = grid_->sizeHint();
    gridGrowth_ = QSize(std::max(0, needed.width() - place.width()),
                        std::max(0, needed.height() - place.height()));
    MakeRoomForGrid(place);
    grid_->setGeometry(QRect(place.topLeft(), place.size() + gridGrowth_));
    placeholder->hide();
    grid_->show();
    connect(grid_, &ui::GridControl::CellDoubleClicked, this,
            &CDIALOG_IMAGEDISP::OnCellDoubleClicked);
}

// The controls right of the placeholder move right by the grid's growth, those beneath it move
// down; a control beneath that reaches past the placeholder's right edge (the separator, the
// transfer group) widens instead of moving right.
void CDIALOG_IMAGEDISP::MakeRoomForGrid(const QRect& place) {
    if (gridGrowth_.width() == 0 && gridGrowth_.height() == 0) return;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child == grid_) continue;
        QRect geometry = child->geometry();
        const bool beneath = geometry.top() > place.bottom();
        if (geometry.left() > place.right()) {
            geometry.translate(gridGrowth_.width(), 0);
        } else if (beneath && geometry.right() > place.right()) {
            geometry.setWidth(geometry.width() + gridGrowth_.width());
        }
        if (beneath) geometry.translate(0, gridGrowth_.height());
        child->setGeometry(geometry);
    }
    setFixedSize(size() + gridGrowth_);
}

// The refresh rewrites the fields that follow the selected byte several times a second. Each
// field paints a plain frame and fills its whole rectangle, so a changed text repaints that
// field alone, not the group around it. The style lives as long as the window.
void CDIALOG_IMAGEDISP::PrepareFields() {
    auto* style = new ui::PlainFrameStyle;
    style->setParent(this);
    for (QLineEdit* field : findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        field->setStyle(style);
        field->setAttribute(Qt::WA_OpaquePaintEvent);
    }
}

void CDIALOG_IMAGEDISP::FillMemoryLists() {
    for (const int list : {id::kSourceMemory, id::kTargetMemory}) {
        console::ComboListTarget target(Combo(list));
        memoryTable_.FillSharedMemCombo(0, target);
    }
}

ui::ComboBox* CDIALOG_IMAGEDISP::Combo(int controlId) const {
    return Item<ui::ComboBox>(controlId);
}

bool CDIALOG_IMAGEDISP::ShowFor(const std::string& sourceName, std::uint8_t* base,
                                std::uint32_t size, std::uint32_t pageStart,
                                const DataDisplayPlacement& placement) {
    if (!model_.Open(sourceName, base, size, pageStart)) return false;
    Place(placement);
    SetTimer(kRefreshTimer, kRefreshPeriod);
    show();
    // The frame's size is known once the window shows, also when it was shown already.
    KeepInsideScreen();
    raise();
    ControlsToModel();
    model_.OpenedRefresh(console::SelectedText(Combo(id::kTargetMemory)));
    ModelToControlsWithMemories();
    return true;
}

void CDIALOG_IMAGEDISP::Place(const DataDisplayPlacement& placement) {
    if (placement.KeepWhenPlaced && model_.KeepPlacement && model_.Placed) return;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != placement.Topmost) {
        setWindowFlag(Qt::WindowStaysOnTopHint, placement.Topmost);
    }
    move(placement.TopLeft);
    KeepInsideScreen();
    if (placement.KeepWhenPlaced) model_.Placed = true;
}

// ---- Moving the model into the controls and back --------------------------------------------

void CDIALOG_IMAGEDISP::ControlsToModel() {
    OnAddressChanged();
    OnValueChanged();
    model_.TargetOffsetText = ItemText(id::kTargetOffset);
}

// Every change of a typed field's text reaches the model at once: one that differs from what the
// model had the field show was typed (console::TypedField), also when it is typed back to that
// text before the next handler runs. A text the model puts there comes back unchanged.
void CDIALOG_IMAGEDISP::OnAddressChanged() { model_.Address.Take(ItemText(id::kAddress)); }

void CDIALOG_IMAGEDISP::OnValueChanged() { model_.Value.Take(ItemText(id::kValue)); }

// Unchanged texts are not set again: setting a text moves the cursor of a field being typed in.
void CDIALOG_IMAGEDISP::SetTextIfChanged(int controlId, const std::string& text) {
    if (ItemText(controlId) != text) SetItemText(controlId, text);
}

void CDIALOG_IMAGEDISP::ModelToControls() {
    SetTextIfChanged(id::kAddress, model_.Address.Text());
    SetTextIfChanged(id::kValue, model_.Value.Text());
    SetTextIfChanged(id::kTargetOffset, model_.TargetOffsetText);
    const console::DataDisplayTexts texts = model_.Texts();
    SetTextIfChanged(id::kSourceBase, texts.SourceAddress);
    SetTextIfChanged(id::kSourceSizeHex, texts.SourceSizeHex);
    SetTextIfChanged(id::kSourceSizeDecimal, texts.SourceSizeDecimal);
    SetTextIfChanged(id::kTargetBase, texts.TargetAddress);
    SetTextIfChanged(id::kTargetSizeHex, texts.TargetSizeHex);
    SetTextIfChanged(id::kTargetSizeDecimal, texts.TargetSizeDecimal);
    SetTextIfChanged(id::kSelectedOffset, texts.SelectedOffset);
    SetTextIfChanged(id::kSelectedRow, texts.SelectedRowAddress);
    SetTextIfChanged(id::kSelectedColumn, texts.SelectedColumn);
    SetTextIfChanged(id::kSourceDefName, model_.SourceDefName);
    SetTextIfChanged(id::kTargetDefName, model_.TargetDefName);
    const console::DisplayPage& page = model_.Page();
    EnableItem(id::kPageBack, console::CanPageBack(page.Start()));
    EnableItem(id::kPageForward, console::CanPageForward(page.Start(), page.MemorySize()));
    ShowGrid();
}

void CDIALOG_IMAGEDISP::ModelToControlsWithMemories() {
    console::SelectEntry(Combo(id::kSourceMemory), model_.SourceName);
    console::SelectEntry(Combo(id::kTargetMemory), model_.TargetName);
    ModelToControls();
}

void CDIALOG_IMAGEDISP::ShowGrid() {
    const bool highlightMoved = model_.HighlightRow() != shownHighlightRow_ ||
                                model_.HighlightColumn() != shownHighlightColumn_;
    bool suspended = false;
    auto suspend = [&] {
        if (!suspended) grid_->SetRedraw(false);
        suspended = true;
    };
    for (int row = 0; row < console::kGridRows; ++row) {
        for (int column = 0; column < console::kGridColumns; ++column) {
            const std::string& text = model_.Cells[row][column];
            std::string& shown = shownCells_[row][column];
            if (shown == text) continue;
            suspend();
            grid_->SetTextMatrix(row, column, text);
            shown = text;
        }
    }
    if (highlightMoved) {
        suspend();
        ShowHighlight();
    }
    if (suspended) grid_->SetRedraw(true);
}

void CDIALOG_IMAGEDISP::ShowHighlight() {
    for (int column = 1; column < console::kGridColumns; ++column) {
        grid_->SetCol(column);
        for (int row = 1; row < console::kGridRows; ++row) {
            grid_->SetRow(row);
            grid_->SetCellBackColor(kWhite);
            grid_->SetCellForeColor(kBlack);
        }
    }
    shownHighlightRow_ = model_.HighlightRow();
    shownHighlightColumn_ = model_.HighlightColumn();
    if (shownHighlightRow_ < 0) return;  // no byte selected
    grid_->SetCol(shownHighlightColumn_ + 1);
    grid_->SetRow(shownHighlightRow_ + 1);
    grid_->SetCellBackColor(kRed);
    grid_->SetCellForeColor(kWhite);
}

// ---- Expanding and closing ------------------------------------------------------------------

// The collapsed window ends at the top edge of the separator; the transfer controls beneath it
// are enabled only while the window is expanded.
void CDIALOG_IMAGEDISP::SetExpanded() {
    const int collapsedHeight = Item(id::kSeparator)->geometry().top();
    const int fullHeight = Units().ToPixelsY(console::kDataDisplayHeight) + gridGrowth_.height();
    setFixedSize(width(), model_.Expanded ? fullHeight : collapsedHeight);
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->geometry().top() >= collapsedHeight) {
            child->setEnabled(model_.Expanded);
        }
    }
    SetItemText(id::kExpand, model_.ExpandButtonText());
}

void CDIALOG_IMAGEDISP::OnExpand() {
    model_.Expanded = !model_.Expanded;
    SetExpanded();
}

void CDIALOG_IMAGEDISP::CloseWindow() {
    ControlsToModel();
    model_.Close();
    hide();
}

void CDIALOG_IMAGEDISP::OnOK() { CloseWindow(); }

void CDIALOG_IMAGEDISP::OnCancel() { CloseWindow(); }

void CDIALOG_IMAGEDISP::PostNcDestroy() { deleteLater(); }

void CDIALOG_IMAGEDISP::showEvent(QShowEvent* event) {
    ui::Dialog::showEvent(event);
    FocusItem(id::kAddress);
}

void CDIALOG_IMAGEDISP::hideEvent(QHideEvent* event) {
    ui::Dialog::hideEvent(event);
    FocusItem(id::kAddress);
}

// ---- Commands -------------------------------------------------------------------------------

void CDIALOG_IMAGEDISP::OnCommand(int controlId, ui::Notification code) {
    for (const CommandRoute& route : kCommandRoutes) {
        if (route.id == controlId && route.code == code) {
            (this->*route.handler)();
            return;
        }
    }
    ui::Dialog::OnCommand(controlId, code);
}

void CDIALOG_IMAGEDISP::OnTimer(int timerId) {
    if (timerId != kRefreshTimer) {
        ui::Dialog::OnTimer(timerId);
        return;
    }
    ControlsToModel();
    model_.Tick();
    ModelToControls();
}

void CDIALOG_IMAGEDISP::OnShowAddress() {
    ControlsToModel();
    model_.GoToAddress();
    ModelToControls();
}

void CDIALOG_IMAGEDISP::OnPageBack() {
    ControlsToModel();
    model_.PageBack();
    ModelToControls();
}

void CDIALOG_IMAGEDISP::OnPageForward() {
    ControlsToModel();
    model_.PageForward();
    ModelToControls();
}

void CDIALOG_IMAGEDISP::OnSetValue() {
    ControlsToModel();
    const std::string refusal = model_.SetSelectedByte();
    ModelToControls();
    if (!refusal.empty()) console::ShowRefusal(refusal, this);
}

// A memory that cannot be shown is not taken: the list goes back to the memory shown.
void CDIALOG_IMAGEDISP::OnSourceMemory() {
    ControlsToModel();
    if (!model_.SelectSourceMemory(console::SelectedText(Combo(id::kSourceMemory)))) {
        console::SelectEntry(Combo(id::kSourceMemory), model_.SourceName);
    }
    ModelToControls();
}

void CDIALOG_IMAGEDISP::OnTargetMemory() {
    model_.SelectTargetMemory(console::SelectedText(Combo(id::kTargetMemory)));
    ModelToControls();
}

void CDIALOG_IMAGEDISP::OnTransfer() {
    ControlsToModel();
    const console::Checked<console::TransferPlan> plan =
        model_.PlanTransfer(console::SelectedText(Combo(id::kTargetMemory)));
    ModelToControlsWithMemories();
    if (!plan.Value) {
        console::ShowRefusal(plan.Message, this);
        return;
    }
    if (ui::MessageBox(plan.Value->Question, ui::MessageButtons::YesNo, ui::MessageIcon::Default,
                       this) == ui::kIdYes) {
        const std::string refusal = model_.Transfer(*plan.Value);
        if (!refusal.empty()) console::ShowRefusal(refusal, this);
    }
}

void CDIALOG_IMAGEDISP::OnAddressFocus() {
    model_.Address.Focus(true);
    EnableItem(id::kShowAddress);
}

void CDIALOG_IMAGEDISP::OnAddressKillFocus() {
    ControlsToModel();
    model_.Address.Focus(false);
}

void CDIALOG_IMAGEDISP::OnValueFocus() { model_.Value.Focus(true); }

void CDIALOG_IMAGEDISP::OnValueKillFocus() {
    ControlsToModel();
    model_.Value.Focus(false);
}

// The picked byte is the selected one at once: its fields and its value show, and a press of
// "指定データ設定" right after the pick writes into it.
void CDIALOG_IMAGEDISP::OnCellDoubleClicked(int row, int column) {
    ControlsToModel();
    if (model_.PickCell(row, column)) ModelToControls();
}

void CDIALOG_IMAGEDISP::OnBinaryDump() {
    ControlsToModel();
    CDIALOG_BINARYDUMPDlg dialog(
        model_.SourceName, ItemText(id::kSourceBase), ItemText(id::kSourceSizeHex),
        console::InitialMemoryDumpSettings(model_.Page().Start(), model_.SourceSize()));
    if (dialog.DoModal(this) != ui::kIdOk) return;
    const std::span<const std::uint8_t> view(model_.SourceBase, model_.SourceSize());
    if (console::WriteMemoryDumpList(iniFile_.SiteFolder, model_.SourceName, view,
                                     dialog.Settings(), platform::Now())) {
        console::ShowMemoryDumpList(iniFile_.TextViewer);
    }
}

void CDIALOG_IMAGEDISP::OnDumpList() {
    if (!console::OpenRowDumpList(iniFile_.SiteFolder)) return;
    if (WriteMonitorRows) WriteMonitorRows();
    console::ShowRowDumpList();
}

void CDIALOG_IMAGEDISP::OnSiteFolder() { console::ShowSiteImageFolder(iniFile_.SiteFolder); }
