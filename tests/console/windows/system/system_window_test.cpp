// The system-management window on a started console: what each mode shows, the
// place it takes from the main window and gives back, creating, deleting and
// switching sites through the scripted prompt and boxes, the allocation change
// and the data display handed on, and a copy during which the window ignores
// its commands and a quit, while another window's timer keeps ticking.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/answering_hook.h"
#include "console/fixture_installation.h"
#include "console/windows/dialogs/InputSiteDlgTemplate.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "console/windows/system/SystemDialog.h"
#include "console/windows/system/SystemDialogTemplate.h"
#include "platform/ini_file.h"
#include "ui/list_view.h"

namespace {

namespace fs = std::filesystem;
namespace id = console::system_id;
namespace site = console::site;
using console_test::FixtureInstallation;
using console_test::StartedConsole;

// The background the test expects on the button of the chosen mode; every other mode button must
// carry kOtherMode instead.
constexpr ui::ColorRef kChosenMode = 0xA4E426;
constexpr ui::ColorRef kOtherMode = 0xDADADA;

// Answers boxes from a script (by default OK, or Yes to a question) and runs
// each modal dialog through the next scripted step (by default Cancel).
class Script final : public ui::ModalHook {
  public:
    using DialogStep = std::function<int(ui::Dialog&)>;

    // Installs this object as the modal hook for its whole life and removes it on destruction, so
    // every box and dialog the console opens while the fixture lives goes through the script
    // below.
    Script() { ui::SetModalHook(this); }
    ~Script() override { ui::SetModalHook(nullptr); }

    // Each request is recorded before it is answered, so tests can check boxes that took the
    // default too. Scripted answers are used first in, first out; once they run out, a YesNo box
    // gets Yes and any other box gets OK, so an OkCancel box with no answer left is accepted.
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        boxes.push_back(request);
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return request.buttons == ui::MessageButtons::YesNo ? ui::kIdYes : ui::kIdOk;
    }
    // Every dialog run is counted, including those with no step left, which are cancelled without
    // touching the dialog. The step is copied out before pop_front destroys the queued one, so
    // calling it afterwards is valid.
    int RunDialog(ui::Dialog& dialog) override {
        ++dialogs;
        if (steps.empty()) return ui::kIdCancel;
        const DialogStep step = steps.front();
        steps.pop_front();
        return step(dialog);
    }

    // Types `text` into edit `edit` and presses OK; a prompt that stays open is then cancelled.
    static DialogStep Type(int edit, std::string text) {
        // The captures are by value because the step runs later, after Type has returned. The
        // dialog's own result decides the answer: a prompt that refused the name stays open, so
        // its result is not OK and the step reports Cancel.
        return [edit, text](ui::Dialog& dialog) {
            dialog.SetItemText(edit, text);
            dialog.SendCommand(ui::kIdOk);
            return dialog.result() == ui::kIdOk ? ui::kIdOk : ui::kIdCancel;
        };
    }

    // Every box request, in the order the boxes were opened.
    std::vector<ui::MessageBoxRequest> boxes;
    // Answers handed to the next boxes, front first.
    std::deque<int> answers;
    // Steps run on the next modal dialogs, front first.
    std::deque<DialogStep> steps;
    // Number of RunDialog calls, with or without a step.
    int dialogs = 0;
};

// A second window whose timer counts its ticks.
class TickingWindow final : public ui::Dialog {
  public:
    // A small window with no items that exists only to own a timer whose ticks run while the
    // system window is busy.
    TickingWindow() : ui::Dialog(ui::DialogTemplate{"ticks", 60, 20, ui::dialog_style::None, {}}) {}
    // The tick is counted before the callback runs, so the callback sees 1 on the first tick.
    void OnTimer(int) override {
        ++ticks;
        if (onTick) onTick(ticks);
    }
    int ticks = 0;
    std::function<void(int)> onTick;
};

