#include "console/engine/monitor/definition_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "monitor_fixture.h"
#include "platform/cp932.h"
#include "support/within_time.h"

namespace console::monitor {
namespace {

using service::TypeCode;

// What one data line gives.
struct LineCase {
    const char* line;
    std::uint32_t offset;
    TypeCode type;
    std::string name;
    std::string comment;
    std::uint32_t initialValue;
    std::string initialText;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class PageLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(PageLineTest, GivesOneRow) {
    const LineCase& c = GetParam();
    MonitorRowTable table;
    AddDefinitionPageLine(c.line, table);
    ASSERT_EQ(table.Count(), 1);
    const MonitorRow& row = table.Rows[0];
    EXPECT_EQ(row.Offset, c.offset);
    EXPECT_EQ(row.Type, c.type);
    EXPECT_EQ(row.Name, c.name);
    EXPECT_EQ(row.NameLength, static_cast<int>(c.name.size()));
    EXPECT_EQ(row.Comment, c.comment);
    EXPECT_EQ(row.InitialValue, c.initialValue);
    EXPECT_EQ(row.InitialText, c.initialText);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, PageLineTest,
    ::testing::Values(LineCase{"0x1A,W,N,0x10,K\n", 26, 1, "N", "K", 16, ""},
                      LineCase{"010,B,N,7,K\n", 8, 0, "N", "K", 7, ""},
                      LineCase{"26,L,N,-1,K\n", 26, 2, "N", "K", 0xFFFFFFFF, ""},
                      LineCase{"26,,N,1,K\n", 26, 1, "N", "K", 1, ""},
                      LineCase{"5,D9,N,1,K\n", 5, 10, "N", "K", 1, ""},
                      LineCase{"5,PD3005,N,0,K\n", 5, 5005, "N", "K", 0, ""},
                      // The comment: missing, empty at the end, or empty before a further comma.
                      LineCase{"26,W,N,7\n", 26, 1, "N", "N", 7, ""},
                      LineCase{"26,W,N,7,\n", 26, 1, "N", "N", 7, ""},
                      LineCase{"26,W,N,7,,more\n", 26, 1, "N", "", 7, ""},
                      LineCase{"26,W,N,7,K,ignored\n", 26, 1, "N", "K", 7, ""},
                      // Text values: cut to the length, quoted, empty, a comma inside the quotes.
                      LineCase{"0,C8,N,ABCDEFGHIJ,K\n", 0, 108, "N", "K", 0, "ABCDEFGH"},
                      LineCase{"0,C8,N,\"AB\",K\n", 0, 108, "N", "K", 0, "AB"},
                      LineCase{"0,C8,N,,K\n", 0, 108, "N", "K", 0, ""},
                      LineCase{"0,C8,N,\"A,B\",K\n", 0, 108, "N", "B\"", 0, "A,B"},
                      LineCase{"0,C16,N,\"open\n", 0, 116, "N", "N", 0, "open"},
                      // The two words count only in lower case and before a comma.
                      LineCase{"Separator,W,N\n", 0, 1, "N", "N", 0, ""},
                      LineCase{"SPACE,W,N\n", 0, 1, "N", "N", 0, ""},
                      LineCase{"separator\n", 0, 0, "", "", 0, ""},
                      // Short lines: what is missing is empty; nothing beyond the line is read.
                      LineCase{"\n", 0, 0, "", "", 0, ""}, LineCase{"12\n", 12, 0, "", "", 0, ""},
                      LineCase{"12,W\n", 12, 1, "", "", 0, ""},
                      LineCase{"12,W,Name\n", 12, 1, "Name", "Name", 0, ""},
                      LineCase{"12,C4,Name", 12, 104, "Name", "Name", 0, ""},
                      LineCase{"12,W,N,5", 12, 1, "N", "N", 5, ""}));

TEST(PageLineCuts, NamesAndCommentsAreCutOnCharacterBoundaries) {
    const std::string longName(100, 'n');
    const std::string longComment(100, 'k');
    // "あ" is two bytes: 'a' and 50 of them make 101 bytes, cut to 93 rather than through one.
    std::string wideName = "a";
    for (int i = 0; i < 50; ++i) wideName += "あ";
    MonitorRowTable table;
    AddDefinitionPageLine("0,W," + longName + ",0," + longComment + "\n", table);
    AddDefinitionPageLine("0,W," + wideName + ",0," + wideName + "\n", table);
    ASSERT_EQ(table.Count(), 2);
    EXPECT_EQ(table.Rows[0].Name, longName.substr(0, 94));
    EXPECT_EQ(table.Rows[0].Comment, longComment.substr(0, 90));
    EXPECT_EQ(table.Rows[1].Name, wideName.substr(0, 93));
    EXPECT_EQ(table.Rows[1].Comment, wideName.substr(0, 89));
    // A text value of double-byte characters keeps whole characters only.
    AddDefinitionPageLine("0,C3,N,ああ,K\n", table);
    EXPECT_EQ(table.Rows[2].InitialText, "あ");
}

// Blank rows and captions, as the lines of a page add up.
TEST(PageLines, SeparatorsSpacesAndCaptions) {
    MonitorRowTable table;
    AddDefinitionPageLine("separator,\n", table);
    EXPECT_EQ(table.Count(), 8);
    for (int i = 0; i < 5; ++i) AddDefinitionPageLine("1,W,N,0,K\n", table);
    AddDefinitionPageLine("separator,\n", table);
    EXPECT_EQ(table.Count(), 16);
    AddDefinitionPageLine("space,x\n", table);
    AddDefinitionPageLine("c offset,type,name\n", table);
    AddDefinitionPageLine("C1,W,N,0,K\n", table);
    ASSERT_EQ(table.Count(), 17);
    for (int row : {0, 7, 13, 14, 15, 16}) {
        EXPECT_TRUE(table.Rows[static_cast<std::size_t>(row)].IsBlank()) << row;
    }
    EXPECT_EQ(table.Rows[8].Type, service::kWordType);
}

TEST(PageFile, AFullTableStopsTheReading) {
    monitor_test::LogFiles files;
    std::vector<std::string> lines(16380, "4,B,N,0,K");
    lines.push_back("separator,");
    lines.push_back("8,W,After,0,K");
    MonitorRowTable table;
    ASSERT_TRUE(ReadDefinitionPage(monitor_test::WritePage(files, "full.csv", lines), table));
    ASSERT_EQ(table.Count(), kMaxRows);
    EXPECT_TRUE(table.Rows[16380].IsBlank());
    EXPECT_TRUE(table.Rows[16383].IsBlank());
}

// A FIFO named as a page reads like a missing page, at once.
TEST(PageFile, AFifoReadsNothingWithoutWaiting) {
    monitor_test::LogFiles files;
    ASSERT_TRUE(testing_support::MakeFifo(files / "pipe.csv"));
    EXPECT_TRUE(testing_support::ReturnsTrueWithin(10, [&] {
        MonitorRowTable table;
        return !ReadDefinitionPage(files / "pipe.csv", table) && table.Count() == 0;
    }));
}

TEST(PageFile, LongLinesGoOnAsFurtherLinesAndAMissingFileReadsNothing) {
    monitor_test::LogFiles files;
    const std::string longName(600, 'x');
    MonitorRowTable table;
    ASSERT_TRUE(ReadDefinitionPage(
        monitor_test::WritePage(files, "long.csv", {"3,W," + longName, "5,B,Last,1,K"}), table));
    // 511 bytes, the rest of that line, and the last line.
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(table.Rows[0].Name, longName.substr(0, 94));
    EXPECT_EQ(table.Rows[2].Name, "Last");

    MonitorRowTable untouched;
    EXPECT_FALSE(ReadDefinitionPage(files / "missing.csv", untouched));
    EXPECT_EQ(untouched.Count(), 0);
}

// The pages shipped with a new installation and the demo lay out as written: every data row
// has its name, so no "separator" or "space" line lacks the comma that makes it a blank cell.
TEST(PageFile, ShippedPagesHaveNoStrayRows) {
    const std::filesystem::path source = ZORVEK_SOURCE_DIR;
    int pages = 0;
    for (const auto& folder :
         {source / "installation/root/sys", source / "demo/root/site/DEMO/set"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".csv") continue;
            ++pages;
            MonitorRowTable table;
            ASSERT_TRUE(ReadDefinitionPage(platform::cp932::FromUtf8(entry.path().string()), table))
                << entry.path();
            for (int r = 0; r < table.Count(); ++r) {
                const MonitorRow& row = table.Rows[r];
                EXPECT_TRUE(row.IsBlank() || !row.Name.empty())
                    << entry.path() << " row " << r << " at offset " << row.Offset;
            }
        }
    }
    EXPECT_GT(pages, 0);
}

}  // namespace
}  // namespace console::monitor
