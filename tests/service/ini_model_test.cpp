/*
 * Tests how CVQM_PROG_INIFile loads and saves an installation's settings, using an installation
 * tree built in a temporary folder. Each test writes a system INI file, an optional site INI file
 * and a shared-memory definition file built with EncodeSharedMemDefinitions. It then moves the
 * current folder into a start folder and calls Load. Finally it checks the model's fields, the
 * per-slot selection array, the messages recorded in ui_.shown and the system INI file's bytes.
 * Load takes its start folder from the process's current folder, so the current folder must change
 * before each Load.
 */
#include "service/ini_model.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ini_file.h"
#include "service/debug_log.h"
#include "service/fake_user_interface.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace {

namespace fs = std::filesystem;

// The section used both when the helpers write INI files and when ReadSystemKey reads them back.
// SetUp gives the model the same name, so every key it looks up lives in this section.
constexpr const char* kSection = "ZORVEK_SYS";
// Load receives this name and looks for the file in root/ini. Here root is the start folder's
// parent, as SystemIniPath's expectations show.
constexpr const char* kSystemIni = "ZORVEK_SYS.ini";

// An installation in a temporary folder: root/bin, root/ini/ZORVEK_SYS.ini and
// site folders, with the process's current folder moved into it for a Load.
class IniModelTest : public ::testing::Test {
  protected:
    // The log folder must exist because a Load started from root/BIN writes its Oskerd log into
    // root/log.
    void SetUp() override {
        for (const char* folder : {"bin", "ini", "log"})
            fs::create_directories(root_ + "/" + folder);
        // Each test starts with no shared-memory definitions loaded, whatever an earlier test
        // left.
        service::ClearSharedMemDefinitions();
        // The tests never expect Load to write 99. A slot still holding 99 after a Load therefore
        // shows the slot was not touched, unlike -1 or a page index.
        selected_.fill(99);
        // Each test gets a fresh model. SystemIniFileName and SystemIniSection are set before any
        // Load reads them.
        model_ = std::make_unique<CVQM_PROG_INIFile>();
        model_->SystemIniFileName = kSystemIni;
        model_->SystemIniSection = kSection;
    }
    // Closes any debug logs a Load opened and clears the definitions again, so nothing outlives
    // the test.
    void TearDown() override {
        service::CloseDebugLogs();
        service::ClearSharedMemDefinitions();
    }

    std::string SystemIniPath() const { return root_ + "/ini/" + kSystemIni; }
    std::string SiteFolder(const std::string& site) const { return root_ + "/site/" + site; }