class SystemWindowTest : public ::testing::Test {
  protected:
    // Points XDG_DATA_HOME into the fixture so deleted sites land in a trash under the fixture
    // root. It then writes one memory MEM_A, a system ini naming SITE1 and site.ini, two
    // allocation files in the running site and a bare SITE2 holding two.ini, and only after that
    // starts the console, which reads these files.
    void SetUp() override {
        // The earlier value is kept before setenv overwrites it, so TearDown can put it back.
        if (const char* saved = getenv("XDG_DATA_HOME")) savedDataHome_ = saved;
        setenv("XDG_DATA_HOME", (fixture_.Root() / "data").c_str(), 1);
        fixture_.WriteDefinitions(console_test::HeaderWithSwitches(1, "システム題名"),
                                  {fixture_.Memory("MEM_A")});
        fixture_.WriteSystemIni({"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini"});
        fixture_.WriteSiteIni("site.ini",
                              {"SET_INITIAL_COMMENT=運用", "INITIAL_ZRV_NAME_001=MEM_A"});
        fixture_.WriteSiteIni("other.ini", {"INITIAL_ZRV_NAME_001=MEM_A"});
        // SITE2 holds a single allocation file with only the section header, so its list visibly
        // differs from that of SITE1.
        FixtureInstallation::WriteFile(SiteRoot() / "SITE2" / "ini" / "two.ini",
                                       "[ZORVEK_SYS]\r\n");
        console_.emplace();
        // Later tests assume a clean start and an existing system window, so the test stops here
        // if either is missing.
        ASSERT_EQ(console_->app.StartupState, kStartupClean);
        ASSERT_NE(console_->app.SystemDialog, nullptr);
    }
    void TearDown() override {
        // The console is ended while XDG_DATA_HOME still points into the fixture.
        console_.reset();
        // Restores the earlier value, or removes the variable if there was none.
        if (savedDataHome_) {
            setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

    fs::path SiteRoot() const { return fixture_.Root() / "site"; }
    CZORVEKDlg& Main() { return *console_->window; }
    // Goes through app.SystemDialog each time, so a test that puts its own window there is reached
    // by every helper below.
    CDIALOG_SITEMAKE_dlg& Window() { return *console_->app.SystemDialog; }
    ui::ListView& List(int listId) { return *Window().Item<ui::ListView>(listId); }
    void Click(int buttonId) { Window().Item<QAbstractButton>(buttonId)->click(); }

    // The first column of every row of a list control.
    std::vector<std::string> Rows(int listId) {
        // Rows come back in the order the list holds them.
        std::vector<std::string> rows;
        for (int row = 0; row < List(listId).ItemCount(); ++row) {
            rows.push_back(List(listId).ItemText(row, 0));
        }
        return rows;
    }
    // Selects the row whose first column is `text`, as a user's click does.
    void Select(int listId, const std::string& text) {
        // Matches on the first column only; the first matching row is taken.
        const std::vector<std::string> rows = Rows(listId);
        for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
            if (rows[static_cast<std::size_t>(row)] == text) {
                List(listId).SelectRow(row);
                return;
            }
        }
        // FAIL ends only this helper; the calling test goes on with the failure recorded.
        FAIL() << "no row " << text;
    }
    std::string Selected(int listId) {
        const int row = List(listId).SelectedRow();
        return row < 0 ? "<none>" : List(listId).ItemText(row, 0);
    }

    FixtureInstallation fixture_;
    // Declared before console_, so the hook exists before the console starts and is removed only
    // after the console is gone.
    Script script_;
    std::optional<StartedConsole> console_;

  private:
    std::optional<std::string> savedDataHome_;
};

// ---- modes ---------------------------------------------------------------------------------

struct ModeCase {
    // Used as the test name and as the printed form of the case.
    const char* name;
    // Controls clicked in this order before the checks.
    std::vector<int> clicks;
    std::array<bool, 3> lists;  // large, upper, lower shown
    // The first `kinds` kind radios must be shown and the rest hidden.
    int kinds;                  // kind radios shown
    // Whether the filter radios are shown; the test checks kFilterXls for them.
    bool filters;
    std::string groupTitle;
    std::array<const char*, 4> captions;  // nullptr: hidden
    // Checked only where the caption is not nullptr.
    std::array<bool, 4> enabled;
    // Index into ModeButtons.
    int chosenMode;  // index of the green mode button
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const ModeCase& c, std::ostream* out) { *out << c.name; }

class ModeTest : public SystemWindowTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, ShowsTheControlsOfTheModeAndColoursItsButton) {
    const ModeCase& c = GetParam();
    // Each click acts on the state left by the one before it.
    for (const int button : c.clicks) Click(button);

