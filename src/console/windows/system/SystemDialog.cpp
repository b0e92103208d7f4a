/*
 * Presents site::SiteManagement in the site management window. Clicks and double clicks are
 * matched against kCommandRoutes and passed to handlers that call the engine. Render then copies
 * the engine's state into the controls: the mode view, the three lists, the list focus and the
 * file names. CommandResults go through Handle, which can open the data display, queue the main
 * window's exit or reload the main window. The engine is made in OnInitDialog from IniFile and
 * MemoryTable, with this window as its host, so both must be set before creation. While Busy()
 * reports a running copy or delete, commands and closing are ignored.
 */
#include "console/windows/system/SystemDialog.h"

#include <QApplication>
#include <QHideEvent>
#include <QMetaObject>
#include <QShowEvent>
#include <QSignalBlocker>
#include <cstddef>
#include <utility>

#include "console/windows/dialogs/InputCsvDlg.h"
#include "console/windows/dialogs/InputSiteDlg.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/system/SystemDialogTemplate.h"
#include "service/ini_model.h"
#include "service/shared_memory_definitions.h"
#include "ui/list_view.h"
#include "ui/wait.h"

namespace {

namespace id = console::system_id;
namespace colour = console::colour;
namespace site = console::site;

// Background of the chosen mode button; ColourModeButtons gives the other mode buttons
// colour::kButtonOff.
constexpr ui::ColorRef kModeChosen = 0xA4E426;

// Index i of kModeButtons is mode i+1, matching the mode values in kCommandRoutes and the check in
// ColourModeButtons.
struct ModeButton {
    int id;
    const char* toolTip;
};
// In the order of the modes 1 to 4.
constexpr std::array<ModeButton, 4> kModeButtons = {{
    {id::kSiteMode, "サイト変更、新規作成、COPYして作成、削除を行います。"},
    {id::kMemoryMode, "共有メモリ割付、設定操作画面操作釦の表示／非表示指定を行います。"},
    {id::kAllocationMode, "サイト操作割付、定義内容の確認表示を行います。"},
    {id::kDefinitionMode, "設定・シーケンス・辞書ファイルの編集を行います。"},
}};

// In the order of site::ActionButton.
constexpr std::array<int, 4> kActionButtons = {id::kAction1, id::kAction2, id::kAction3,
                                               id::kAction4};
// Indexed by the engine's FilterChoice, in the same order as the kFilterCsv to kFilterAll route
// range.
constexpr std::array<int, 3> kFilterButtons = {id::kFilterCsv, id::kFilterXls, id::kFilterAll};

// In the order of site::SiteList.
constexpr std::array<int, 3> kLists = {id::kLargeList, id::kUpperList, id::kLowerList};
// Index i is the value that the double-click routes pass to OnListDoubleClick, and it matches
// kLists.
constexpr std::array<site::SiteList, 3> kSiteLists = {site::SiteList::Large, site::SiteList::Upper,
                                                      site::SiteList::Lower};

// The window's own commands, by route value.
constexpr std::array<site::CommandResult (site::SiteManagement::*)(), 5> kOwnCommands = {
    &site::SiteManagement::OpenAllocationFileAsText, &site::SiteManagement::OpenSystemIniAsText,
    &site::SiteManagement::OpenManual, &site::SiteManagement::OpenSiteHistory,
    &site::SiteManagement::OpenSiteInExplorer};

// Rebuilds a list control from the engine's content. The rows come in the engine's order, so
// that row i of the control is row i of the engine; the selection is set without notifying,
// because the engine has already done what the selection implies.
void ShowList(ui::ListView& control, const site::ListContent& list) {
    // Blocks signals so that refilling and reselecting do not raise SelectionChanged, which would
    // route to OnUpperListSelection and feed the engine back its own state.
    const QSignalBlocker blocker(&control);
    // Sorting is turned off so that an inserted row keeps its index and row i stays the engine's
    // row i.
    control.SetSorted(false);
    control.DeleteAllItems();
    // Columns are rebuilt too, since each mode can show a different column layout.
    control.DeleteAllColumns();
    for (std::size_t column = 0; column < list.Columns.size(); ++column) {
        const site::ListColumn& shown = list.Columns[column];
        control.InsertColumn(
            static_cast<int>(column), shown.Title, shown.Width,
            shown.RightAligned ? ui::ColumnAlignment::Right : ui::ColumnAlignment::Left);
    }
    const int columns = static_cast<int>(list.Columns.size());
    for (int row = 0; row < static_cast<int>(list.Rows.size()); ++row) {
        // The first column's text goes in with the row; the other columns are set one by one.
        control.InsertItem(row, list.Text(row, 0));
        for (int column = 1; column < columns; ++column) {
            control.SetItemText(row, column, list.Text(row, column));
        }
    }
    control.SelectRow(list.Selected);
}

}  // namespace

