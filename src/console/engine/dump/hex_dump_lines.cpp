#include "console/engine/dump/hex_dump_lines.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
static_assert(kHexDumpMaxLineLength ==
              kLeadingSpaces + 16 + 1 + 16 + 2 + kHexPartWidth + kHexDumpLineBytes + 2);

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
    if ((value >> 24) == 0) return 6;
    return (64 - static_cast<std::size_t>(std::countl_zero(value)) + 3) / 4;
}

// Puts the last width digits of value, two at a time.
void PutHexDigits(char* out, std::uint64_t value, std::size_t width) {
    char* end = out + width;
    for (; end - out >= 2; value >>= 8) {
        end -= 2;
        std::memcpy(end, &kHexPairs[2 * (value & 0xFF)], 2);
    }
    if (end != out) *out = kDigits[value & 15];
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

#if defined(__SSE2__)
// The same for a full line, sixteen bytes at a time: a dump of many megabytes spends most of its
// time here.

// The hexadecimal digits of 16 bytes: first those of bytes 0 to 7, then of bytes 8 to 15.
void HexDigits(__m128i bytes, __m128i& low, __m128i& high) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i upper = _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble);
    const __m128i lower = _mm_and_si128(bytes, nibble);
    const auto toDigits = [](__m128i nibbles) {
        const __m128i letter = _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9));
        const __m128i digits = _mm_add_epi8(nibbles, _mm_set1_epi8('0'));
        return _mm_add_epi8(digits, _mm_and_si128(letter, _mm_set1_epi8('A' - '0' - 10)));
    };
    low = toDigits(_mm_unpacklo_epi8(upper, lower));
    high = toDigits(_mm_unpackhi_epi8(upper, lower));
}

// Puts eight digits as two groups of four with a space between them.
void PutTwoPairs(char* at, std::uint64_t digits) {
    const auto first = static_cast<std::uint32_t>(digits);
    const auto second = static_cast<std::uint32_t>(digits >> 32);
    std::memcpy(at, &first, 4);  // x86: the lowest byte comes first
    std::memcpy(at + 5, &second, 4);
}

// Puts the 16 digits of 8 bytes as four groups of four, a space between them.
void PutGroup(char* group, __m128i digits) {
    PutTwoPairs(group, static_cast<std::uint64_t>(_mm_cvtsi128_si64(digits)));
    PutTwoPairs(group + 10,
                static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(digits, digits))));
}

// The character column of 16 bytes, by the rule of PrintableByteTable.
__m128i Characters(__m128i bytes) {
    // Unsigned ranges become signed ones once the top bit is flipped.
    const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(static_cast<char>(0x80)));
    const auto signedByte = [](int value) {
        return _mm_set1_epi8(static_cast<char>(value ^ 0x80));
    };
    const __m128i ascii = _mm_and_si128(_mm_cmpgt_epi8(flipped, signedByte(0x1F)),
                                        _mm_cmplt_epi8(flipped, signedByte(0x80)));
    const __m128i percent = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x25));
    const __m128i katakana = _mm_and_si128(_mm_cmpgt_epi8(flipped, signedByte(0xA0)),
                                           _mm_cmplt_epi8(flipped, signedByte(0xE0)));
    const __m128i shown = _mm_or_si128(_mm_andnot_si128(percent, ascii), katakana);
    return _mm_or_si128(_mm_and_si128(shown, bytes), _mm_andnot_si128(shown, _mm_set1_epi8('.')));
}

void PutFullLine(char* pairs, const std::uint8_t* data) {
    char* characters = pairs + kHexPartWidth;
    for (std::size_t half = 0; half < 2; ++half) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * half));
        __m128i low;
        __m128i high;
        HexDigits(bytes, low, high);
        PutGroup(pairs + kPairOffsets[16 * half], low);
        PutGroup(pairs + kPairOffsets[16 * half + 8], high);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(characters + 16 * half), Characters(bytes));
    }
}
#else
void PutFullLine(char* pairs, const std::uint8_t* data) {
    PutBytes(pairs, data, kHexDumpLineBytes);
}
#endif

