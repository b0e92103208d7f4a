/*
 * Drives the console's site-management engine through a fixture that holds a site root with SITE1,
 * a system ini file and host and dialog objects, and checks its lists, its mode and kind choices,
 * and what each command does on disk and in the loaded model. Each test queues its answers first:
 * typed names go in host_.siteNames or host_.definitionNames, and yes or no goes in ui_.answers.
 * It then calls a command and reads the messages back with TakeShown. Every command returns a
 * CommandResult whose Kind tells the caller what comes next, such as reloading the main window or
 * exiting. Disk faults are made real with FIFOs, plain files in place of folders, and a write-size
 * limit.
 */
#include "console/engine/site/site_management.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/ini_file.h"
#include "platform/numbers.h"
#include "service/launchers.h"
#include "service/list_utilities.h"
#include "site_fixture.h"
#include "support/write_limit.h"

namespace {

using console::site::ActionButton;
using console::site::CommandResult;
using console::site::DisplayPlacement;
using console::site::ListSelection;
using console::site::SiteList;
using site_test::ExistsOnDisk;
using site_test::OnDisk;
using site_test::ReadOnDisk;
using site_test::WriteOnDisk;
namespace fs = std::filesystem;
using Kind = CommandResult::Kind;
using Names = std::vector<std::string>;

// Sets the local time zone while it lives.
class ZoneGuard {
  public:
    // Keeps any TZ value before replacing it; tzset makes the C library's local-time conversions
    // use the new zone at once.
    explicit ZoneGuard(const char* zone) {
        if (const char* saved = getenv("TZ")) saved_ = saved;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Restores the saved zone, or unsets TZ again when it was unset before, then calls tzset so
    // later tests see the original local time.
    ~ZoneGuard() {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Copying is deleted so that only one guard restores the environment.
    ZoneGuard(const ZoneGuard&) = delete;
    ZoneGuard& operator=(const ZoneGuard&) = delete;

  private:
    // Empty when TZ was not set at construction.
    std::optional<std::string> saved_;
};

class SiteManagementTest : public site_test::SiteFixture {
  protected:
    std::string SystemKey(const std::string& key) const {
        return platform::ReadProfileString(site_test::kSection, key, "<none>", SystemIniPath());
    }
    // A second site with one allocation file and a definition file of its own.
    void MakeSecondSite() {
        // SITE2 gets x.ini, with the comment 運用X, as its only allocation file, and a copy of
        // SITE1's shared-memory definition, so it can be both listed and loaded.
        site_test::WriteIni(SitePath("SITE2") + "/ini/x.ini", {"SET_INITIAL_COMMENT=運用X"});
        WriteOnDisk(SitePath("SITE2") + "/map/SharedMem_Define.dat",
                    ReadOnDisk(SitePath("SITE1") + "/map/SharedMem_Define.dat"));
    }
    static bool Contains(const Names& names, const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
};

TEST_F(SiteManagementTest, StartsInTheChangeViewAndEachModeKeepsItsKindChoice) {
    // Mode 3 is the allocation change view that the engine opens in, with the site's allocation
    // file in use selected.
    EXPECT_EQ(engine_.Mode, 3);
    EXPECT_EQ(engine_.AllocationFileName, "a.ini");
    EXPECT_EQ(engine_.AllocationComment, "運用A");
    EXPECT_EQ(engine_.SelectedSite, "SITE1");
    EXPECT_EQ(engine_.ListFolder, SitePath("SITE1") + "/ini");
    EXPECT_EQ(FirstColumn(engine_.LargeList), (Names{"a.ini", "b.ini", "bad.ini"}));
    EXPECT_EQ(engine_.LargeList.Selected, 0);  // the file in use
    EXPECT_EQ(engine_.LargeList.Columns, console::site::FileColumns(320));
    const auto& row = engine_.LargeList.Rows[0].Texts;
    // Column 1 of a file row is the file's size in bytes as decimal text.
    EXPECT_EQ(row[1], std::to_string(fs::file_size(OnDisk(SiteIni("a.ini")))));
    {
        // FormatFileTime renders local time: 86400 * 365 seconds is 1971-01-01 00:00 UTC, which is
        // 09:00 in Tokyo (UTC+9), a Friday.
        const ZoneGuard tokyo("Asia/Tokyo");
        EXPECT_EQ(service::FormatFileTime(86400 * 365), "1971/01/01 09:00:00 (金)");
    }
    // The fourth button is off in the change view.
    EXPECT_FALSE(engine_.CurrentView().Buttons[3].Enabled);

    // Kind 1 turns the change view into its confirm form, which has an upper list and an inactive
    // first button.
    engine_.ChooseKind(1);  // confirm view
    EXPECT_TRUE(engine_.CurrentView().UpperList);
    EXPECT_FALSE(engine_.CurrentView().Buttons[0].Enabled);
    // From here mode 2 is refused and returns false, while modes 4 and 1 are taken; mode 4 starts
    // with kind 0.
    EXPECT_FALSE(engine_.ChooseMode(2));  // the data display stays as it is
    EXPECT_TRUE(engine_.ChooseMode(4));
    EXPECT_EQ(engine_.KindChoice, 0);
    engine_.ChooseKind(2);
    EXPECT_EQ(engine_.ListFolder, SitePath("SITE1") + "/dic");
    // Each mode keeps its own kind: after a trip to mode 1, mode 4 still has kind 2 and the dic
    // folder, and mode 3 is back on kind 1; choosing mode 3 again does not reset it.
    EXPECT_TRUE(engine_.ChooseMode(1));
    engine_.ChooseMode(4);
    EXPECT_EQ(engine_.KindChoice, 2);
    EXPECT_EQ(engine_.ListFolder, SitePath("SITE1") + "/dic");
    engine_.ChooseMode(3);
    EXPECT_EQ(engine_.KindChoice, 1);
    engine_.ChooseMode(3);
    EXPECT_EQ(engine_.KindChoice, 1);
    EXPECT_EQ(engine_.CurrentView().ListTitle, "共有メモリ");
}

TEST_F(SiteManagementTest, MemoryListsShowTheRecordsAndTheConfirmViewTheirPages) {
    std::array<std::uint8_t, 256> memoryB{};
    // Only the memory behind Views[1] gets a view, 256 zeroed bytes, and its row shows that
    // buffer's address.
    table_.Views[1] = memoryB.data();

    engine_.ChooseMode(2);
    // Mode 2 lists one row per memory record with nothing selected (-1); row 0's size column gives
    // 0x00010000 in hex, then 65536 in decimal padded to ten characters.
    ASSERT_EQ(engine_.LargeList.Rows.size(), 2u);
    EXPECT_EQ(engine_.LargeList.Rows[0].Texts, (Names{"001", "MemA", "defA", "0x00000000",
                                                      "0x00010000(     65536)", "有り", "map_a"}));
    EXPECT_EQ(engine_.LargeList.Rows[1].Texts[3],
              platform::FormatAddress(reinterpret_cast<std::uintptr_t>(memoryB.data())));
    EXPECT_EQ(engine_.LargeList.Rows[1].Texts[5], "無し");
    EXPECT_EQ(engine_.LargeList.Selected, -1);

    // Slot 0 is MemB, slot 1 MemA: the rows sort by number and keep their slots.
    engine_.ChooseMode(3);
    // In the confirm view the upper rows sort by record number, while their tags keep the slot, so
    // row "001" (MemA) carries tag 1; the first row is selected and its pages fill the lower list.
    engine_.ChooseKind(1);
    EXPECT_EQ(FirstColumn(engine_.UpperList), (Names{"001", "002"}));
    EXPECT_EQ(engine_.UpperList.TagOf(0), 1);
    EXPECT_EQ(engine_.UpperList.Selected, 0);
    ASSERT_EQ(engine_.LowerList.Rows.size(), 2u);
    EXPECT_EQ(engine_.LowerList.Rows[1].Texts, (Names{"02", "A二", "a2.csv"}));
    EXPECT_EQ(engine_.LowerList.Selected, 0);
    EXPECT_EQ(engine_.ImageFileName, "a.img");
    // Selecting MemB's row refills the lower list with MemB's pages and empties the image name.
    engine_.UpperSelectionChanged(1);
    EXPECT_EQ(engine_.LowerList.Rows.at(0).Texts, (Names{"01", "B一", "b1.csv"}));
    EXPECT_EQ(engine_.ImageFileName, "");
    // Memory rows are no sites: the site operations act in the site mode only.
    EXPECT_EQ(engine_.DeleteSite({.Upper = 0}).What, Kind::Done);
    EXPECT_TRUE(TakeShown().empty());

    // The data display opens only on a memory whose view exists.
    CommandResult shown = engine_.Action(ActionButton::Fourth, {.Upper = 0});
    EXPECT_EQ(shown.What, Kind::Done);
    EXPECT_EQ(TakeShown(), (Names{"共有メモリ【001】MemAは開かれていないため表示できません。"}));
    shown = engine_.Action(ActionButton::Fourth, {.Upper = 1});
    ASSERT_EQ(shown.What, Kind::ShowBinaryDisplay);
    EXPECT_EQ(shown.SourceName, "【002】MemB");
    EXPECT_EQ(shown.SourceBase, memoryB.data());
    EXPECT_EQ(shown.SourceSize, 256u);
    EXPECT_EQ(shown.Placement, DisplayPlacement::BesideWindow);
    // A double click asks for KeepWhenPlaced, where the button asks for BesideWindow.
    EXPECT_EQ(engine_.DoubleClick(SiteList::Upper, {.Upper = 1}).Placement,
              DisplayPlacement::KeepWhenPlaced);
    EXPECT_EQ(engine_.Action(ActionButton::Fourth, {}).What, Kind::Done);  // nothing selected
    // memoryB lives on this test's stack, so the table's pointer is cleared before it goes out of
    // scope.
    table_.Views[1] = nullptr;
}

TEST_F(SiteManagementTest, SiteListShowsTheSiteFoldersAndTheAllocationFilesOfTheChosenOne) {
    MakeSecondSite();
    // A plain file in the site root is not a site folder and is not listed.
    WriteOnDisk(SiteRoot() + "/not_a_site", "file");
    engine_.ChooseMode(1);
    EXPECT_EQ(FirstColumn(engine_.UpperList), (Names{"SITE1", "SITE2"}));
    EXPECT_EQ(engine_.UpperList.Selected, 0);
    EXPECT_EQ(FirstColumn(engine_.LowerList), (Names{"a.ini", "b.ini", "bad.ini"}));

    // Refilling selects the allocation file in use again in the lower list.
    engine_.Refill();  // shown again: the file in use is selected
    EXPECT_EQ(engine_.LowerList.Selected, 0);
    engine_.UpperSelectionChanged(1);
    EXPECT_EQ(engine_.SelectedSite, "SITE2");
    EXPECT_EQ(FirstColumn(engine_.LowerList), (Names{"x.ini"}));

    // When the running site is missing from disk, no upper row is selected and the lower list
    // stays empty.
    model_.SiteName = "GONE";
    engine_.Refill();
    EXPECT_EQ(engine_.UpperList.Selected, -1);
    EXPECT_TRUE(engine_.LowerList.Rows.empty());
}

TEST_F(SiteManagementTest, CreateSiteMakesItsFoldersAndCopiesTheTemplates) {
    engine_.ChooseMode(1);
    // The host answers the name prompt with NEW, and the dialog answers yes to the confirmation
    // that TakeShown then returns.
    host_.siteNames = {"NEW"};
    ui_.answers = {true};
    EXPECT_EQ(engine_.Action(ActionButton::Second, {}).What, Kind::Done);
    EXPECT_EQ(TakeShown(), (Names{"サイト【NEW】のサイトの新規作成を実行します。\n"}));

    // All eight site folders are made; code is not among them, though a copied site does get it.
    for (const char* folder : {"dic", "img", "ini", "log", "map", "seq", "set", "sys"}) {
        EXPECT_TRUE(fs::is_directory(OnDisk(SitePath("NEW") + "/" + folder))) << folder;
    }
    EXPECT_FALSE(ExistsOnDisk(SitePath("NEW") + "/code"));
    // Pairs by index with SiteTemplateNames: one template goes to map, one to sys, ten to set and
    // three to ini, fifteen in all.
    const std::vector<std::string> folders = {"map", "sys", "set", "set", "set",
                                              "set", "set", "set", "set", "set",
                                              "set", "set", "ini", "ini", "ini"};
    const std::vector<std::string> templates = SiteTemplateNames();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        std::string target = templates[i];
        // The target name is the template name with the marker 【原本】 cut out, and its content must
        // be the template's own.
        target.erase(target.find("【原本】"), std::string("【原本】").size());
        EXPECT_EQ(ReadOnDisk(SitePath("NEW") + "/" + folders[i] + "/" + target),
                  "template " + templates[i])
            << platform::cp932::ToUtf8(target);
    }
    EXPECT_EQ(FirstColumn(engine_.UpperList), (Names{"NEW", "SITE1"}));
    // The new site sorts first, so the selection follows SITE1 to row 1.
    EXPECT_EQ(engine_.UpperList.Selected, 1);  // still the chosen site, not the new one

    // Refused before anything is asked or made.
    WriteOnDisk(SiteRoot() + "/FILE", "a file, not a site");
    struct Refusal {
        std::optional<std::string> typed;
        Names shown;
    };
    // A plain file counts as an existing site, and names are compared without ASCII case, so new
    // clashes with NEW. Reserved path characters are refused, and a cancelled prompt (nullopt)
    // ends without any message.
    const std::vector<Refusal> refusals = {
        {"FILE", {"サイト【FILE】は既に存在します。"}},
        {"new", {"サイト【new】は既に存在します。"}},  // names ignore ASCII case
        {"a/b", {"サイト名称に次の文字は使用できません。\n\\ / : * ? \" < > |"}},
        {std::nullopt, {}},
    };
    for (const Refusal& refusal : refusals) {
        host_.siteNames = {refusal.typed};
        engine_.CreateSite();
        EXPECT_EQ(TakeShown(), refusal.shown);
    }
    host_.siteNames = {"LATER"};
    // Answering no to the confirmation creates nothing.
    ui_.answers = {false};
    engine_.CreateSite();
    EXPECT_FALSE(ExistsOnDisk(SitePath("LATER")));
}

TEST_F(SiteManagementTest, CreateSiteReportsWhyItsFolderCouldNotBeMade) {
    WriteOnDisk(Root() + "/a_file", "");
    // With the site root under a missing folder or under a plain file, the folder cannot be made;
    // the second message, after the confirmation, gives the cause.
    const std::vector<std::pair<std::string, std::string>> roots = {
        {Root() + "/nowhere", "途中のフォルダが存在しません。"},
        {Root() + "/a_file", "途中にフォルダでないものがあります。"},
    };
    engine_.ChooseMode(1);
    for (const auto& [root, cause] : roots) {
        engine_.SiteRoot = root;
        host_.siteNames = {"NEW"};
        ui_.answers = {true};
        engine_.CreateSite();
        const Names shown = TakeShown();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1], "サイト【NEW】のフォルダを作成できません。\n" + cause);
    }
}

TEST_F(SiteManagementTest, CopySiteCopiesTheSelectedSiteIntoANewOne) {
    engine_.ChooseMode(1);
    // With no site selected, the copy returns Done before the name prompt.
    EXPECT_EQ(engine_.CopySite({}).What, Kind::Done);  // no row selected: nothing at all
    EXPECT_EQ(host_.sitePrompts, 0);

    host_.siteNames = {"COPY"};
    ui_.answers = {true};
    engine_.Action(ActionButton::Third, {.Upper = 0});
    EXPECT_EQ(TakeShown(),
              (Names{"サイト【SITE1】をコピーしてサイト【COPY】の作成を実行します。\n"}));
    // The copy runs behind one host wait, and the new site holds SITE1's files and its code folder
    // too.
    EXPECT_EQ(host_.waits, 1);
    EXPECT_EQ(ReadOnDisk(SitePath("COPY") + "/ini/a.ini"), ReadOnDisk(SiteIni("a.ini")));
    EXPECT_EQ(ReadOnDisk(SitePath("COPY") + "/set/a1.csv"), "page");
    EXPECT_TRUE(fs::is_directory(OnDisk(SitePath("COPY") + "/code")));
    EXPECT_EQ(FirstColumn(engine_.UpperList), (Names{"COPY", "SITE1"}));
    // The selection stays on SITE1, which is now row 1.
    EXPECT_EQ(engine_.UpperList.Selected, 1);

    host_.siteNames = {"COPY"};  // onto an existing site: refused before any question
    engine_.CopySite({.Upper = 1});
    EXPECT_EQ(TakeShown(), (Names{"サイト【COPY】は既に存在します。"}));
    // The wait count is unchanged, so no copy started.
    EXPECT_EQ(host_.waits, 1);
}

TEST_F(SiteManagementTest, DeleteSiteMovesTheSelectedSiteToTheTrash) {
    MakeSecondSite();
    engine_.ChooseMode(1);
    // With no selection, nothing is asked.
    engine_.DeleteSite({});
    EXPECT_TRUE(TakeShown().empty());

    ui_.answers = {true};
    // In mode 1 the fourth button deletes: the site folder moves to the trash, with its files
    // under files/ and a .trashinfo file under info/ that holds its original path.
    engine_.Action(ActionButton::Fourth, {.Upper = 1});
    EXPECT_EQ(TakeShown(), (Names{"サイト【SITE2】の削除を実行してもいいですか？\n"}));
    EXPECT_FALSE(ExistsOnDisk(SitePath("SITE2")));
    EXPECT_NE(ReadOnDisk(Trash() + "/files/SITE2/ini/x.ini").find("運用X"), std::string::npos);
    EXPECT_NE(ReadOnDisk(Trash() + "/info/SITE2.trashinfo").find("Path=" + SitePath("SITE2")),
              std::string::npos);
    EXPECT_EQ(FirstColumn(engine_.UpperList), (Names{"SITE1"}));

    // The site in use goes like any other; the console keeps what it loaded.
    ui_.answers = {true};
    // Deleting the running site empties both lists, while the loaded model keeps its memory names.
    engine_.DeleteSite({.Upper = 0});
    EXPECT_TRUE(engine_.UpperList.Rows.empty());
    EXPECT_TRUE(engine_.LowerList.Rows.empty());
    EXPECT_EQ(model_.MemoryName[0], "MemB");
}

TEST_F(SiteManagementTest, WhileACopyRunsEveryCommandIsIgnoredAndAQuitWaitsForItsEnd) {
    engine_.ChooseMode(1);
    host_.siteNames = {"COPY"};
    ui_.answers = {true};
    bool quitRan = false;
    // Runs while the copy waits: each command returns Ignored, ChooseMode refuses, and WhenIdle
    // returns false and holds its callback until the copy has ended and the list was refilled.
    host_.duringWait = [&] {
        EXPECT_TRUE(engine_.Busy());
        const ListSelection any{.Large = 0, .Upper = 0, .Lower = 0};
        for (const CommandResult& result :
             {engine_.CopySite(any), engine_.DeleteSite(any), engine_.ChangeSite(any),
              engine_.CreateSite(), engine_.Action(ActionButton::First, any),
              engine_.DoubleClick(SiteList::Upper, any), engine_.OpenManual(),
              engine_.OpenSiteInExplorer()}) {
            EXPECT_EQ(result.What, Kind::Ignored);
        }
        EXPECT_FALSE(engine_.ChooseMode(4));
        EXPECT_FALSE(engine_.WhenIdle([&] {
            quitRan = true;
            EXPECT_FALSE(engine_.Busy());
            EXPECT_TRUE(Contains(FirstColumn(engine_.UpperList), "COPY"));  // after the refill
        }));
    };
    // quitRan proves that the held callback ran before CopySite returned; the mode stays 1 and
    // only the copy's question was shown.
    engine_.CopySite({.Upper = 0});
    EXPECT_TRUE(quitRan);
    EXPECT_EQ(engine_.Mode, 1);
    EXPECT_EQ(host_.sitePrompts, 1);
    EXPECT_EQ(TakeShown().size(), 1u);  // the one question of the copy
    EXPECT_FALSE(engine_.Busy());

    bool ranAtOnce = false;
    // When the engine is idle, WhenIdle runs the callback at once and returns true.
    EXPECT_TRUE(engine_.WhenIdle([&] { ranAtOnce = true; }));
    EXPECT_TRUE(ranAtOnce);
}

TEST_F(SiteManagementTest, AFailedCopyOrDeleteIsReportedWithItsReason) {
    // A FIFO in SITE1's log folder makes the copy fail after its question.
    ASSERT_EQ(mkfifo(OnDisk(SitePath("SITE1") + "/log/pipe").c_str(), 0600), 0);
    engine_.ChooseMode(1);
    host_.siteNames = {"COPY"};
    ui_.answers = {true};
    engine_.CopySite({.Upper = 0});
    Names shown = TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1],
              "サイト【SITE1】をサイト【COPY】にコピーできませんでした。\n"
              "コピーできなかったファイルまたはフォルダがあります。");
    // The partial copy stays on disk, and the list shows it.
    EXPECT_EQ(FirstColumn(engine_.UpperList), (Names{"COPY", "SITE1"}));  // what is on disk

    // A plain file at Root()/data keeps the trash from being made, so the delete fails with the
    // trash path in its message and the site stays.
    WriteOnDisk(Root() + "/data", "no trash can be made here");
    ui_.answers = {true};
    engine_.DeleteSite({.Upper = 0});
    shown = TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "サイト【COPY】を削除できませんでした。\nごみ箱（" + Trash() +
                            "）へ移動できませんでした。");
    EXPECT_TRUE(ExistsOnDisk(SitePath("COPY")));
}

