#include "service/launchers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "service/fake_user_interface.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

using service::CommandLine;

class LaunchersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        service::SetDocumentOpener([this](const std::string& path) { opened_.push_back(path); });
    }
    void TearDown() override { service::SetDocumentOpener(nullptr); }

    // Creates the files named (relative to the folder) and returns the folder's path.
    std::string Make(const std::vector<std::string>& names) {
        for (const std::string& name : names) testing_support::WriteFileBytes(folder_ / name, "x");
        return folder_.String();
    }

    testing_support::TempFolder folder_;
    std::vector<std::string> opened_;
};

TEST_F(LaunchersTest, FileExistsForFilesAndFoldersOnly) {
    const std::string base = Make({"present.txt"});
    EXPECT_TRUE(service::FileExists(base + "/present.txt"));
    EXPECT_TRUE(service::FileExists(base));
    EXPECT_FALSE(service::FileExists(base + "/absent.txt"));
    EXPECT_FALSE(service::FileExists(""));
}

TEST(CandidateNamesTest, DropTheOwnExtensionOfTheFileNameOnly) {
    struct Case {
        std::string path;
        std::string expectedFirst;
    };
    const std::vector<Case> cases = {
        {"/site/set/page.csv", "/site/set/page.pdf"},
        {"/site/set/page.xls", "/site/set/page.pdf"},
        {"/site/set/page", "/site/set/page.pdf"},
        {"/site.v2/sys/manual", "/site.v2/sys/manual.pdf"},  // a dot in a folder stays
        {"/site/sys/manual.v2.doc", "/site/sys/manual.v2.pdf"},
        {"manual", "manual.pdf"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> names =
            service::CandidateNames(c.path, {".pdf", ".docx", ".doc"});
        ASSERT_EQ(names.size(), 3u);
        EXPECT_EQ(names[0], c.expectedFirst) << c.path;
        EXPECT_EQ(names[2], c.expectedFirst.substr(0, c.expectedFirst.size() - 4) + ".doc");
    }
}

TEST_F(LaunchersTest, WorkbookOpenersPreferXlsmThenXlsxThenXls) {
    const std::string base = Make({"page.csv", "page.xlsx", "page.xls", "only.csv"});
    service::OpenWorkbook(base + "/page.csv");
    service::OpenWorkbookIfExists(base + "/page.csv");
    service::OpenWorkbook(base + "/only.csv");          // no workbook: the path itself
    service::OpenWorkbookIfExists(base + "/only.csv");  // no workbook: nothing
    EXPECT_EQ(opened_, (std::vector<std::string>{base + "/page.xlsx", base + "/page.xlsx",
                                                 base + "/only.csv"}));
}

TEST_F(LaunchersTest, ManualDocumentPrefersPdfAndOpensNothingWhenNoneExists) {
    const std::string base = Make({"manual.pdf", "manual.doc", "other.docx"});
    service::OpenManualDocument(base + "/manual");
    service::OpenManualDocument(base + "/other");
    service::OpenManualDocument(base + "/missing");
    EXPECT_EQ(opened_, (std::vector<std::string>{base + "/manual.pdf", base + "/other.docx"}));
}

TEST_F(LaunchersTest, OpenIfExistsOpensOnlyExistingPaths) {
    const std::string base = Make({"list.txt"});
    service::OpenIfExists(base + "/list.txt");
    service::OpenIfExists(base + "/gone.txt");
    service::OpenIfExists(base);  // a folder opens too
    EXPECT_EQ(opened_, (std::vector<std::string>{base + "/list.txt", base}));
}

TEST_F(LaunchersTest, RunCommandStartsAProgramWithoutAMessage) {
    testing_support::FakeUserInterface ui;
    EXPECT_TRUE(service::RunCommand({"true", "an argument with blanks"}));
    EXPECT_TRUE(service::StartProcess({"true"}));
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(LaunchersTest, RunCommandReportsEveryFailureToStart) {
    const std::string base = Make({"plain.txt"});
    ::chmod((base + "/plain.txt").c_str(), 0644);
    struct Case {
        CommandLine command;
        std::string messageStart;
    };
    const std::string retry =
        "しました。\nﾕｰﾃｨﾘﾃｨ(U)-環境設定(E)...のコマンド環境を見直して下さい。(";
    const std::vector<Case> cases = {
        {{"zorvek-no-such-program", base + "/a b.txt"},
         "コマンドの起動に失敗（WinExec,ERROR_FILE_NOT_FOUND）" + retry},
        {{base + "/no-such-folder/viewer", "x"},
         "コマンドの起動に失敗（WinExec,ERROR_PATH_NOT_FOUND）" + retry},
        {{base + "/plain.txt"}, "コマンドの起動に失敗（WinExec,ERROR_BAD_FORMAT）しました。("},
        {{}, "コマンドの起動に失敗" + retry},
    };
    for (const Case& c : cases) {
        testing_support::FakeUserInterface ui;
        EXPECT_FALSE(service::RunCommand(c.command));
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, c.messageStart + service::DisplayCommandLine(c.command) + ")");
        EXPECT_EQ(ui.shown[0].icon, service::MessageIcon::Exclamation);
        EXPECT_FALSE(service::StartProcess(c.command));
    }
}

TEST(DisplayCommandLineTest, QuotesEveryArgument) {
    EXPECT_EQ(service::DisplayCommandLine({"xdg-open", "/site/log/zorvek log.txt"}),
              "\"xdg-open\" \"/site/log/zorvek log.txt\"");
    EXPECT_EQ(service::DisplayCommandLine({}), "");
}

TEST_F(LaunchersTest, RunCommandMessageIsCutToItsBufferOnACharacterBoundary) {
    testing_support::FakeUserInterface ui;
    std::string program;
    for (int i = 0; i < 1100; ++i) program += "あ";  // two bytes each
    EXPECT_FALSE(service::RunCommand({program}));
    ASSERT_EQ(ui.shown.size(), 1u);
    const std::string& text = ui.shown[0].text;
    EXPECT_EQ(text.rfind("コマンドの起動に失敗", 0), 0u);
    const std::size_t runStart = text.find('"') + 1;
    ASSERT_GE(text.size(), 2046u);
    ASSERT_LE(text.size(), 2047u);
    EXPECT_EQ((text.size() - runStart) % 2, 0u) << "half a character at the cut";
}

}  // namespace
