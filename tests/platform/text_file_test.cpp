/*
 * Tests TextFileWriter, TextFileReader and ReadWholeFile against files in a temporary folder. The
 * writer turns each LF into CR LF unless the text is written verbatim, buffers its output and
 * reports a Size that counts buffered bytes. It also refuses to open a FIFO in append mode without
 * waiting. The reader turns CR LF back into LF and can split lines into chunks of a fixed byte
 * count. ReadWholeFile returns the bytes untranslated, up to a capacity.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/within_time.h"

namespace {

using platform::TextFileReader;
using platform::TextFileWriter;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;

// Reads until ReadLine fails, then checks that the failing call left the line empty, so a caller
// never sees stale text after the end.
std::vector<std::string> ReadAllLines(const std::string& path, std::size_t maxBytes) {
    TextFileReader reader;
    EXPECT_TRUE(reader.Open(path));
    std::vector<std::string> lines;
    std::string line;
    while (reader.ReadLine(line, maxBytes)) lines.push_back(line);
    EXPECT_TRUE(line.empty());
    return lines;
}

TEST(TextFileWriter, WritesCrLfLinesAndKeepsCp932Bytes) {
    TempFolder dir;
    const std::string path = dir / "out.txt";
    TextFileWriter writer;
    ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Truncate));
    EXPECT_TRUE(writer.WriteLine("表示ｱ"));
    // Each LF becomes CR LF, so "a\nb\n\nc" is written as "a\r\nb\r\n\r\nc", with no line end
    // after c.
    EXPECT_TRUE(writer.Write("a\nb\n\nc"));
    EXPECT_TRUE(writer.Write("\r\n"));  // as text mode did: the CR stays, the LF gains one
    EXPECT_TRUE(writer.WriteVerbatim("d\r\ne\n"));  // as it is
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFileBytes(path), "\x95\x5C\x8E\xA6\xB1\r\na\r\nb\r\n\r\nc\r\r\nd\r\ne\n");
    // After Close every write returns false.
    EXPECT_FALSE(writer.WriteLine("closed"));
    EXPECT_FALSE(writer.WriteVerbatim("closed"));
}

TEST(TextFileWriter, LongTextKeepsEveryByteAndLineEnd) {
    // Many kilobytes in one write, with line ends on both sides of every internal piece.
    std::string text;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        // Line i has i % 7 copies of the letter 'a' + i % 26; for example, i = 8 gives "i". Every
        // seventh line is empty, which puts line ends next to each other.
        const std::string line(static_cast<std::size_t>(i % 7), static_cast<char>('a' + i % 26));
        text += line + "\n";
        expected += line + "\r\n";
    }
    text += std::string(70000, 'z');  // one line longer than any piece, without an end
    expected += std::string(70000, 'z');
    TempFolder dir;
    const std::string path = dir / "long.txt";
    TextFileWriter writer;
    ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Truncate));
    EXPECT_TRUE(writer.Write(text));
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(ReadFileBytes(path), expected);
}

// A piece larger than the buffer goes to the file past it: it must land after what was buffered
// and before what follows, whether the file is written whole or appended to.
TEST(TextFileWriter, ALargePieceKeepsItsPlaceBetweenSmallOnes) {
    const std::string large(100000, 'L');
    for (const auto mode : {TextFileWriter::Mode::Truncate, TextFileWriter::Mode::Append}) {
        TempFolder dir;
        const std::string path = dir / "dump.txt";
        WriteFileBytes(path, "old\r\n");
        TextFileWriter writer;
        ASSERT_TRUE(writer.Open(path, mode));
        EXPECT_TRUE(writer.WriteLine("head"));
        EXPECT_TRUE(writer.WriteVerbatim(large));
        // Size counts the bytes already in the file plus those written. In Append mode that is 5
        // for "old\r\n", 6 for "head\r\n" and 100000; in Truncate mode the 5 are gone.
        EXPECT_EQ(writer.Size(),
                  (mode == TextFileWriter::Mode::Append ? 5u : 0u) + 6u + large.size());
        EXPECT_TRUE(writer.WriteLine("tail"));
        EXPECT_TRUE(writer.Close());
        EXPECT_EQ(ReadFileBytes(path),
                  std::string(mode == TextFileWriter::Mode::Append ? "old\r\n" : "") + "head\r\n" +
                      large + "tail\r\n");
    }
}

TEST(TextFileWriter, TruncateEmptiesAndAppendKeeps) {
    TempFolder dir;
    const std::string path = dir / "log.txt";
    WriteFileBytes(path, "old\r\n");
    TextFileWriter writer;
    ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Append));
    // When appending, Size starts from the existing file length, and WriteLine("new") adds 5
    // bytes, giving 10.
    EXPECT_EQ(writer.Size(), 5u);
    writer.WriteLine("new");
    EXPECT_EQ(writer.Size(), 10u);  // buffered bytes count
    writer.Close();
    EXPECT_EQ(ReadFileBytes(path), "old\r\nnew\r\n");

    // The same writer reopens after Close, and Truncate discards the old contents.
    ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Truncate));
    writer.WriteLine("only");
    writer.Close();
    EXPECT_EQ(ReadFileBytes(path), "only\r\n");
    // Open does not create a missing parent folder.
    EXPECT_FALSE(writer.Open(dir / "missing/x.txt", TextFileWriter::Mode::Append));
}

// A log that is a FIFO nobody reads would hold the program at its first line.
TEST(TextFileWriter, AppendingToAFifoIsRefusedWithoutWaiting) {
    TempFolder dir;
    const std::string path = dir / "log.txt";
    ASSERT_TRUE(testing_support::MakeFifo(path));
    // The third argument to Open is passed as true, as in the next test, and the open must fail
    // rather than wait for a reader.
    EXPECT_TRUE(testing_support::ReturnsTrueWithin(10, [&] {
        TextFileWriter writer;
        return !writer.Open(path, TextFileWriter::Mode::Append, true);
    }));
}

TEST(TextFileWriter, FlushEachWriteMakesLinesVisibleAtOnce) {
    TempFolder dir;
    const std::string path = dir / "live.txt";
    TextFileWriter writer;
    ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Append, true));
    writer.WriteLine("first");
    // With the third argument set, each write reaches the file at once, even a piece without a
    // line end, with no Close needed.
    EXPECT_EQ(ReadFileBytes(path), "first\r\n");
    writer.Write("part");
    EXPECT_EQ(ReadFileBytes(path), "first\r\npart");
}

TEST(TextFileReader, ReadsLinesTheWayTextModeDid) {
    struct Case {
        std::string contents;
        std::size_t maxBytes;
        std::vector<std::string> lines;
    };
    // A maxBytes of 0 reads whole lines. Otherwise a line longer than maxBytes is returned in
    // chunks of that many bytes, and a CR LF or LF is added to the chunk only if it fits within
    // the limit.
    const Case cases[] = {
        {"a\r\nb\n", 0, {"a\n", "b\n"}},
        {"last", 0, {"last"}},
        {"a\rb\r\n", 0, {"a\rb\n"}},  // a lone CR stays
        {"\r\r\n", 0, {"\r\n"}},
        {"end\r", 0, {"end\r"}},
        {"\n\n", 0, {"\n", "\n"}},
        {"", 0, {}},
        {"abcdefg\n", 3, {"abc", "def", "g\n"}},
        {"abc\n", 3, {"abc", "\n"}},      // a line of exactly the chunk leaves its LF alone
        {"ab\r\ncd", 3, {"ab\n", "cd"}},  // CR LF counts as one byte
        {"abc\r\nd", 3, {"abc", "\n", "d"}},
        {"表示\r\n", 3, {"表\x8E", "\xA6\n"}},  // chunks count bytes, not characters
    };
    TempFolder dir;
    int number = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("in" + std::to_string(number++) + ".txt");
        WriteFileBytes(path, c.contents);
        // number was already incremented, so the message gives the case's 1-based position.
        EXPECT_EQ(ReadAllLines(path, c.maxBytes), c.lines) << number;
    }
}

TEST(TextFileReader, SplitsLongLinesInto511ByteReads) {
    TempFolder dir;
    const std::string path = dir / "long.csv";
    const std::string longLine(600, 'x');
    // The 600 x's read as 511 bytes and then 89 bytes plus LF. The 511 y's fill one read exactly,
    // so their line end comes back as a lone "\n".
    WriteFileBytes(path, longLine + "\r\n" + std::string(511, 'y') + "\r\nz\r\n");
    const std::vector<std::string> lines = ReadAllLines(path, 511);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string(511, 'x'));
    EXPECT_EQ(lines[1], std::string(89, 'x') + "\n");
    EXPECT_EQ(lines[2], std::string(511, 'y'));
    EXPECT_EQ(lines[3], "\n");
    EXPECT_EQ(lines[4], "z\n");
}

TEST(TextFileReader, MissingFileDoesNotOpen) {
    TempFolder dir;
    TextFileReader reader;
    EXPECT_FALSE(reader.Open(dir / "missing.txt"));
    std::string line = "stale";
    // ReadLine on a reader that failed to open returns false and clears the string it was given.
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(line.empty());
}

TEST(ReadWholeFile, ReadsUntranslatedUpToTheCapacity) {
    TempFolder dir;
    const std::string path = dir / "data.bin";
    // The contents include CR LF and 100000 NUL bytes, so any line-end translation or stop at a
    // NUL would change the result.
    std::string contents = "a\r\nb";
    contents += std::string(100000, '\0');
    WriteFileBytes(path, contents);
    EXPECT_EQ(platform::ReadWholeFile(path), contents);
    // A capacity of 3 returns the first three bytes exactly, with the CR LF untranslated.
    EXPECT_EQ(platform::ReadWholeFile(path, 3), "a\r\n");
    EXPECT_EQ(platform::ReadWholeFile(path, 200000), contents);  // shorter file read whole
    EXPECT_EQ(platform::ReadWholeFile(dir / "missing"), std::nullopt);
    WriteFileBytes(dir / "empty", "");
    // An empty file gives an empty string, which is different from the nullopt returned for a
    // missing file.
    EXPECT_EQ(platform::ReadWholeFile(dir / "empty"), "");
}

}  // namespace