TEST_F(SiteManagementTest, ACopiedSiteHoldsRealFilesAndAFullDiskLeavesNoHalfFile) {
    // A page linked in from outside the installation becomes a file of the copy.
    testing_support::TempFolder outside;
    // The site's linked.csv is a symbolic link to a file outside the installation.
    testing_support::WriteFileBytes(outside / "linked.csv", "linked page");
    fs::create_symlink(outside / "linked.csv", OnDisk(SitePath("SITE1") + "/set/linked.csv"));
    // A 64 KiB image cannot pass the 4096-byte write limit set below, so the copy fails part way.
    WriteOnDisk(SitePath("SITE1") + "/img/big.bin", std::string(65536, 'i'));
    engine_.ChooseMode(1);
    host_.siteNames = {"COPY"};
    ui_.answers = {true};
    {
        // The limit holds only for this copy, because its scope ends before the checks.
        testing_support::WriteLimit disk(4096);
        engine_.CopySite({.Upper = 0});
    }
    const Names shown = TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1],
              "サイト【SITE1】をサイト【COPY】にコピーできませんでした。\n"
              "コピーできなかったファイルまたはフォルダがあります。");
    // The failed copy leaves no partial and no temporary file in img.
    EXPECT_TRUE(fs::is_empty(OnDisk(SitePath("COPY") + "/img")));  // neither half nor temporary
    const fs::path linked = OnDisk(SitePath("COPY") + "/set/linked.csv");
    // The link becomes a regular file that holds the target's bytes.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(linked)));
    EXPECT_EQ(testing_support::ReadFileBytes(linked), "linked page");
}