    // Creates the parent folders first, so one call can write deep site paths such as
    // site/PLANT/ini/site_a.ini.
    static void WriteFile(const std::string& path, const std::string& content) {
        fs::create_directories(fs::path(path).parent_path());
        testing_support::WriteFileBytes(path, content);
    }
    static std::string ReadFile(const std::string& path) {
        return testing_support::ReadFileBytes(path);
    }
    // An INI file with one section holding `lines` ("KEY=value").
    static void WriteIni(const std::string& path, const std::vector<std::string>& lines) {
        // Every line ends in \r\n, so each test feeds the model's reader CRLF files.
        std::string content = std::string("[") + kSection + "]\r\n";
        for (const std::string& line : lines) content += line + "\r\n";
        WriteFile(path, content);
    }
    // A definition file in the site's map folder; an empty display name leaves
    // the record unused.
    void WriteDefinitions(const std::string& site, const std::vector<std::string>& displayNames,
                          const std::string& historyWorkbook = "") {
        service::SharedMemDefinitionHeader header;
        header.SiteHistoryWorkbookName = historyWorkbook;
        service::SharedMemDefinitionRecords records;
        // Record i takes the position of the name in displayNames. An empty name skips record i
        // without moving later names, so {"MemA", "", "MemD"} leaves record 1 unused and puts MemD
        // in record 2.
        for (std::size_t i = 0; i < displayNames.size(); ++i) {
            if (displayNames[i].empty()) continue;
            records[i].InUse = 1;
            records[i].Size = 64;
            // The mapping and definition names come from the index, so every used record gets
            // distinct names.
            records[i].MappingName = "map" + std::to_string(i);
            records[i].DisplayName = displayNames[i];
            records[i].DefName = "def" + std::to_string(i);
        }
        const std::vector<std::byte> bytes = service::EncodeSharedMemDefinitions(header, records);
        // An ASSERT in a void helper only leaves the helper. The calling test goes on and fails
        // later on the missing file.
        ASSERT_FALSE(bytes.empty());
        WriteFile(SiteFolder(site) + "/map/SharedMem_Define.dat",
                  std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Load works out the root folder from the current folder. Changing the folder here is what
    // makes startFolder the start folder. The first argument 0 and a real table select the
    // start-up load.
    int LoadFrom(const std::string& startFolder) {
        fs::create_directories(startFolder);
        fs::current_path(startFolder);
        return model_->Load(0, kSystemIni, &table_, selected_);
    }
    // root/bin is the plain start folder that StartFolderMustBeABinFolder accepts.
    int LoadStartup() { return LoadFrom(root_ + "/bin"); }

    std::string ReadSystemKey(const std::string& key) {
        // The "<missing>" default tells an absent key apart from a key written with an empty
        // value.
        return platform::ReadProfileString(kSection, key, "<missing>", SystemIniPath());
    }

    testing_support::TempFolder base_;
    // Members are destroyed in reverse order, so this guard goes before base_ removes the
    // temporary tree.
    testing_support::CurrentFolderGuard savedFolder_;
    // Members are initialized in declaration order. base_ is declared above, so it already exists
    // when root_ is built from it.
    std::string root_ = base_ / "inst";
    testing_support::FakeUserInterface ui_;
    CSharedMem_Table table_;
    // One entry per memory slot. Load writes a zero-based page index or -1 into each slot it
    // reads.
    std::array<int, service::kMaxMemorySlots> selected_{};
    std::unique_ptr<CVQM_PROG_INIFile> model_;
};

// The cases accept bin and bin_Debug with 0. They reject BIN, binary and bin/tools with 2, so the
// name check is case-sensitive and looks only at the last folder.
TEST_F(IniModelTest, StartFolderMustBeABinFolder) {
    WriteIni(SystemIniPath(), {});
    WriteDefinitions("ZRV", {});
    struct Case {
        std::string startFolder;
        int result;
    };
    const std::vector<Case> cases = {
        {root_ + "/bin", 0},    {root_ + "/bin_Debug", 0}, {root_ + "/BIN", 2},
        {root_ + "/binary", 2}, {root_ + "/bin/tools", 2},
    };
    for (const Case& c : cases) {
        // A fresh model for each case, so a root folder set by an accepted case cannot show up in
        // a rejected one.
        model_ = std::make_unique<CVQM_PROG_INIFile>();
        model_->SystemIniSection = kSection;
        EXPECT_EQ(LoadFrom(c.startFolder), c.result) << c.startFolder;
        // StartFolder is recorded even when the folder is rejected, while RootFolder and
        // SystemIniPath stay empty.
        EXPECT_EQ(model_->StartFolder, c.startFolder);
        EXPECT_EQ(model_->RootFolder, c.result == 0 ? root_ : "") << c.startFolder;
        EXPECT_EQ(model_->SystemIniPath, c.result == 0 ? SystemIniPath() : "") << c.startFolder;
        // Logs are closed between cases because each start folder can lead to a different log
        // folder.
        service::CloseDebugLogs();
    }
}

TEST_F(IniModelTest, NotABinFolderIsLoggedOnTheOskerdChannel) {
    WriteIni(SystemIniPath(), {});
    EXPECT_EQ(LoadFrom(root_ + "/BIN"), 2);  // its ../log is the root log folder
    service::CloseDebugLogs();
    // The file is read only after CloseDebugLogs. The log must carry the (0007) entry while no
    // message box is shown.
    EXPECT_NE(ReadFile(root_ + "/log/Oskerd_Log.log").find("(0007)"), std::string::npos);
    EXPECT_TRUE(ui_.shown.empty());
}

// The current folder is deleted while the process is inside it. Load cannot read it, returns 1 and
// leaves both folders empty without telling the user.
TEST_F(IniModelTest, UnreadableCurrentFolderSetsNothing) {
    WriteIni(SystemIniPath(), {});
    const std::string gone = root_ + "/gone/bin";
    fs::create_directories(gone);
    fs::current_path(gone);
    fs::remove_all(root_ + "/gone");
    EXPECT_EQ(model_->Load(0, kSystemIni, &table_, selected_), 1);
    EXPECT_EQ(model_->StartFolder, "");
    EXPECT_EQ(model_->RootFolder, "");
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(IniModelTest, StartupLoadReadsSystemAndSiteFiles) {
    WriteIni(
        SystemIniPath(),
        {"ROOT_SITE_DIRECTORY=", "INITIAL_FILENAME=site_a.ini", "TEXT_PROGNAME=mousepad",
         "ZRV_SITENAME=PLANT", "SYSTEM_MNGOPE=1", "SEQ_EXEC_EXPAND=2", "CONVERSION_DISPLAY=3",
         "DISP_UP_CMD_BUTTON=4", "KEY_AUTOSLEEPTIME=1500", "SET_VIEW_TYPE=16", "SET_ENDIAN_TYPE=1",
         "SET_SAME_SCROLL_FLAG=0", "EXT_READ_POSITION=7", "EXT_MEMORY_COPY=8"});
    const std::string site = SiteFolder("PLANT");
    // Three used records. The site INI file names only records 0 and 2, so record 1 ("Unlisted")
    // never gets a slot.
    WriteDefinitions("PLANT", {"メモリＡ", "Unlisted", "MemB"});
    // Page 1 has a CSV file and page 2 names a missing one. Page 3 has an empty title, which ends
    // the list, so page 4 is never read.
    WriteIni(site + "/ini/site_a.ini",
             {"SET_VIEW_TYPE=10", "SET_ENDIAN_TYPE=0", "SET_INITIAL_COMMENT=試験用の割付",
              "INITIAL_ZRV_NAME_001=メモリＡ", "INITIAL_FILE_NAME_001_01=a1.csv",
              "INITIAL_TITLE_NAME_001_01=入力ページ", "INITIAL_FILE_NAME_001_02=missing.csv",
              "INITIAL_TITLE_NAME_001_02=Page 2", "INITIAL_FILE_NAME_001_03=a3.csv",
              "INITIAL_TITLE_NAME_001_03=", "INITIAL_FILE_NAME_001_04=a4.csv",
              "INITIAL_TITLE_NAME_001_04=after the end", "INITIAL_SEL_INDEX_001=3",
              "INITIAL_IMAGE_NAME_001=start.bin", "INITIAL_ZRV_NAME_002=MemB"});
    // Only a1.csv and a4.csv exist. missing.csv then gives the single message checked below, and
    // a4.csv lies past the end of the list.
    WriteFile(site + "/set/a1.csv", "x");
    WriteFile(site + "/set/a4.csv", "x");

    ASSERT_EQ(LoadStartup(), 0);

    const CVQM_PROG_INIFile& m = *model_;
    EXPECT_EQ(m.StartFolder, root_ + "/bin");
    EXPECT_EQ(m.RootMapFolder, root_ + "/map");
    EXPECT_EQ(m.RootSysFolder, root_ + "/sys");
    EXPECT_EQ(m.RootIniFolder, root_ + "/ini");
    EXPECT_EQ(m.RootLogFolder, root_ + "/log");
    EXPECT_EQ(m.RootCodeFolder, root_ + "/code");
    EXPECT_EQ(m.SystemIniPath, SystemIniPath());
    EXPECT_EQ(m.SiteRootFolder, root_ + "/site");
    EXPECT_EQ(m.SiteFolder, site);
    EXPECT_EQ(m.SiteIniFolder, site + "/ini");
    EXPECT_EQ(m.SiteCodeFolder, site + "/code");
    EXPECT_EQ(m.SiteLogFile, site + "/log/zorvek_log.txt");
    EXPECT_EQ(m.SiteLogBackupFile, site + "/log/zorvek_log.bak");
    EXPECT_EQ(m.MapWorkbookPath, site + "/map/共有メモリ割付定義＆サイト操作割付定義.xls");
    EXPECT_EQ(m.SiteHistoryWorkbookPath, site + "/sys/サイト来歴管理.xls");
    EXPECT_EQ(m.SiteIniPath, site + "/ini/site_a.ini");
    EXPECT_EQ(m.LoadedSiteIniPath, m.SiteIniPath);
    EXPECT_EQ(m.SiteIniFileName, "site_a.ini");
    EXPECT_EQ(m.InitialFileName, "site_a.ini");
    EXPECT_EQ(m.HasInitialFileName, 1);
    EXPECT_EQ(m.TextViewer, "mousepad");
    EXPECT_EQ(m.SiteName, "PLANT");
    // Comparing the five values as one vector prints all of them when any one is wrong.
    EXPECT_EQ(std::vector<int>({m.SystemManagementOperation, m.SequenceExecExpand,
                                m.ConversionDisplay, m.DisplayUpCommandButton, m.KeyAutoSleepTime}),
              std::vector<int>({1, 2, 3, 4, 1500}));
    // Display keys come from the system INI file although a site INI file is named.
    EXPECT_EQ(m.ViewRadix, 16);
    EXPECT_EQ(m.EndianType, 1);
    EXPECT_EQ(m.SameScroll, 0);
    EXPECT_EQ(m.InitialComment, "試験用の割付");

    EXPECT_EQ(m.MemoryName[0], "メモリＡ");
    EXPECT_EQ(m.MemoryName[1], "MemB");
    EXPECT_EQ(m.MemoryName[2], "");
    // The record index is the position in the definition file. MemB is record 2 because Unlisted
    // takes record 1, and a slot without a name gets -1.
    EXPECT_EQ(m.MemoryRecordIndex[0], 0);
    EXPECT_EQ(m.MemoryRecordIndex[1], 2);
    EXPECT_EQ(m.MemoryRecordIndex[2], -1);
    // The page list ends at the page without a title; a missing CSV stays listed.
    EXPECT_EQ(m.PageCount[0], 2);
    EXPECT_EQ(m.PageFileName[0][0], "a1.csv");
    EXPECT_EQ(m.PageTitle[0][0], "入力ページ");
    EXPECT_EQ(m.PagePath[0][0], site + "/set/a1.csv");
    // The path of a missing CSV is still built from site/set and the file name.
    EXPECT_EQ(m.PagePath[0][1], site + "/set/missing.csv");
    EXPECT_EQ(m.PageFileName[0][2], "");
    EXPECT_EQ(m.PageCount[1], 0);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "csvファイルが存在しません。\n\n CSVファイル：(missing.csv)");
    EXPECT_EQ(ui_.shown[0].icon, service::MessageIcon::Question);

    // SelectedPage keeps the raw INITIAL_SEL_INDEX value, 3, even though the list holds only 2
    // pages. The slot array gets the value minus one: 3 - 1 = 2. Slot 1 has no index and reads 0,
    // so 0 - 1 = -1.
    EXPECT_EQ(m.SelectedPage[0], 3);
    EXPECT_EQ(m.SelectedPage[1], 0);
    EXPECT_EQ(selected_[0], 2);
    EXPECT_EQ(selected_[1], -1);
    EXPECT_EQ(selected_[2], 99);  // slots not read are not touched
    EXPECT_EQ(m.ImageName[0], "start.bin");
    // Image paths are built under the site's img folder, and a slot without an image name stays
    // empty.
    EXPECT_EQ(m.ImagePath[0], site + "/img/start.bin");
    EXPECT_EQ(m.ImagePath[1], "");
    // The extension keys come from the system INI file, written after the site keys.
    EXPECT_EQ(m.ExtReadPosition, 7);
    EXPECT_EQ(m.ExtMemoryCopy, 8);
}

// With no INITIAL_FILENAME, the site name defaults to ZRV and the viewer to xdg-open. The sleep
// time, radix, endian and same-scroll values take 3000, 10, 0 and 1. The memory list is read from
// the system INI file itself.
TEST_F(IniModelTest, MissingKeysTakeTheirDefaultsAndTheSystemFilePlaysTheSiteFile) {
    WriteIni(SystemIniPath(), {"INITIAL_ZRV_NAME_001=MemA"});
    WriteDefinitions("ZRV", {"MemA"});
    ASSERT_EQ(LoadStartup(), 0);
    const CVQM_PROG_INIFile& m = *model_;
    EXPECT_EQ(m.SiteName, "ZRV");
    EXPECT_EQ(m.SiteFolder, root_ + "/site/ZRV");
    EXPECT_EQ(m.TextViewer, "xdg-open");
    EXPECT_EQ(m.KeyAutoSleepTime, 3000);
    EXPECT_EQ(m.ViewRadix, 10);
    EXPECT_EQ(m.EndianType, 0);
    EXPECT_EQ(m.SameScroll, 1);
    EXPECT_EQ(m.HasInitialFileName, 0);
    EXPECT_EQ(m.SiteIniPath, SystemIniPath());
    EXPECT_EQ(m.SiteIniFileName, kSystemIni);
    EXPECT_EQ(m.MemoryName[0], "MemA");
    // No INITIAL_SEL_INDEX_001 means 0, which becomes -1 in the slot.
    EXPECT_EQ(selected_[0], -1);
}

// Only radix 10 or 16, endian 0 or 1 and same-scroll 0 or 1 are kept. Values like 8, 2, 5 or a
// negative sign fall back to 10, 0 and 1.
TEST_F(IniModelTest, DisplayKeysOutsideTheirValuesFallBack) {
    struct Case {
        std::string radix, endian, sameScroll;
        int expectedRadix, expectedEndian, expectedSameScroll;
    };
    const std::vector<Case> cases = {
        {"8", "2", "5", 10, 0, 1},
        {"16", "1", "0", 16, 1, 0},
        {"-16", "-1", "-1", 10, 0, 1},
        {"10", "0", "1", 10, 0, 1},
    };
    // The definition file is written once. Each case then rewrites the system INI file and makes a
    // new model, so no value carries over.
    WriteDefinitions("ZRV", {});
    for (const Case& c : cases) {
        WriteIni(SystemIniPath(), {"SET_VIEW_TYPE=" + c.radix, "SET_ENDIAN_TYPE=" + c.endian,
                                   "SET_SAME_SCROLL_FLAG=" + c.sameScroll});
        model_ = std::make_unique<CVQM_PROG_INIFile>();
        model_->SystemIniSection = kSection;
        ASSERT_EQ(LoadStartup(), 0);
        EXPECT_EQ(model_->ViewRadix, c.expectedRadix) << c.radix;
        EXPECT_EQ(model_->EndianType, c.expectedEndian) << c.endian;
        EXPECT_EQ(model_->SameScroll, c.expectedSameScroll) << c.sameScroll;
    }
}

TEST_F(IniModelTest, EmptySiteNameAndSiteRootWithTrailingSlashAreUsedUnchanged) {
    // Written on Windows, with a trailing backslash.
    const std::string otherRoot = base_.String() + "/sites/";
    WriteIni(
        SystemIniPath(),
        {"ZRV_SITENAME=", "ROOT_SITE_DIRECTORY=" + base_.String() + "\\sites\\", "TEXT_PROGNAME="});
    // The result is 5 because the site folder has no definition file.
    EXPECT_EQ(LoadStartup(), 5);  // no definition file in that site
    EXPECT_EQ(model_->SiteName, "");
    EXPECT_EQ(model_->TextViewer, "");
    // Separators are kept as written, apart from backslashes becoming slashes. The site root is
    // base/sites/. Appending "/" and the empty site name gives base/sites//, and appending "/map"
    // to that gives base/sites///map.
    EXPECT_EQ(model_->SiteRootFolder, otherRoot);
    EXPECT_EQ(model_->SiteFolder, otherRoot + "/");
    EXPECT_EQ(model_->SiteMapFolder, otherRoot + "//map");
}

// A FIFO or a folder in the system INI file's place is no file to read: it ends the start as a
// missing one does, instead of a start on default values that then blames the definition file.
TEST_F(IniModelTest, MissingSystemIniFileEndsTheProcess) {
    // The same ending must follow whether the path is absent, a FIFO or a folder.
    for (const char* place : {"missing", "fifo", "folder"}) {
        SCOPED_TRACE(place);
        ui_.shown.clear();
        const std::string path = platform::files::SystemPath(SystemIniPath());
        // Clears whatever the previous pass left at the path.
        std::filesystem::remove_all(path);
        if (std::string(place) == "fifo") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        if (std::string(place) == "folder") std::filesystem::create_directory(path);
        try {
            // Here the end of the process arrives as ProcessEnded carrying the exit code. Reaching
            // FAIL means Load returned instead.
            LoadStartup();
            FAIL() << "the process would have gone on";
        } catch (const testing_support::ProcessEnded& ended) {
            EXPECT_EQ(ended.exitCode, 1);
        }
        // ui_.shown is cleared at the top of each pass, so this counts only this place's message.
        ASSERT_EQ(ui_.shown.size(), 1u);
        EXPECT_EQ(ui_.shown[0].text,
                  "システムINIファイル(ZORVEK_SYS.ini)がありません。\n再セットアップして下さい。");
        std::filesystem::remove_all(path);
    }
}

// The system keys (radix 16) are read before the definition file is checked. The load stops with 5
// before the site INI file, so SiteIniPath still names the system file and no memory is read.
TEST_F(IniModelTest, MissingDefinitionFileIsShownAndStopsBeforeTheSiteFile) {
    WriteIni(SystemIniPath(), {"INITIAL_FILENAME=site.ini", "SET_VIEW_TYPE=16"});
    WriteIni(SiteFolder("ZRV") + "/ini/site.ini", {"INITIAL_ZRV_NAME_001=MemA"});
    EXPECT_EQ(LoadStartup(), 5);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text,
              "共有メモリ割付定義ファイル(SharedMem_Define.dat)が存在しません。\n"
              "システム管理操作から共有メモリ割付定義をしてください。");
    EXPECT_EQ(model_->ViewRadix, 16);
    EXPECT_EQ(model_->SiteIniPath, SystemIniPath());
    EXPECT_EQ(model_->MemoryName[0], "");
}

// A named site INI file that is not there must not pass for a site without memories; the end
// of the run then writes nothing back.
TEST_F(IniModelTest, MissingSiteIniFileIsShownAndFailsTheLoad) {
    WriteIni(SystemIniPath(), {"INITIAL_FILENAME=gone.ini", "INITIAL_ZRV_NAME_001=MemA"});
    WriteDefinitions("ZRV", {"MemA"});
    // The code is checked through the class's named constant rather than a bare number.
    EXPECT_EQ(LoadStartup(), CVQM_PROG_INIFile::kSiteIniMissing);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text,
              "サイト操作割付定義ファイル(gone.ini)が存在しません。\n"
              "システム管理操作からサイト操作割付をしてください。");
    EXPECT_EQ(model_->MemoryName[0], "");
    // SiteIniPath names the missing file even though the load failed.
    EXPECT_EQ(model_->SiteIniPath, SiteFolder("ZRV") + "/ini/gone.ini");
    const std::string untouched = ReadFile(SystemIniPath());
    // After the failed load, SaveSiteSelection must leave the system INI file unchanged byte for
    // byte.
    model_->SaveSiteSelection();
    EXPECT_EQ(ReadFile(SystemIniPath()), untouched);
}

