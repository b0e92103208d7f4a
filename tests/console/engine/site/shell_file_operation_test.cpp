/*
 * Tests clsSHFileOperation's copy and delete inside a temporary folder whose data/Trash serves as
 * the trash. XDG_DATA_HOME points there for each test and is restored afterwards. Run hands the
 * operation a wait callback that counts its calls and yields until isDone reports completion. The
 * tests check copying a folder's contents into an existing or new destination, and deleting into
 * the trash with a trashinfo record of the old path. They also check the failure kind and reason
 * for each failing input.
 */
#include "console/engine/site/shell_file_operation.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using console::site::clsSHFileOperation;
using console::site::FileOperationFailure;
using console::site::kFoCopy;
using console::site::kFoDelete;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// A temporary folder whose data/Trash is the user's trash while the test runs.
class ShellFileOperationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The earlier value is saved so TearDown can restore it, or unset the variable if there
        // was none.
        if (const char* saved = getenv("XDG_DATA_HOME")) saved_ = saved;
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

    // Runs one operation, waiting the way a window does; counts the waits.
    bool Run(clsSHFileOperation& operation, int function, std::vector<std::string> source,
             std::vector<std::string> destination = {}) {
        // The callback captures this only to count waits; it spins on isDone without sleeping.
        return operation.Run(function, std::move(source), std::move(destination),
                             [this](const std::function<bool()>& isDone) {
                                 ++waits_;
                                 while (!isDone()) std::this_thread::yield();
                             });
    }

    testing_support::TempFolder dir_;
    std::optional<std::string> saved_;
    int waits_ = 0;
};

TEST_F(ShellFileOperationTest, CopiesAFoldersContentsIntoANewFolderOverwritingWhatIsThere) {
    fs::create_directories(dir_ / "from/sub/deeper");
    WriteFileBytes(dir_ / "from/top.txt", "new top");
    WriteFileBytes(dir_ / "from/sub/deeper/leaf.txt", "leaf");
    fs::create_directories(dir_ / "to");
    WriteFileBytes(dir_ / "to/top.txt", "old top");

    clsSHFileOperation operation;
    // Result is -1 before any run and 0 after a successful one.
    EXPECT_EQ(operation.Result, -1);
    ASSERT_TRUE(Run(operation, kFoCopy, {dir_ / "from/*"}, {dir_ / "to"}));
    EXPECT_EQ(ReadFileBytes(dir_ / "to/top.txt"), "new top");
    EXPECT_EQ(ReadFileBytes(dir_ / "to/sub/deeper/leaf.txt"), "leaf");
    EXPECT_EQ(operation.Operation.Flags, console::site::ShellOperationFlags);
    EXPECT_EQ(operation.Result, 0);
    EXPECT_EQ(waits_, 1);

    // A destination that does not exist is made, with the folders above it.
    clsSHFileOperation second;
    ASSERT_TRUE(Run(second, kFoCopy, {dir_ / "from/*"}, {dir_ / "made/here"}));
    EXPECT_EQ(ReadFileBytes(dir_ / "made/here/sub/deeper/leaf.txt"), "leaf");
}

TEST_F(ShellFileOperationTest, DeletingMovesIntoTheTrashWhereItCanBeRestored) {
    fs::create_directories(dir_ / "site/ini");
    WriteFileBytes(dir_ / "site/ini/a.ini", "a");

    clsSHFileOperation operation;
    ASSERT_TRUE(Run(operation, kFoDelete, {dir_ / "site"}));
    EXPECT_FALSE(fs::exists(dir_ / "site"));
    // The trash keeps the item under files/ and a record named after it under info/, whose Path=
    // line holds the original path.
    EXPECT_EQ(ReadFileBytes(dir_ / "data/Trash/files/site/ini/a.ini"), "a");
    EXPECT_NE(ReadFileBytes(dir_ / "data/Trash/info/site.trashinfo").find("Path=" + dir_ / "site"),
              std::string::npos);
}

TEST_F(ShellFileOperationTest, AFailureTellsItsReason) {
    fs::create_directories(dir_ / "with_pipe");
    // A named pipe in the source makes the copy end as CopyIncomplete.
    ASSERT_EQ(mkfifo((dir_ / "with_pipe/pipe").c_str(), 0600), 0);  // pipes are not copied
    WriteFileBytes(dir_ / "plain_file", "x");

    struct Case {
        const char* what;
        int function;
        std::vector<std::string> source;
        std::vector<std::string> destination;
        FileOperationFailure failure;
        const char* reasonPart;
    };
    const std::vector<Case> cases = {
        {"delete of a missing path",
         kFoDelete,
         {dir_ / "missing"},
         {},
         FileOperationFailure::SourceMissing,
         "存在しません"},
        {"copy of a missing folder",
         kFoCopy,
         {dir_ / "missing/*"},
         {dir_ / "out1"},
         FileOperationFailure::SourceMissing,
         "存在しません"},
        {"copy of something that cannot be copied",
         kFoCopy,
         {dir_ / "with_pipe/*"},
         {dir_ / "out2"},
         FileOperationFailure::CopyIncomplete,
         "コピーできなかった"},
        {"destination below a file",
         kFoCopy,
         {dir_ / "with_pipe/*"},
         {dir_ / "plain_file/out"},
         FileOperationFailure::DestinationFolder,
         "フォルダでないもの"},
        {"unknown function",
         9,
         {dir_ / "plain_file"},
         {},
         FileOperationFailure::UnknownFunction,
         "不明"},
    };
    for (const Case& c : cases) {
        // A fresh operation per case keeps one case's failure from reaching the next.
        clsSHFileOperation operation;
        EXPECT_FALSE(Run(operation, c.function, c.source, c.destination)) << c.what;
        EXPECT_EQ(operation.Failure(), c.failure) << c.what;
        EXPECT_NE(operation.FailureReason().find(c.reasonPart), std::string::npos)
            << c.what << ": " << operation.FailureReason();
    }

    // A trash that cannot be made: the item stays where it was.
    WriteFileBytes(dir_ / "data", "in the way");
    clsSHFileOperation operation;
    EXPECT_FALSE(Run(operation, kFoDelete, {dir_ / "plain_file"}));
    EXPECT_EQ(operation.Failure(), FileOperationFailure::TrashFailed);
    EXPECT_NE(operation.FailureReason().find(dir_ / "data/Trash"), std::string::npos);
    EXPECT_TRUE(fs::exists(dir_ / "plain_file"));
}

}  // namespace
