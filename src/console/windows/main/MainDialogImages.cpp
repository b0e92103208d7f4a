// The main window's commands that lead to the data display, the image dialogs
// and the about box. Each reads the current selection, hands it to the window
// or engine that does the work and records what came back.

#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>
#include <chrono>

#include "console/engine/images/image_load.h"
#include "console/engine/images/image_save.h"
#include "console/engine/images/memory_choice.h"
#include "console/windows/data_display/DataDisplay.h"
#include "console/windows/dialogs/AboutDlg.h"
#include "console/windows/dialogs/FileLoadDlg.h"
#include "console/windows/dialogs/FileSaveDlg.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "ui/combo_box.h"
#include "ui/text.h"
#include "ui/wait.h"

namespace {

namespace id = console::main_id;

// The about entry of the window's menu (the system menu's entry on Windows).
constexpr const char* kAboutEntry = "ZORVEK のﾊﾞｰｼﾞｮﾝ情報(&A)...";
// The data display opens this far right of the main window's left edge.
constexpr int kDataDisplayLeftOffset = 372;

std::size_t Record(int record) { return static_cast<std::size_t>(record); }

// A save waits its turn while another save writes into the img folder: meanwhile the windows
// paint and the timers run, but no window takes a command, so none can close or exchange the
// memory the save is about to write from.
void PauseForAnotherSave() {
    constexpr std::chrono::milliseconds kPause(10);
    const auto until = std::chrono::steady_clock::now() + kPause;
    ui::WaitIgnoringInput([until] { return std::chrono::steady_clock::now() >= until; });
}

}  // namespace

void CZORVEKDlg::OnBnClickedBinaryDisplay() {
    const auto* list = Item<ui::ComboBox>(id::kMemoryList);
    if (list->CurSel() < 0 || Windows == nullptr || !Windows->DataDisplay) {
        return;
    }
    Windows->DataDisplay->ShowFor(list->Text(list->CurSel()), State->Memory.CurrentMemoryBase,
                                  State->Memory.CurrentMemorySize, DataDisplayStartOffset(),
                                  {frameGeometry().topLeft() + QPoint(kDataDisplayLeftOffset, 0)});
}

void CZORVEKDlg::OnBnClickedLoadImage() {
    CDialog_FileLoadDlg dialog(*MemoryTable, *IniFile, CurrentDefinitionIndex);
    if (dialog.DoModal(this) != ui::kIdOk) {
        return;
    }
    std::optional<console::ImageLoadOutcome> outcome;
    {
        ui::WaitCursor wait;
        outcome = console::LoadImage(*MemoryTable, IniFile->SiteImgFolder, dialog.Choice(),
                                     CurrentDefinitionIndex);
    }
    if (!outcome || outcome->TargetRecord < 0) {
        return;
    }
    if (outcome->SelectTarget) {
        const int slot = console::SlotOfRecord(*IniFile, outcome->TargetRecord);
        if (slot >= 0) {
            Item<ui::ComboBox>(id::kMemoryList)->SetCurSel(slot);
            OnCbnSelchangeSharedMemory();
        }
    }
    const std::size_t record = Record(outcome->TargetRecord);
    Site.ImageDataPath[record] = outcome->DataName;
    Site.ImagePositionMode[record] = outcome->Position.Mode;
    Site.ImagePositionDecimal[record] = outcome->Position.Decimal;
    Site.ImagePositionHex[record] = outcome->Position.Hex;
    // A data file loaded without its management file leaves the memory's image as it was.
    if (outcome->ImageName && outcome->ImagePath) {
        Site.ImageName[record] = *outcome->ImageName;
        Site.ImagePath[record] = *outcome->ImagePath;
    }
    Monitor->RefreshValues(true);
    ShowMonitor();
    if (outcome->TargetRecord == CurrentDefinitionIndex) {
        ImageDataPathText = outcome->DataName;
        ShowImagePosition();
    }
    MembersToControls();
}

void CZORVEKDlg::OnBnClickedSaveImage() {
    const auto* list = Item<ui::ComboBox>(id::kMemoryList);
    CDialog_FileSaveDlg dialog(*MemoryTable, *IniFile,
                               list->CurSel() >= 0 ? list->Text(list->CurSel()) : std::string(),
                               State->Memory.CurrentMemoryBase, State->Memory.CurrentMemorySize);
    if (dialog.DoModal(this) != ui::kIdOk) {
        return;
    }
    ui::WaitCursor wait;
    console::SaveImage(*MemoryTable, *IniFile, IniFile->SiteImgFolder, dialog.Choice(),
                       PauseForAnotherSave);
}

void CZORVEKDlg::OnAbout() {
    CAboutDlg about;
    about.DoModal(this);
}

void CZORVEKDlg::ShowImagePosition() {
    if (CurrentDefinitionIndex < 0) {
        return;
    }
    const std::size_t record = Record(CurrentDefinitionIndex);
    ReadPositionModeText = Site.ImagePositionMode[record];
    ReadPositionText =
        DisplayRadix == 16 ? Site.ImagePositionHex[record] : Site.ImagePositionDecimal[record];
}

void CZORVEKDlg::InstallAboutShortcut() {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(shortcut, &QShortcut::activated, this, [this] { OnAbout(); });
}

void CZORVEKDlg::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    menu.addAction(ui::ToQt(kAboutEntry), this, [this] { OnAbout(); });
    menu.exec(event->globalPos());
}
