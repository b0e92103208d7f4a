/*
 * Checks how the dump engine writes the binary dump list and the CSV list path. A write made while
 * no output is open appends to the file on disk and closes it again. An output opened by
 * OpenDumpListFile collects every write and replaces the file whole only on CloseDumpOutput.
 * DumpMemory is checked dumping by records and dumping the whole view, and also against a write
 * limit and a zero record size. The fixture points the binary list at a temporary folder and
 * resets the engine after each test, and the tests compare the file's raw bytes, CRLF line ends
 * included.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/engine/dump/dump_engine.h"
#include "console/engine/dump/hex_dump_lines.h"
#include "service/fake_user_interface.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

class DumpOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { console::SetBinaryDumpListPath(folder_.String()); }
    void TearDown() override { console::ResetDumpEngine(); }

    // Full path of the binary list inside the fixture's folder.
    std::string ListPath() const { return folder_ / console::kBinaryDumpListName; }
    std::string ListBytes() const { return ReadFileBytes(ListPath()); }

    testing_support::TempFolder folder_;
    testing_support::FakeUserInterface ui_;
};

// The text the engine shows for an address.
std::string Address(const std::uint8_t* address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIXPTR, reinterpret_cast<std::uintptr_t>(address));
    return text;
}

TEST_F(DumpOutputTest, ListPathsLieInTheGivenFolder) {
    // The binary list path is returned until a CSV folder is set, and the CSV path after that.
    EXPECT_EQ(console::GetDumpListPath(), folder_.String() + "/__ZORVEKBinaryDumpList__.txt");
    console::SetDumpListCsvPath("/site/log");
    EXPECT_EQ(console::GetDumpListPath(), "/site/log/__ZORVEKDumpList__.csv");
}

TEST_F(DumpOutputTest, WriteWithoutAnOpenOutputAppendsToTheListAndClosesIt) {
    WriteFileBytes(ListPath(), "earlier dump\r\n");
    // Each "\n" is written as "\r\n", and "100%" passed as an argument is printed as it stands.
    EXPECT_TRUE(console::WriteDumpText("[ %s ][0x%08x]\n", "ABC", 0x1234u));
    // No output is left open after the write, so each such call opens, appends and closes.
    EXPECT_FALSE(console::IsDumpOutputOpen());
    EXPECT_TRUE(console::WriteDumpText("[ %s ][0x%08x]\n", "100%", 0x10u));
    EXPECT_EQ(ListBytes(), "earlier dump\r\n[ ABC ][0x00001234]\r\n[ 100% ][0x00000010]\r\n");
}

TEST_F(DumpOutputTest, LongListLinesKeepTheirCommentAndLineEnd) {
    const std::string text(1024, 'x');
    EXPECT_TRUE(console::WriteDumpText("%s,%s,%s,%s,%s\n", "0x0010", "NAME", text.c_str(),
                                       text.c_str(), "comment"));
    EXPECT_EQ(ListBytes(), "0x0010,NAME," + text + "," + text + ",comment\r\n");
}

TEST_F(DumpOutputTest, OpenedListStartsEmptyAndTakesEveryWriteUntilClosed) {
    WriteFileBytes(ListPath(), "old contents\r\n");
    // Writes to an opened list are held, and the file on disk is unchanged until close.
    ASSERT_TRUE(console::OpenDumpListFile());
    EXPECT_TRUE(console::WriteDumpText("title %d\n", 1));
    EXPECT_EQ(ListBytes(), "old contents\r\n");  // replaced whole when closed
    const std::uint8_t byte = 0x41;
    // One byte gives one line: a twelve-space indent, range 000000-000000, hex 41, 82 spaces of
    // padding, then the character. A zero-length block adds nothing.
    console::HexDumpBlock(&byte, 1, 0);
    console::HexDumpBlock(&byte, 0, 0);
    EXPECT_TRUE(console::IsDumpOutputOpen());
    console::CloseDumpOutput();
    EXPECT_EQ(ListBytes(),
              "title 1\r\n            000000-000000 : 41" + std::string(82, ' ') + "A\r\n");
}

TEST_F(DumpOutputTest, UnwritableListIsReportedAsNotWritten) {
    // A folder that does not exist cannot hold the list.
    console::SetBinaryDumpListPath(folder_ / "missing");
    EXPECT_FALSE(console::OpenDumpListFile());
    EXPECT_FALSE(console::IsDumpOutputOpen());
    EXPECT_FALSE(console::WriteDumpText("line\n"));
    console::ResetDumpEngine();
    // After the reset no list path remains, so the write fails.
    EXPECT_FALSE(console::WriteDumpText("line\n"));  // no path set at all
}

TEST_F(DumpOutputTest, MemoryDumpByRecordsEndsWithAShorterRecord) {
    std::vector<std::uint8_t> memory(0x100);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(console::OpenDumpListFile());
    // From offset 0x10, 100 bytes in 48-byte records give records of 48, 48 and 4 bytes, the last
    // starting at 0x10+96=0x70.
    ASSERT_TRUE(console::DumpMemory(true, memory, 0x10, 48, 100));
    console::CloseDumpOutput();

    const std::string text = ListBytes();
    const std::uint8_t* base = memory.data() + 0x10;
    const std::string headers[] = {"[00000] " + Address(base) + " (0x00000030)\r\n",
                                   "[00001] " + Address(base + 48) + " (0x00000030)\r\n",
                                   "[00002] " + Address(base + 96) + " (0x00000004)\r\n"};
    std::size_t at = 0;
    for (const std::string& header : headers) {
        // Each search starts where the last header was found, so the headers must appear in order.
        at = text.find(header, at);
        ASSERT_NE(at, std::string::npos) << header;
    }
    // The last record: bytes 0x70 to 0x73, labelled from 0.
    EXPECT_EQ(text.substr(at + headers[2].size()),
              "            000000-000003 : 7071 7273" + std::string(75, ' ') + "pqrs\r\n");
    // No fourth record is written.
    EXPECT_EQ(text.find("[00003]"), std::string::npos);
}

TEST_F(DumpOutputTest, WholeMemoryDumpStopsAtTheEndOfTheView) {
    const std::vector<std::uint8_t> memory(40, 0x31);
    ASSERT_TRUE(console::OpenDumpListFile());
    // Only 40-32=8 bytes remain after offset 0x20, so the 0x400 request stops at 8.
    ASSERT_TRUE(console::DumpMemory(false, memory, 0x20, 0, 0x400));
    console::CloseDumpOutput();
    EXPECT_EQ(ListBytes(), "        " + Address(memory.data() + 0x20) +
                               " (0x00000008)\r\n            000000-000007 : 3131 3131 3131 3131" +
                               std::string(65, ' ') + "11111111\r\n");
}

TEST_F(DumpOutputTest, LongMemoryDumpIsItsLinesInOrderThroughEveryPiece) {
    // 3 MiB of bytes make about 14 MiB of text: many pieces pass the writer in turn.
    std::vector<std::uint8_t> memory((3 << 20) + 7);
    for (std::size_t i = 0; i < memory.size(); ++i) {
        memory[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    }
    ASSERT_TRUE(console::OpenDumpListFile());
    ASSERT_TRUE(console::DumpMemory(true, memory, 0, 1 << 20, 0xFFFFFFFF));
    console::CloseDumpOutput();

    std::string expected;
    for (std::size_t record = 0; record < 4; ++record) {
        const std::uint8_t* base = memory.data() + (record << 20);
        const std::size_t length = record < 3 ? std::size_t{1} << 20 : 7;
        char header[64];
        std::snprintf(header, sizeof header, "[%05zu] %s (0x%08zX)\r\n", record,
                      Address(base).c_str(), length);
        expected += header;
        // Each record is labelled from 0 and uses CRLF, matching the engine's output.
        console::AppendHexDumpLines(expected, base, length, 0, "\r\n");
    }
    EXPECT_TRUE(ListBytes() == expected);  // not EXPECT_EQ: a difference would print 14 MiB
}

TEST_F(DumpOutputTest, MemoryDumpThatCannotBeWrittenIsReportedAndKeepsTheOldList) {
    WriteFileBytes(ListPath(), "old list\r\n");
    const std::vector<std::uint8_t> memory(1 << 20, 0x41);
    ASSERT_TRUE(console::OpenDumpListFile());
    {
        testing_support::WriteLimit disk(256 << 10);  // the disk fills up during the dump
        // The dump fails as soon as the limit is reached during the write.
        EXPECT_FALSE(console::DumpMemory(false, memory, 0, 0, 1 << 20));
    }
    console::CloseDumpOutput();
    // Closing after the failure leaves the earlier list bytes in place.
    EXPECT_EQ(ListBytes(), "old list\r\n");
}

TEST_F(DumpOutputTest, MemoryDumpWithRecordSizeZeroIsRefused) {
    const std::vector<std::uint8_t> memory(64);
    // A zero record size is refused before anything is opened, so no list file is created.
    EXPECT_FALSE(console::DumpMemory(true, memory, 0, 0, 64));
    ASSERT_EQ(ui_.shown.size(), 1u);
    EXPECT_EQ(ui_.shown[0].text, "レコードサイズは1以上の値を指定してください。");
    EXPECT_FALSE(std::filesystem::exists(ListPath()));
}

}  // namespace
