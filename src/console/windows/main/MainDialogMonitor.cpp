// The 48-cell monitor of the main window: memory and page selection, the
// cells, scrolling, editing, the refresh timer and the display settings, and
// the commands that open the page shown and the site folder. Every decision is
// the monitor engine's; these handlers pass on what the user did and put back
// what changed.

#include <QMouseEvent>

#include "console/windows/main/MainDialog.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "service/launchers.h"
#include "ui/combo_box.h"
#include "ui/modal_hook.h"
#include "ui/plain_frame_style.h"
#include "ui/scroll_bar.h"

namespace {

namespace id = console::main_id;
namespace monitor = console::monitor;

constexpr const char* kSiteFolderMissing = "サイトフォルダが存在しません。\n";

std::size_t Index(int value) { return static_cast<std::size_t>(value); }

}  // namespace

// ---- Showing the monitor ------------------------------------------------------------------

// The refresh rewrites up to 48 value cells several times a second. Each cell paints a plain
// frame and fills its whole rectangle, so a changed value repaints that cell alone: not the
// window behind it, nor the cell it overlaps by a pixel. The style lives as long as the window.
// Before it paints a changed widget, Qt looks through every sibling stacked above it for one
// that hides it; the value cells, which change at every tick, go to the top of the stack in
// their own order, so that look is short. Nothing else overlaps them, and raising a widget
// leaves the tab order as it was.
void CZORVEKDlg::PrepareMonitorCells() {
    auto* style = new ui::PlainFrameStyle;
    style->setParent(this);
    for (int cell = 0; cell < monitor::kCellCount; ++cell) {
        for (const int first : {id::kFirstLabelCell, id::kFirstNameCell, id::kFirstValueCell}) {
            if (QWidget* control = Item(first + cell)) {
                control->setStyle(style);
                control->setAttribute(Qt::WA_OpaquePaintEvent);
            }
        }
    }
    for (int cell = 0; cell < monitor::kCellCount; ++cell) {
        if (QWidget* value = Item(id::kFirstValueCell + cell)) {
            value->raise();
        }
    }
}

void CZORVEKDlg::ShowMonitor() {
    const monitor::MonitorChanges changes = Monitor->TakeChanges();
    if (!changes.Any()) {
        return;
    }
    // The texts put into the value edits now are not the user's typing.
    const auto guard = Monitor->ProgramUpdate();
    for (int cell = 0; cell < monitor::kCellCount; ++cell) {
        const std::uint8_t changed = changes.Cells[Index(cell)];
        const monitor::CellView& view = Monitor->Cell(cell);
        if ((changed & monitor::MonitorChanges::kCellLayout) != 0) {
            ShowCellLayout(cell, view);
        }
        if ((changed & monitor::MonitorChanges::kCellValue) != 0) {
            SetItemText(id::kFirstValueCell + cell, view.Value);
        }
    }
    if (changes.UpperBar) {
        ShowScrollBar(id::kUpperScrollBar, Monitor->UpperBar());
    }
    if (changes.LowerBar) {
        ShowScrollBar(id::kLowerScrollBar, Monitor->LowerBar());
    }
    if (changes.UpdateButton) {
        EnableItem(id::kUpdateValues, Monitor->UpdateValuesEnabled());
    }
}

void CZORVEKDlg::ShowCellLayout(int cell, const monitor::CellView& view) {
    const int nameId = id::kFirstNameCell + cell;
    const int valueId = id::kFirstValueCell + cell;
    SetItemText(id::kFirstLabelCell + cell, view.Label);
    SetItemText(nameId, view.Name);
    ui::CColorStatic& name = NameCells[Index(cell)];
    name.SetColors(view.NameTextColour, view.NameBackColour);
    name.Invalidate();
    SetItemToolTip(nameId, view.Comment);
    EnableItem(valueId, view.ValueEnabled);
    SetReadOnly(valueId, view.ValueReadOnly);
    LimitText(valueId, view.ValueLimit);
}

void CZORVEKDlg::ShowScrollBar(int barId, const monitor::ScrollBarView& bar) {
    if (auto* scrollBar = Item<ui::ScrollBar>(barId)) {
        scrollBar->SetScrollInfo({bar.Minimum, bar.Maximum, bar.Page, bar.Position});
    }
    // A bar that cannot scroll is shown disabled rather than hidden.
    EnableItem(barId, bar.CanScroll());
}

void CZORVEKDlg::CheckPageButton(int page) {
    for (int button = id::kFirstPageButton; button <= id::kLastPageButton; ++button) {
        CheckItem(button, button - id::kFirstPageButton == page);
    }
}

void CZORVEKDlg::ShowMemorySelection(const monitor::MemorySelection& selection) {
    AddressText = selection.AddressText;
    SizeHexText = selection.SizeHexText;
    SizeDecimalText = selection.SizeDecimalText;
    DefNameText = selection.DefNameText;
    MappingNameText = selection.MappingNameText;
    ImageDataPathText = selection.ImageDataPathText;
    ShowImagePosition();
}

