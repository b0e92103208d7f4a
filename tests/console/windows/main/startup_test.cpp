// The console's start-up over a fixture installation: what the main window
// shows and allows after each way the start can go, and how it takes over the
// per-memory lists of the configuration.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QPixmap>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "console/fixture_installation.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "platform/files.h"
#include "service/debug_log.h"
#include "support/file_bytes.h"
#include "ui/combo_box.h"

namespace {

namespace fs = std::filesystem;
namespace id = console::main_id;
using console_test::FixtureInstallation;
using console_test::HeaderWithSwitches;
using console_test::ScriptedBoxes;
using console_test::StartedConsole;

constexpr const char* kTitle = "ZORVEK 試験";
// A failed INI load keeps this red banner even when every memory opens.
constexpr const char* kIniFailed = "INIファイル取得失敗";

// Every control that the operation switch enables and disables, but those that also need a
// page shown (see PageControls).
std::vector<int> OperationControls() {
    return {1578, 1536, 1579, 1560, 1561, 1580, 1655, 1656, 1658, 1659,
            1583, 1565, 1585, 1566, 1586, 1587, 1589, 1503, 1508, 1512,
            1555, 1567, 1581, 1634, 1506, 1505, 1551, 1534, 1535, 1593};
}

// Controls that stay disabled while no page is shown: "入力値更新", "初期値設定（CSV）",
// "シーケンス操作 ...", "csv", "xls" and the page buttons.
std::vector<int> PageControls() {
    std::vector<int> ids = {1504, 1502, 1507, 1526, 1527};
    for (int button = id::kFirstPageButton; button <= id::kLastPageButton; ++button) {
        ids.push_back(button);
    }
    return ids;
}

// Controls that the visibility switches hide, 1558 and 1666/1667 aside.
std::vector<int> SwitchedControls() {
    std::vector<int> ids = {1592, 1621, 1578, 1536, 1579, 1560, 1561, 1580, 1655, 1656, 1658, 1659,
                            1583, 1565, 1585, 1566, 1586, 1587, 1504, 1502, 1507, 1589, 1503, 1508,
                            1512, 1581, 1555, 1567, 1526, 1527, 1634, 1506, 1505, 1551, 1534, 1535};
    for (int button = id::kFirstPageButton; button <= id::kLastPageButton; ++button) {
        ids.push_back(button);
    }
    return ids;
}

// Controls that stay visible whatever the switches say.
std::vector<int> AlwaysVisibleControls() {
    std::vector<int> ids = {1, 1528, 1640, 1641, 1660, 1661, 1562, 1701, 1704, 1501, 1594, 1593};
    for (int cell = 0; cell < id::kCellCount; ++cell) {
        ids.push_back(id::kFirstLabelCell + cell);
        ids.push_back(id::kFirstNameCell + cell);
        ids.push_back(id::kFirstValueCell + cell);
    }
    return ids;
}

// A site "SITE1" whose site INI file lists `listed`; the system INI names it.
void WriteSite(FixtureInstallation& fixture, const std::vector<std::string>& listed,
               const std::vector<std::string>& systemKeys = {},
               const std::vector<std::string>& siteKeys = {}) {
    std::vector<std::string> system = {"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini"};
    system.insert(system.end(), systemKeys.begin(), systemKeys.end());
    fixture.WriteSystemIni(system);
    std::vector<std::string> site = {"SET_INITIAL_COMMENT=comment"};
    for (std::size_t slot = 0; slot < listed.size(); ++slot) {
        char key[64];
        std::snprintf(key, sizeof key, "INITIAL_ZRV_NAME_%03zu=", slot + 1);
        site.push_back(key + listed[slot]);
    }
    site.insert(site.end(), siteKeys.begin(), siteKeys.end());
    fixture.WriteSiteIni("site.ini", site);
}

// Held for the whole start, so the definition file cannot be read.
struct Holdings {
    platform::files::ExclusiveFile definitionLock;
};

struct StartupCase {
    const char* name;
    std::function<void(FixtureInstallation&, Holdings&)> arrange;
    int startupState;
    const char* banner;  // nullptr: the site name
    ui::ColorRef bannerBack;
    bool operationsEnabled;
    const char* title;
    const char* boxFragment;  // nullptr: no message box
    int listedMemories;
    const char* secondBoxFragment = nullptr;  // a box after the first one
    // A start that ends at its memories leaves the page controls as the INI load enabled them.
    bool pageControlsEnabled = false;
};

// A memory that cannot be attached names itself, its size and the defined size in the debug log;
// no box waits for an answer.
constexpr const char* kMemATooSmall =
    "(0005) 共有メモリオブジェクトのアタッチに失敗しました。 共有メモリ【MEM_A】(マッピング名称 ";
constexpr const char* kMemATooSmallSizes =
    "のサイズ 16 バイトが定義サイズ 4096 バイトより小さいため、アタッチできません。";

constexpr const char* kSiteIniMissingBox = "サイト操作割付定義ファイル(site.ini)が存在しません。";

// Failure cases carry a header whose switches are all 0: a failed start must hide nothing.
const StartupCase kStartupCases[] = {
    {"CleanStart",
     [](FixtureInstallation& fixture, Holdings&) {
         fixture.WriteDefinitions(HeaderWithSwitches(1, kTitle),
                                  {fixture.Memory("MEM_A"), fixture.Memory("MEM_B")});
         WriteSite(fixture, {"MEM_A", "MEM_B"});
     },
     kStartupClean, nullptr, 0x008000, true, kTitle, nullptr, 2},
    {"NotABinFolder",
     [](FixtureInstallation& fixture, Holdings&) {
         fixture.WriteDefinitions(HeaderWithSwitches(0, kTitle), {fixture.Memory("MEM_A")});
         WriteSite(fixture, {"MEM_A"});
         fs::create_directories(fixture.Root() / "tools");
         fs::current_path(fixture.Root() / "tools");
     },
     kStartupIniFailed, kIniFailed, 0x0000FF, false, "", nullptr, 0},
    {"DefinitionFileMissing",
     [](FixtureInstallation& fixture, Holdings&) { WriteSite(fixture, {"MEM_A"}); },
     kStartupIniFailed, kIniFailed, 0x0000FF, false, "",
     "共有メモリ割付定義ファイル(SharedMem_Define.dat)が存在しません。", 0},
    {"DefinitionFileUnreadable",
     [](FixtureInstallation& fixture, Holdings& holdings) {
         fixture.WriteDefinitions(HeaderWithSwitches(0, kTitle), {fixture.Memory("MEM_A")});
         WriteSite(fixture, {"MEM_A"});
         ASSERT_EQ(holdings.definitionLock.Open(fixture.DefinitionPath().string(),
                                                platform::files::OpenMode::Read),
                   platform::files::OpenResult::Opened);
     },
     kStartupIniFailed, kIniFailed, 0x0000FF, false, "", nullptr, 0},
    // The system INI names a site INI file that is not there, or is no regular file.
    {"SiteIniFileMissing",
     [](FixtureInstallation& fixture, Holdings&) {
         fixture.WriteDefinitions(HeaderWithSwitches(0, kTitle), {fixture.Memory("MEM_A")});
         WriteSite(fixture, {"MEM_A"});
         fs::remove(fixture.SiteFolder() / "ini" / "site.ini");
     },
     kStartupIniFailed, kIniFailed, 0x0000FF, false, kTitle, kSiteIniMissingBox, 0},
    {"SiteIniFileIsAFifo",
     [](FixtureInstallation& fixture, Holdings&) {
         fixture.WriteDefinitions(HeaderWithSwitches(0, kTitle), {fixture.Memory("MEM_A")});
         WriteSite(fixture, {"MEM_A"});
         const fs::path path = fixture.SiteFolder() / "ini" / "site.ini";
         fs::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
     },
     kStartupIniFailed, kIniFailed, 0x0000FF, false, kTitle, kSiteIniMissingBox, 0},
    {"SiteIniFileIsAFolder",
     [](FixtureInstallation& fixture, Holdings&) {
         fixture.WriteDefinitions(HeaderWithSwitches(0, kTitle), {fixture.Memory("MEM_A")});
         WriteSite(fixture, {"MEM_A"});
         const fs::path path = fixture.SiteFolder() / "ini" / "site.ini";
         fs::remove(path);
         fs::create_directory(path);
     },
     kStartupIniFailed, kIniFailed, 0x0000FF, false, kTitle, kSiteIniMissingBox, 0},
    {"ListedMemoryNotDefined",
     [](FixtureInstallation& fixture, Holdings&) {
         fixture.WriteDefinitions(HeaderWithSwitches(0, kTitle),
                                  {fixture.Memory("MEM_A"), fixture.Memory("MEM_B")});
         WriteSite(fixture, {"MEM_A", "GHOST"});
     },
     kStartupIniFailed, kIniFailed, 0x0000FF, false, kTitle, "共有メモリ【GHOST】は", 1},
    {"SharedMemoryCannotBeOpened",
     [](FixtureInstallation& fixture, Holdings&) {
         const auto memory = fixture.Memory("MEM_A", 4096);
         fixture.PreCreateMemory(memory, 16);
         fixture.WriteDefinitions(HeaderWithSwitches(0, kTitle), {memory});
         WriteSite(fixture, {"MEM_A"});
     },
     kStartupSharedMemoryFailed, "共有メモリ取得失敗", 0x0000FF, true, kTitle, nullptr, 0, nullptr,
     true},
    {"IniFailureThenSharedMemoryFailure",
     [](FixtureInstallation& fixture, Holdings&) {
         const auto memory = fixture.Memory("MEM_A", 4096);
         fixture.PreCreateMemory(memory, 16);
         fixture.WriteDefinitions(HeaderWithSwitches(0, kTitle), {memory, fixture.Memory("MEM_B")});
         WriteSite(fixture, {"MEM_A", "GHOST"});
     },
     kStartupSharedMemoryFailed, "共有メモリ取得失敗", 0x0000FF, false, kTitle,
     "共有メモリ【GHOST】は", 0},
};

void PrintTo(const StartupCase& startupCase, std::ostream* out) { *out << startupCase.name; }

class StartupTest : public ::testing::TestWithParam<StartupCase> {};

TEST_P(StartupTest, ShowsTheOutcomeInBannerAndControls) {
    const StartupCase& expected = GetParam();
    FixtureInstallation fixture;
    Holdings holdings;
    expected.arrange(fixture, holdings);
    if (HasFatalFailure()) return;
    ScriptedBoxes boxes;
    StartedConsole console;
    CZORVEKDlg& window = *console.window;

    EXPECT_EQ(console.app.StartupState, expected.startupState);
    EXPECT_EQ(window.Caption(), expected.title);
    std::vector<const char*> fragments;
    for (const char* fragment : {expected.boxFragment, expected.secondBoxFragment}) {
        if (fragment != nullptr) fragments.push_back(fragment);
    }
    ASSERT_EQ(boxes.texts.size(), fragments.size());
    for (std::size_t box = 0; box < fragments.size(); ++box) {
        EXPECT_NE(boxes.texts[box].find(fragments[box]), std::string::npos) << boxes.texts[box];
    }
    if (expected.startupState == kStartupSharedMemoryFailed) {
        service::CloseDebugLogs();
        const std::string log =
            testing_support::ReadFileBytes(fixture.Root() / "log" / "Oskerd_Log.log");
        EXPECT_NE(log.find(kMemATooSmall), std::string::npos) << log;
        EXPECT_NE(log.find(kMemATooSmallSizes), std::string::npos) << log;
    }

    // Banner: the site name in white on green, or the failure in white on red with "【異常】".
    const bool failed = expected.bannerBack == 0x0000FF;
    EXPECT_EQ(window.ItemText(id::kSiteName),
              expected.banner != nullptr ? expected.banner : fixture.Site());
    EXPECT_EQ(window.SiteStatic.TextColour(), 0xFFFFFFu);
    EXPECT_EQ(window.SiteStatic.BackColour(), expected.bannerBack);
    EXPECT_EQ(window.IsItemShown(id::kAbnormal), failed);
    if (failed) {
        EXPECT_EQ(window.AbnormalStatic.TextColour(), 0xFFFFFFu);
        EXPECT_EQ(window.AbnormalStatic.BackColour(), 0x0000FFu);
    }

    for (const int control : OperationControls()) {
        EXPECT_EQ(window.IsItemEnabled(control), expected.operationsEnabled) << control;
    }
    for (const int control : {1, 1558, 1528, 1640, 1641}) {
        EXPECT_TRUE(window.IsItemEnabled(control)) << control;
    }
    // No memory of these sites has a page.
    for (const int control : PageControls()) {
        EXPECT_EQ(window.IsItemEnabled(control), expected.pageControlsEnabled) << control;
    }
    // Nothing is hidden after a failed start, whatever the switches say.
    for (const int control : SwitchedControls()) {
        EXPECT_TRUE(window.IsItemShown(control)) << control;
    }
    EXPECT_TRUE(window.IsItemShown(id::kSystemManagement));
    EXPECT_EQ(window.IsItemChecked(id::kSameScroll), expected.startupState == kStartupClean);
    EXPECT_EQ(window.Item<ui::ComboBox>(id::kMemoryList)->Count(), expected.listedMemories);
    // The logo belongs to the window, not to a start that went well.
    EXPECT_FALSE(window.Item<QLabel>(id::kLogo)->pixmap().isNull());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, StartupTest, ::testing::ValuesIn(kStartupCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A memory that fails to open after another opened: the first stays open, the operation
// controls stay enabled, and each of them copes with memories that have no view.
TEST(StartupMemoryFailure, LeavesTheOperationControlsEnabledAndSafeToPress) {
    FixtureInstallation fixture;
    const auto tooSmall = fixture.Memory("MEM_B", 4096);
    fixture.PreCreateMemory(tooSmall, 16);
    fixture.WriteDefinitions(HeaderWithSwitches(1, kTitle), {fixture.Memory("MEM_A"), tooSmall});
    WriteSite(fixture, {"MEM_A", "MEM_B"});
    ScriptedBoxes boxes;  // dialogs opened by a control are cancelled
    StartedConsole console;
    CZORVEKDlg& window = *console.window;
    ASSERT_EQ(console.app.StartupState, kStartupSharedMemoryFailed);
    EXPECT_NE(window.MemoryTable->Views[0], nullptr);
    EXPECT_EQ(window.MemoryTable->Views[1], nullptr);

    struct Press {
        int control;
        ui::Notification code;
    };
    std::vector<Press> presses = {
        {id::kMemoryList, ui::Notification::SelectionChanged},
        {id::kPageList, ui::Notification::SelectionChanged},
        {id::kImageLoad, ui::Notification::Clicked},
        {id::kImageSave, ui::Notification::Clicked},
        {id::kBinaryDisplay, ui::Notification::Clicked},
        {id::kRadixHex, ui::Notification::Clicked},
        {id::kRadixDecimal, ui::Notification::Clicked},
        {id::kBigEndian, ui::Notification::Clicked},
        {id::kLittleEndian, ui::Notification::Clicked},
        {id::kSameScroll, ui::Notification::Clicked},
        {id::kConversionDisplay, ui::Notification::Clicked},
        {id::kRefreshStop, ui::Notification::Clicked},
        {id::kUpdateValues, ui::Notification::Clicked},
        {id::kInitialValues, ui::Notification::Clicked},
        {id::kPageCsv, ui::Notification::Clicked},
        {id::kPageXls, ui::Notification::Clicked},
        {id::kSequence, ui::Notification::Clicked},
    };
    for (int button = id::kFirstPageButton; button <= id::kLastPageButton; ++button) {
        presses.push_back({button, ui::Notification::Clicked});
    }
    for (const int control : OperationControls()) {
        EXPECT_TRUE(window.IsItemEnabled(control)) << control;
    }
    for (const Press& press : presses) {
        SCOPED_TRACE(press.control);
        EXPECT_TRUE(window.IsItemEnabled(press.control));
        window.SendCommand(press.control, press.code);
        window.OnTimer(CZORVEKDlg::kRefreshTimer);
    }
    EXPECT_EQ(window.ItemText(id::kSiteName), "共有メモリ取得失敗");
    EXPECT_TRUE(window.IsItemShown(id::kAbnormal));
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A page shown from the start is read before the site log opens (last in the start): a row's
// address error reaches the log at the first refresh after the start, and no later tick repeats it.
TEST(StartupSiteLog, ARowInErrorFromTheStartIsLoggedAtTheFirstRefreshOnce) {
    struct PageCase {
        const char* what;
        const char* row;
        const char* line;  // the site log line looked for
        int count;         // how often it is there after the first tick and after more ticks
    };
    const PageCase cases[] = {
        {"page with a row past the end at start", "0x2000,B,Far,0,past the end\r\n",
         "メモリ取得 :[-001] 0x00002000", 1},
        {"page whose row can be read", "0x10,B,Near,0,inside\r\n", "メモリ取得 ", 0},
    };
    for (const PageCase& page : cases) {
        SCOPED_TRACE(page.what);
        FixtureInstallation fixture;
        fixture.WriteDefinitions(HeaderWithSwitches(1, kTitle), {fixture.Memory("MEM_A", 4096)});
        WriteSite(fixture, {"MEM_A"}, {},
                  {"INITIAL_FILE_NAME_001_01=page.csv", "INITIAL_TITLE_NAME_001_01=Page",
                   "INITIAL_SEL_INDEX_001=1"});
        FixtureInstallation::WriteFile(fixture.SiteFolder() / "set" / "page.csv", page.row);
        fs::create_directories(fixture.SiteFolder() / "log");
        ScriptedBoxes boxes;
        StartedConsole console;
        ASSERT_EQ(console.app.StartupState, kStartupClean);
        const std::string logPath = console.app.IniFile.SiteLogFile;
        console.window->OnTimer(CZORVEKDlg::kRefreshTimer);
        EXPECT_EQ(CountOf(testing_support::ReadFileBytes(logPath), page.line), page.count);
        for (int tick = 0; tick < 4; ++tick) console.window->OnTimer(CZORVEKDlg::kRefreshTimer);
        EXPECT_EQ(CountOf(testing_support::ReadFileBytes(logPath), page.line), page.count);
    }
}

// Only a switch at exactly 1 shows its group.
TEST(StartupSwitches, SwitchesOtherThanOneHideTheirGroupsOnACleanStart) {
    struct Variant {
        std::uint32_t switchValue;
        std::vector<std::string> systemKeys;
        bool systemManagementShown;
        bool readPositionShown;
    };
    const Variant variants[] = {
        {0, {"SYSTEM_MNGOPE=0", "EXT_READ_POSITION=1"}, false, true},
        {0, {"SYSTEM_MNGOPE=1", "EXT_READ_POSITION=0"}, true, false},
        {2, {"SYSTEM_MNGOPE=0", "EXT_READ_POSITION=1"}, false, true},
    };
    for (const Variant& variant : variants) {
        SCOPED_TRACE(std::to_string(variant.switchValue) + " " + variant.systemKeys[0] + " " +
                     variant.systemKeys[1]);
        FixtureInstallation fixture;
        fixture.WriteDefinitions(HeaderWithSwitches(variant.switchValue, kTitle),
                                 {fixture.Memory("MEM_A")});
        WriteSite(fixture, {"MEM_A"}, variant.systemKeys);
        ScriptedBoxes boxes;
        StartedConsole console;
        const CZORVEKDlg& window = *console.window;

        ASSERT_EQ(console.app.StartupState, kStartupClean);
        for (const int control : SwitchedControls()) {
            EXPECT_FALSE(window.IsItemShown(control)) << control;
        }
        EXPECT_FALSE(window.IsItemShown(id::kAbnormal));
        for (const int control : AlwaysVisibleControls()) {
            EXPECT_TRUE(window.IsItemShown(control)) << control;
        }
        EXPECT_EQ(window.IsItemShown(id::kSystemManagement), variant.systemManagementShown);
        EXPECT_EQ(window.IsItemShown(id::kReadPosition), variant.readPositionShown);
        EXPECT_EQ(window.IsItemShown(id::kReadPositionLabel), variant.readPositionShown);
    }
}

TEST(StartupMemoryLists, WindowTakesOverEachListedSlotOfTheModel) {
    FixtureInstallation fixture;
    // The fourth record repeats the first display name.
    fixture.WriteDefinitions(HeaderWithSwitches(1, kTitle),
                             {fixture.Memory("MEM_A"), fixture.Memory("MEM_B"),
                              fixture.Memory("MEM_C"), fixture.Memory("MEM_A")});
    fixture.WriteSystemIni({"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini"});
    for (const char* page : {"a1.csv", "a2.csv", "b1.csv", "b2.csv", "c1.csv"}) {
        fixture.WritePage(page);
    }
    fixture.WriteSiteIni("site.ini", {
                                         "INITIAL_ZRV_NAME_001=MEM_A",
                                         "INITIAL_FILE_NAME_001_01=a1.csv",
                                         "INITIAL_TITLE_NAME_001_01=A one",
                                         "INITIAL_FILE_NAME_001_02=a2.csv",
                                         "INITIAL_TITLE_NAME_001_02=A two",
                                         "INITIAL_SEL_INDEX_001=2",
                                         "INITIAL_IMAGE_NAME_001=start_a",
                                         "INITIAL_ZRV_NAME_002=MEM_B",
                                         "INITIAL_FILE_NAME_002_01=b1.csv",
                                         "INITIAL_TITLE_NAME_002_01=B one",
                                         "INITIAL_FILE_NAME_002_02=b2.csv",
                                         "INITIAL_TITLE_NAME_002_02=B two",
                                         "INITIAL_SEL_INDEX_002=3",
                                         "INITIAL_ZRV_NAME_003=MEM_C",
                                         "INITIAL_FILE_NAME_003_01=c1.csv",
                                         "INITIAL_TITLE_NAME_003_01=C one",
                                         "INITIAL_SEL_INDEX_003=-2",
                                     });
    ScriptedBoxes boxes;
    StartedConsole console;
    const CZORVEKDlg& window = *console.window;
    const CVQM_PROG_INIFile& model = console.app.IniFile;

    ASSERT_EQ(console.app.StartupState, kStartupClean);
    // The first memory's start-up image does not exist: its reader says so, once.
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("start_a.mng"), std::string::npos) << boxes.texts[0];
    EXPECT_EQ(window.Site.PageCount[0], 2);
    EXPECT_EQ(window.Site.PageCount[1], 2);
    EXPECT_EQ(window.Site.PageCount[2], 1);
    EXPECT_EQ(window.Site.PageCount[3], 0);
    EXPECT_EQ(window.Site.PageTitle[0][1], "A two");
    EXPECT_EQ(window.Site.PagePath[2][0], model.SiteSetFolder + "/c1.csv");
    // A selected page beyond the list and a negative one both mean no page.
    EXPECT_EQ(window.Site.SelectedPageIndex[0], 1);
    EXPECT_EQ(window.Site.SelectedPageIndex[1], -1);
    EXPECT_EQ(window.Site.SelectedPageIndex[2], -1);
    EXPECT_EQ(model.SelectedPage[1], 0);
    EXPECT_EQ(model.SelectedPage[2], 0);
    // Images are kept by definition record.
    EXPECT_EQ(window.Site.ImagePath[0], model.SiteImgFolder + "/start_a");
    EXPECT_EQ(window.Site.ImagePath[3], "");
    EXPECT_EQ(window.CurrentDefinitionIndex, 0);

    const auto* list = window.Item<ui::ComboBox>(id::kMemoryList);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Text(0), "【001】MEM_A");
    EXPECT_EQ(list->Text(2), "【003】MEM_C");
    EXPECT_EQ(list->CurSel(), 0);
}

// The box's text goes to standard error, where the death test reads it.
class BoxToStandardError final : public ui::ModalHook {
  public:
    int ShowMessageBox(const ui::MessageBoxRequest& request) override {
        std::fprintf(stderr, "box: %s\n", request.text.c_str());
        return ui::kIdOk;
    }
};

TEST(StartupDeathTest, MissingSystemIniFileEndsTheProcessWithExitCodeOne) {
    FixtureInstallation fixture;
    BoxToStandardError boxes;
    ui::SetModalHook(&boxes);
    EXPECT_EXIT(
        {
            CZORVEKApp app;
            app.InitInstance();
        },
        ::testing::ExitedWithCode(1), "ZORVEK_SYS\\.ini");
    ui::SetModalHook(nullptr);
}

}  // namespace
