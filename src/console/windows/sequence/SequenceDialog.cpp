// The sequence test window: creation, its commands, its place beside the main
// window and its layout. What the runner shows is in SequenceDialogHost.cpp.

#include "console/windows/sequence/SequenceDialog.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <cmath>

#include "console/engine/sequence/shared_memory_directory.h"
#include "console/engine/sequence/site_test_log.h"
#include "console/windows/dialogs/FileSelectDlg3.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/sequence/SequenceDialogTemplate.h"
#include "platform/files.h"
#include "service/ini_model.h"
#include "service/launchers.h"
#include "service/shared_memory_definitions.h"
#include "ui/modal_hook.h"

namespace {

namespace id = console::sequence_id;
namespace sequence = console::sequence;

// The load picker lists only files matching this pattern in the site's sequence folder.
constexpr const char* kSequenceFilePattern = "*.csv";
constexpr const char* kFilePickTitle = "シーケンス定義CSVファイル選択";
constexpr const char* kNoLogFile = "ログファイルは存在しません。";
// The data display opens this far right of and below this window's top-left corner.
const QPoint kDataDisplayOffset(372, 100);

// A control that keeps its size and stands at x = a, y = H - b (in pixels at 96 DPI) in a
// window whose outer height is H.
struct BottomPlacement {
    int id;
    int a;
    int b;
};
constexpr BottomPlacement kBottomPlacements[] = {
    {id::kMessageLabel, 14, 145}, {id::kMessage, 104, 145},  {id::kFileLabel, 14, 115},
    {id::kFileName, 104, 115},    {id::kCsv, 944, 115},      {id::kXls, 994, 115},
    {id::kSeqFolder, 1044, 115},  {id::kLoad, 14, 82},       {id::kStart, 180, 82},
    {id::kSkip, 322, 82},         {id::kSelect, 466, 82},    {id::kDataDisplay, 610, 82},
    {id::kLogGroup, 848, 86},     {id::kLogDelete, 852, 63}, {id::kLogDisplay, 900, 63},
    {id::kClose, 994, 82},
};
// The tree: x, y, and what its width and height leave of the window's outer size.
constexpr int kTreeX = 7;
constexpr int kTreeY = 60;
// The tree's width is the outer width less 30 scaled pixels, and its height is the outer height
// less 216.
constexpr int kTreeWidthMargin = 30;
constexpr int kTreeHeightMargin = 216;

// Rounds to the nearest pixel: 145 × 1.25 = 181.25 gives 181, and 82 × 1.5 gives 123.
int Scale(int pixels, double factor) { return static_cast<int>(std::lround(pixels * factor)); }

}  // namespace

// Members are built in declaration order: Log, then Directory, then Runner. Runner is handed
// references to both, so this order must hold.
struct CDIALOG_SEQTEST_dlg::RunnerParts {
    RunnerParts(sequence::SequenceHost& host, const CSharedMem_Table& table,
                sequence::RunnerSettings settings)
        : Directory(table), Runner(host, Log, Directory, std::move(settings)) {}

    sequence::SiteTestLog Log;
    sequence::SharedMemoryDirectory Directory;
    sequence::SequenceRunner Runner;
};

CDIALOG_SEQTEST_dlg::CDIALOG_SEQTEST_dlg() : ui::Dialog(console::SequenceDialogTemplate()) {}

// Defined here, where RunnerParts is a complete type, so that the unique_ptr in runner_ can
// destroy it.
CDIALOG_SEQTEST_dlg::~CDIALOG_SEQTEST_dlg() = default;

// Needs runner_, which only OnInitDialog creates. LoadedByButton, OnTimer and showEvent check
// runner_ before calling this.
sequence::SequenceRunner& CDIALOG_SEQTEST_dlg::Runner() { return runner_->Runner; }

const sequence::SequenceRunner& CDIALOG_SEQTEST_dlg::Runner() const { return runner_->Runner; }

