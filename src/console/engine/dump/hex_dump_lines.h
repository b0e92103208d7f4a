#pragma once
// The text of hexadecimal dump lines, without any file: the engine, the data
// display's ruler and the benchmarks share one layout.
//
// One line shows up to 32 bytes:
//   12 spaces, "%06X-%06X :" (labels of the line's first and last byte), then
//   the bytes as upper-case hexadecimal pairs, a space before every byte with an
//   even index and one more before bytes 8, 16 and 24 (a full line's pairs end
//   at column 109), spaces up to column 112 and the character column.
// A label wider than six digits widens its field and moves the rest of the line
// right by as much; the line keeps its shape.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// Bytes a line holds at most.
inline constexpr std::size_t kHexDumpLineBytes = 32;
// Column of the character column (with six-digit labels).
inline constexpr std::size_t kHexDumpCharacterColumn = 112;
// Length of the longest line: two 16-digit labels, 32 bytes and a two-byte line end.
inline constexpr std::size_t kHexDumpMaxLineLength = 12 + 16 + 1 + 16 + 2 + 85 + 32 + 2;

// Room PutHexDumpLines needs for the lines of count bytes: the longest line's length per line.
constexpr std::size_t HexDumpLinesRoom(std::size_t count) {
    return (count + kHexDumpLineBytes - 1) / kHexDumpLineBytes * kHexDumpMaxLineLength;
}

// How each byte shows in a character column: itself for 0x20-0x24, 0x26-0x7F and the half-width
// katakana 0xA1-0xDF, else '.'. The percent sign shows as '.', and so does every byte that could
// start a double-byte character, so a column never holds half a character.
inline constexpr std::array<char, 256> PrintableByteTable = [] {
    std::array<char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const bool shown =
            (byte >= 0x20 && byte <= 0x7F && byte != 0x25) || (byte >= 0xA1 && byte <= 0xDF);
        table[static_cast<std::size_t>(byte)] = shown ? static_cast<char>(byte) : '.';
    }
    return table;
}();

// The character column of bytes 0 to lastIndex of source; empty when lastIndex is below 0.
std::string MakePrintableColumn(const std::uint8_t* source, int lastIndex);

// Appends the dump lines of count bytes at data to text, each ending in lineEnd (at most two
// bytes: LF, or CR LF for text that goes into a file as it is); the first byte is labelled
// firstLabel and each further byte one more. The last line (also when it is full) has the label
// of the block's last byte as its second label. Nothing for count 0.
void AppendHexDumpLines(std::string& text, const std::uint8_t* data, std::size_t count,
                        std::uint64_t firstLabel, std::string_view lineEnd = "\n");

// As AppendHexDumpLines, straight into memory: puts the lines at out, which has room for
// HexDumpLinesRoom(count) bytes (bytes past the returned end may be overwritten too), and returns
// the end of the last line.
char* PutHexDumpLines(char* out, const std::uint8_t* data, std::size_t count,
                      std::uint64_t firstLabel, std::string_view lineEnd = "\n");

}  // namespace console
