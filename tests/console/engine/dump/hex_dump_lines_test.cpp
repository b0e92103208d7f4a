/*
 * Checks AppendHexDumpLines, which appends one LF-ended line per 32 bytes: twelve spaces, a label
 * range, ' : ', the bytes as hex pairs in four groups, and a character column from column 112.
 * Short lines are padded so the character column keeps its place. Lines and Counting build the
 * inputs, and MakePrintableColumn is checked on its own.
 */
#include "console/engine/dump/hex_dump_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using console::AppendHexDumpLines;

std::string Lines(const std::vector<std::uint8_t>& bytes, std::uint64_t firstLabel = 0) {
    std::string text;
    AppendHexDumpLines(text, bytes.data(), bytes.size(), firstLabel);
    return text;
}

// Bytes first, first + 1 and so on, wrapping after 0xFF.
std::vector<std::uint8_t> Counting(std::size_t count, std::uint8_t first = 0) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

const std::string kTwelve(12, ' ');
// The full line of the bytes 0x40 to 0x5F, labelled from 0.
const std::string kFullLine =
    kTwelve +
    "000000-00001F : 4041 4243 4445 4647  4849 4A4B 4C4D 4E4F  5051 5253 5455 5657  5859 5A5B "
    "5C5D 5E5F  @ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_\n";

TEST(HexDumpLinesTest, BlocksOfOneThirtyTwoAndThirtyThreeBytes) {
    EXPECT_EQ(Lines({}), "");
    // Twelve spaces, a 13-column label, ' : ' and two hex digits reach column 30; 82 spaces bring
    // the character to column 112.
    EXPECT_EQ(Lines({0x41}), kTwelve + "000000-000000 : 41" + std::string(82, ' ') + "A\n");
    EXPECT_EQ(Lines(Counting(32, 0x40)), kFullLine);
    EXPECT_EQ(Lines(Counting(33, 0x40)),
              kFullLine + kTwelve + "000020-000020 : 60" + std::string(82, ' ') + "`\n");
}

TEST(HexDumpLinesTest, LinesAreLabelledFromTheFirstLabelAndEndAtTheLastByte) {
    const std::string text = Lines(Counting(40), 0x1234);
    // 40 bytes from 0x1234: the first line ends at 0x1234 + 31 = 0x1253, and the second holds the
    // 8 bytes up to 0x125B.
    EXPECT_EQ(text.substr(12, 13), "001234-001253");
    const std::size_t second = text.find('\n') + 1;
    EXPECT_EQ(text.substr(second + 12, 13), "001254-00125B");
}

TEST(HexDumpLinesTest, FullLineLinesUpWithTheMemoryDumpRuler) {
    const std::string ruler =
        "            ------------- : 00-- 02-- 04-- 06--  08-- 0A-- 0C-- 0E--  10-- 12-- 14-- "
        "16--  18-- 1A-- 1C-- 1E--  --------------------------------";
    const std::string line = kFullLine.substr(0, kFullLine.size() - 1);
    ASSERT_EQ(line.size(), ruler.size());
    for (std::size_t column = 0; column < line.size(); ++column) {
        // Spaces must fall in the same columns as the ruler's, so each hex pair sits under its
        // offset.
        EXPECT_EQ(line[column] == ' ', ruler[column] == ' ') << "column " << column;
    }
    // The last hex digit is at column 109; columns 110 and 111 are the gap before the characters.
    EXPECT_EQ(line.find_last_not_of(' ', 111), 109u);
}

TEST(HexDumpLinesTest, CharacterColumnShowsOnlyWholeSingleByteCharacters) {
    struct Case {
        std::uint8_t byte;
        char shown;
    };
    // Shown as themselves: 0x20 to 0x7F except 0x25, and 0xA1 to 0xDF; every other byte prints
    // '.'.
    const Case cases[] = {{0x20, ' '},    {0x24, '$'},    {0x25, '.'}, {0x26, '&'}, {0x0A, '.'},
                          {0x00, '.'},    {0x7F, '\x7F'}, {0x80, '.'}, {0x81, '.'}, {0xA0, '.'},
                          {0xA1, '\xA1'}, {0xDF, '\xDF'}, {0xE0, '.'}, {0xFF, '.'}};
    for (const Case& c : cases) {
        EXPECT_EQ(Lines({c.byte})[112], c.shown) << "byte " << int{c.byte};
    }
}

TEST(HexDumpLinesTest, EveryByteValueInFullAndShortLines) {
    // Bytes 0 to 255 and then 0 to 15: eight full lines and a short one.
    std::vector<std::uint8_t> bytes = Counting(256);
    for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    const std::string text = Lines(bytes);
    const std::size_t pairColumns[] = {28, 30, 33, 35, 38, 40, 43, 45};  // the first 8 bytes
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t byte = bytes[i];
        const std::size_t line = i / 32 * 145;  // full lines are 144 bytes and LF
        const std::size_t inLine = i % 32;
        // Each group of four bytes takes 21 columns: eight digits, three single spaces and a
        // double space. Byte 9 therefore lies at 30 + 21 = 51.
        const std::size_t pair = pairColumns[inLine % 8] + inLine / 8 * 21;
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02X", byte);
        EXPECT_EQ(text.substr(line + pair, 2), digits) << "byte " << i;
        const bool shown =
            (byte >= 0x20 && byte <= 0x7F && byte != 0x25) || (byte >= 0xA1 && byte <= 0xDF);
        EXPECT_EQ(text[line + 112 + inLine], shown ? static_cast<char>(byte) : '.') << "byte " << i;
    }
    // Eight full lines of 145, then the short line's 112 columns, 16 characters and LF.
    EXPECT_EQ(text.size(), 8 * 145 + 112 + 16 + 1u);
}

TEST(HexDumpLinesTest, PrintableColumnOfTheFirstBytes) {
    const std::uint8_t bytes[] = {'A', 0x25, 0xB1, 'z'};
    // The second argument acts as the index of the last byte taken: 2 gives three bytes and -1
    // none, with 0x25 still turned into '.'.
    EXPECT_EQ(console::MakePrintableColumn(bytes, 2), "A.\xB1");
    EXPECT_EQ(console::MakePrintableColumn(bytes, -1), "");
}

TEST(HexDumpLinesTest, WideLabelsShiftTheLineButKeepItsShape) {
    const std::string text = Lines(Counting(32, 0x40), 0xFFFFF0);
    // An end label of seven digits widens the label by one column, and everything after it moves
    // right by one.
    EXPECT_EQ(text.substr(12, 16), "FFFFF0-100000F :");
    EXPECT_EQ(text.substr(28), kFullLine.substr(27));
}

}  // namespace