// ---- Memory and page ----------------------------------------------------------------------

void CZORVEKDlg::OnCbnSelchangeSharedMemory() {
    auto* list = Item<ui::ComboBox>(id::kMemoryList);
    const int slot = list->CurSel();
    if (slot < 0) {
        return;
    }
    const auto selection = monitor::SelectMemory(*IniFile, *MemoryTable, Site, slot, State->Memory);
    if (!selection) {
        return;
    }
    CurrentMemoryListIndex = selection->CurrentMemoryListIndex;
    CurrentDefinitionIndex = selection->CurrentDefinitionIndex;
    EnableItem(id::kSequence, false);
    // A page the list showed already is not read and laid out again: the site log gets each of
    // its rows' lines once, as from a page button.
    const bool pageShown = FillDefinitionPageList(slot);
    const int page = Site.SelectedPageIndex[Index(slot)];
    if (page == -1) {
        Monitor->ClearTable();
        ShowMonitor();
    } else if (!pageShown) {
        LoadDefinitionPage(page);
    }
    list->SetCurSel(slot);
    ShowMemorySelection(*selection);
    MembersToControls();
}

bool CZORVEKDlg::FillDefinitionPageList(int slot) {
    const monitor::PageListView view = monitor::FillDefinitionPageList(Site, slot);
    auto* pages = Item<ui::ComboBox>(id::kPageList);
    pages->ResetContent();
    for (const std::string& entry : view.Entries) {
        pages->AddString(entry);
    }
    for (int page = 0; page < id::kPageButtonCount; ++page) {
        EnableItem(id::kFirstPageButton + page, view.ButtonEnabled[Index(page)]);
    }
    CheckPageButton(-1);
    if (view.PageToLoad >= 0) {
        pages->SetCurSel(view.PageToLoad);
        CheckPageButton(view.PageToLoad);
        LoadDefinitionPage(view.PageToLoad);
    } else {
        ClearPage();
    }
    EnableCsvXlsButtons();
    return view.PageToLoad >= 0;
}

// No page shown: empty cells, and nothing for "csv" and "xls" to open.
void CZORVEKDlg::ClearPage() {
    PageFileText.clear();
    CurrentPagePath.clear();
    Monitor->ClearCells();
    ShowMonitor();
    MembersToControls();
}

void CZORVEKDlg::LoadDefinitionPage(int page) {
    CheckPageButton(-1);
    if (CurrentDefinitionIndex < 0) {
        for (int button = id::kFirstPageButton; button <= id::kLastPageButton; ++button) {
            EnableItem(button, false);
        }
        return;
    }
    if (page == -1) {
        ClearPage();
        return;
    }
    const int slot = CurrentMemoryListIndex;
    CheckPageButton(page);
    CheckItem(id::kRadixDecimal, DisplayRadix == 10);
    CheckItem(id::kRadixHex, DisplayRadix != 10);
    Item<ui::ComboBox>(id::kPageList)->SetCurSel(page);
    Site.SelectedPageIndex[Index(slot)] = page;
    KillTimer(kRefreshTimer);
    const monitor::PageFile file = monitor::PageOf(Site, slot, page);
    EnableItem(id::kInitialValues, true);
    EnableItem(id::kSequence, true);
    PageFileText = file.FileName;
    CurrentPagePath = file.Path;
    if (Monitor->LoadDefinitionPage(file.Path, IniFile->SameScroll == 1)) {
        SetTimer(kRefreshTimer, monitor::Monitor::kRefreshPeriod);
    }
    ShowMonitor();
    MembersToControls();
}

void CZORVEKDlg::OnCbnSelchangeDefinitionPage() {
    const int page = Item<ui::ComboBox>(id::kPageList)->CurSel();
    if (page < 0) {
        return;
    }
    LoadDefinitionPage(page);
}

// ---- Refresh, scrolling and the link ------------------------------------------------------

void CZORVEKDlg::OnTimer(int timerId) {
    if (timerId == kRefreshTimer) {
        Monitor->OnTimer();
        ShowMonitor();
    }
    ui::Dialog::OnTimer(timerId);
}

void CZORVEKDlg::OnVScroll(int code, int position, int barId) {
    if (barId != id::kUpperScrollBar && barId != id::kLowerScrollBar) {
        ui::Dialog::OnVScroll(code, position, barId);
        return;
    }
    const monitor::Half half =
        barId == id::kUpperScrollBar ? monitor::Half::Upper : monitor::Half::Lower;
    if (!Monitor->OnVScroll(half, static_cast<monitor::ScrollCode>(code), position,
                            IsItemChecked(id::kSameScroll))) {
        return;
    }
    ShowMonitor();
    CheckPageButton(Site.SelectedPageIndex[Index(CurrentMemoryListIndex)]);
    ui::Dialog::OnVScroll(code, position, barId);
}