// False until the runner exists.
bool CDIALOG_SEQTEST_dlg::LoadedByButton() const {
    return runner_ != nullptr && Runner().LoadedByButton();
}

// The runner is created after the tree and message line are subclassed and before
// ShowInitialControls, which reads the runner's memory. LayOut runs last, once the controls exist.
bool CDIALOG_SEQTEST_dlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // Takes the icon from the main window when there is one.
    if (QWidget* main = ui::MainWindow()) setWindowIcon(main->windowIcon());
    SetCaption(service::DefinitionHeader.SystemTitle);
    SequenceTree.SubclassDlgItem(id::kTree, *this);
    MessageLine.SubclassDlgItem(id::kMessage, *this);
    // The dialog passes itself as the runner's host, and the runner's settings come from the INI
    // model.
    runner_ =
        std::make_unique<RunnerParts>(*this, *MemoryTable, sequence::SettingsFromIni(*IniFile));
    Runner().SetInitialMemory(RunnerBase, RunnerSize);
    ShowInitialControls();
    LayOut();
    return true;
}

// Start, skip and select stay disabled until something is loaded. The top button row is shown only
// when DisplayUpCommandButton is nonzero.
void CDIALOG_SEQTEST_dlg::ShowInitialControls() {
    for (const sequence::RunButton button :
         {sequence::RunButton::Start, sequence::RunButton::Skip, sequence::RunButton::Select}) {
        EnableButton(button, false);
    }
    ShowByteOrder(Runner().Memory().RunnerBigEndian != 0 ? "Big" : "Little");
    const bool topRow = IniFile->DisplayUpCommandButton != 0;
    for (const int button : {id::kLoadTop, id::kStartTop, id::kSkipTop, id::kSelectTop}) {
        ShowItem(button, topRow);
    }
    ShowItem(id::kStepExecution, service::DefinitionHeader.ShowStepExecution != 0);
    ShowMessage("", sequence::kMessageBlue, sequence::kWhite);
    // Unless a file was loaded by button, the memory fields show the main memory's current base
    // and size, or the runner's own when there is no main memory.
    if (!LoadedByButton()) {
        const sequence::RunnerMemoryTexts main = sequence::FormatMemoryTexts(
            "", "", MainMemory != nullptr ? MainMemory->CurrentMemoryBase : RunnerBase,
            MainMemory != nullptr ? MainMemory->CurrentMemorySize : RunnerSize);
        SetItemText(id::kBase, main.Base);
        SetItemText(id::kSizeHex, main.SizeHex);
        SetItemText(id::kSizeDecimal, main.SizeDecimal);
    }
}

void CDIALOG_SEQTEST_dlg::SetMemoryLabel(const std::string& label) {
    SetItemText(id::kMemoryLabel, label);
}

int CDIALOG_SEQTEST_dlg::ExecuteDef(int mode, const std::string& name) {
    return Runner().ExecuteDef(mode, name);
}

// ---- commands -------------------------------------------------------------------

const CDIALOG_SEQTEST_dlg::CommandRoute CDIALOG_SEQTEST_dlg::kCommandRoutes[] = {
    {id::kLoad, id::kLoadTop, &CDIALOG_SEQTEST_dlg::OnBnClickedLoad},
    {id::kStart, id::kStartTop, &CDIALOG_SEQTEST_dlg::OnStartCommand},
    {id::kSkip, id::kSkipTop, &CDIALOG_SEQTEST_dlg::OnSkipCommand},
    {id::kSelect, id::kSelectTop, &CDIALOG_SEQTEST_dlg::OnSelectCommand},
    {id::kStepExecution, id::kAutoExecution, &CDIALOG_SEQTEST_dlg::OnStepAutoCommand},
    {id::kClose, id::kClose, &CDIALOG_SEQTEST_dlg::OnBnClickedClose},
    {id::kDataDisplay, id::kDataDisplay, &CDIALOG_SEQTEST_dlg::OnBnClickedDataDisplay},
    {id::kCsv, id::kCsv, &CDIALOG_SEQTEST_dlg::OnCsvCommand},
    {id::kXls, id::kXls, &CDIALOG_SEQTEST_dlg::OnXlsCommand},
    {id::kLogDelete, id::kLogDelete, &CDIALOG_SEQTEST_dlg::OnLogDeleteCommand},
    {id::kLogDisplay, id::kLogDisplay, &CDIALOG_SEQTEST_dlg::OnLogDisplayCommand},
    {id::kSeqFolder, id::kSeqFolder, &CDIALOG_SEQTEST_dlg::OnSeqFolderCommand},
};

