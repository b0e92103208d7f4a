// Commands of the main window and its roads out. Command ids reach their
// handlers through one routing table.

#include "console/windows/main/MainDialog.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "console/windows/sequence/SequenceDialog.h"
#include "console/windows/system/SystemDialog.h"
#include "service/launchers.h"
#include "ui/combo_box.h"
#include "ui/wait.h"

namespace id = console::main_id;

// Both page-file buttons follow one existence check of the current page path, so they are always
// enabled or disabled together.
void CZORVEKDlg::EnableCsvXlsButtons() {
    const bool pageExists = service::FileExists(CurrentPagePath);
    EnableItem(id::kPageCsv, pageExists);
    EnableItem(id::kPageXls, pageExists);
}

// Each row covers the inclusive id range firstId..lastId for one notification, and OnCommand
// passes the handler the control's offset in that range: a change in kFirstValueCell + 5 reaches
// OnChangeValueEdit as cell 5, and kRadixHex reaches OnRadixCommand as 1. The value cells have
// three rows that differ only by notification. Handlers that take no index are reached through
// Call.
const CZORVEKDlg::CommandRoute CZORVEKDlg::kCommandRoutes[] = {
    {id::kExit, id::kExit, ui::Notification::Clicked, &CZORVEKDlg::OnExitCommand},
    {id::kSystemManagement, id::kSystemManagement, ui::Notification::Clicked,
     &CZORVEKDlg::OnSystemManagementCommand},
    {id::kSequence, id::kSequence, ui::Notification::Clicked, &CZORVEKDlg::OnSequenceCommand},
    // The monitor (MainDialogMonitor.cpp).
    {id::kMemoryList, id::kMemoryList, ui::Notification::SelectionChanged,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnCbnSelchangeSharedMemory>},
    {id::kPageList, id::kPageList, ui::Notification::SelectionChanged,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnCbnSelchangeDefinitionPage>},
    {id::kFirstPageButton, id::kLastPageButton, ui::Notification::Clicked,
     &CZORVEKDlg::LoadDefinitionPage},
    {id::kFirstValueCell, id::kFirstValueCell + id::kCellCount - 1, ui::Notification::Changed,
     &CZORVEKDlg::OnChangeValueEdit},
    {id::kFirstValueCell, id::kFirstValueCell + id::kCellCount - 1, ui::Notification::SetFocus,
     &CZORVEKDlg::OnSetFocusValueEdit},
    {id::kFirstValueCell, id::kFirstValueCell + id::kCellCount - 1, ui::Notification::KillFocus,
     &CZORVEKDlg::OnKillFocusValueEdit},
    {id::kUpdateValues, id::kUpdateValues, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedUpdateValues>},
    {id::kInitialValues, id::kInitialValues, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedSetInitialValues>},
    {id::kRadixDecimal, id::kRadixHex, ui::Notification::Clicked, &CZORVEKDlg::OnRadixCommand},
    {id::kLittleEndian, id::kBigEndian, ui::Notification::Clicked, &CZORVEKDlg::OnEndianCommand},
    {id::kConversionDisplay, id::kConversionDisplay, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedConversionDisplay>},
    {id::kRefreshStop, id::kRefreshStop, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedRefreshStop>},
    {id::kSameScroll, id::kSameScroll, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedSameScroll>},
    {id::kPageCsv, id::kPageCsv, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedPageCsv>},
    {id::kPageXls, id::kPageXls, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedPageXls>},
    {id::kSiteFolder, id::kSiteFolder, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedSiteFolder>},
    // Data display and images (MainDialogImages.cpp).
    {id::kBinaryDisplay, id::kBinaryDisplay, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedBinaryDisplay>},
    {id::kImageLoad, id::kImageLoad, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedLoadImage>},
    {id::kImageSave, id::kImageSave, ui::Notification::Clicked,
     &CZORVEKDlg::Call<&CZORVEKDlg::OnBnClickedSaveImage>},
};

