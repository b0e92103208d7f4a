#pragma once
// A small installation for the system-management engine, without widgets:
// root/bin (the current folder while it lives), root/ini with the system INI
// file, root/sys with the templates, and root/site/SITE1 with its folders, a
// definition file of two memories and three allocation files (a.ini in use,
// b.ini, and bad.ini naming a memory that is not defined). The INI model is
// loaded as at start-up; the trash is root/data/Trash; message boxes and the
// window's prompts and wait are scripted.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/engine/site/name_checks.h"
#include "console/engine/site/site_management.h"
#include "platform/cp932.h"
#include "service/debug_log.h"
#include "service/fake_user_interface.h"
#include "service/ini_model.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace site_test {

namespace fs = std::filesystem;

inline constexpr const char* kSection = "ZORVEK_SYS";

// Paths in the tests are CP932, as inside the program; the disk holds UTF-8 names.
inline fs::path OnDisk(const std::string& path) {
    return fs::path(platform::cp932::ToSystemName(path));
}
inline bool ExistsOnDisk(const std::string& path) { return fs::exists(OnDisk(path)); }
inline std::string ReadOnDisk(const std::string& path) {
    return testing_support::ReadFileBytes(OnDisk(path));
}
inline void WriteOnDisk(const std::string& path, const std::string& bytes) {
    fs::create_directories(OnDisk(path).parent_path());
    testing_support::WriteFileBytes(OnDisk(path), bytes);
}
// An INI file of the one section, CR LF.
inline void WriteIni(const std::string& path, const std::vector<std::string>& lines) {
    std::string content = std::string("[") + kSection + "]\r\n";
    for (const std::string& line : lines) content += line + "\r\n";
    WriteOnDisk(path, content);
}

// The window's side: scripted prompts, a wait that spins until the worker is done (running a
// test's hook first), and the main window's byte order.
class FakeHost final : public console::site::SiteManagementHost {
  public:
    std::optional<std::string> AskSiteName() override {
        ++sitePrompts;
        return Next(siteNames);
    }
    // Runs the workbook prompt's own decision on the scripted text, as its OK button does.
    std::optional<std::string> AskDefinitionFileName(const std::string& folder,
                                                     const std::string& preset) override {
        definitionPrompts.push_back({folder, preset});
        const std::optional<std::string> typed = Next(definitionNames);
        if (!typed) return std::nullopt;
        const console::site::PromptDecision decision =
            console::site::DecideDefinitionFileName(folder, *typed);
        if (!decision.Accept) return std::nullopt;
        return decision.Name;
    }
    void WaitForWorker(const std::function<bool()>& isDone) override {
        ++waits;
        if (duringWait) duringWait();
        while (!isDone()) std::this_thread::yield();
    }
    int MainWindowEndianType() const override { return endianType; }

    struct DefinitionPrompt {
        std::string folder;
        std::string preset;
    };
    std::deque<std::optional<std::string>> siteNames;
    std::deque<std::optional<std::string>> definitionNames;
    std::vector<DefinitionPrompt> definitionPrompts;
    std::function<void()> duringWait;
    int sitePrompts = 0;
    int waits = 0;
    int endianType = 0;

  private:
    static std::optional<std::string> Next(std::deque<std::optional<std::string>>& script) {
        if (script.empty()) throw std::logic_error("unscripted prompt");
        std::optional<std::string> next = script.front();
        script.pop_front();
        return next;
    }
};

class SiteFixture : public ::testing::Test {
  protected:
    // The names of the templates in the root sys folder.
    static std::vector<std::string> SiteTemplateNames() {
        return {"共有メモリ割付定義＆サイト操作割付定義【原本】.xls",
                "サイト来歴管理【原本】.xls",
                "_ZORVEK-BIT【原本】.xls",
                "_ZORVEK-BYTE【原本】.xls",
                "_ZORVEK-WORD【原本】.xls",
                "_ZORVEK-LONG【原本】.xls",
                "_ZORVEK-SAMPLE【原本】.xls",
                "_ZORVEK-BIT【原本】.csv",
                "_ZORVEK-BYTE【原本】.csv",
                "_ZORVEK-WORD【原本】.csv",
                "_ZORVEK-LONG【原本】.csv",
                "_ZORVEK-SAMPLE【原本】.csv",
                "ValueKIND【USER-500-999】【原本】.xls",
                "CodeConversionNNN【USER-500-999】【原本】.xls",
                "dmyサイト操作定義ファイル【原本】.ini"};
    }