TEST_F(SiteManagementTest, SiteSwitchRecordsTheSelectionAndTheNextStartLoadsTheNewSite) {
    MakeSecondSite();
    engine_.ChooseMode(1);
    engine_.UpperSelectionChanged(1);
    const std::string systemIni = ReadOnDisk(SystemIniPath());

    // Without a selection ChangeSite returns Done; with a site but no allocation file row, it asks
    // for one and leaves the model on SITE1.
    EXPECT_EQ(engine_.ChangeSite({}).What, Kind::Done);
    engine_.ChangeSite({.Upper = 1});
    EXPECT_EQ(TakeShown(), (Names{"サイト操作割付定義ファイルを選択してください。"}));
    EXPECT_EQ(model_.SiteName, "SITE1");

    ui_.answers = {true};
    // Choosing x.ini asks to confirm the exit and returns ExitConsole; the model takes SITE2 and
    // x.ini, while InitialFileName stays a.ini.
    EXPECT_EQ(engine_.Action(ActionButton::First, {.Upper = 1, .Lower = 0}).What,
              Kind::ExitConsole);
    EXPECT_EQ(TakeShown(), (Names{"サイト【SITE2】に変更します。\nサイトを切り替える場合、"
                                  "ZORVEKコマンドを再起動が必要です。\n終了してもいいですか？"}));
    EXPECT_EQ(model_.SiteName, "SITE2");
    EXPECT_EQ(model_.SiteIniFileName, "x.ini");
    EXPECT_EQ(model_.SiteIniPath, SitePath("SITE2") + "/ini/x.ini");
    EXPECT_EQ(model_.InitialFileName, "a.ini");
    EXPECT_EQ(ReadOnDisk(SystemIniPath()), systemIni);  // the exit road saves

    // The exit road, then a new start.
    model_.SaveSiteSelection();
    // Clearing the loaded definitions lets a fresh model load as on a new start; Load returns 0
    // when it succeeds.
    service::ClearSharedMemDefinitions();
    CVQM_PROG_INIFile restarted;
    restarted.SystemIniSection = site_test::kSection;
    std::array<int, service::kMaxMemorySlots> selected{};
    CSharedMem_Table table;
    ASSERT_EQ(restarted.Load(0, "ZORVEK_SYS.ini", &table, selected), 0);
    EXPECT_EQ(restarted.SiteName, "SITE2");
    EXPECT_EQ(restarted.SiteFolder, SitePath("SITE2"));
    EXPECT_EQ(restarted.SiteIniPath, SitePath("SITE2") + "/ini/x.ini");
    EXPECT_EQ(restarted.InitialComment, "運用X");
}