// A click in firstId..lastId with the matching notification calls the handler with firstValue +
// (controlId - firstId); for example, kFirstKind + 2 calls OnKindButton(2). The filter range takes
// its ids to be consecutive in the order csv, xls, all.
const CDIALOG_SITEMAKE_dlg::CommandRoute CDIALOG_SITEMAKE_dlg::kCommandRoutes[] = {
    {id::kSiteMode, id::kSiteMode, ui::Notification::Clicked, &CDIALOG_SITEMAKE_dlg::OnModeButton,
     1},
    {id::kMemoryMode, id::kMemoryMode, ui::Notification::Clicked,
     &CDIALOG_SITEMAKE_dlg::OnModeButton, 2},
    {id::kAllocationMode, id::kAllocationMode, ui::Notification::Clicked,
     &CDIALOG_SITEMAKE_dlg::OnModeButton, 3},
    {id::kDefinitionMode, id::kDefinitionMode, ui::Notification::Clicked,
     &CDIALOG_SITEMAKE_dlg::OnModeButton, 4},
    {id::kFirstKind, id::kFirstKind + id::kKindCount - 1, ui::Notification::Clicked,
     &CDIALOG_SITEMAKE_dlg::OnKindButton, 0},
    {id::kFilterCsv, id::kFilterAll, ui::Notification::Clicked,
     &CDIALOG_SITEMAKE_dlg::OnFilterButton, 0},
    {id::kAction1, id::kAction1, ui::Notification::Clicked, &CDIALOG_SITEMAKE_dlg::OnActionButton,
     0},
    {id::kAction2, id::kAction2, ui::Notification::Clicked, &CDIALOG_SITEMAKE_dlg::OnActionButton,
     1},
    {id::kAction3, id::kAction3, ui::Notification::Clicked, &CDIALOG_SITEMAKE_dlg::OnActionButton,
     2},
    {id::kAction4, id::kAction4, ui::Notification::Clicked, &CDIALOG_SITEMAKE_dlg::OnActionButton,
     3},
    {id::kLargeList, id::kLargeList, ui::Notification::DoubleClicked,
     &CDIALOG_SITEMAKE_dlg::OnListDoubleClick, 0},
    {id::kUpperList, id::kUpperList, ui::Notification::DoubleClicked,
     &CDIALOG_SITEMAKE_dlg::OnListDoubleClick, 1},
    {id::kLowerList, id::kLowerList, ui::Notification::DoubleClicked,
     &CDIALOG_SITEMAKE_dlg::OnListDoubleClick, 2},
    {id::kUpperList, id::kUpperList, ui::Notification::SelectionChanged,
     &CDIALOG_SITEMAKE_dlg::OnUpperListSelection, 0},
    {id::kOpenAllocationFile, id::kOpenAllocationFile, ui::Notification::Clicked,
     &CDIALOG_SITEMAKE_dlg::OnOwnCommand, 0},
    {id::kOpenSystemIni, id::kOpenSystemIni, ui::Notification::Clicked,
     &CDIALOG_SITEMAKE_dlg::OnOwnCommand, 1},
    {id::kManual, id::kManual, ui::Notification::Clicked, &CDIALOG_SITEMAKE_dlg::OnOwnCommand, 2},
    {id::kSiteHistory, id::kSiteHistory, ui::Notification::Clicked,
     &CDIALOG_SITEMAKE_dlg::OnOwnCommand, 3},
    {id::kExplorer, id::kExplorer, ui::Notification::Clicked, &CDIALOG_SITEMAKE_dlg::OnOwnCommand,
     4},
};

CDIALOG_SITEMAKE_dlg::CDIALOG_SITEMAKE_dlg() : ui::Dialog(console::SystemDialogTemplate()) {}

CDIALOG_SITEMAKE_dlg::~CDIALOG_SITEMAKE_dlg() = default;