// Only Clicked notifications are routed. A route matches any id from firstId to lastId inclusive,
// and the first match wins; routes with equal ends match one id. Everything else goes to the base
// dialog.
void CDIALOG_SEQTEST_dlg::OnCommand(int controlId, ui::Notification code) {
    if (code == ui::Notification::Clicked) {
        for (const CommandRoute& route : kCommandRoutes) {
            if (controlId >= route.firstId && controlId <= route.lastId) {
                (this->*route.handler)();
                return;
            }
        }
    }
    ui::Dialog::OnCommand(controlId, code);
}

// Timers that fire before the runner exists are dropped.
void CDIALOG_SEQTEST_dlg::OnTimer(int timerId) {
    if (runner_ != nullptr) Runner().OnTimer(timerId);
}

void CDIALOG_SEQTEST_dlg::OnBnClickedLoad() {
    CDialog_FileSelectDlg3 dialog;
    dialog.Folder = IniFile->SiteSeqFolder;
    dialog.FilePattern = kSequenceFilePattern;
    dialog.Title = kFilePickTitle;
    // A cancelled picker leaves the runner untouched.
    if (dialog.DoModal(this) != ui::kIdOk) return;
    // A file that cannot be read keeps the old file and its statements (the runner says so).
    Runner().LoadFromButton(dialog.SelectedFileName);
}

void CDIALOG_SEQTEST_dlg::OnStartCommand() { Runner().OnStart(); }

void CDIALOG_SEQTEST_dlg::OnSkipCommand() { Runner().OnSkip(); }

void CDIALOG_SEQTEST_dlg::OnSelectCommand() {
    // The selected tree item's data holds the node number; with no selection the runner gets
    // kNoNode.
    const ui::TreeItem item = Tree()->SelectedItem();
    Runner().OnSelect(item != nullptr ? static_cast<int>(Tree()->ItemData(item))
                                      : sequence::kNoNode);
}

void CDIALOG_SEQTEST_dlg::OnStepAutoCommand() {
    // Both boxes are read on every click, whichever of the two sent it.
    Runner().SetStepExecution(IsItemChecked(id::kStepExecution));
    Runner().SetAutoExecution(IsItemChecked(id::kAutoExecution));
}

void CDIALOG_SEQTEST_dlg::OnCsvCommand() {
    const std::string& path = Runner().SequenceFilePath();
    // The file opens in the text viewer only if it is known and exists on disk.
    if (!path.empty() && service::FileExists(path))
        service::RunCommand({IniFile->TextViewer, path});
}

void CDIALOG_SEQTEST_dlg::OnXlsCommand() {
    const std::string& path = Runner().SequenceFilePath();
    // Only an empty path stops the workbook from opening; whether the file exists is not checked.
    if (!path.empty()) service::OpenWorkbook(path);
}

void CDIALOG_SEQTEST_dlg::OnLogDeleteCommand() {
    // A missing log is reported in a message box, not deleted.
    if (service::FileExists(IniFile->SiteLogFile)) {
        platform::files::Delete(IniFile->SiteLogFile);
    } else {
        ui::MessageBox(kNoLogFile, ui::MessageButtons::Ok, ui::MessageIcon::Default, this);
    }
}