TEST_F(SiteManagementTest, AllocationChangeLoadsTheNewFileAndWritesTheSelection) {
    // The host reports endian type 1, and the model takes that value on the change.
    host_.endianType = 1;
    ui_.answers = {true};
    // In mode 3, after a yes, the first button changes to the selected allocation file (row 1,
    // b.ini) and returns ReloadMainWindow.
    EXPECT_EQ(engine_.Action(ActionButton::First, {.Large = 1}).What, Kind::ReloadMainWindow);
    EXPECT_EQ(TakeShown(), (Names{"指定したサイト操作割付定義ファイルに変更しますがいいですか？"}));
    EXPECT_EQ(model_.InitialFileName, "b.ini");
    EXPECT_EQ(model_.SiteIniFileName, "b.ini");
    EXPECT_EQ(model_.SiteIniPath, SiteIni("b.ini"));
    EXPECT_EQ(model_.LoadedSiteIniPath, SiteIni("b.ini"));
    EXPECT_EQ(model_.InitialComment, "運用B");
    // After the load, slot 0 holds MemA with one page, a2.csv, and slot 1 is empty.
    EXPECT_EQ(model_.MemoryName[0], "MemA");
    EXPECT_EQ(model_.MemoryRecordIndex[0], 0);
    EXPECT_EQ(model_.PageCount[0], 1);
    EXPECT_EQ(model_.PageFileName[0][0], "a2.csv");
    EXPECT_EQ(model_.MemoryName[1], "");
    EXPECT_EQ(model_.PageCount[1], 0);
    EXPECT_EQ(model_.PageFileName[1][1], "");
    EXPECT_EQ(model_.ImageName[1], "");
    EXPECT_EQ(model_.EndianType, 1);
    EXPECT_EQ(model_.ViewRadix, 16);
    // Only INITIAL_FILENAME changes in the system ini; the site name stays SITE1.
    EXPECT_EQ(SystemKey("INITIAL_FILENAME"), "b.ini");
    EXPECT_EQ(SystemKey("ZRV_SITENAME"), "SITE1");
    EXPECT_EQ(engine_.AllocationFileName, "b.ini");
    EXPECT_EQ(engine_.AllocationComment, "運用B");

    // The file already in use is read again; nothing is written.
    const std::string systemIni = ReadOnDisk(SystemIniPath());
    ui_.answers = {true};
    EXPECT_EQ(engine_.ChangeAllocationFile({.Large = 1}).What, Kind::ReloadMainWindow);
    EXPECT_EQ(ReadOnDisk(SystemIniPath()), systemIni);
}

