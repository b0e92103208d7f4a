/*
 * Checks the path and listing helpers from service/list_utilities against real files: splitting
 * CP932 paths at the last separator, classifying a path as file, folder or missing, creating the
 * folder part of a relative name, listing sub-folders and files, formatting file times, and
 * building file-list rows. Each test that touches the disk works in its own temporary folder.
 * Tests that format times first pin TZ to Asia/Tokyo through JapaneseTimeZone, so the expected
 * strings do not depend on the machine's zone.
 */
#include "service/list_utilities.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using service::CheckPath;
using service::FileListRows;
using service::SplitPath;

// Runs a test in the Japanese time zone and puts the previous zone back afterwards.
class JapaneseTimeZone {
  public:
    // TZ is saved only when it is set, so the destructor can tell "was unset" apart from "was set
    // to empty" and restore whichever held before.
    JapaneseTimeZone() {
        const char* zone = getenv("TZ");
        if (zone != nullptr) saved_ = zone;
        setenv("TZ", "Asia/Tokyo", 1);
        // tzset makes the C library reread TZ, so later localtime calls use the new zone.
        tzset();
    }
    // Restores the saved value or removes TZ, then calls tzset again so tests that run afterwards
    // see the original zone.
    ~JapaneseTimeZone() {
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the zone a second time when it was destroyed.
    JapaneseTimeZone(const JapaneseTimeZone&) = delete;
    JapaneseTimeZone& operator=(const JapaneseTimeZone&) = delete;

  private:
    // nullopt means TZ was absent when the guard was made.
    std::optional<std::string> saved_;
};

// A CP932 name as the system's path (UTF-8), for the test's own file operations.
fs::path SystemPath(const std::string& cp932) { return platform::cp932::ToUtf8(cp932); }

TEST(SplitPathTest, CutsAtTheLastSeparatorOutsideDoubleByteCharacters) {
    // "表" is 0x95 0x5C: its trail byte is a backslash that must never split the name.
    ASSERT_EQ(std::string("表"), "\x95\x5C");
    // Both backslash and slash separate; a leading separator leaves an empty folder rather than
    // the separator itself; a trailing one leaves an empty name.
    struct Case {
        std::string path, folder, name;
    };
    // Worked case "表\\x" is the bytes 95 5C 5C 78: the 5C at index 1 is the trail of 表, so only
    // the 5C at index 2 splits, giving folder "表" and name "x".
    const std::vector<Case> cases = {
        {"abc", "", "abc"},
        {"\\abc", "", "abc"},
        {"/abc", "", "abc"},
        {"a\\b\\c.txt", "a\\b", "c.txt"},
        {"a/b/c.txt", "a/b", "c.txt"},
        {"表.xls", "", "表.xls"},
        {"dir/表", "dir", "表"},
        {"表", "", "表"},
        {"表\\x", "表", "x"},
        {"a/表\\表.xls", "a/表", "表.xls"},
        {"folder/", "folder", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const service::SplitPathResult result = SplitPath(c.path);
        EXPECT_EQ(result.Folder, c.folder) << c.path;
        EXPECT_EQ(result.Name, c.name) << c.path;
    }
}

// CheckPath reports whether the path has the kind asked for; a path that does not exist is
// reported as missing whatever kind was asked for.
TEST(CheckPathTest, ClassifiesByTheKindAskedFor) {
    testing_support::TempFolder folder;
    testing_support::WriteFileBytes(folder.Path() / "file", "x");
    fs::create_directory(folder.Path() / "sub");
    struct Case {
        int kind;
        std::string path;
        int expected;
    };
    const std::vector<Case> cases = {
        {service::kCheckFolder, folder / "sub", service::kPathIsFolder},
        {service::kCheckFolder, folder / "file", service::kPathOtherKind},
        {service::kCheckFile, folder / "file", service::kPathIsFile},
        {service::kCheckFile, folder / "sub", service::kPathOtherKind},
        {7, folder / "file", service::kPathIsFile},  // every kind but 0 asks for a file
        {service::kCheckFolder, folder / "missing", service::kPathMissing},
        {service::kCheckFile, folder / "missing", service::kPathMissing},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckPath(c.kind, c.path), c.expected) << c.path;

    // CheckPathStat gives the same answer and also fills the file information; the size is 1
    // because the file holds "x".
    platform::files::Info status;
    EXPECT_EQ(service::CheckPathStat(service::kCheckFile, folder / "file", status),
              service::kPathIsFile);
    EXPECT_EQ(status.size, 1u);
}

// MakeFolders creates only the folders named before the last separator of the relative name, below
// the given root; the final name is never created.
TEST(MakeFoldersTest, CreatesTheFolderPartUnderTheRootOnly) {
    testing_support::TempFolder folder;
    service::MakeFolders(folder.String(), "x\\y\\z.txt");
    EXPECT_TRUE(fs::is_directory(folder.Path() / "x" / "y"));
    EXPECT_FALSE(fs::exists(folder.Path() / "x" / "y" / "z.txt"));

    service::MakeFolders(folder.String(), "表\\sub/f.txt");  // 表's 0x5C is no separator
    // The folder is made from CP932 bytes, so SystemPath converts the name to UTF-8 before
    // checking it on disk.
    EXPECT_TRUE(fs::is_directory(SystemPath(folder / "表/sub")));

    service::MakeFolders(folder.String(), "plain.txt");  // no folder part: nothing to do
    EXPECT_FALSE(fs::exists(folder.Path() / "plain.txt"));

    // A missing root is not created: only folders below it are attempted.
    service::MakeFolders(folder / "absent", "a/b.txt");
    // The call must not make the root either, since the root itself is absent.
    EXPECT_FALSE(fs::exists(folder.Path() / "absent"));
}

// b is created before a, so the expected order shows that the result is sorted, not listed in
// creation order; the file c shows up only in FindFiles.
TEST(FindFoldersTest, ListsSubFoldersSortedWithoutDotEntries) {
    testing_support::TempFolder folder;
    fs::create_directory(folder.Path() / "b");
    fs::create_directory(folder.Path() / "a");
    testing_support::WriteFileBytes(folder.Path() / "c", "");
    EXPECT_EQ(service::FindFolders(folder.String(), "*.*"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(service::FindFiles(folder.String(), "*.*"), (std::vector<std::string>{"c"}));
    // A folder that does not exist lists as empty rather than failing.
    EXPECT_TRUE(service::FindFiles(folder / "missing", "*.*").empty());
}

// Epoch 0 in UTC is 09:00 in Tokyo (UTC+9). 1709589000 is 2024-03-04 21:50 UTC, which becomes
// 06:50 on the next day in Tokyo.
TEST(FormatFileTimeTest, ShowsLocalTimeWithTheJapaneseWeekday) {
    JapaneseTimeZone zone;
    EXPECT_EQ(service::FormatFileTime(0), "1970/01/01 09:00:00 (木)");
    EXPECT_EQ(service::FormatFileTime(1709589000), "2024/03/05 06:50:00 (火)");
}

// The fixture holds two files that match "*.csv" with different letter case, one file that does
// not match, and a folder whose name matches, so each listing test can check case, filtering and
// folders at once.
class FileListRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::WriteFileBytes(folder_.Path() / "b.csv", "12345");
        testing_support::WriteFileBytes(folder_.Path() / "A.CSV", "");
        testing_support::WriteFileBytes(folder_.Path() / "note.txt", "x");
        fs::create_directory(folder_.Path() / "dir.csv");
    }
    std::vector<std::string> Names(const std::vector<service::FileListRow>& rows) {
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back(row.Name);
        return names;
    }
    testing_support::TempFolder folder_;
};

// utimensat sets both the access and the modification time of b.csv to one fixed instant, so its
// TimeText can be compared exactly. dir.csv is absent from the rows, so folders are never listed.
TEST_F(FileListRowsTest, ListsMatchingFilesSortedWithSizeTimeAndSelection) {
    JapaneseTimeZone zone;
    const timespec modified[2] = {{1709589000, 0}, {1709589000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder_ / "b.csv").c_str(), modified, 0), 0);
    const auto rows = FileListRows(folder_.String(), "*.csv", "b.csv");
    ASSERT_EQ(Names(rows), (std::vector<std::string>{"A.CSV", "b.csv"}));
    EXPECT_EQ(rows[1].SizeText, "5");
    EXPECT_EQ(rows[1].TimeText, "2024/03/05 06:50:00 (火)");
    EXPECT_FALSE(rows[0].Selected);
    EXPECT_TRUE(rows[1].Selected);
}

// "B.csv" differs from the existing b.csv only in case, so selection needs an exact name. An empty
// name matches nothing. "dir.csv" is a folder and gets no row at all.
TEST_F(FileListRowsTest, SelectsNothingForAnUnknownOrEmptyName) {
    for (const std::string name : {"B.csv", "", "dir.csv"}) {
        for (const auto& row : FileListRows(folder_.String(), "*.csv", name)) {
            EXPECT_FALSE(row.Selected) << name;
        }
    }
    // A missing folder yields no rows.
    EXPECT_TRUE(FileListRows(folder_ / "missing", "*.csv", "").empty());
}

// 2^31+5 = 2147483653 would turn negative in a signed 32-bit value, and 2^32+7 = 4294967303 would
// wrap to 7 in an unsigned one. The pattern "a.csv" still finds A.CSV.
TEST_F(FileListRowsTest, SizeIsShownWholeAndUnsigned) {
    // Sparse files past 2^31 and 2^32 bytes take no room on disk.
    fs::resize_file(folder_.Path() / "A.CSV", (std::uintmax_t{1} << 31) + 5);
    EXPECT_EQ(FileListRows(folder_.String(), "a.csv", "").at(0).SizeText, "2147483653");
    fs::resize_file(folder_.Path() / "A.CSV", (std::uintmax_t{1} << 32) + 7);
    EXPECT_EQ(FileListRows(folder_.String(), "a.csv", "").at(0).SizeText, "4294967303");
}

}  // namespace