    void SetUp() override {
        const char* savedData = getenv("XDG_DATA_HOME");
        if (savedData != nullptr) savedDataHome_ = savedData;
        setenv("XDG_DATA_HOME", (Root() + "/data").c_str(), 1);
        service::ClearSharedMemDefinitions();

        for (const std::string& name : SiteTemplateNames()) {
            WriteOnDisk(Root() + "/sys/" + name, "template " + name);
        }
        WriteOnDisk(Root() + "/sys/シーケンス定義CSVファイル作成【原本】.xls", "sequence book");
        WriteOnDisk(Root() + "/sys/設定定義＆辞書定義CSVファイル作成【原本】.xls", "setting book");
        WriteIni(SystemIniPath(), {"INITIAL_FILENAME=a.ini", "ZRV_SITENAME=SITE1",
                                   "TEXT_PROGNAME=" + std::string(kViewer), "SET_VIEW_TYPE=16"});
        for (const char* folder :
             {"ini", "map", "set", "img", "sys", "seq", "dic", "code", "log"}) {
            fs::create_directories(OnDisk(SitePath("SITE1") + "/" + folder));
        }
        WriteDefinitions();
        WriteIni(SiteIni("a.ini"),
                 {"SET_INITIAL_COMMENT=運用A", "INITIAL_ZRV_NAME_001=MemB",
                  "INITIAL_FILE_NAME_001_01=b1.csv", "INITIAL_TITLE_NAME_001_01=B一",
                  "INITIAL_ZRV_NAME_002=MemA", "INITIAL_FILE_NAME_002_01=a1.csv",
                  "INITIAL_TITLE_NAME_002_01=A一", "INITIAL_FILE_NAME_002_02=a2.csv",
                  "INITIAL_TITLE_NAME_002_02=A二", "INITIAL_SEL_INDEX_002=2",
                  "INITIAL_IMAGE_NAME_002=a.img"});
        WriteIni(SiteIni("b.ini"),
                 {"SET_INITIAL_COMMENT=運用B", "INITIAL_ZRV_NAME_001=MemA",
                  "INITIAL_FILE_NAME_001_01=a2.csv", "INITIAL_TITLE_NAME_001_01=A二"});
        WriteIni(SiteIni("bad.ini"), {"INITIAL_ZRV_NAME_001=MemA", "INITIAL_ZRV_NAME_002=Nobody"});
        for (const char* page : {"a1.csv", "a2.csv", "b1.csv"}) {
            WriteOnDisk(SitePath("SITE1") + "/set/" + page, "page");
        }

        model_.SystemIniFileName = "ZORVEK_SYS.ini";
        model_.SystemIniSection = kSection;
        std::array<int, service::kMaxMemorySlots> selected{};
        ASSERT_EQ(model_.Load(0, model_.SystemIniFileName, &table_, selected), 0);
        ASSERT_TRUE(ui_.shown.empty()) << ui_.shown.front().text;
        model_.ManualBasePath = Root() + "/sys/manual";
        engine_.Initialise();
    }
    void TearDown() override {
        if (savedDataHome_) {
            setenv("XDG_DATA_HOME", savedDataHome_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        service::CloseDebugLogs();
        service::ClearSharedMemDefinitions();
    }

    // A text viewer that cannot start: its failure box shows the argument vector it was given.
    static constexpr const char* kViewer = "/nonexistent/viewer";

    std::string Root() const { return installation_.String(); }
    std::string SiteRoot() const { return Root() + "/site"; }
    std::string SitePath(const std::string& site) const { return SiteRoot() + "/" + site; }
    std::string SiteIni(const std::string& name) const {
        return SitePath("SITE1") + "/ini/" + name;
    }
    std::string SystemIniPath() const { return Root() + "/ini/ZORVEK_SYS.ini"; }
    std::string Trash() const { return Root() + "/data/Trash"; }

    // Texts of the boxes shown so far, and forgets them.
    std::vector<std::string> TakeShown() {
        std::vector<std::string> texts;
        for (const auto& shown : ui_.shown) texts.push_back(shown.text);
        ui_.shown.clear();
        return texts;
    }

    // The first column of each row.
    static std::vector<std::string> FirstColumn(const console::site::ListContent& list) {
        std::vector<std::string> names;
        for (const auto& row : list.Rows) names.push_back(row.Texts.at(0));
        return names;
    }

    testing_support::TempInstallation installation_;
    testing_support::FakeUserInterface ui_;
    CSharedMem_Table table_;
    CVQM_PROG_INIFile model_;
    FakeHost host_;
    console::site::SiteManagement engine_{model_, table_, host_};

  private:
    // MemA (record 0, 65,536 bytes, initialised) and MemB (record 1).
    void WriteDefinitions() {
        service::SharedMemDefinitionHeader header;
        header.SystemTitle = "試験";
        header.SiteHistoryWorkbookName = "サイト来歴管理.xls";
        service::SharedMemDefinitionRecords records;
        records[0] = {1, "map_a", 0, 65536, "mt_a", 1, "MemA", "defA"};
        records[1] = {1, "map_b", 0, 256, "mt_b", 0, "MemB", "defB"};
        const std::vector<std::byte> bytes = service::EncodeSharedMemDefinitions(header, records);
        ASSERT_FALSE(bytes.empty());
        WriteOnDisk(SitePath("SITE1") + "/map/" + service::kDefinitionFileName,
                    std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    std::optional<std::string> savedDataHome_;
};

}  // namespace site_test