void CZORVEKDlg::OnCommand(int controlId, ui::Notification code) {
    for (const CommandRoute& route : kCommandRoutes) {
        // Rows are searched in table order and the first row matching both the id range and the
        // notification wins, so each event runs at most one handler.
        if (controlId >= route.firstId && controlId <= route.lastId && code == route.code) {
            (this->*route.handler)(controlId - route.firstId);
            return;
        }
    }
    // Ids or notifications that no row claims go to the base dialog's own handling.
    ui::Dialog::OnCommand(controlId, code);
}

// The index is ignored because this row's range holds one id, so it is always 0.
void CZORVEKDlg::OnExitCommand(int) { OnBnClickedExit(); }

void CZORVEKDlg::OnSystemManagementCommand(int) { OnBnClickedSystemManagement(); }

void CZORVEKDlg::OnSequenceCommand(int) { OnBnClickedSequence(); }

void CZORVEKDlg::OnBnClickedSequence() {
    // Without the window set, or without its sequence window, the command does nothing.
    CDIALOG_SEQTEST_dlg* sequence = Windows != nullptr ? Windows->SequenceDialog.data() : nullptr;
    const auto* list = Item<ui::ComboBox>(id::kMemoryList);
    // The sequence window is opened only while a memory is selected in the list.
    if (sequence == nullptr || list == nullptr || list->CurSel() < 0) {
        return;
    }
    // A sequence window already loaded by its own button keeps what it holds. Otherwise it is
    // given the selected memory's label and the upper half's top offset before ExecuteDef runs.
    if (!sequence->LoadedByButton()) {
        const std::string label = list->Text(list->CurSel());
        sequence->SetMemoryLabel(label);
        sequence->TopOffset = UpperTopOffset();
        sequence->ExecuteDef(1, label);
    }
    // The two windows swap in place: the sequence window takes this window's position, then this
    // one hides.
    sequence->move(pos());
    sequence->show();
    hide();
}

void CZORVEKDlg::OnBnClickedSystemManagement() {
    CDIALOG_SITEMAKE_dlg* system = Windows != nullptr ? Windows->SystemDialog.data() : nullptr;
    if (system == nullptr) {
        return;
    }
    // The system-management window opens where this window stands, and this window hides.
    system->move(pos());
    system->show();
    hide();
}

void CZORVEKDlg::OnBnClickedExit() {
    // A copy or delete of the system-management window ends first.
    CDIALOG_SITEMAKE_dlg* system = Windows != nullptr ? Windows->SystemDialog.data() : nullptr;
    // When DeferWhileBusy accepts the callback, the exit is retried later. The QPointer is null if
    // this dialog was deleted meanwhile, and the retry runs the same check again, so it can be
    // deferred more than once.
    if (system != nullptr && system->DeferWhileBusy([self = QPointer<CZORVEKDlg>(this)] {
            if (self != nullptr && !self->IsDestroyed()) self->OnBnClickedExit();
        })) {
        return;
    }
    // Settings are saved before the window is destroyed, since SaveBeforeClosing reads the
    // window's radix and endian members.
    SaveBeforeClosing();
    DestroyWindow();
}

// The close box saves as "終了" does, then goes the way of the Cancel command.
void CZORVEKDlg::OnClose() {
    SaveBeforeClosing();
    ui::Dialog::OnClose();
}

void CZORVEKDlg::SaveBeforeClosing() {
    // The radix and endian choices are copied into the ini model first, so the save that follows
    // includes them.
    IniFile->ViewRadix = DisplayRadix;
    IniFile->EndianType = EndianType;
    // The wait cursor is scoped and stays until the save returns.
    ui::WaitCursor wait;
    SaveSettingsToIni();
}

// Esc: the window goes at once; nothing is stored or saved.
void CZORVEKDlg::OnCancel() { DestroyWindow(); }

// The per-memory choices go back into the model; only the site selection reaches a file.
void CZORVEKDlg::SaveSettingsToIni() {
    console::monitor::SaveSettingsToIni(Site, EndianType, *IniFile);
}