TEST_F(IniModelTest, UnreadableDefinitionFileDisablesThePageButtons) {
    WriteIni(SystemIniPath(), {"INITIAL_ZRV_NAME_001=MemA"});
    WriteDefinitions("ZRV", {"MemA"});
    platform::files::ExclusiveFile holder;  // another program holds the file
    // While the file is held open exclusively, Load returns 4 and shows nothing. A missing file
    // returns 5 with a message.
    ASSERT_EQ(holder.Open(SiteFolder("ZRV") + "/map/SharedMem_Define.dat",
                          platform::files::OpenMode::Read),
              platform::files::OpenResult::Opened);
    EXPECT_EQ(LoadStartup(), 4);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(model_->MemoryName[0], "");
}

// Slot 2 names Nowhere. Slot 1 stays loaded and slots 2 and 3 stay empty, and selected_[1] keeps
// 99. ExtReadPosition stays 0 although the file says 1, so the keys after the list are not read.
TEST_F(IniModelTest, UnknownMemoryStopsTheListAfterTheSlotsBeforeIt) {
    WriteIni(SystemIniPath(), {"INITIAL_ZRV_NAME_001=MemA", "INITIAL_FILE_NAME_001_01=a.csv",
                               "INITIAL_TITLE_NAME_001_01=A", "INITIAL_SEL_INDEX_001=1",
                               "INITIAL_ZRV_NAME_002=Nowhere", "INITIAL_SEL_INDEX_002=1",
                               "INITIAL_ZRV_NAME_003=MemB", "EXT_READ_POSITION=1"});
    WriteDefinitions("ZRV", {"MemA", "MemB"});
    WriteFile(SiteFolder("ZRV") + "/set/a.csv", "x");
    EXPECT_EQ(LoadStartup(), 1);
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text,
              "共有メモリ割付定義＆サイト操作割付定義ファイルに指定した共有メモリ【Nowhere】は"
              "共有メモリ割付に存在しません。");
    EXPECT_EQ(model_->MemoryName[0], "MemA");
    EXPECT_EQ(model_->PageCount[0], 1);
    EXPECT_EQ(selected_[0], 0);
    EXPECT_EQ(model_->MemoryName[1], "");
    EXPECT_EQ(selected_[1], 99);
    EXPECT_EQ(model_->MemoryName[2], "");
    EXPECT_EQ(model_->ExtReadPosition, 0);
}

