#pragma once
// The behaviour of the system-management window without its widgets: its four
// modes and their lists, the site operations (list, create from the templates
// of the root sys folder, copy, delete to the trash, switch), the change of the
// operation allocation file, the definition-file commands and the window's own
// open commands. The window shows the state kept here and hands every click to
// one call; the name prompts and the wait while a file operation runs are the
// window's, reached through SiteManagementHost. Messages and questions go
// through service::Ui().

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/engine/site/site_lists.h"

class CSharedMem_Table;
class CVQM_PROG_INIFile;

namespace console::site {

// What the window supplies.
class SiteManagementHost {
  public:
    virtual ~SiteManagementHost() = default;
    // The site name prompt: the accepted name, or nothing when it was cancelled.
    virtual std::optional<std::string> AskSiteName() = 0;
    // The workbook name prompt for `folder`, preset with `preset`: the accepted file name
    // (ending in ".xls"), or nothing when it was cancelled.
    virtual std::optional<std::string> AskDefinitionFileName(const std::string& folder,
                                                             const std::string& preset) = 0;
    // Keeps every window painting and every timer firing, with the wait cursor shown, until
    // isDone() is true; returns at once when it is true already.
    virtual void WaitForWorker(const std::function<bool()>& isDone) = 0;
    // The byte order the main window shows now (0 little, 1 big endian).
    virtual int MainWindowEndianType() const = 0;
};

// The rows selected in the three lists when a command is given (-1: none).
struct ListSelection {
    int Large = -1;  // 1635
    int Upper = -1;  // 1639
    int Lower = -1;  // 1650
};

enum class SiteList { Large, Upper, Lower };

// The four action buttons along the lists, by place: 1637, 1636, 1645, 1651.
enum class ActionButton { First, Second, Third, Fourth };

// Where the data display goes when it opens: next to this window (the buttons), or where it
// is when an earlier opening placed it (the double clicks).
enum class DisplayPlacement { BesideWindow, KeepWhenPlaced };

// What the window does after a command, beyond showing the state again.
struct CommandResult {
    enum class Kind {
        Done,
        Ignored,            // a file operation runs: nothing was done
        ShowBinaryDisplay,  // open the data display on the memory below
        ExitConsole,        // the site switch was confirmed: take the main window's exit road
        ReloadMainWindow,   // the allocation file changed: the main window takes over the model
    };
    CommandResult() = default;
    // Implicit, so that a handler can `return {Kind::Ignored};`.
    CommandResult(Kind what) : What(what) {}

    Kind What = Kind::Done;

    // ShowBinaryDisplay: "【%03d】name", the view, its size and the placement.
    std::string SourceName;
    std::uint8_t* SourceBase = nullptr;
    std::uint32_t SourceSize = 0;
    DisplayPlacement Placement = DisplayPlacement::BesideWindow;
};

// One action button as a mode shows it.
struct ButtonView {
    std::string Caption;
    bool Shown = false;
    bool Enabled = false;
};

// The controls a mode shows (those not named stay hidden).
struct ModeView {
    std::string GroupTitle;  // 1649
    bool LargeList = false;  // 1635
    bool UpperList = false;  // 1639
    bool LowerList = false;  // 1650
    int KindButtons = 0;     // how many of the kind radios 1631-1634 are shown, from the first
    std::array<std::string, 4> KindCaptions;
    std::string ListTitle;        // 1652, always shown
    std::string SecondListTitle;  // 1653, shown when not empty
    bool FilterButtons = false;   // 1646-1648
    bool ImageField = false;      // 1588 and 1568
    std::array<ButtonView, 4> Buttons;
};

// The controls of `mode` (1-4) with kind choice `kind`.
ModeView ViewOf(int mode, int kind);

// "*.csv", "*.xls" or "*.*" for filter choice 0, 1 or any other.
std::string SelectFilePattern(int filterChoice);

class SiteManagement {
  public:
    SiteManagement(CVQM_PROG_INIFile& iniFile, const CSharedMem_Table& memoryTable,
                   SiteManagementHost& host);
    SiteManagement(const SiteManagement&) = delete;
    SiteManagement& operator=(const SiteManagement&) = delete;

    // The window's state: the window pushes it into its controls after every call.
    int Mode = 3;
    int KindChoice = 0;
    int Mode3Choice = 0;
    int Mode4Choice = 0;
    int FilterChoice = 1;
    std::string SelectedSite;
    std::string SelectedFileName;
    std::string SiteRoot;
    std::string ListFolder;
    std::string FilePattern;
    std::string AllocationFileName;  // 1565
    std::string AllocationComment;   // 1566
    std::string ImageFileName;       // 1568: image file of the memory chosen in the confirm view
    ListContent LargeList;           // 1635
    ListContent UpperList;           // 1639
    ListContent LowerList;           // 1650
    // The list the last fill that names one gives the keyboard focus; the window focuses it once
    // for each new FocusRevision.
    SiteList FocusList = SiteList::Large;
    unsigned FocusRevision = 0;