    CDIALOG_SITEMAKE_dlg& window = Window();
    EXPECT_EQ(window.IsItemShown(id::kLargeList), c.lists[0]);
    EXPECT_EQ(window.IsItemShown(id::kUpperList), c.lists[1]);
    EXPECT_EQ(window.IsItemShown(id::kLowerList), c.lists[2]);
    // With kinds 2, kinds 0 and 1 must be shown and every other kind hidden.
    for (int kind = 0; kind < id::kKindCount; ++kind) {
        EXPECT_EQ(window.IsItemShown(id::kFirstKind + kind), kind < c.kinds) << kind;
    }
    EXPECT_EQ(window.IsItemShown(id::kFilterXls), c.filters);
    EXPECT_EQ(window.ItemText(id::kModeGroup), c.groupTitle);
    const std::array<int, 4> actions = {id::kAction1, id::kAction2, id::kAction3, id::kAction4};
    for (std::size_t place = 0; place < actions.size(); ++place) {
        EXPECT_EQ(window.IsItemShown(actions[place]), c.captions[place] != nullptr) << place;
        // A hidden action has no caption or enabled state to check.
        if (c.captions[place] == nullptr) continue;
        EXPECT_EQ(window.ItemText(actions[place]), c.captions[place]);
        EXPECT_EQ(window.IsItemEnabled(actions[place]), c.enabled[place]) << place;
    }
    // Exactly the button at chosenMode must carry the chosen colour and all others the other
    // colour.
    for (std::size_t mode = 0; mode < window.ModeButtons.size(); ++mode) {
        EXPECT_EQ(window.ModeButtons[mode].BackColour(),
                  static_cast<int>(mode) == c.chosenMode ? kChosenMode : kOtherMode)
            << mode;
    }
}

// The first case clicks nothing and shows the state at start. The second reaches the confirm view
// by picking the second kind: the lists change to upper and lower, "変更" is disabled and the binary
// display is enabled. The chosen-mode index puts sites at 0, memories at 1, allocation files at 2
// and definition files at 3.
const ModeCase kModes[] = {
    {"AtStartAllocationChange",
     {},
     {true, false, false},
     2,
     false,
     "【サイト操作割付定義ファイル操作】",
     {"変更", "編集", "開く", "バイナリ表示＆設定..."},
     {true, true, true, false},
     2},
    {"AllocationConfirm",
     {id::kAllocationMode, id::kFirstKind + 1},
     {false, true, true},
     2,
     false,
     "【サイト操作割付定義ファイル操作】",
     {"変更", "編集", "開く", "バイナリ表示＆設定..."},
     {false, true, true, true},
     2},
    {"Sites",
     {id::kSiteMode},
     {false, true, true},
     0,
     false,
     "【サイト操作】",
     {"変更", "新規作成", "COPYして作成", "削除"},
     {true, true, true, true},
     0},
    {"Memories",
     {id::kMemoryMode},
     {true, false, false},
     0,
     false,
     "【共有メモリ割付編集】",
     {"編集", "バイナリ表示＆設定...", nullptr, nullptr},
     {true, true, false, false},
     1},
    {"Definitions",
     {id::kDefinitionMode},
     {true, false, false},
     4,
     true,
     "【定義ファイル編集】",
     {"編集", "テキストで開く", "新規作成", "削除"},
     {true, true, true, true},
     3},
};