bool CDIALOG_SITEMAKE_dlg::OnInitDialog() {
    // Takes the main window's icon, unless there is no main window or this window is itself the
    // main window.
    if (QWidget* main = ui::MainWindow(); main != nullptr && main != this) {
        setWindowIcon(main->windowIcon());
    }
    ui::Dialog::OnInitDialog();
    SiteNameStatic.SubclassDlgItem(id::kSiteName, *this);
    SiteNameStatic.SetColors(colour::kWhite, colour::kGreen);
    for (std::size_t mode = 0; mode < kModeButtons.size(); ++mode) {
        ModeButtons[mode].SubclassDlgItem(kModeButtons[mode].id, *this);
        SetItemToolTip(kModeButtons[mode].id, kModeButtons[mode].toolTip);
    }
    // IniFile and MemoryTable are dereferenced here, so they must be set before the window is
    // created.
    engine_ = std::make_unique<site::SiteManagement>(*IniFile, *MemoryTable, *this);
    // Initialise runs before the first Render, which reads the engine's lists and view.
    engine_->Initialise();
    // The title stays the system's, and the site name the running site's, for the life of the
    // window: a site switch takes effect only when the console starts again.
    SetCaption(service::DefinitionHeader.SystemTitle);
    SetItemText(id::kSiteName, IniFile->SiteName);
    Render();
    return true;
}

void CDIALOG_SITEMAKE_dlg::OnCommand(int controlId, ui::Notification code) {
    // While a copy or delete runs nothing of this window starts, closing included.
    if (Busy()) {
        return;
    }
    for (const CommandRoute& route : kCommandRoutes) {
        // The first route whose id range and notification both match wins, so the upper list's
        // double click and its selection change reach different handlers.
        if (controlId >= route.firstId && controlId <= route.lastId && code == route.code) {
            (this->*route.handler)(route.firstValue + controlId - route.firstId);
            return;
        }
    }
    // Ids and notifications with no route fall through to the base dialog.
    ui::Dialog::OnCommand(controlId, code);
}

void CDIALOG_SITEMAKE_dlg::OnModeButton(int mode) {
    // The data display is hidden only when the engine reports that the mode change calls for it;
    // Render runs either way.
    if (engine_->ChooseMode(mode) && HideDataDisplay) {
        HideDataDisplay();
    }
    Render();
}

void CDIALOG_SITEMAKE_dlg::OnKindButton(int kind) {
    engine_->ChooseKind(kind);
    Render();
}

void CDIALOG_SITEMAKE_dlg::OnFilterButton(int filter) {
    engine_->ChooseFilter(filter);
    Render();
}

void CDIALOG_SITEMAKE_dlg::OnActionButton(int place) {
    // The route value 0 to 3 becomes site::ActionButton, which follows the order of
    // kActionButtons.
    Handle(engine_->Action(static_cast<site::ActionButton>(place), Selection()));
}

void CDIALOG_SITEMAKE_dlg::OnListDoubleClick(int list) {
    Handle(engine_->DoubleClick(kSiteLists[static_cast<std::size_t>(list)], Selection()));
}

void CDIALOG_SITEMAKE_dlg::OnUpperListSelection(int) {
    // The new row is read from the control itself, not taken from the notification.
    engine_->UpperSelectionChanged(Item<ui::ListView>(id::kUpperList)->SelectedRow());
    Render();
}

void CDIALOG_SITEMAKE_dlg::OnOwnCommand(int command) {
    // The route value 0 to 4 indexes kOwnCommands, so that table and the routes must stay in the
    // same order.
    Handle((engine_.get()->*kOwnCommands[static_cast<std::size_t>(command)])());
}

// Copy and delete act on the rows selected when the click arrives.
site::ListSelection CDIALOG_SITEMAKE_dlg::Selection() const {
    // The order is large, upper, lower, the same as in kLists.
    return {Item<ui::ListView>(id::kLargeList)->SelectedRow(),
            Item<ui::ListView>(id::kUpperList)->SelectedRow(),
            Item<ui::ListView>(id::kLowerList)->SelectedRow()};
}