TEST_F(SiteManagementTest, AnAllocationFileThatDoesNotLoadChangesNothing) {
    const std::string systemIni = ReadOnDisk(SystemIniPath());
    // A copy of the model, kept to show that nothing below changes it.
    const CVQM_PROG_INIFile before = model_;

    EXPECT_EQ(engine_.ChangeAllocationFile({}).What, Kind::Done);  // nothing asked
    ui_.answers = {true};
    // bad.ini names a memory, Nobody, that the allocation table lacks, so loading fails after the
    // confirmation and Done comes back.
    EXPECT_EQ(engine_.ChangeAllocationFile({.Large = 2}).What, Kind::Done);
    Names shown = TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1],
              "共有メモリ割付定義＆サイト操作割付定義ファイルに指定した共有メモリ【Nobody】は"
              "共有メモリ割付に存在しません。");

    fs::remove(OnDisk(SiteIni("b.ini")));  // gone since the list was filled
    ui_.answers = {true};
    // Removing the file after the list was filled gives a file-missing message instead.
    engine_.ChangeAllocationFile({.Large = 1});
    shown = TakeShown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], "ファイル【b.ini】が存在しません。");

    // Neither failure writes the system ini, and neither changes the model or the allocation file
    // shown.
    EXPECT_EQ(ReadOnDisk(SystemIniPath()), systemIni);
    EXPECT_EQ(model_.InitialFileName, before.InitialFileName);
    EXPECT_EQ(model_.SiteIniPath, before.SiteIniPath);
    EXPECT_EQ(model_.LoadedSiteIniPath, before.LoadedSiteIniPath);
    EXPECT_EQ(model_.InitialComment, before.InitialComment);
    EXPECT_EQ(model_.MemoryName, before.MemoryName);
    EXPECT_EQ(model_.PageCount, before.PageCount);
    EXPECT_EQ(model_.PageFileName, before.PageFileName);
    EXPECT_EQ(model_.SelectedPage, before.SelectedPage);
    EXPECT_EQ(model_.ImageName, before.ImageName);
    EXPECT_EQ(engine_.AllocationFileName, "a.ini");
}