void CZORVEKDlg::OnBnClickedSameScroll() {
    const bool linked = IsItemChecked(id::kSameScroll);
    IniFile->SameScroll = linked ? 1 : 0;
    Monitor->OnBnClickedSameScroll(linked);
    ShowMonitor();
}

void CZORVEKDlg::OnBnClickedConversionDisplay() {
    Monitor->OnBnClickedConversionDisplay();
    ColorConversionButton();
}

void CZORVEKDlg::OnBnClickedRefreshStop() {
    Monitor->OnBnClickedRefreshStop();
    ColorRefreshStopButton();
}

// ---- Editing and writing ------------------------------------------------------------------

void CZORVEKDlg::OnChangeValueEdit(int cell) {
    // The monitor's own texts raise this notification too.
    if (Monitor->Refreshing != 0) {
        return;
    }
    Monitor->OnChangeValueEdit(cell, ItemText(id::kFirstValueCell + cell));
    ShowMonitor();
}

void CZORVEKDlg::OnSetFocusValueEdit(int cell) {
    Monitor->OnSetFocusValueEdit(cell, ItemText(id::kFirstValueCell + cell), FocusCameFromUser());
    ShowMonitor();
}

void CZORVEKDlg::OnKillFocusValueEdit(int cell) {
    Monitor->OnKillFocusValueEdit(cell, ItemText(id::kFirstValueCell + cell));
    ShowMonitor();
}

void CZORVEKDlg::OnBnClickedUpdateValues() {
    Monitor->OnBnClickedUpdateValues();
    ShowMonitor();
    CheckPageButton(Site.SelectedPageIndex[Index(CurrentMemoryListIndex)]);
}

void CZORVEKDlg::OnBnClickedSetInitialValues() {
    // The memory no longer holds the image that was loaded into it.
    if (Monitor->OnBnClickedSetInitialValues() && CurrentDefinitionIndex >= 0) {
        Site.ImageDataPath[Index(CurrentDefinitionIndex)] = monitor::kNoImageLoaded;
        ImageDataPathText = monitor::kNoImageLoaded;
    }
    ShowMonitor();
    CheckPageButton(Site.SelectedPageIndex[Index(CurrentMemoryListIndex)]);
    MembersToControls();
}

void CZORVEKDlg::OnLButtonDblClk() {
    Monitor->OnBnClickedUpdateValues();
    ShowMonitor();
}

void CZORVEKDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        OnLButtonDblClk();
    }
    ui::Dialog::mouseDoubleClickEvent(event);
}

// ---- Display settings ---------------------------------------------------------------------

void CZORVEKDlg::OnRadixCommand(int index) { SetDisplayRadix(index == 0 ? 10 : 16); }

void CZORVEKDlg::SetDisplayRadix(int radix) {
    DisplayRadix = radix == 16 ? 16 : 10;
    CheckItem(id::kRadixDecimal, DisplayRadix == 10);
    CheckItem(id::kRadixHex, DisplayRadix == 16);
    Monitor->SetDisplayRadix(DisplayRadix);
    ShowImagePosition();
    ShowMonitor();
    CheckPageButton(Site.SelectedPageIndex[Index(CurrentMemoryListIndex)]);
    MembersToControls();
}

void CZORVEKDlg::OnEndianCommand(int index) { SetEndianType(index); }

void CZORVEKDlg::SetEndianType(int endianType) {
    EndianType = endianType == 0 ? 0 : 1;
    CheckItem(id::kLittleEndian, EndianType == 0);
    CheckItem(id::kBigEndian, EndianType == 1);
    Monitor->SetEndianType(EndianType);
    ShowMonitor();
    CheckPageButton(Site.SelectedPageIndex[Index(CurrentMemoryListIndex)]);
}

std::uint32_t CZORVEKDlg::DataDisplayStartOffset() const {
    return Monitor != nullptr ? Monitor->DataDisplayStartOffset() : 0;
}

// ---- Page files and the site folder -------------------------------------------------------

// The page in the text viewer; it is read again at once, so edits saved later in the viewer
// show with the next load.
void CZORVEKDlg::OnBnClickedPageCsv() {
    if (CurrentPagePath.empty() || !service::ExistsOrReport(CurrentPagePath)) {
        return;
    }
    service::RunCommand({IniFile->TextViewer, CurrentPagePath});
    LoadDefinitionPage(Site.SelectedPageIndex[Index(CurrentMemoryListIndex)]);
}

void CZORVEKDlg::OnBnClickedPageXls() {
    if (CurrentPagePath.size() > 4) {
        service::OpenWorkbook(CurrentPagePath);
    }
}

void CZORVEKDlg::OnBnClickedSiteFolder() {
    if (!service::FileExists(IniFile->SiteFolder)) {
        ui::MessageBox(kSiteFolderMissing + IniFile->SiteFolder, ui::MessageButtons::Ok,
                       ui::MessageIcon::Exclamation, this);
        return;
    }
    service::OpenIfExists(IniFile->SiteFolder);
}
