/*
 * Tests CodeConversionf, which on the first GetText for a table number reads a CSV file of code
 * and text pairs and caches the result for the whole run. Later lookups with that number ignore
 * the path given and any change to the file. A file that cannot be read marks the table
 * kUnreadable and gives kCodeTableMissingText. A code with no entry gives kCodeTableNoEntryText.
 */
#include "service/code_tables.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace service {
namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder and an empty table cache, so tables loaded by one test
// are not seen by another.
class CodeTablesTest : public ::testing::Test {
  protected:
    std::string Write(const std::string& name, const std::string& content) {
        std::string path = PathOf(name);
        testing_support::WriteFileBytes(path, content);
        return path;
    }
    std::string PathOf(const std::string& name) const { return folder_ / name; }

    testing_support::TempFolder folder_;
    CodeConversionf tables_;
};

TEST_F(CodeTablesTest, LooksUpEntriesInFileOrder) {
    std::string path = Write("CodeConversion001.csv",
                             "code,text\r\n"
                             "c1,looks like a code\r\n"
                             "1,ON\r\n"
                             "0,OFF\r\n"
                             "0x10,ABC,DEF\r\n"
                             "010,X\n"
                             "5,first\n"
                             "5,second\n"
                             "\r\n"
                             "  7  ,seven\n"
                             "junk,zero?\n"
                             "9,last line without line feed");
    struct Case {
        std::uint32_t value;
        std::string text;
    };
    // The cases show that codes may be written in hex (0x10 is 16) or octal (010 is 8), that
    // spaces around a code are allowed, and that the text keeps everything after the first comma.
    // When a code appears twice, the first entry wins: 5 gives "first", and 0 gives "OFF" and not
    // junk's "zero?".
    const Case cases[] = {
        {1, "ON"},    {0, "OFF"},   {2, kCodeTableNoEntryText},         {16, "ABC,DEF"}, {8, "X"},
        {5, "first"}, {7, "seven"}, {9, "last line without line feed"},
    };
    for (const auto& c : cases) EXPECT_EQ(tables_.GetText(1, c.value, path), c.text) << c.value;
    // Neither the caption lines nor the empty line made entries; "junk" is code 0
    // but comes after the first entry of 0.
    ASSERT_EQ(tables_.Tables.GetCount(), 1);
    // The nine entries are 1, 0, 16, 8, 5, 5, 7, junk's 0 and 9, so duplicates are still stored.
    EXPECT_EQ(tables_.Tables[0].Entries.GetCount(), 9);
    EXPECT_EQ(tables_.Tables[0].TableNumber, 1);
}

TEST_F(CodeTablesTest, StoresAtMost63BytesOnACharacterBoundary) {
    std::string seventy(70, 'x');
    // 62 ASCII bytes and a double-byte character that would end at byte 64.
    std::string wide = std::string(62, 'y') + "表Z";
    std::string path = Write("t.csv", "1," + seventy + "\n2," + wide + "\n");
    // Text is cut to 63 bytes. In the second line the double-byte character would take bytes 63
    // and 64, so it is dropped whole and only the 62 y's remain.
    EXPECT_EQ(tables_.GetText(3, 1, path), std::string(63, 'x'));
    EXPECT_EQ(tables_.GetText(3, 2, path), std::string(62, 'y'));
}

TEST_F(CodeTablesTest, LongLineIsReadInPiecesOf511Bytes) {
    // The piece after the first 511 bytes is read as a line of its own.
    std::string line = "1," + std::string(509, 'a') + "2,continued\n";
    std::string path = Write("t.csv", line);
    EXPECT_EQ(tables_.GetText(4, 1, path), std::string(63, 'a'));
    EXPECT_EQ(tables_.GetText(4, 2, path), "continued");
}

TEST_F(CodeTablesTest, MissingFileStaysMissingForTheRun) {
    std::string path = PathOf("CodeConversion002.csv");
    EXPECT_EQ(tables_.GetText(2, 0, path), kCodeTableMissingText);
    Write("CodeConversion002.csv", "0,ZERO\n");
    // The failed read is remembered, so the file written afterwards is never read.
    EXPECT_EQ(tables_.GetText(2, 0, path), kCodeTableMissingText);
    EXPECT_EQ(tables_.Tables[0].State, CodeConversionf_Obj::kUnreadable);
}

TEST_F(CodeTablesTest, TableIsReadOnceFromTheFirstPathGiven) {
    std::string first = Write("a.csv", "1,from a\n");
    std::string second = Write("b.csv", "1,from b\n");
    EXPECT_EQ(tables_.GetText(7, 1, first), "from a");
    EXPECT_EQ(tables_.GetText(7, 1, second), "from a");
    Write("a.csv", "1,changed\n");
    EXPECT_EQ(tables_.GetText(7, 1, first), "from a");
    // Another number is another table.
    EXPECT_EQ(tables_.GetText(8, 1, second), "from b");
    EXPECT_EQ(tables_.Tables.GetCount(), 2);
}

TEST_F(CodeTablesTest, EmptyFileGivesNoEntryForEveryValue) {
    std::string path = Write("empty.csv", "");
    EXPECT_EQ(tables_.GetText(0, 0, path), kCodeTableNoEntryText);
    EXPECT_EQ(tables_.Tables[0].State, CodeConversionf_Obj::kLoaded);
}

TEST_F(CodeTablesTest, PathPrefersTheSiteFolder) {
    fs::create_directories(folder_.Path() / "site");
    fs::create_directories(folder_.Path() / "root");
    std::string site = PathOf("site");
    std::string root = PathOf("root");
    Write("site/CodeConversion012.csv", "");
    // The table number is padded to three digits, so 12 becomes "CodeConversion012.csv". The site
    // folder is used when the file exists there, and the root folder otherwise.
    EXPECT_EQ(CodeTablePath(12, site, root), site + "/CodeConversion012.csv");
    EXPECT_EQ(CodeTablePath(13, site, root), root + "/CodeConversion013.csv");
}

TEST(CTemplateObjArray, SetSizeGrowsAndShrinks) {
    CTemplate_Obj_Array<CodeConversionf_Data_Obj> entries;
    entries.AddNew().Code = 4;
    // Growing keeps the existing entry and adds entries whose Code is 0. Shrinking keeps the first
    // entries.
    entries.SetSize(3);
    ASSERT_EQ(entries.GetCount(), 3);
    EXPECT_EQ(entries[0].Code, 4u);
    EXPECT_EQ(entries[2].Code, 0u);
    entries.SetSize(1);
    EXPECT_EQ(entries.GetCount(), 1);
    EXPECT_EQ(entries[0].Code, 4u);
}

}  // namespace
}  // namespace service