// Each case is named by its own name, so the names must stay unique and valid as gtest names.
INSTANTIATE_TEST_SUITE_P(Modes, ModeTest, ::testing::ValuesIn(kModes),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(SystemWindowTest, StartsWithTheSiteItsFilesAndTheSystemTitle) {
    CDIALOG_SITEMAKE_dlg& window = Window();
    // The window exists from the start but stays hidden until the main window hands over.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.Caption(), "システム題名");
    EXPECT_EQ(window.ItemText(id::kSiteName), "SITE1");
    EXPECT_EQ(window.SiteNameStatic.BackColour(), 0x008000U);
    EXPECT_EQ(window.ItemText(id::kSystemIniName), "ZORVEK_SYS.ini");
    EXPECT_EQ(window.ItemText(id::kLibraryLabel), console_->app.SysLibraryLabel);
    EXPECT_EQ(window.ItemText(id::kAllocationFile), "site.ini");
    EXPECT_EQ(window.ItemText(id::kAllocationComment), "運用");
    // The current allocation file is both listed and selected.
    EXPECT_EQ(Rows(id::kLargeList), (std::vector<std::string>{"other.ini", "site.ini"}));
    EXPECT_EQ(Selected(id::kLargeList), "site.ini");

    Click(id::kSiteMode);
    // The upper list selects the running site.
    EXPECT_EQ(Rows(id::kUpperList), (std::vector<std::string>{"SITE1", "SITE2"}));
    EXPECT_EQ(Selected(id::kUpperList), "SITE1");
    EXPECT_EQ(Rows(id::kLowerList), (std::vector<std::string>{"other.ini", "site.ini"}));
    // A site chosen by the user shows its own allocation files.
    Select(id::kUpperList, "SITE2");
    EXPECT_EQ(Rows(id::kLowerList), std::vector<std::string>{"two.ini"});
}

// ---- taking the main window's place --------------------------------------------------------

TEST_F(SystemWindowTest, TakesTheMainWindowsPlaceAndGivesItBack) {
    Main().move(40, 30);
    // The file is written after the console started, so only a fresh read when the window is shown
    // can list it.
    FixtureInstallation::WriteFile(fixture_.SiteFolder() / "ini" / "new.ini", "");

    // The command goes to the main window, which hides itself and shows the system window.
    Main().SendCommand(console::main_id::kSystemManagement);

    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(Window().pos(), Main().pos());
    // Shown, the window reads the files again.
    EXPECT_EQ(Rows(id::kLargeList), (std::vector<std::string>{"new.ini", "other.ini", "site.ini"}));

    // Moved before closing: the main window must come back at the window's place, 70, 50, and not
    // at its own old place, 40, 30.
    Window().move(70, 50);
    Click(id::kClose);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Main().isVisible());
    EXPECT_EQ(Main().pos(), QPoint(70, 50));

    // Esc and the close box go the same way.
    Main().SendCommand(console::main_id::kSystemManagement);
    // Each way of closing is checked on a freshly shown window.
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_FALSE(Window().isVisible());
    Main().SendCommand(console::main_id::kSystemManagement);
    Window().close();
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Main().isVisible());
}

// ---- sites ---------------------------------------------------------------------------------

// The fills that name a list give it the keyboard focus, so the arrow keys walk it at once;
// the change view of the allocation file names none and leaves the focus where it was.
TEST_F(SystemWindowTest, EachFillGivesTheListItNamesTheFocus) {
    Main().SendCommand(console::main_id::kSystemManagement);
    // Focus is only meaningful in the active window, so the test stops if the platform will not
    // activate it.
    QApplication::setActiveWindow(&Window());
    Window().activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(Window().isActiveWindow());
    // Control to click, and the control that must hold the focus afterwards.
    struct Case {
        int click;
        int focused;
    };
    const Case cases[] = {
        {id::kDefinitionMode, id::kLargeList},  // "定義ファイル編集"
        {id::kFirstKind + 1, id::kLargeList},   // another kind of definition file
        {id::kFilterCsv, id::kLargeList},           {id::kFilterAll, id::kLargeList},
        {id::kAllocationMode, id::kAllocationMode},  // the change view names no list
        {id::kFirstKind + 1, id::kUpperList},        // "確認表示"
        {id::kFirstKind, id::kFirstKind},            // back to the change view
    };
    // The cases share one window and each starts from the mode the previous one left. For example,
    // the second kind clicked in allocation mode opens the confirm view and focuses the upper
    // list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click);
        // A real mouse click, so a clicked control that takes focus keeps it when the fill names
        // no list.
        QTest::mouseClick(Window().Item(c.click), Qt::LeftButton);
        EXPECT_EQ(ui::ControlId(QApplication::focusWidget()), c.focused);
    }
}