void CDIALOG_SITEMAKE_dlg::Handle(const site::CommandResult& result) {
    using Kind = site::CommandResult::Kind;
    switch (result.What) {
        case Kind::ShowBinaryDisplay:
            if (ShowDataDisplay) {
                ShowDataDisplay(result);
            }
            break;
        case Kind::ExitConsole:
            // Posted: the exit destroys this window, whose handler is still running.
            if (Windows != nullptr && Windows->MainDialog != nullptr) {
                // The pointer is copied into the lambda; the exit is dropped when no main window
                // is known.
                CZORVEKDlg* main = Windows->MainDialog;
                QMetaObject::invokeMethod(
                    main, [main] { main->OnBnClickedExit(); }, Qt::QueuedConnection);
            }
            break;
        case Kind::ReloadMainWindow:
            if (ReloadMainWindow) {
                ReloadMainWindow();
            }
            break;
        case Kind::Done:
        case Kind::Ignored:
            break;
    }
    // Render runs after every result, Done and Ignored included.
    Render();
}

// False means nothing is running and the caller should quit now; true means the quit has been
// handed to the engine for when it goes idle.
bool CDIALOG_SITEMAKE_dlg::DeferWhileBusy(std::function<void()> quit) {
    if (!Busy()) {
        return false;
    }
    // Run from the engine once the operation has ended, still inside this window's click
    // handler: posted, so that the quit starts from the event loop.
    engine_->WhenIdle(
        [quit = std::move(quit)] { QMetaObject::invokeMethod(qApp, quit, Qt::QueuedConnection); });
    return true;
}

void CDIALOG_SITEMAKE_dlg::OnOK() { OnBnClickedClose(); }

void CDIALOG_SITEMAKE_dlg::OnCancel() { OnBnClickedClose(); }

// Closing only hides this window, so the engine and its state live on. The main window is shown
// again at this window's position.
void CDIALOG_SITEMAKE_dlg::OnBnClickedClose() {
    if (Busy()) {
        return;
    }
    if (HideDataDisplay) {
        HideDataDisplay();
    }
    if (Windows != nullptr && Windows->MainDialog != nullptr) {
        Windows->MainDialog->move(pos());
        Windows->MainDialog->show();
    }
    hide();
}

// The object is freed from the event loop once the window has been destroyed.
void CDIALOG_SITEMAKE_dlg::PostNcDestroy() { deleteLater(); }

void CDIALOG_SITEMAKE_dlg::showEvent(QShowEvent* event) {
    ui::Dialog::showEvent(event);
    // Only shows and hides made by the program refill; spontaneous ones from the window system,
    // such as restoring from minimised, do not.
    if (!event->spontaneous()) {
        RefillOnShowOrHide();
    }
}

void CDIALOG_SITEMAKE_dlg::hideEvent(QHideEvent* event) {
    ui::Dialog::hideEvent(event);
    if (!event->spontaneous()) {
        RefillOnShowOrHide();
    }
}

// Files may have changed while the window was away: the current mode's list is read again.
void CDIALOG_SITEMAKE_dlg::RefillOnShowOrHide() {
    // Skips show and hide events before OnInitDialog has made the engine, during a copy or delete,
    // and after destruction.
    if (engine_ == nullptr || Busy() || IsDestroyed()) {
        return;
    }
    engine_->Refill();
    Render();
}

// ---- showing the engine's state ------------------------------------------------------------

void CDIALOG_SITEMAKE_dlg::Render() {
    const site::SiteManagement& engine = *engine_;
    ApplyView(engine.CurrentView());
    const std::array<const site::ListContent*, 3> lists = {&engine.LargeList, &engine.UpperList,
                                                           &engine.LowerList};
    for (std::size_t list = 0; list < lists.size(); ++list) {
        // A list is rebuilt only when the engine's Revision differs from the last one shown, so an
        // unchanged list keeps its scroll position and selection.
        if (renderedRevisions_[list] != lists[list]->Revision) {
            ShowList(*Item<ui::ListView>(kLists[list]), *lists[list]);
            renderedRevisions_[list] = lists[list]->Revision;
        }
    }
    // A fill that names a list gives it the keyboard focus once the list is shown.
    if (renderedFocusRevision_ != engine.FocusRevision) {
        // The focus is moved once per FocusRevision, after the lists have been refilled, so it
        // lands on a list that is already filled.
        renderedFocusRevision_ = engine.FocusRevision;
        FocusItem(kLists[static_cast<std::size_t>(engine.FocusList)]);
    }
    SetItemText(id::kAllocationFile, engine.AllocationFileName);
    SetItemText(id::kAllocationComment, engine.AllocationComment);
    SetItemText(id::kImageFile, engine.ImageFileName);
    SetItemText(id::kSystemIniName, IniFile->SystemIniFileName);
    // Shows an empty label when State is not set.
    SetItemText(id::kLibraryLabel, State != nullptr ? State->SysLibraryLabel : std::string());
}