void CDIALOG_SEQTEST_dlg::OnLogDisplayCommand() {
    if (service::FileExists(IniFile->SiteLogFile)) {
        service::RunCommand({IniFile->TextViewer, IniFile->SiteLogFile});
    } else {
        ui::MessageBox(kNoLogFile, ui::MessageButtons::Ok, ui::MessageIcon::Default, this);
    }
}

// Without a site folder there is nothing to show.
void CDIALOG_SEQTEST_dlg::OnSeqFolderCommand() {
    if (service::FileExists(IniFile->SiteFolder)) service::OpenIfExists(IniFile->SiteSeqFolder);
}

void CDIALOG_SEQTEST_dlg::OnBnClickedDataDisplay() {
    // The data display opens only when its callback is set. It gets the memory label, the runner's
    // base, size and TopOffset, and a position 372 by 100 from this window's top-left corner.
    if (!ShowDataDisplay) return;
    const sequence::RunnerMemory& memory = Runner().Memory();
    ShowDataDisplay({ItemText(id::kMemoryLabel), memory.RunnerBase, memory.RunnerSize, TopOffset,
                     pos() + kDataDisplayOffset});
}

// ---- the place beside the main window ---------------------------------------------

// The run keeps stepping while the window is hidden; a sleep or block stays held.
void CDIALOG_SEQTEST_dlg::OnBnClickedClose() {
    // The data display is hidden and the runner told first. The main window then takes this
    // window's place, and this window is hidden, not destroyed.
    if (HideDataDisplay) HideDataDisplay();
    Runner().OnClose();
    if (CZORVEKDlg* main = Windows != nullptr ? Windows->MainDialog.data() : nullptr) {
        main->move(pos());
        main->show();
    }
    hide();
}

// Cancel follows the same path as the close button, so the window is only hidden.
void CDIALOG_SEQTEST_dlg::OnCancel() { OnBnClickedClose(); }

void CDIALOG_SEQTEST_dlg::OnClose() {
    // Ends the program through the callback when one is set; otherwise nothing happens here.
    if (EndProgram) EndProgram();
}

// deleteLater leaves the deletion to the Qt event loop.
void CDIALOG_SEQTEST_dlg::PostNcDestroy() { deleteLater(); }

void CDIALOG_SEQTEST_dlg::showEvent(QShowEvent* event) {
    ui::Dialog::showEvent(event);
    // Spontaneous show events, which come from the window system, are ignored. Only shows made by
    // the program reach the runner.
    if (!event->spontaneous() && runner_ != nullptr) Runner().OnShow();
}

// ---- layout -------------------------------------------------------------------------

void CDIALOG_SEQTEST_dlg::resizeEvent(QResizeEvent* event) {
    // Each resize places the controls again for the new outer size.
    ui::Dialog::resizeEvent(event);
    LayOut();
}

// Positions are client coordinates computed from the window's outer size.
void CDIALOG_SEQTEST_dlg::LayOut() {
    // frame is the outer size including decorations, and extra is the part the decorations take.
    const QSize frame = frameGeometry().size();
    const QSize extra = frame - size();
    // Subtracting the decorations turns the minimum outer size into a minimum client size.
    setMinimumSize(kMinimumWidth - extra.width(), kMinimumHeight - extra.height());
    if (QWidget* tree = Item(id::kTree)) {
        // For example, at factor 1.0 an outer size of 1100 × 700 puts the tree at (7, 60) with
        // size 1070 × 484.
        tree->setGeometry(Scale(kTreeX, DpiScaleX), Scale(kTreeY, DpiScaleY),
                          frame.width() - Scale(kTreeWidthMargin, DpiScaleX),
                          frame.height() - Scale(kTreeHeightMargin, DpiScaleY));
    }
    for (const BottomPlacement& placement : kBottomPlacements) {
        if (QWidget* control = Item(placement.id)) {
            // The listed controls are moved, never resized.
            control->move(Scale(placement.a, DpiScaleX),
                          frame.height() - Scale(placement.b, DpiScaleY));
        }
    }
}