TEST_F(IniModelTest, SlotsAreLimitedToTheUsedDefinitionRecords) {
    // Record 3 is unused, so record 4 ("MemD") is not a used record either.
    WriteIni(SystemIniPath(), {"INITIAL_ZRV_NAME_001=MemC", "INITIAL_ZRV_NAME_002=MemA",
                               "INITIAL_ZRV_NAME_003=MemB", "INITIAL_ZRV_NAME_004=MemD"});
    WriteDefinitions("ZRV", {"MemA", "MemB", "MemC", "", "MemD"});
    // Three used records allow only three slots. MemC is record 2 and MemB record 1, and the
    // fourth name is never looked up, so no message appears and the result is 0.
    EXPECT_EQ(LoadStartup(), 0);
    EXPECT_TRUE(ui_.shown.empty());
    EXPECT_EQ(model_->MemoryRecordIndex[0], 2);
    EXPECT_EQ(model_->MemoryRecordIndex[2], 1);
    EXPECT_EQ(model_->MemoryName[3], "");
    EXPECT_EQ(model_->MemoryRecordIndex[3], -1);
}

TEST_F(IniModelTest, NamesNotInAUsedRecordAreUnknown) {
    // MemD sits in record 2, past the unused record 1, so it counts as unknown and the load
    // returns 1.
    WriteIni(SystemIniPath(), {"INITIAL_ZRV_NAME_001=MemD"});
    WriteDefinitions("ZRV", {"MemA", "", "MemD"});
    EXPECT_EQ(LoadStartup(), 1);
    EXPECT_EQ(model_->MemoryName[0], "");
}