TEST_F(SiteManagementTest, AnAllocationChangeAfterACancelledSwitchKeepsTheRunningSite) {
    MakeSecondSite();
    engine_.ChooseMode(1);
    engine_.UpperSelectionChanged(1);
    ui_.answers = {false};
    // Declining the switch returns Done, yet the model's site name has already turned to SITE2.
    EXPECT_EQ(engine_.ChangeSite({.Upper = 1, .Lower = 0}).What, Kind::Done);
    EXPECT_EQ(model_.SiteName, "SITE2");

    engine_.ChooseMode(3);
    ui_.answers = {true};
    // The allocation change still writes SITE1 as the site, and it puts the model back on SITE1
    // with b.ini's path.
    engine_.ChangeAllocationFile({.Large = 1});
    EXPECT_EQ(SystemKey("ZRV_SITENAME"), "SITE1");
    EXPECT_EQ(SystemKey("INITIAL_FILENAME"), "b.ini");
    EXPECT_EQ(model_.SiteName, "SITE1");
    EXPECT_EQ(model_.SiteIniPath, SiteIni("b.ini"));
}

TEST_F(SiteManagementTest, DefinitionFilesAreListedMadeFromTheirTemplatesAndDeleted) {
    const std::string site = SitePath("SITE1");
    // Files that mode 4 lists under different filters and kinds.
    WriteOnDisk(site + "/set/_ZORVEK-BIT.csv", "");
    WriteOnDisk(site + "/set/one.xls", "");
    WriteOnDisk(site + "/dic/words.csv", "");
    WriteOnDisk(site + "/code/pattern.csv", "");

    engine_.ChooseMode(4);
    // Mode 4 starts on the *.xls filter; filter 0 lists the csv files of set, sorted by name.
    EXPECT_EQ(engine_.FilePattern, "*.xls");
    EXPECT_EQ(FirstColumn(engine_.LargeList), (Names{"one.xls"}));
    engine_.ChooseFilter(0);
    EXPECT_EQ(FirstColumn(engine_.LargeList),
              (Names{"_ZORVEK-BIT.csv", "a1.csv", "a2.csv", "b1.csv"}));

    // A new settings workbook; the list keeps the row that was selected.
    host_.definitionNames = {"新規"};
    // The third button creates a definition file: the prompt opens in set with the selected row's
    // name as its preset, the new workbook is copied from the settings template, and the selection
    // stays on row 1.
    engine_.Action(ActionButton::Third, {.Large = 1});
    ASSERT_EQ(host_.definitionPrompts.size(), 1u);
    EXPECT_EQ(host_.definitionPrompts[0].folder, site + "/set");
    EXPECT_EQ(host_.definitionPrompts[0].preset, "a1.csv");
    EXPECT_EQ(ReadOnDisk(site + "/set/新規.xls"), "setting book");
    EXPECT_EQ(engine_.LargeList.Selected, 1);
    // Filter 2 lists the new workbook.
    engine_.ChooseFilter(2);
    EXPECT_TRUE(Contains(FirstColumn(engine_.LargeList), "新規.xls"));

    // Sequence workbooks come from their own template; pattern conversions go to the dictionaries.
    engine_.ChooseKind(1);
    host_.definitionNames = {"seqbook"};
    engine_.CreateDefinitionFile({});
    EXPECT_EQ(ReadOnDisk(site + "/seq/seqbook.xls"), "sequence book");
    // Kind 3 lists the code folder, but a file created there goes to dic from the settings
    // template, and the list keeps showing the code folder.
    engine_.ChooseKind(3);
    EXPECT_EQ(FirstColumn(engine_.LargeList), (Names{"pattern.csv"}));
    host_.definitionNames = {"pat"};
    engine_.CreateDefinitionFile({});
    EXPECT_EQ(host_.definitionPrompts.back().folder, site + "/dic");
    EXPECT_EQ(ReadOnDisk(site + "/dic/pat.xls"), "setting book");
    EXPECT_EQ(FirstColumn(engine_.LargeList), (Names{"pattern.csv"}));
    // A cancelled name prompt makes nothing.
    host_.definitionNames = {std::nullopt};
    engine_.CreateDefinitionFile({});

    engine_.ChooseKind(2);
    EXPECT_EQ(FirstColumn(engine_.LargeList), (Names{"pat.xls", "words.csv"}));
    engine_.DeleteDefinitionFile({});  // nothing selected: nothing asked
    ui_.answers = {true};
    // After a yes, the fourth button moves the selected file to the trash and refills the list.
    engine_.Action(ActionButton::Fourth, {.Large = 1});
    EXPECT_EQ(TakeShown(), (Names{"ファイル【words.csv】を削除してもいいですか。"}));
    EXPECT_FALSE(ExistsOnDisk(site + "/dic/words.csv"));
    EXPECT_TRUE(ExistsOnDisk(Trash() + "/files/words.csv"));
    EXPECT_EQ(FirstColumn(engine_.LargeList), (Names{"pat.xls"}));
}