void CDIALOG_SITEMAKE_dlg::ApplyView(const site::ModeView& view) {
    SetItemText(id::kModeGroup, view.GroupTitle);
    ShowItem(id::kLargeList, view.LargeList);
    ShowItem(id::kUpperList, view.UpperList);
    ShowItem(id::kLowerList, view.LowerList);
    for (int kind = 0; kind < id::kKindCount; ++kind) {
        SetItemText(id::kFirstKind + kind, view.KindCaptions[static_cast<std::size_t>(kind)]);
        // Kind buttons from view.KindButtons onward are hidden; for example, 2 shows only the
        // first two.
        ShowItem(id::kFirstKind + kind, kind < view.KindButtons);
    }
    CheckItem(id::kFirstKind + engine_->KindChoice);
    SetItemText(id::kListTitle, view.ListTitle);
    SetItemText(id::kLowerListTitle, view.SecondListTitle);
    // The second list title is hidden when the view gives it no text.
    ShowItem(id::kLowerListTitle, !view.SecondListTitle.empty());
    for (const int filter : kFilterButtons) {
        ShowItem(filter, view.FilterButtons);
    }
    // A FilterChoice outside 0 to 2, such as -1, leaves the filter buttons' checks as they are.
    if (engine_->FilterChoice >= 0 &&
        engine_->FilterChoice < static_cast<int>(kFilterButtons.size())) {
        CheckItem(kFilterButtons[static_cast<std::size_t>(engine_->FilterChoice)]);
    }
    ShowItem(id::kImageFileLabel, view.ImageField);
    ShowItem(id::kImageFile, view.ImageField);
    for (std::size_t place = 0; place < kActionButtons.size(); ++place) {
        const site::ButtonView& button = view.Buttons[place];
        SetItemText(kActionButtons[place], button.Caption);
        ShowItem(kActionButtons[place], button.Shown);
        EnableItem(kActionButtons[place], button.Enabled);
    }
    ColourModeButtons();
}

void CDIALOG_SITEMAKE_dlg::ColourModeButtons() {
    for (std::size_t mode = 0; mode < ModeButtons.size(); ++mode) {
        // Modes run from 1, so button index 0 is mode 1.
        const bool chosen = static_cast<int>(mode) + 1 == engine_->Mode;
        ModeButtons[mode].SetColors(colour::kBlack, chosen ? kModeChosen : colour::kButtonOff);
    }
}

// ---- what the engine asks of the window ----------------------------------------------------

std::optional<std::string> CDIALOG_SITEMAKE_dlg::AskSiteName() {
    CDialog_InputSiteDlg prompt;
    // A cancelled prompt returns nullopt, so the engine can abandon the operation.
    if (prompt.DoModal(this) != ui::kIdOk) {
        return std::nullopt;
    }
    return prompt.SiteName;
}

std::optional<std::string> CDIALOG_SITEMAKE_dlg::AskDefinitionFileName(const std::string& folder,
                                                                       const std::string& preset) {
    CDialog_InputCsvDlg prompt;
    // The prompt opens with the engine's suggested file name in the given folder.
    prompt.Folder = folder;
    prompt.FileName = preset;
    if (prompt.DoModal(this) != ui::kIdOk) {
        return std::nullopt;
    }
    return prompt.FileName;
}

void CDIALOG_SITEMAKE_dlg::WaitForWorker(const std::function<bool()>& isDone) {
    // The wait cursor lasts for the whole wait, until this function returns.
    const ui::WaitCursor cursor;
    ui::WaitForWorker(this, isDone);
}

int CDIALOG_SITEMAKE_dlg::MainWindowEndianType() const {
    // The main window's current byte order comes first; the INI file's value is used only when no
    // main window is known.
    if (Windows != nullptr && Windows->MainDialog != nullptr) {
        return Windows->MainDialog->EndianType;
    }
    return IniFile->EndianType;
}
