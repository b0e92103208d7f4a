/*
 * Keeps the state of the system-management window's four modes and turns mode, kind and filter
 * choices, selections and button presses into list contents and CommandResults. A choice first
 * sets the mode or kind. A SetUp…View method then sets the column sets, and a Fill… method fills
 * the lists from the ini model, the shared-memory table and the site folders. Action and
 * DoubleClick check the current view for the pressed button or list and route to each mode's
 * command. The choice and command entry points do nothing, or return Ignored, while busy_ is set.
 * WhenIdle queues actions that EndOperation runs once the busy operation ends.
 */
#include "console/engine/site/site_management.h"

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/numbers.h"
#include "service/ini_model.h"
#include "service/launchers.h"
#include "service/shared_memory_table.h"
#include "service/user_interface.h"

namespace console::site {
namespace {

using Kind = CommandResult::Kind;

// Mode numbers 1 to 4 match ChooseMode's range check; kChangeView is kind 0 of the allocation
// mode.
constexpr int kSiteMode = 1;
constexpr int kMemoryMode = 2;
constexpr int kAllocationMode = 3;
constexpr int kDefinitionMode = 4;
constexpr int kChangeView = 0;

// On and Off differ only in their last flag.
ButtonView On(std::string caption) { return {std::move(caption), true, true}; }
ButtonView Off(std::string caption) { return {std::move(caption), true, false}; }

ModeView AllocationView(int kind) {
    ModeView view;
    view.GroupTitle = "【サイト操作割付定義ファイル操作】";
    view.KindButtons = 2;
    view.KindCaptions = {"変更・編集", "確認表示", "", ""};
    // Kind 0 is the change view, with one large list of allocation files. Any other kind shows the
    // memory list above, the pages below and the image field.
    const bool change = kind == kChangeView;
    view.LargeList = change;
    view.UpperList = view.LowerList = view.ImageField = !change;
    view.ListTitle = change ? "サイト操作割付定義ファイル" : "共有メモリ";
    view.SecondListTitle = change ? "" : "設定定義CSVファイル";
    // In the change view the change button works and the binary display does not; in the other
    // view it is the reverse.
    view.Buttons = {change ? On("変更") : Off("変更"), On("編集"), On("開く"),
                    change ? Off("バイナリ表示＆設定...") : On("バイナリ表示＆設定...")};
    return view;
}

}  // namespace

ModeView ViewOf(int mode, int kind) {
    ModeView view;
    switch (mode) {
        case kSiteMode:
            view.GroupTitle = "【サイト操作】";
            view.UpperList = view.LowerList = true;
            view.ListTitle = "サイト名称";
            view.SecondListTitle = "サイト操作割付定義ファイル";
            view.Buttons = {On("変更"), On("新規作成"), On("COPYして作成"), On("削除")};
            break;
        case kMemoryMode:
            view.GroupTitle = "【共有メモリ割付編集】";
            view.LargeList = true;
            view.ListTitle = "定義内容";
            // The last two places of the memory mode are default-constructed buttons.
            view.Buttons = {On("編集"), On("バイナリ表示＆設定..."), ButtonView{}, ButtonView{}};
            break;
        case kAllocationMode:
            view = AllocationView(kind);
            break;
        case kDefinitionMode:
            view.GroupTitle = "【定義ファイル編集】";
            view.KindButtons = 4;
            view.KindCaptions = {"設定", "シーケンス", "辞書", "パターン変換"};
            view.LargeList = view.FilterButtons = true;
            view.ListTitle = "定義ファイル";
            view.Buttons = {On("編集"), On("テキストで開く"), On("新規作成"), On("削除")};
            break;
        // An unknown mode gives a default-constructed view.
        default:
            break;
    }
    return view;
}

// Filter 0 lists CSV files and 1 lists workbooks (the default Initialise sets); any other value
// lists every file.
std::string SelectFilePattern(int filterChoice) {
    switch (filterChoice) {
        case 0:
            return "*.csv";
        case 1:
            return "*.xls";
        default:
            return "*.*";
    }
}

void SiteManagement::EndOperation() {
    // busy_ is cleared before the queue runs, so the queued actions run as idle. The queue is
    // moved out first: an action that starts a new busy operation queues into a fresh vector, not
    // the one being iterated.
    busy_ = false;
    std::vector<std::function<void()>> actions = std::move(whenIdle_);
    // A moved-from vector is valid but unspecified; clear makes sure it is empty.
    whenIdle_.clear();
    for (const std::function<void()>& action : actions) action();
}

SiteManagement::SiteManagement(CVQM_PROG_INIFile& iniFile, const CSharedMem_Table& memoryTable,
                               SiteManagementHost& host)
    : ini_(iniFile), table_(memoryTable), host_(host) {}

// Starts in the allocation mode's change view with the workbook filter, taking the file name,
// comment, site and root from the running ini.
void SiteManagement::Initialise() {
    AllocationFileName = ini_.InitialFileName;
    AllocationComment = ini_.InitialComment;
    Mode = kAllocationMode;
    KindChoice = Mode3Choice = Mode4Choice = 0;
    FilterChoice = 1;
    SelectedSite = ini_.SiteName;
    SiteRoot = ini_.SiteRootFolder;
    SetUpAllocationView();
}

bool SiteManagement::ChooseMode(int mode) {
    // A refused choice leaves Mode unchanged. Choosing the current mode again reruns its set-up
    // and refills its lists.
    if (busy_ || mode < kSiteMode || mode > kDefinitionMode) return false;
    if (mode != Mode) {
        // Modes 3 and 4 share the kind radios; each keeps its own choice.
        if (Mode == kAllocationMode) Mode3Choice = KindChoice;
        if (Mode == kDefinitionMode) Mode4Choice = KindChoice;
        if (mode == kAllocationMode) KindChoice = Mode3Choice;
        if (mode == kDefinitionMode) KindChoice = Mode4Choice;
    }
    Mode = mode;
    switch (mode) {
        case kSiteMode:
            SetUpSiteView();
            break;
        case kMemoryMode:
            SetUpMemoryView();
            break;
        case kAllocationMode:
            SetUpAllocationView();
            break;
        default:
            SetUpDefinitionView();
            break;
    }
    // The memory mode returns false, just as a refused choice does.
    return mode != kMemoryMode;
}

void SiteManagement::ChooseKind(int kind) {
    if (busy_) return;
    // Kinds outside the mode's range, and every kind in modes 1 and 2, are ignored. In the
    // definition mode the listed folder follows the kind.
    if (Mode == kAllocationMode && (kind == 0 || kind == 1)) {
        KindChoice = kind;
        SetUpAllocationView();
    } else if (Mode == kDefinitionMode && kind >= 0 && kind <= 3) {
        KindChoice = kind;
        ListFolder = KindFolder(kind);
        FillDefinitionFileList();
    }
}

void SiteManagement::ChooseFilter(int filter) {
    if (busy_ || filter < 0 || filter > 2) return;
    // The filter is stored in every mode but refilled only in the definition mode;
    // SetUpDefinitionView picks it up later.
    FilterChoice = filter;
    if (Mode == kDefinitionMode) FillDefinitionFileList();
}

void SiteManagement::Refill() {
    switch (Mode) {
        case kSiteMode:
            // The site mode resets the site and file to the ini's current ones before refilling,
            // so a refill drops the user's choice there.
            SelectedSite = ini_.SiteName;
            SelectedFileName = ini_.InitialFileName;
            FillSiteList();
            break;
        case kMemoryMode:
            FillSharedMemoryList();
            break;
        case kAllocationMode:
            FillAllocationList();
            break;
        case kDefinitionMode:
            FillDefinitionFileList();
            break;
        default:
            break;
    }
}

void SiteManagement::UpperSelectionChanged(int row) {
    // An out-of-range row is ignored. In the site mode an empty site name leaves the lower list as
    // it was; other modes use the row's tag as the slot for its pages.
    if (row < 0 || row >= static_cast<int>(UpperList.Rows.size())) return;
    UpperList.Selected = row;  // the list shows it already: no new revision
    if (Mode == kSiteMode) {
        SelectedSite = UpperList.Text(row, 0);
        if (!SelectedSite.empty()) FillSiteFiles();
    } else {
        FillPages(UpperList.TagOf(row));
    }
}

// ---- views and lists -----------------------------------------------------------------------

void SiteManagement::SetUpSiteView() {
    // One-column site list above, and below it the site's allocation files with a 320-pixel name
    // column.
    UpperList.SetColumns(SiteColumns());
    LowerList.SetColumns(FileColumns(320));
    FillSiteList();
}

void SiteManagement::SetUpMemoryView() {
    LargeList.SetColumns(MemoryColumns());
    FillSharedMemoryList();
}

// The change view sets only LargeList's columns; the other view sets Upper and Lower and leaves
// LargeList's columns alone.
void SiteManagement::SetUpAllocationView() {
    if (KindChoice == kChangeView) {
        LargeList.SetColumns(FileColumns(320));
    } else {
        UpperList.SetColumns(MemoryColumns());
        LowerList.SetColumns(PageColumns());
    }
    FillAllocationList();
}

void SiteManagement::SetUpDefinitionView() {
    ListFolder = KindFolder(KindChoice);
    LargeList.SetColumns(FileColumns(330));
    FillDefinitionFileList();
}

void SiteManagement::FillSiteList() {
    std::vector<ListRow> rows;
    for (std::string& name :
         platform::files::List(SiteRoot, "*.*", platform::files::Entries::Folders)) {
        rows.push_back({{std::move(name)}});
    }
    // When SelectedSite is among the folders, the chained UpperSelectionChanged fills the lower
    // list with that site's ini files.
    UpperList.SetRows(std::move(rows), SelectedSite);
    if (UpperList.Selected >= 0) {
        UpperSelectionChanged(UpperList.Selected);
    } else {
        LowerList.Clear();  // no site chosen: no allocation files of another site linger
    }
}

void SiteManagement::FillSiteFiles() {
    // The lower list shows the site's ini subfolder and reselects SelectedFileName.
    LowerList.SetRows(FileRows(SitePath(SelectedSite) + "/ini", "*.ini"), SelectedFileName);
}

void SiteManagement::FillSharedMemoryList() {
    std::vector<ListRow> rows;
    // Taking the smaller count keeps each record index below both the used record count and the
    // table's views.
    const int used =
        std::min(service::UsedDefinitionRecordCount(), static_cast<int>(table_.Views.size()));
    for (int record = 0; record < used; ++record) {
        rows.push_back(MemoryRow(record, table_.Views[static_cast<std::size_t>(record)]));
    }
    LargeList.SetRows(std::move(rows));
}

void SiteManagement::FillAllocationList() {
    if (KindChoice == kChangeView) {
        // The change view lists the running site's ini folder and selects the file in use;
        // ListFolder records the folder being shown.
        ListFolder = ini_.SiteIniFolder;
        LargeList.SetRows(FileRows(ListFolder, "*.ini"), ini_.InitialFileName);
        return;
    }
    // Cleared first so the pages of a previous slot do not stay when no slot row is produced.
    LowerList.Clear();
    std::vector<ListRow> rows;
    for (int slot = 0; slot < service::kMaxMemorySlots; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        // The first slot with an empty memory name ends the list; later slots are not looked at.
        if (ini_.MemoryName[index].empty()) break;
        const int record = ini_.MemoryRecordIndex[index];
        // A slot whose record is outside the table is skipped, but the slots after it are still
        // looked at.
        if (record < 0 || record >= static_cast<int>(table_.Views.size())) continue;
        ListRow row = MemoryRow(record, table_.Views[static_cast<std::size_t>(record)]);
        // The slot replaces MemoryRow's record tag, so FillPages, reached through
        // UpperSelectionChanged, reads this slot's pages.
        row.Tag = slot;
        rows.push_back(std::move(row));
    }
    UpperList.SetRows(std::move(rows));
    if (!UpperList.Rows.empty()) {
        UpperList.Select(0);
        UpperSelectionChanged(0);
    }
    // The upper list takes the focus even when it is empty.
    FocusOn(SiteList::Upper);
}

void SiteManagement::FillPages(int slot) {
    // An out-of-range slot, the -1 tag included, changes nothing, not even the lower list.
    if (slot < 0 || slot >= service::kMaxMemorySlots) return;
    const auto index = static_cast<std::size_t>(slot);
    std::vector<ListRow> rows;
    for (int page = 0; page < service::kMaxPagesPerSlot; ++page) {
        const auto pageIndex = static_cast<std::size_t>(page);
        const std::string& file = ini_.PageFileName[index][pageIndex];
        // Empty pages are skipped, and the numbering counts only listed pages: filled pages 0 and
        // 2 become "01" and "02". The zero padding keeps SetRows' byte sort in numeric order up to
        // 99.
        if (file.empty()) continue;
        rows.push_back({{platform::Format("%02d", static_cast<int>(rows.size()) + 1),
                         ini_.PageTitle[index][pageIndex], file}});
    }
    LowerList.SetRows(std::move(rows));
    // The image name follows the slot even when it has no pages.
    ImageFileName = ini_.ImageName[index];
    if (!LowerList.Rows.empty()) LowerList.Select(0);
}

void SiteManagement::FillDefinitionFileList() {
    FilePattern = SelectFilePattern(FilterChoice);
    // FilePattern records the pattern in use; the fill reselects SelectedFileName when it is
    // listed.
    LargeList.SetRows(FileRows(ListFolder, FilePattern), SelectedFileName);
    FocusOn(SiteList::Large);
}

void SiteManagement::FocusOn(SiteList list) {
    // FocusRevision grows on each call, so the view refocuses even when the same list is named
    // again.
    FocusList = list;
    ++FocusRevision;
}

// ---- dispatch ------------------------------------------------------------------------------

CommandResult SiteManagement::Action(ActionButton button, const ListSelection& selection) {
    // Busy gives Ignored, unlike the empty result for a refused or unhandled button.
    if (busy_) return {Kind::Ignored};
    const auto place = static_cast<std::size_t>(button);
    // The button's place in the current view decides whether it can be pressed at all.
    const ButtonView shown = CurrentView().Buttons[place];
    if (!shown.Shown || !shown.Enabled) return {};
    const bool changeView = KindChoice == kChangeView;
    switch (Mode) {
        case kSiteMode: {
            switch (button) {
                case ActionButton::First:
                    return ChangeSite(selection);
                case ActionButton::Second:
                    return CreateSite();
                case ActionButton::Third:
                    return CopySite(selection);
                case ActionButton::Fourth:
                    return DeleteSite(selection);
            }
            break;
        }
        case kMemoryMode:
            // Any other button of the memory mode opens the binary display; the check above has
            // already refused the empty places.
            if (button == ActionButton::First) return OpenMapWorkbook();
            return OpenBinaryDisplay(selection, DisplayPlacement::BesideWindow);
        case kAllocationMode: {
            switch (button) {
                case ActionButton::First:
                    return ChangeAllocationFile(selection);
                case ActionButton::Second:
                    // In the change view the second button opens the map workbook; otherwise it
                    // opens the selected page's workbook.
                    return changeView ? OpenMapWorkbook() : OpenPageWorkbook(selection);
                case ActionButton::Third:
                    return OpenPageAsText(selection);
                case ActionButton::Fourth:
                    return OpenBinaryDisplay(selection, DisplayPlacement::BesideWindow);
            }
            break;
        }
        case kDefinitionMode: {
            switch (button) {
                case ActionButton::First:
                    return EditDefinitionFile(selection);
                case ActionButton::Second:
                    return OpenDefinitionAsText(selection);
                case ActionButton::Third:
                    return CreateDefinitionFile(selection);
                case ActionButton::Fourth:
                    return DeleteDefinitionFile(selection);
            }
            break;
        }
        default:
            break;
    }
    return {};
}

CommandResult SiteManagement::DoubleClick(SiteList list, const ListSelection& selection) {
    if (busy_) return {Kind::Ignored};
    const ModeView view = CurrentView();
    switch (list) {
        case SiteList::Large:
            // Each list reacts only when the current view shows it. A double click places the
            // binary display with KeepWhenPlaced, unlike the button's BesideWindow.
            if (!view.LargeList) break;
            if (Mode == kMemoryMode) {
                return OpenBinaryDisplay(selection, DisplayPlacement::KeepWhenPlaced);
            }
            if (Mode == kAllocationMode) return OpenPageAsText(selection);
            if (Mode == kDefinitionMode) return EditDefinitionFile(selection);
            break;
        case SiteList::Upper:
            if (Mode == kAllocationMode && view.UpperList) {
                return OpenBinaryDisplay(selection, DisplayPlacement::KeepWhenPlaced);
            }
            break;
        case SiteList::Lower:
            if (Mode == kAllocationMode && view.LowerList) return OpenPageWorkbook(selection);
            break;
    }
    return {};
}

CommandResult SiteManagement::OpenBinaryDisplay(const ListSelection& selection,
                                                DisplayPlacement placement) {
    if (busy_) return {Kind::Ignored};
    const bool memoryMode = Mode == kMemoryMode;
    // Only the memory mode and the allocation mode's memory view have a memory list to read.
    if (!memoryMode && !(Mode == kAllocationMode && KindChoice != kChangeView)) return {};
    const ListContent& list = memoryMode ? LargeList : UpperList;
    const int row = memoryMode ? selection.Large : selection.Upper;
    // Column 0 holds MemoryRow's 1-based number and column 1 the display name: "003" gives record
    // 2. A missing row gives empty text, so there are no digits and the result is empty.
    const std::string name = list.Text(row, 1);
    const auto number = platform::ParseSigned32(list.Text(row, 0), 10);
    const int record = number.value - 1;
    // Checked against both counts before DefinitionRecords and Views are indexed.
    if (!number.digits || record < 0 || record >= service::UsedDefinitionRecordCount() ||
        record >= static_cast<int>(table_.Views.size())) {
        return {};
    }
    const std::string label = service::MakeNumberedLabel(number.value, name);
    void* view = table_.Views[static_cast<std::size_t>(record)];
    // An unmapped record, whose row shows a null address, gets a message instead of a display.
    if (view == nullptr) {
        service::Ui().ShowMessage("共有メモリ" + label + "は開かれていないため表示できません。",
                                  service::MessageIcon::Exclamation);
        return {};
    }
    // The result points into the table's mapped view and carries the record's size as its length.
    CommandResult result{Kind::ShowBinaryDisplay};
    result.SourceName = label;
    result.SourceBase = static_cast<std::uint8_t*>(view);
    result.SourceSize = service::DefinitionRecords[static_cast<std::size_t>(record)].Size;
    result.Placement = placement;
    return result;
}

// ---- the window's own commands -------------------------------------------------------------

CommandResult SiteManagement::OpenManual() {
    if (busy_) return {Kind::Ignored};
    service::OpenManualDocument(ini_.ManualBasePath, service::WhenMissing::Report);
    return {};
}

CommandResult SiteManagement::OpenSiteHistory() {
    if (busy_) return {Kind::Ignored};
    service::OpenWorkbookIfExists(ini_.SiteHistoryWorkbookPath, service::WhenMissing::Report);
    return {};
}

CommandResult SiteManagement::OpenAllocationFileAsText() {
    if (busy_) return {Kind::Ignored};
    // Without a file name the path would name the ini folder itself.
    const std::string path = ini_.SiteIniFolder + "/" + ini_.InitialFileName;
    // The name check comes first so that the bare folder path is never checked. IsFile keeps a
    // folder of that name out of the viewer.
    if (!ini_.InitialFileName.empty() && service::ExistsOrReport(path) &&
        platform::files::IsFile(path)) {
        OpenInTextViewer(path);
    }
    return {};
}

CommandResult SiteManagement::OpenSystemIniAsText() {
    if (busy_) return {Kind::Ignored};
    if (!ini_.SystemIniPath.empty() && service::ExistsOrReport(ini_.SystemIniPath)) {
        OpenInTextViewer(ini_.SystemIniPath);
    }
    return {};
}

CommandResult SiteManagement::OpenSiteInExplorer() {
    if (busy_) return {Kind::Ignored};
    if (!service::FileExists(ini_.SiteFolder)) {
        service::Ui().ShowMessage("サイトフォルダが存在しません。\n" + ini_.SiteFolder,
                                  service::MessageIcon::Exclamation);
        return {};
    }
    service::OpenIfExists(ini_.SiteFolder);
    return {};
}

void SiteManagement::OpenInTextViewer(const std::string& path) const {
    // Runs the configured text viewer with the path as its one argument.
    service::RunCommand({ini_.TextViewer, path});
}

bool SiteManagement::WhenIdle(std::function<void()> action) {
    // With no action it only reports whether the window is idle. When idle, the action runs at
    // once and true is returned; while busy, it is queued for EndOperation and false is returned.
    if (!action) return !busy_;
    if (!busy_) {
        action();
        return true;
    }
    whenIdle_.push_back(std::move(action));
    return false;
}

std::string SiteManagement::SitePath(const std::string& site) const {
    // A plain join; an empty site name gives the root followed by '/'.
    return SiteRoot + "/" + site;
}

std::string SiteManagement::RunningSiteName() const {
    // The site folder was built from the site root and the site name at start-up; a recorded
    // but not yet effective switch changes only SiteName.
    const std::string prefix = ini_.SiteRootFolder + "/";
    // Example: root "/data/sites" and site folder "/data/sites/A" give "A". A site folder outside
    // the root falls back to the ini's SiteName.
    if (ini_.SiteFolder.size() >= prefix.size() && ini_.SiteFolder.starts_with(prefix)) {
        return ini_.SiteFolder.substr(prefix.size());
    }
    return ini_.SiteName;
}

}  // namespace console::site
