/*
 * Tests the service launchers that check whether files exist, pick which document or workbook
 * variant to open, start commands and report failures as messages. Most tests use
 * SetDocumentOpener to put in a lambda that only records paths. WatchedLaunchesTest instead passes
 * nullptr to get the real opener and puts shell scripts first in PATH. It then calls
 * ReportEndedLaunches as children exit, so failed launches turn into recorded messages.
 */
#include "service/launchers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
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
        // Paths are recorded instead of opened. TearDown passes nullptr, the same call the watched
        // tests use to get the real opener.
        service::SetDocumentOpener([this](const std::string& path) { opened_.push_back(path); });
    }
    void TearDown() override { service::SetDocumentOpener(nullptr); }

    // Creates the files named (relative to the folder) and returns the folder's path.
    std::string Make(const std::vector<std::string>& names) {
        // Each file holds "x". Only whether the file exists matters.
        for (const std::string& name : names) testing_support::WriteFileBytes(folder_ / name, "x");
        return folder_.String();
    }

    testing_support::TempFolder folder_;
    std::vector<std::string> opened_;
};

TEST_F(LaunchersTest, FileExistsForFilesAndFoldersOnly) {
    // A folder also counts as existing, and an empty path does not.
    const std::string base = Make({"present.txt"});
    EXPECT_TRUE(service::FileExists(base + "/present.txt"));
    EXPECT_TRUE(service::FileExists(base));
    EXPECT_FALSE(service::FileExists(base + "/absent.txt"));
    EXPECT_FALSE(service::FileExists(""));
}

// Only the last component's extension is replaced. "/site.v2/sys/manual" becomes manual.pdf, and
// "manual.v2.doc" loses only ".doc". The names follow the order of the extension list.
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
        // substr cuts the four characters of ".pdf" before adding ".doc".
        EXPECT_EQ(names[2], c.expectedFirst.substr(0, c.expectedFirst.size() - 4) + ".doc");
    }
}

TEST_F(LaunchersTest, WorkbookOpenersPreferXlsmThenXlsxThenXls) {
    // There is no page.xlsm, so page.xlsx wins over page.xls. For only.csv, OpenWorkbook opens the
    // path itself and OpenWorkbookIfExists opens nothing.
    const std::string base = Make({"page.csv", "page.xlsx", "page.xls", "only.csv"});
    service::OpenWorkbook(base + "/page.csv");
    service::OpenWorkbookIfExists(base + "/page.csv");
    service::OpenWorkbook(base + "/only.csv");          // no workbook: the path itself
    service::OpenWorkbookIfExists(base + "/only.csv");  // no workbook: nothing
    EXPECT_EQ(opened_, (std::vector<std::string>{base + "/page.xlsx", base + "/page.xlsx",
                                                 base + "/only.csv"}));
}

TEST_F(LaunchersTest, ManualDocumentPrefersPdfAndOpensNothingWhenNoneExists) {
    // manual.pdf wins over manual.doc. other finds only other.docx, and missing opens nothing.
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
    // The program true exits at once. A start that succeeds shows no message.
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
    // The cases cover an unknown program, a program under a missing folder, a file without execute
    // rights and an empty command. The third message has no retry advice.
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
        // Each message ends with the quoted command line and a closing bracket.
        EXPECT_EQ(ui.shown[0].text, c.messageStart + service::DisplayCommandLine(c.command) + ")");
        EXPECT_EQ(ui.shown[0].icon, service::MessageIcon::Exclamation);
        // StartProcess must also return false for every case.
        EXPECT_FALSE(service::StartProcess(c.command));
    }
}

TEST(DisplayCommandLineTest, QuotesEveryArgument) {
    // Each argument is wrapped in double quotes and the arguments are joined by single spaces. An
    // empty command gives an empty string.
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
    // The message must be 2046 or 2047 bytes long. The part from the first quote on must hold an
    // even number of bytes, so the cut falls between whole characters.
    const std::size_t runStart = text.find('"') + 1;
    ASSERT_GE(text.size(), 2046u);
    ASSERT_LE(text.size(), 2047u);
    EXPECT_EQ((text.size() - runStart) % 2, 0u) << "half a character at the cut";
}