TEST_F(SystemWindowTest, CreatesASiteWithTheNameThePromptAccepts) {
    Click(id::kSiteMode);
    // A name the prompt refuses keeps it open: the user gives up.
    script_.steps.push_back(Script::Type(console::input_site_id::kSiteName, "a:b"));
    // In site mode the second action creates a site. The only box is the refusal of the name,
    // after which the step cancels the prompt that stays open.
    Click(id::kAction2);
    ASSERT_EQ(script_.boxes.size(), 1U);
    EXPECT_EQ(script_.boxes[0].text, "サイト名称に次の文字は使用できません。\n\\ / : * ? \" < > |");
    EXPECT_EQ(Rows(id::kUpperList), (std::vector<std::string>{"SITE1", "SITE2"}));

    // Cleared so the next count covers only the creation.
    script_.boxes.clear();
    script_.steps.push_back(Script::Type(console::input_site_id::kSiteName, "NEW"));
    Click(id::kAction2);

    // The creation's single question gets the default Yes, and the site is then made with its
    // eight folders.
    ASSERT_EQ(script_.boxes.size(), 1U);
    EXPECT_EQ(script_.boxes[0].text, "サイト【NEW】のサイトの新規作成を実行します。\n");
    for (const char* folder : {"dic", "img", "ini", "log", "map", "seq", "set", "sys"}) {
        EXPECT_TRUE(fs::is_directory(SiteRoot() / "NEW" / folder)) << folder;
    }
    EXPECT_EQ(Rows(id::kUpperList), (std::vector<std::string>{"NEW", "SITE1", "SITE2"}));
}

// Real prompts and boxes in the running event loop: a box that opens just after the prompt
// closed belongs to this window, and answering it neither hides the window nor ends the console.
TEST_F(SystemWindowTest, BoxesAfterThePromptKeepTheWindowInFrontAndRefillItsList) {
    Main().SendCommand(console::main_id::kSystemManagement);
    Click(id::kSiteMode);
    // This hook answers the real prompts in the running event loop. Its first step names the new
    // site and its second names the copy.
    console_test::AnsweringHook user;
    using console_test::AnsweringHook;
    user.steps = {AnsweringHook::Type(console::input_site_id::kSiteName, "NEW"),
                  AnsweringHook::Type(console::input_site_id::kSiteName, "SITE2")};
    std::vector<std::string> rowsAfterCreate;
    bool shownAfterCreate = false;

    // The state right after the creation is taken inside the loop, before the copy runs.
    console_test::RunInEventLoop([&] {
        Click(id::kAction2);  // create: the prompt, then the question
        QCoreApplication::processEvents();
        shownAfterCreate = Window().isVisible();
        rowsAfterCreate = Rows(id::kUpperList);
        Select(id::kUpperList, "SITE1");
        Click(id::kAction3);  // copy under a name that exists: the prompt, then the refusal
    });

    // Two boxes: the creation's question and the copy's refusal.
    ASSERT_EQ(user.boxes.size(), 2U);
    EXPECT_EQ(user.boxes[0].text, "サイト【NEW】のサイトの新規作成を実行します。\n");
    EXPECT_EQ(user.boxes[1].text, "サイト【SITE2】は既に存在します。");
    // Both boxes, and both dialogs the hook ran, are owned by the system window.
    for (const ui::MessageBoxRequest& box : user.boxes) EXPECT_EQ(box.owner, &Window());
    EXPECT_EQ(user.owners, (std::vector<QWidget*>{&Window(), &Window()}));
    EXPECT_TRUE(shownAfterCreate);
    EXPECT_EQ(rowsAfterCreate, (std::vector<std::string>{"NEW", "SITE1", "SITE2"}));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_FALSE(Main().isVisible());
    EXPECT_FALSE(Main().IsDestroyed());
    // The refused copy wrote nothing into the existing SITE2.
    EXPECT_FALSE(fs::exists(SiteRoot() / "SITE2" / "ini" / "site.ini"));
}

TEST_F(SystemWindowTest, DeletesTheSelectedSiteIntoTheTrashAndNothingWithoutSelection) {
    Click(id::kSiteMode);
    // No selection: the delete action must open no box and remove nothing.
    List(id::kUpperList).SelectRow(-1);
    Click(id::kAction4);
    EXPECT_TRUE(script_.boxes.empty());

    Select(id::kUpperList, "SITE2");
    // The question gets the default Yes, so the delete goes ahead.
    Click(id::kAction4);

    ASSERT_EQ(script_.boxes.size(), 1U);
    EXPECT_EQ(script_.boxes[0].text, "サイト【SITE2】の削除を実行してもいいですか？\n");
    EXPECT_FALSE(fs::exists(SiteRoot() / "SITE2"));
    // The site lands in the fixture's trash, in the files and info folders of the freedesktop
    // trash layout, because SetUp redirected XDG_DATA_HOME.
    EXPECT_TRUE(fs::exists(fixture_.Root() / "data/Trash/files/SITE2/ini/two.ini"));
    EXPECT_TRUE(fs::exists(fixture_.Root() / "data/Trash/info/SITE2.trashinfo"));
    EXPECT_EQ(Rows(id::kUpperList), std::vector<std::string>{"SITE1"});
}

