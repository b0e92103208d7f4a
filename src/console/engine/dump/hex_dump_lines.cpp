#include "console/engine/dump/hex_dump_lines.h"

#include <cstring>

namespace console {
namespace {

// Where the first digit of byte i lies, counted from the space before byte 0: a space before
// every even byte, one more before bytes 8, 16 and 24.
constexpr std::array<std::uint8_t, kHexDumpLineBytes> kPairOffsets = [] {
    std::array<std::uint8_t, kHexDumpLineBytes> offsets{};
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < kHexDumpLineBytes; ++i) {
        if (i == 8 || i == 16 || i == 24) ++cursor;
        if (i % 2 == 0) ++cursor;
        offsets[i] = static_cast<std::uint8_t>(cursor);
        cursor += 2;
    }
    return offsets;
}();

// From the space before byte 0 to the character column: the 83 columns of a full line's pairs
// and two spaces.
constexpr std::size_t kHexPartWidth = 85;
constexpr std::size_t kLeadingSpaces = 12;

constexpr char kDigits[] = "0123456789ABCDEF";

// Two upper-case hexadecimal digits for every byte.
constexpr std::array<char, 512> kHexPairs = [] {
    std::array<char, 512> pairs{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        pairs[2 * byte] = kDigits[byte >> 4];
        pairs[2 * byte + 1] = kDigits[byte & 15];
    }
    return pairs;
}();

// Digits of a label: six, or as many more as the value needs.
std::size_t LabelWidth(std::uint64_t value) {
    std::size_t width = 6;
    while (width < 16 && (value >> (4 * width)) != 0) ++width;
    return width;
}

void PutHexDigits(char* out, std::uint64_t value, std::size_t width) {
    for (std::size_t k = width; k-- > 0;) {
        out[k] = kDigits[value & 15];
        value >>= 4;
    }
}

// Puts the hexadecimal pairs of count bytes from pairs on and their characters behind them.
void PutBytes(char* pairs, const std::uint8_t* data, std::size_t count) {
    char* characters = pairs + kHexPartWidth;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = data[i];
        std::memcpy(pairs + kPairOffsets[i], &kHexPairs[2 * std::size_t{byte}], 2);
        characters[i] = PrintableByteTable[byte];
    }
}

// The shape of a line before its fields are filled in: spaces, the '-' between the labels, the
// ':' after them and the line end. Remade only when the label widths change.
class LineTemplate {
  public:
    // Sets the shape for labels of these widths and count bytes; returns the line's length.
    std::size_t Shape(std::size_t firstWidth, std::size_t lastWidth, std::size_t count) {
        if (firstWidth != firstWidth_ || lastWidth != lastWidth_ || count != count_) {
            firstWidth_ = firstWidth;
            lastWidth_ = lastWidth;
            count_ = count;
            hexBase_ = kLeadingSpaces + firstWidth + 1 + lastWidth + 2;
            length_ = hexBase_ + kHexPartWidth + count + 1;
            line_.fill(' ');
            line_[kLeadingSpaces + firstWidth] = '-';
            line_[hexBase_ - 1] = ':';
            line_[length_ - 1] = '\n';
        }
        return length_;
    }
    const char* Data() const { return line_.data(); }
    std::size_t HexBase() const { return hexBase_; }

  private:
    // Room for two 16-digit labels and a full line.
    std::array<char, kLeadingSpaces + 16 + 1 + 16 + 2 + kHexPartWidth + kHexDumpLineBytes + 1>
        line_{};
    std::size_t firstWidth_ = 0;
    std::size_t lastWidth_ = 0;
    std::size_t count_ = 0;
    std::size_t hexBase_ = 0;
    std::size_t length_ = 0;
};

// Appends the line of count (1 to 32) bytes.
void AppendLine(std::string& text, LineTemplate& shape, const std::uint8_t* data, std::size_t count,
                std::uint64_t firstLabel, std::uint64_t lastLabel) {
    const std::size_t firstWidth = LabelWidth(firstLabel);
    const std::size_t lastWidth = LabelWidth(lastLabel);
    const std::size_t lineLength = shape.Shape(firstWidth, lastWidth, count);
    const std::size_t start = text.size();
    text.append(shape.Data(), lineLength);

    char* line = text.data() + start;
    PutHexDigits(line + kLeadingSpaces, firstLabel, firstWidth);
    PutHexDigits(line + kLeadingSpaces + firstWidth + 1, lastLabel, lastWidth);
    char* pairs = line + shape.HexBase();
    PutBytes(pairs, data, count);
}

}  // namespace

std::string MakePrintableColumn(const std::uint8_t* source, int lastIndex) {
    std::string column;
    if (lastIndex < 0 || source == nullptr) return column;
    column.resize(static_cast<std::size_t>(lastIndex) + 1);
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = PrintableByteTable[source[i]];
    return column;
}

void AppendHexDumpLines(std::string& text, const std::uint8_t* data, std::size_t count,
                        std::uint64_t firstLabel) {
    if (data == nullptr) return;
    LineTemplate shape;
    for (std::size_t index = 0; index < count; index += kHexDumpLineBytes) {
        const std::size_t lineBytes =
            count - index < kHexDumpLineBytes ? count - index : kHexDumpLineBytes;
        AppendLine(text, shape, data + index, lineBytes, firstLabel + index,
                   firstLabel + index + lineBytes - 1);
    }
}

}  // namespace console