TEST_F(SiteManagementTest, OpenCommandsHandTheRightFileOver) {
    std::vector<std::string> opened;
    // Replaces the document opener so that opened files are recorded instead of launched.
    service::SetDocumentOpener([&](const std::string& path) { opened.push_back(path); });
    const std::string site = SitePath("SITE1");
    WriteOnDisk(Root() + "/sys/manual.pdf", "");
    WriteOnDisk(site + "/sys/サイト来歴管理.xls", "");
    WriteOnDisk(site + "/map/共有メモリ割付定義＆サイト操作割付定義.xls", "");
    // A file named ".csv", four bytes long, for checking that short names are not opened.
    WriteOnDisk(site + "/set/.csv", "");

    // The viewer cannot start here, and its failure box shows what it was given.
    auto viewerOn = [&](const std::string& path) {
        // Passes when exactly one message was shown and it holds the viewer program and the path,
        // each in double quotes.
        const Names shown = TakeShown();
        return shown.size() == 1 && shown[0].find("\"" + std::string(kViewer) + "\" \"" + path +
                                                  "\")") != std::string::npos;
    };
    auto openedOnly = [&](const std::string& path) {
        // Passes only when the opener got just this one path; the record is then cleared for the
        // next check.
        const bool only = opened == Names{path};
        opened.clear();
        return only;
    };

    // The manual, the history workbook and the site folder go to the opener; the allocation and
    // system ini files go to the text viewer.
    engine_.OpenManual();
    EXPECT_TRUE(openedOnly(Root() + "/sys/manual.pdf"));
    engine_.OpenSiteHistory();
    EXPECT_TRUE(openedOnly(site + "/sys/サイト来歴管理.xls"));
    engine_.OpenSiteInExplorer();
    EXPECT_TRUE(openedOnly(site));
    engine_.OpenAllocationFileAsText();
    EXPECT_TRUE(viewerOn(SiteIni("a.ini")));
    engine_.OpenSystemIniAsText();
    EXPECT_TRUE(viewerOn(SystemIniPath()));

    // Mode 3: the change view opens the allocation file selected there.
    engine_.Action(ActionButton::Third, {.Large = 1});
    EXPECT_TRUE(viewerOn(SiteIni("b.ini")));
    // A double click on a row also opens that file in the viewer.
    engine_.DoubleClick(SiteList::Large, {.Large = 2});
    EXPECT_TRUE(viewerOn(SiteIni("bad.ini")));
    // The second button opens the site's shared-memory allocation workbook.
    engine_.Action(ActionButton::Second, {});
    EXPECT_TRUE(openedOnly(site + "/map/共有メモリ割付定義＆サイト操作割付定義.xls"));
    // The confirm view opens the page selected there.
    engine_.ChooseKind(1);
    // In the confirm view the second button hands the selected page to the opener, and the third
    // sends it to the viewer.
    engine_.Action(ActionButton::Second, {.Lower = 1});
    EXPECT_TRUE(openedOnly(site + "/set/a2.csv"));
    engine_.Action(ActionButton::Third, {.Lower = 0});
    EXPECT_TRUE(viewerOn(site + "/set/a1.csv"));

    // Mode 4: a name of four bytes or fewer is not opened for editing.
    engine_.ChooseMode(4);
    engine_.ChooseFilter(0);
    ASSERT_EQ(FirstColumn(engine_.LargeList).front(), ".csv");
    // The ".csv" row is not opened; row 1 (a1.csv) opens with the first button and goes to the
    // viewer with the second.
    engine_.DoubleClick(SiteList::Large, {.Large = 0});
    EXPECT_TRUE(opened.empty());
    engine_.Action(ActionButton::First, {.Large = 1});
    EXPECT_TRUE(openedOnly(site + "/set/a1.csv"));
    engine_.Action(ActionButton::Second, {.Large = 1});
    EXPECT_TRUE(viewerOn(site + "/set/a1.csv"));
    // opened lives on this test's stack, so the opener is reset before the test ends.
    service::SetDocumentOpener(nullptr);
}