TEST_F(IniModelTest, FiftyPagesEndTheListWithoutAFiftyFirst) {
    std::vector<std::string> lines = {"INITIAL_ZRV_NAME_001=MemA"};
    // Writes 51 pages, each with an existing CSV file. The list must stop at 50 without a message
    // about the 51st.
    for (int page = 1; page <= 51; ++page) {
        char number[8];
        // %02d gives the two-digit numbers 01 to 51 that the keys use.
        std::snprintf(number, sizeof number, "%02d", page);
        lines.push_back(std::string("INITIAL_FILE_NAME_001_") + number + "=p" + number + ".csv");
        lines.push_back(std::string("INITIAL_TITLE_NAME_001_") + number + "=T" + number);
        WriteFile(SiteFolder("ZRV") + "/set/p" + number + ".csv", "x");
    }
    WriteIni(SystemIniPath(), lines);
    WriteDefinitions("ZRV", {"MemA"});
    EXPECT_EQ(LoadStartup(), 0);
    EXPECT_EQ(model_->PageCount[0], 50);
    EXPECT_EQ(model_->PageFileName[0][49], "p50.csv");
    EXPECT_EQ(model_->PageTitle[0][49], "T50");
    EXPECT_TRUE(ui_.shown.empty());
}

TEST_F(IniModelTest, AllocationChangeReloadsOnlyTheSiteAndExtensionKeys) {
    WriteIni(SystemIniPath(), {"INITIAL_FILENAME=site_a.ini", "SET_VIEW_TYPE=16",
                               "KEY_AUTOSLEEPTIME=100", "EXT_READ_POSITION=1"});
    const std::string site = SiteFolder("ZRV");
    WriteDefinitions("ZRV", {"MemA", "MemB"}, "来歴.xls");
    WriteIni(site + "/ini/site_a.ini", {"INITIAL_ZRV_NAME_001=MemA", "SET_INITIAL_COMMENT=A"});
    ASSERT_EQ(LoadStartup(), 0);

    WriteIni(site + "/ini/site_b.ini", {"INITIAL_ZRV_NAME_001=MemB", "INITIAL_ZRV_NAME_002=MemA",
                                        "INITIAL_SEL_INDEX_002=2", "SET_INITIAL_COMMENT=B"});
    // These system keys change after the first load. The reload must pick up only
    // EXT_READ_POSITION and keep the earlier radix and sleep time.
    platform::WriteProfileString(kSection, "SET_VIEW_TYPE", "10", SystemIniPath());
    platform::WriteProfileString(kSection, "KEY_AUTOSLEEPTIME", "200", SystemIniPath());
    platform::WriteProfileString(kSection, "EXT_READ_POSITION", "2", SystemIniPath());

    // What the allocation change does before it reloads.
    const std::string newPath = site + "/ini/site_b.ini";
    // SaveSiteSelection runs while LoadedSiteIniPath still names site_a.ini. The path differs, so
    // the new file name is written to the system INI file.
    model_->InitialFileName = model_->SiteIniFileName = "site_b.ini";
    model_->SiteIniPath = newPath;
    model_->SaveSiteSelection();
    model_->LoadedSiteIniPath = newPath;
    // Every slot is set to -1, so selected_[1] == 1 proves the reload wrote it
    // (INITIAL_SEL_INDEX_002=2, minus one).
    selected_.fill(-1);

    // The reload (first argument 1) is passed no table.
    ASSERT_EQ(model_->Load(1, newPath, nullptr, selected_), 0);
    EXPECT_EQ(model_->SiteIniPath, newPath);
    EXPECT_EQ(model_->SiteIniFileName, "site_b.ini");
    // The history workbook name comes from the definition file's header and is placed under
    // site/sys.
    EXPECT_EQ(model_->SiteHistoryWorkbookPath, site + "/sys/来歴.xls");
    EXPECT_EQ(model_->InitialComment, "B");
    EXPECT_EQ(model_->MemoryName[0], "MemB");
    EXPECT_EQ(model_->MemoryRecordIndex[0], 1);
    EXPECT_EQ(model_->MemoryName[1], "MemA");
    EXPECT_EQ(selected_[1], 1);
    EXPECT_EQ(model_->ExtReadPosition, 2);
    EXPECT_EQ(model_->ViewRadix, 16);
    EXPECT_EQ(model_->KeyAutoSleepTime, 100);
    EXPECT_EQ(ReadSystemKey("INITIAL_FILENAME"), "site_b.ini");
}