TEST_F(LaunchersTest, OpenButtonsNameTheFilesThatAreMissing) {
    const std::string base = Make({"list.txt", "manual.doc"});
    testing_support::FakeUserInterface ui;
    using service::WhenMissing;
    EXPECT_TRUE(service::ExistsOrReport(base + "/list.txt"));
    service::OpenIfExists(base + "/list.txt", WhenMissing::Report);
    service::OpenManualDocument(base + "/manual", WhenMissing::Report);
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(opened_, (std::vector<std::string>{base + "/list.txt", base + "/manual.doc"}));

    EXPECT_FALSE(service::ExistsOrReport(base + "/gone.txt"));
    service::OpenIfExists(base + "/gone.txt", WhenMissing::Report);
    service::OpenWorkbookIfExists(base + "/page.csv", WhenMissing::Report);
    const std::string gone = "ファイルが存在しません。\n(" + base + "/gone.txt)";
    // One message each from ExistsOrReport, OpenIfExists and OpenWorkbookIfExists. The workbook
    // message lists all three candidates: xlsm, xlsx and xls.
    ASSERT_EQ(ui.shown.size(), 3u);
    EXPECT_EQ(ui.shown[0].text, gone);
    EXPECT_EQ(ui.shown[1].text, gone);
    EXPECT_EQ(ui.shown[2].text, "ファイルが存在しません。\n(" + base + "/page.xlsm)\n(" + base +
                                    "/page.xlsx)\n(" + base + "/page.xls)");
    EXPECT_EQ(ui.shown[2].icon, service::MessageIcon::Exclamation);
    // Only the two files that exist were opened.
    EXPECT_EQ(opened_.size(), 2u);
}

// The real opener and programs, each a script in a folder first in PATH.
class WatchedLaunchesTest : public LaunchersTest {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        Make({"page.csv"});
        // Scripts placed in folder_/path are found before any system program of the same name.
        std::filesystem::create_directory(folder_ / "path");
        ::setenv("PATH", (folder_.String() + "/path:" + savedPath_).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", savedPath_.c_str(), 1); }

    void Script(const std::string& name, const std::string& body) {
        testing_support::WriteFileBytes(folder_ / ("path/" + name), "#!/bin/sh\n" + body + "\n");
        ASSERT_EQ(::chmod((folder_ / ("path/" + name)).c_str(), 0755), 0);
    }

    // Calls the console's timer handler as children end, until `count` boxes are shown.
    static void ReportUntilShown(const testing_support::FakeUserInterface& ui, std::size_t count) {
        // WNOWAIT waits for a child to end without reaping it, so ReportEndedLaunches can still
        // collect it. ECHILD means no child is left, and the loop stops after 100 rounds.
        for (int round = 0; round < 100 && ui.shown.size() < count; ++round) {
            siginfo_t info{};
            if (::waitid(P_ALL, 0, &info, WEXITED | WNOWAIT) != 0 && errno == ECHILD) break;
            service::ReportEndedLaunches();
        }
    }

    std::string savedPath_;
};

TEST_F(WatchedLaunchesTest, AFailingOpenerIsReportedWithTheFileAndItsReason) {
    const std::string page = folder_.String() + "/page.csv";
    struct Case {
        std::string script;
        std::string reason;
    };
    // Exit codes 3 and 4 get a reason text and 9 gets only its code. A child killed by a signal is
    // reported with the signal number.
    const std::vector<Case> cases = {
        {"exit 3", "xdg-open 終了コード=3：開くためのプログラムが見つかりません"},
        {"exit 4", "xdg-open 終了コード=4：開く処理が失敗しました"},
        {"exit 9", "xdg-open 終了コード=9"},
        {"kill -KILL $$", "xdg-open がシグナル 9 で終了しました"},
    };
    // The real opener runs the xdg-open script found first in PATH.
    service::SetDocumentOpener(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Script("xdg-open", c.script);
        testing_support::FakeUserInterface ui;
        service::OpenIfExists(page, service::WhenMissing::Report);
        ReportUntilShown(ui, 1);
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, "ファイルを開けません。（" + c.reason + "）\n(" + page + ")");
    }

    // Exit code 0 shows nothing. ReportUntilShown stops once no child is left, and one more report
    // call picks up anything still pending.
    Script("xdg-open", "exit 0");
    testing_support::FakeUserInterface ui;
    service::OpenWorkbook(page);
    ReportUntilShown(ui, 1);
    service::ReportEndedLaunches();
    EXPECT_TRUE(ui.shown.empty()) << "a successful opening is not reported";
}

TEST_F(WatchedLaunchesTest, AMissingOpenerIsReportedAtOnce) {
    ::setenv("PATH", (folder_.String() + "/path").c_str(), 1);
    service::SetDocumentOpener(nullptr);
    testing_support::FakeUserInterface ui;
    service::OpenWorkbook(folder_.String() + "/page.csv");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "ファイルを開けません。（xdg-open が見つかりません。xdg-utils "
              "をインストールして下さい）\n(" +
                  folder_.String() + "/page.csv)");
}

TEST_F(WatchedLaunchesTest, ATextViewerThatFailsIsReportedWithItsCommand) {
    Script("viewer", "exit 2");
    testing_support::FakeUserInterface ui;
    const CommandLine command = {"viewer", folder_.String() + "/page.csv"};
    // RunCommand returns true once the viewer has started. Its exit code 2 is reported only later,
    // by ReportEndedLaunches.
    ASSERT_TRUE(service::RunCommand(command));
    EXPECT_TRUE(ui.shown.empty()) << "nothing is waited for";
    ReportUntilShown(ui, 1);
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, "コマンドが失敗しました。（viewer 終了コード=2）\n(" +
                                    service::DisplayCommandLine(command) + ")");
}

}  // namespace