// The buttons whose whole purpose is to open a file say which file is missing.
TEST_F(SiteManagementTest, OpenCommandsNameTheFileThatIsMissing) {
    std::vector<std::string> opened;
    service::SetDocumentOpener([&](const std::string& path) { opened.push_back(path); });
    const std::string site = SitePath("SITE1");
    // Removing a.ini leaves the allocation file in use missing.
    fs::remove(OnDisk(SiteIni("a.ini")));
    const std::string missing = "ファイルが存在しません。\n(";

    engine_.OpenManual();
    // The manual is looked for as pdf, docx and doc, and the message lists each path tried, in
    // that order.
    EXPECT_EQ(TakeShown(), (Names{missing + Root() + "/sys/manual.pdf)\n(" + Root() +
                                  "/sys/manual.docx)\n(" + Root() + "/sys/manual.doc)"}));
    engine_.OpenSiteHistory();
    // The history workbook is tried as xlsm, xlsx and xls.
    EXPECT_EQ(TakeShown(),
              (Names{missing + site + "/sys/サイト来歴管理.xlsm)\n(" + site +
                     "/sys/サイト来歴管理.xlsx)\n(" + site + "/sys/サイト来歴管理.xls)"}));
    engine_.OpenAllocationFileAsText();
    EXPECT_EQ(TakeShown(), (Names{missing + SiteIni("a.ini") + ")"}));
    // With the site folder gone, the explorer command names the folder and nothing reaches the
    // opener.
    fs::remove_all(OnDisk(site));
    engine_.OpenSiteInExplorer();
    EXPECT_EQ(TakeShown(), (Names{"サイトフォルダが存在しません。\n" + site}));
    EXPECT_TRUE(opened.empty());
    service::SetDocumentOpener(nullptr);
}

}  // namespace