// The shape of a line before its fields are filled in: spaces, the '-' between the labels, the
// ':' after them and the line end. Remade only when the label widths or the byte count change.
class LineTemplate {
  public:
    explicit LineTemplate(std::string_view lineEnd) : lineEnd_(lineEnd.substr(0, 2)) {}

    // Sets the shape for labels of these widths and count bytes; returns the line's length.
    std::size_t Shape(std::size_t firstWidth, std::size_t lastWidth, std::size_t count) {
        if (firstWidth != firstWidth_ || lastWidth != lastWidth_ || count != count_) {
            firstWidth_ = firstWidth;
            lastWidth_ = lastWidth;
            count_ = count;
            hexBase_ = kLeadingSpaces + firstWidth + 1 + lastWidth + 2;
            length_ = hexBase_ + kHexPartWidth + count + lineEnd_.size();
            line_.fill(' ');
            line_[kLeadingSpaces + firstWidth] = '-';
            line_[hexBase_ - 1] = ':';
            lineEnd_.copy(line_.data() + length_ - lineEnd_.size(), lineEnd_.size());
        }
        return length_;
    }
    // Always the room of the longest line: a copy of a fixed size is a few wide moves, where
    // a copy of the line's own length is a call per line.
    const std::array<char, kHexDumpMaxLineLength>& Line() const { return line_; }
    std::size_t HexBase() const { return hexBase_; }

  private:
    std::array<char, kHexDumpMaxLineLength> line_{};
    std::string_view lineEnd_;
    std::size_t firstWidth_ = 0;
    std::size_t lastWidth_ = 0;
    std::size_t count_ = 0;
    std::size_t hexBase_ = 0;
    std::size_t length_ = 0;
};

// Puts the line of count (1 to 32) bytes at line, which has room for the longest line; returns
// the end of the line.
char* PutLine(char* line, LineTemplate& shape, const std::uint8_t* data, std::size_t count,
              std::uint64_t firstLabel, std::uint64_t lastLabel) {
    const std::size_t firstWidth = LabelWidth(firstLabel);
    const std::size_t lastWidth = LabelWidth(lastLabel);
    const std::size_t lineLength = shape.Shape(firstWidth, lastWidth, count);
    std::memcpy(line, shape.Line().data(), kHexDumpMaxLineLength);

    PutHexDigits(line + kLeadingSpaces, firstLabel, firstWidth);
    PutHexDigits(line + kLeadingSpaces + firstWidth + 1, lastLabel, lastWidth);
    char* pairs = line + shape.HexBase();
    if (count == kHexDumpLineBytes) {
        PutFullLine(pairs, data);
    } else {
        PutBytes(pairs, data, count);
    }
    return line + lineLength;
}

}  // namespace

std::string MakePrintableColumn(const std::uint8_t* source, int lastIndex) {
    std::string column;
    if (lastIndex < 0 || source == nullptr) return column;
    column.resize(static_cast<std::size_t>(lastIndex) + 1);
    for (std::size_t i = 0; i < column.size(); ++i) column[i] = PrintableByteTable[source[i]];
    return column;
}

char* PutHexDumpLines(char* out, const std::uint8_t* data, std::size_t count,
                      std::uint64_t firstLabel, std::string_view lineEnd) {
    if (data == nullptr) return out;
    LineTemplate shape(lineEnd);
    for (std::size_t index = 0; index < count; index += kHexDumpLineBytes) {
        const std::size_t lineBytes =
            count - index < kHexDumpLineBytes ? count - index : kHexDumpLineBytes;
        out = PutLine(out, shape, data + index, lineBytes, firstLabel + index,
                      firstLabel + index + lineBytes - 1);
    }
    return out;
}

void AppendHexDumpLines(std::string& text, const std::uint8_t* data, std::size_t count,
                        std::uint64_t firstLabel, std::string_view lineEnd) {
    if (data == nullptr || count == 0) return;
    const std::size_t start = text.size();
    text.resize(start + HexDumpLinesRoom(count));
    const char* end = PutHexDumpLines(text.data() + start, data, count, firstLabel, lineEnd);
    text.resize(static_cast<std::size_t>(end - text.data()));
}

}  // namespace console