TEST_F(SystemWindowTest, TheSiteSwitchAsksAndEndsTheConsoleOnlyOnOk) {
    Click(id::kSiteMode);
    Select(id::kUpperList, "SITE2");
    Select(id::kLowerList, "two.ini");

    // The first switch is refused through its OkCancel box.
    script_.answers = {ui::kIdCancel};
    Click(id::kAction1);
    ASSERT_EQ(script_.boxes.size(), 1U);
    EXPECT_EQ(script_.boxes[0].buttons, ui::MessageButtons::OkCancel);
    EXPECT_TRUE(script_.boxes[0].text.starts_with("サイト【SITE2】に変更します。\n"));
    // Posted events are flushed, so a deferred end of the console would already have happened
    // here.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(Main().IsDestroyed());
    // The window goes on showing the running site.
    Click(id::kSiteMode);
    EXPECT_EQ(Window().ItemText(id::kSiteName), "SITE1");

    // No answers are left now, so this OkCancel box gets the default OK.
    Click(id::kAction1);
    // The end of the console comes as a posted event, so it is flushed before the check.
    QCoreApplication::sendPostedEvents();

    EXPECT_TRUE(console_->window->IsDestroyed());
    const std::string ini = fixture_.SystemIniPath().string();
    // The switch writes both the site and its allocation file into the system ini.
    EXPECT_EQ(platform::ReadProfileString("ZORVEK_SYS", "ZRV_SITENAME", "", ini), "SITE2");
    EXPECT_EQ(platform::ReadProfileString("ZORVEK_SYS", "INITIAL_FILENAME", "", ini), "two.ini");
}

// ---- what the window hands on --------------------------------------------------------------

TEST_F(SystemWindowTest, ReloadsTheMainWindowOnlyAfterTheAllocationFileChanged) {
    int reloads = 0;
    // Replaces the reload with a counter, so the test sees each reload asked for.
    Window().ReloadMainWindow = [&reloads] { ++reloads; };

    Select(id::kLargeList, "other.ini");
    // No refuses the change: no reload, and the shown file stays site.ini.
    script_.answers = {ui::kIdNo};
    Click(id::kAction1);
    EXPECT_EQ(reloads, 0);
    EXPECT_EQ(Window().ItemText(id::kAllocationFile), "site.ini");

    Select(id::kLargeList, "other.ini");
    // Nothing is scripted, so the default Yes lets the change through and the main window reloads
    // once.
    Click(id::kAction1);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(Window().ItemText(id::kAllocationFile), "other.ini");
    EXPECT_EQ(console_->app.IniFile.InitialFileName, "other.ini");
}

TEST_F(SystemWindowTest, OpensTheDataDisplayOnTheSelectedMemoryAndHidesItForOtherModes) {
    std::vector<site::CommandResult> shown;
    int hides = 0;
    // Both callbacks are replaced, so the test records what would be shown or hidden.
    Window().ShowDataDisplay = [&shown](const site::CommandResult& r) { shown.push_back(r); };
    Window().HideDataDisplay = [&hides] { ++hides; };

    Click(id::kMemoryMode);
    // Entering memory mode hides nothing.
    EXPECT_EQ(hides, 0);
    Click(id::kAction2);  // no memory selected
    EXPECT_TRUE(shown.empty());
    // Memory rows are named by number, so the only memory MEM_A is row "001".
    Select(id::kLargeList, "001");
    Click(id::kAction2);
    // A double-click on the list opens the display too, with a different placement.
    Window().SendCommand(id::kLargeList, ui::Notification::DoubleClicked);

    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[0].SourceName, "【001】MEM_A");
    // The source is the first view of the memory table, 256 bytes long.
    EXPECT_EQ(shown[0].SourceBase, console_->app.MemoryTable.Views[0]);
    EXPECT_EQ(shown[0].SourceSize, 256U);
    EXPECT_EQ(shown[0].Placement, site::DisplayPlacement::BesideWindow);
    EXPECT_EQ(shown[1].Placement, site::DisplayPlacement::KeepWhenPlaced);

    // Leaving memory mode hides the display once.
    Click(id::kSiteMode);
    EXPECT_EQ(hides, 1);
}