TEST_F(IniModelTest, SiteSelectionIsWrittenWhenTheSiteIniPathChanged) {
    // With and without a site INI file named at start-up: a switch must take
    // effect at the next start either way.
    for (const bool named : {true, false}) {
        WriteIni(SystemIniPath(), named ? std::vector<std::string>{"INITIAL_FILENAME=a.ini"}
                                        : std::vector<std::string>{});
        WriteDefinitions("ZRV", {});
        WriteIni(SiteFolder("ZRV") + "/ini/a.ini", {});
        WriteIni(SiteFolder("NEW") + "/ini/b.ini", {"SET_INITIAL_COMMENT=新しいサイト"});
        model_ = std::make_unique<CVQM_PROG_INIFile>();
        model_->SystemIniSection = kSection;
        ASSERT_EQ(LoadStartup(), 0);

        // Nothing has changed yet, so saving must not touch the file's bytes.
        const std::string untouched = ReadFile(SystemIniPath());
        model_->SaveSiteSelection();
        EXPECT_EQ(ReadFile(SystemIniPath()), untouched) << "nothing changed, nothing written";

        // The site switch records the new site only.
        model_->SiteName = "NEW";
        model_->SiteIniFileName = "b.ini";
        model_->SiteIniPath = SiteFolder("NEW") + "/ini/b.ini";
        EXPECT_EQ(model_->SaveSiteSelection(), 0);
        EXPECT_EQ(ReadSystemKey("INITIAL_FILENAME"), "b.ini") << named;
        EXPECT_EQ(ReadSystemKey("ZRV_SITENAME"), "NEW") << named;
        // Saving the switch also reads the new site INI file's comment, but it leaves
        // LoadedSiteIniPath as it was.
        EXPECT_EQ(model_->InitialComment, "新しいサイト");
        EXPECT_NE(model_->LoadedSiteIniPath, model_->SiteIniPath);

        // Once the reference follows, nothing more is written.
        model_->LoadedSiteIniPath = model_->SiteIniPath;
        // An outside edit must survive once the loaded path matches, because SaveSiteSelection
        // then writes nothing.
        platform::WriteProfileString(kSection, "ZRV_SITENAME", "EDITED", SystemIniPath());
        model_->SaveSiteSelection();
        EXPECT_EQ(ReadSystemKey("ZRV_SITENAME"), "EDITED");
    }
}