    // Takes the allocation file and site from the INI model and opens mode 3's change view.
    void Initialise();
    // The controls of the current mode and kind.
    ModeView CurrentView() const { return ViewOf(Mode, KindChoice); }

    // Mode buttons 1-4: true when the data display is to be hidden (modes 1, 3 and 4).
    bool ChooseMode(int mode);
    // Kind radios 1631-1634 (0-3).
    void ChooseKind(int kind);
    // Filter radios 1646-1648 (0-2).
    void ChooseFilter(int filter);
    // The window was shown or hidden: the current mode's list is filled again.
    void Refill();
    // The user selected `row` of the upper list.
    void UpperSelectionChanged(int row);

    // The action buttons and double clicks, dispatched by mode and view.
    CommandResult Action(ActionButton button, const ListSelection& selection);
    CommandResult DoubleClick(SiteList list, const ListSelection& selection);

    // Site operations (mode 1).
    CommandResult ChangeSite(const ListSelection& selection);
    CommandResult CreateSite();
    CommandResult CopySite(const ListSelection& selection);
    CommandResult DeleteSite(const ListSelection& selection);

    // Allocation file (mode 3) and definition files (mode 4).
    CommandResult ChangeAllocationFile(const ListSelection& selection);
    CommandResult CreateDefinitionFile(const ListSelection& selection);
    CommandResult DeleteDefinitionFile(const ListSelection& selection);
    CommandResult EditDefinitionFile(const ListSelection& selection);
    CommandResult OpenDefinitionAsText(const ListSelection& selection);
    CommandResult OpenMapWorkbook();
    CommandResult OpenPageWorkbook(const ListSelection& selection);
    CommandResult OpenPageAsText(const ListSelection& selection);
    CommandResult OpenBinaryDisplay(const ListSelection& selection, DisplayPlacement placement);

    // The window's own commands.
    CommandResult OpenManual();
    CommandResult OpenSiteHistory();
    CommandResult OpenAllocationFileAsText();
    CommandResult OpenSystemIniAsText();
    CommandResult OpenSiteInExplorer();

    // True while a copy or delete runs: every command is then ignored, and so are the window's
    // close and the site switch.
    bool Busy() const { return busy_; }
    // Runs `action` now when no file operation runs (true), else once the running one has ended
    // and its list is filled again (false).
    bool WhenIdle(std::function<void()> action);

  private:
    // Marks the engine busy for one file operation and the list refill after it; once it ends,
    // what was asked for meanwhile (WhenIdle) runs.
    class BusyScope {
      public:
        explicit BusyScope(SiteManagement& owner) : owner_(owner) { owner_.busy_ = true; }
        ~BusyScope() { owner_.EndOperation(); }
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

      private:
        SiteManagement& owner_;
    };
    void EndOperation();

    void SetUpSiteView();
    void SetUpMemoryView();
    void SetUpAllocationView();
    void SetUpDefinitionView();
    void FillSiteList();
    void FillSharedMemoryList();
    void FillAllocationList();
    void FillDefinitionFileList();
    void FillSiteFiles();
    void FillPages(int slot);
    void FocusOn(SiteList list);

    // The folder whose files the definition list shows for a kind, and the one that takes a
    // new workbook of that kind.
    std::string KindFolder(int kind) const;
    std::string NewWorkbookFolder(int kind) const;
    // The site name the console runs on (its folders were built from it at start-up).
    std::string RunningSiteName() const;
    std::string SitePath(const std::string& site) const;

    bool CreateSubFolders(const std::string& sitePath);
    void CopyTemplates(const std::string& sitePath);
    // Runs a copy or delete on the worker, waiting through the host; a failure is shown with its
    // reason after `failureHead`.
    bool RunFileOperation(int function, std::vector<std::string> source,
                          std::vector<std::string> destination, const std::string& failureHead);
    bool LoadAllocationIntoScratch(CVQM_PROG_INIFile& scratch, const std::string& name,
                                   const std::string& path) const;
    void OpenInTextViewer(const std::string& path) const;

    CVQM_PROG_INIFile& ini_;
    const CSharedMem_Table& table_;
    SiteManagementHost& host_;
    bool busy_ = false;
    std::vector<std::function<void()>> whenIdle_;
};

}  // namespace console::site