// ---- a copy that takes a while -------------------------------------------------------------

// Holds the wait open, beyond the worker's end, until the test lets it go.
class HeldWaitWindow final : public CDIALOG_SITEMAKE_dlg {
  public:
    // The wait ends only when the worker is done and the test has released it, or after 30 s, so a
    // broken test cannot hang. The lambda refers to locals, which stay alive because the base wait
    // returns before this method does.
    void WaitForWorker(const std::function<bool()>& isDone) override {
        ++waits;
        QElapsedTimer limit;
        limit.start();
        CDIALOG_SITEMAKE_dlg::WaitForWorker(
            [&] { return isDone() && (released || limit.hasExpired(30000)); });
    }
    // Set by the third tick of the other window.
    bool released = false;
    // How often a wait for the worker began.
    int waits = 0;
};

TEST_F(SystemWindowTest, DuringACopyItsCommandsAndAQuitWaitWhileOtherTimersTick) {
    // A window of the derived class is built and wired to the console's state like the regular
    // one. Putting it into app.SystemDialog makes both the main window's command and the fixture
    // helpers reach it.
    QPointer<HeldWaitWindow> window = new HeldWaitWindow;
    window->IniFile = &console_->app.IniFile;
    window->MemoryTable = &console_->app.MemoryTable;
    window->State = &console_->app;
    window->Windows = &console_->app;
    window->Create(&Main());
    console_->app.SystemDialog = window.data();
    Main().SendCommand(console::main_id::kSystemManagement);
    ASSERT_TRUE(window->isVisible());
    window->SendCommand(id::kSiteMode);
    Select(id::kUpperList, "SITE1");

    // Its timer ticks only while the event loop runs, so its ticks prove the loop ran while the
    // copy was waited on.
    TickingWindow other;
    other.Create();
    bool busySeen = false;
    int modeDuringCopy = 0;
    int dialogsDuringCopy = -1;
    // The first tick tries every command and a quit while the copy runs and records what they did.
    // The third tick releases the wait.
    other.onTick = [&](int ticks) {
        if (ticks == 1) {
            busySeen = window->Busy();
            // A real mouse click, besides the commands sent below.
            QTest::mouseClick(window->Item(id::kDefinitionMode), Qt::LeftButton);
            window->SendCommand(id::kMemoryMode);
            window->SendCommand(id::kAction2);  // another site
            window->SendCommand(id::kAction1);  // the site switch
            window->SendCommand(id::kClose);
            window->close();
            // Recorded here, so the check after the copy shows whether any of these commands
            // switched the mode.
            modeDuringCopy = window->Engine().Mode;
            dialogsDuringCopy = script_.dialogs;
            Main().OnBnClickedExit();
        }
        if (ticks == 3) window->released = true;
    };
    // Timer 1 fires every 10 ms.
    other.SetTimer(1, 10);
    // Only the copy's own prompt gets a step, so any other prompt opened during the copy would be
    // cancelled and still raise the dialog count.
    script_.steps.push_back(Script::Type(console::input_site_id::kSiteName, "COPY"));
    const std::size_t boxesBefore = script_.boxes.size();

    // Returns only once the held wait has ended, so all the ticks happen inside this call.
    window->SendCommand(id::kAction3);

    EXPECT_EQ(window->waits, 1);
    // At least three ticks, since the release happens on the third.
    EXPECT_GE(other.ticks, 3);
    EXPECT_TRUE(busySeen);
    EXPECT_EQ(modeDuringCopy, 1);
    EXPECT_EQ(dialogsDuringCopy, 1);                   // the name prompt of the copy itself only
    EXPECT_EQ(script_.boxes.size(), boxesBefore + 1);  // its question only
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(Main().IsDestroyed());
    EXPECT_TRUE(fs::exists(SiteRoot() / "COPY" / "ini" / "site.ini"));
    EXPECT_EQ(Rows(id::kUpperList), (std::vector<std::string>{"COPY", "SITE1", "SITE2"}));

    // The quit asked for meanwhile comes once the copy has ended.
    other.KillTimer(1);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(console_->window->IsDestroyed());
}

}  // namespace