TEST_F(IniModelTest, AFailedSiteSelectionWriteIsShownAndLeavesTheSystemFileWhole) {
    // A system INI file linked in from elsewhere is read through the link but never written.
    testing_support::TempFolder outside;
    const std::string linked = outside / "ZORVEK_SYS.ini";
    // The 4096-character comment line makes the file larger than the 1024-byte limit used below.
    const std::string content =
        "[ZORVEK_SYS]\r\nINITIAL_FILENAME=a.ini\r\n;" + std::string(4096, '-') + "\r\n";
    WriteFile(linked, content);
    // The system INI path becomes a symbolic link to the file outside the installation.
    ASSERT_EQ(symlink(linked.c_str(), SystemIniPath().c_str()), 0);
    WriteDefinitions("ZRV", {});
    WriteIni(SiteFolder("ZRV") + "/ini/a.ini", {});
    ASSERT_EQ(LoadStartup(), 0);
    model_->SiteName = "NEW";
    model_->SiteIniFileName = "b.ini";
    model_->SiteIniPath = SiteFolder("NEW") + "/ini/b.ini";
    model_->SaveSiteSelection();
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "ファイルがシンボリックリンクのため、書き込みを中止しました。\n(" +
                                     SystemIniPath() + ")");
    EXPECT_EQ(ReadFile(linked), content);

    // A full disk: the file stays as it was, and the user is told.
    ui_.shown.clear();
    // The link is replaced by a regular file with the same bytes.
    fs::remove(SystemIniPath());
    WriteFile(SystemIniPath(), content);
    {
        // Writes are limited only while disk is in scope. The save inside fails and must leave the
        // file's bytes as they were.
        testing_support::WriteLimit disk(1024);
        model_->SaveSiteSelection();
    }
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "ファイルを書き込めませんでした。\n(" + SystemIniPath() + ")");
    EXPECT_EQ(ReadFile(SystemIniPath()), content);
}

}  // namespace
