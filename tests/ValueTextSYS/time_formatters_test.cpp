/*
 * Tests the formatters on their own, each called with a value, a raw byte buffer and an output
 * buffer. Format fills the output with a sentinel first, so a formatter that writes nothing shows
 * up as that sentinel. Text, Binary and Int32Array build the three raw layouts the cases use:
 * zero-padded number text, native-order binary numbers, and a 32-entry int32 array. Scalar cases
 * depend only on the value, raw cases only on the bytes, and every expected string is compared
 * whole.
 */
#include "ValueTextSYS/time_formatters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ValueText/ValueTextApi.h"

namespace valuetext {
namespace {

using Formatter = int (*)(unsigned int, const unsigned char*, char*);

// Sentinel that stays in the output when a formatter writes nothing, as the zero-divisor test
// expects.
constexpr char kUntouched[] = "untouched";

// Formats into a kOutputSize stack buffer and returns it as a string, so the formatter must leave
// a terminated string there.
std::string Format(Formatter formatter, unsigned int value, const std::vector<unsigned char>& raw) {
    char out[kOutputSize];
    // Pre-filling makes "wrote nothing" visible. Without it the buffer would hold indeterminate
    // bytes.
    std::strcpy(out, kUntouched);
    formatter(value, raw.data(), out);
    return out;
}

// A number text as the console hands it: zero-padded to the bound.
std::vector<unsigned char> Text(const std::string& text) {
    // The text must not exceed kRawTextBound, because memcpy does not check the length. Bytes
    // after the text stay zero and serve as its terminator.
    std::vector<unsigned char> raw(kRawTextBound, 0);
    std::memcpy(raw.data(), text.data(), text.size());
    return raw;
}

// Packs the numbers back to back in the host's byte order. For example, Binary<std::int32_t>({7,
// 0}) gives eight bytes: the first int32 is 7 and the second is 0.
template <typename T>
std::vector<unsigned char> Binary(std::initializer_list<T> numbers) {
    std::vector<unsigned char> raw(numbers.size() * sizeof(T));
    std::size_t offset = 0;
    for (T number : numbers) {
        std::memcpy(raw.data() + offset, &number, sizeof number);
        offset += sizeof number;
    }
    return raw;
}

// Builds 128 bytes of 32 int32s, with `first` at index 0 and `others` in the 31 after it. The sum
// case (1, 1) gives 32 and the difference case (100, 1) gives 100 - 31 = 69.
std::vector<unsigned char> Int32Array(std::int32_t first, std::int32_t others) {
    std::vector<std::int32_t> numbers(32, others);
    numbers[0] = first;
    std::vector<unsigned char> raw(128);
    std::memcpy(raw.data(), numbers.data(), raw.size());
    return raw;
}

// A one-byte zero buffer, so scalar formatters receive a valid pointer. Their expected results
// here come from the value alone.
const std::vector<unsigned char> kNoRaw(1, 0);

struct ScalarCase {
    Formatter formatter;
    unsigned int value;
    const char* expected;
};

// 4294967295 seconds is 1193046 hours with 1695 seconds left over, which is 28:15. The hour field
// therefore widens past two digits instead of wrapping.
TEST(ScalarFormatters, SecondsBinaryAndOctal) {
    const ScalarCase cases[] = {
        {FormatSecondsAsClock, 3661, "01:01:01"},
        {FormatSecondsAsClock, 359999, "99:59:59"},
        {FormatSecondsAsClock, 0, "00:00:00"},
        {FormatSecondsAsClock, 4294967295u, "1193046:28:15"},
        {FormatBinaryDigits, 5, "101"},
        {FormatBinaryDigits, 0, "0"},
        {FormatBinaryDigits, 4294967295u, "11111111111111111111111111111111"},
        {FormatBinaryDigits, 0x80000000u, "10000000000000000000000000000000"},
        {FormatOctalDigits, 8, "10"},
        {FormatOctalDigits, 0, "0"},
        {FormatOctalDigits, 4294967295u, "37777777777"},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Format(c.formatter, c.value, kNoRaw), c.expected);
    }
}

struct RawCase {
    Formatter formatter;
    std::vector<unsigned char> raw;
    const char* expected;
};

// Packed times are hour, minute and second bytes: {1,2,3} gives 3600 + 120 + 3 = 3723, and {1,0,0}
// gives 3600 = 0xE10. Dates start with a little-endian year, so 0xE8,0x07 is 2024. The {200,0,255}
// case shows that no field is range-checked.
TEST(RawFormatters, PackedTimesAndDates) {
    const RawCase cases[] = {
        {FormatPackedTime, {1, 2, 3}, "01:02:03"},
        {FormatPackedTime, {200, 0, 255}, "200:00:255"},
        {FormatPackedTimeSeconds, {1, 2, 3}, "3723"},
        {FormatPackedTimeSeconds, {255, 255, 255}, "933555"},
        {FormatPackedTimeSecondsHex, {1, 0, 0}, "0x00000E10"},
        {FormatPackedDateTime, {0xE8, 0x07, 0x02, 0x1D, 0x0C, 0x22, 0x38}, "2024/02/29 12:34:56"},
        {FormatPackedDate, {0xE8, 0x07, 0x0C, 0x1F}, "2024/12/31"},
        {FormatPackedDate, {0x05, 0x00, 0x01, 0x02}, "0005/01/02"},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Format(c.formatter, 0, c.raw), c.expected);
    }
}

// -1e300 printed with six decimals is a sign, 301 integer digits, a point and six decimals, which
// makes 309 characters.
TEST(RawFormatters, FloatingPointNumbers) {
    EXPECT_EQ(Format(FormatFloat32, 0, Binary<float>({1.5f})), "1.500000");
    EXPECT_EQ(Format(FormatFloat32, 0, Binary<float>({-0.25f})), "-0.250000");
    EXPECT_EQ(Format(FormatFloat64, 0, Binary<double>({3.25})), "3.250000");
    EXPECT_EQ(Format(FormatFloat64, 0, Binary<double>({-1e300})).size(), 309u);
}

// INT_MAX + 31 wraps to -2147483618, and INT_MIN - 31 wraps to 2147483617. The difference
// subtracts all 31 later entries from the first.
TEST(RawFormatters, SumAndDifferenceWrapModulo32Bits) {
    const RawCase cases[] = {
        {FormatInt32Sum, Int32Array(1, 1), "32"},
        {FormatInt32Difference, Int32Array(100, 1), "69"},
        {FormatInt32Sum, Int32Array(INT_MAX, 1), "-2147483618"},
        {FormatInt32Difference, Int32Array(INT_MIN, 1), "2147483617"},
        {FormatInt32Sum, Int32Array(-5, 0), "-5"},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Format(c.formatter, 0, c.raw), c.expected);
    }
}

// INT_MIN * -1 and 65536 * 65536 wrap modulo 2^32, giving INT_MIN and 0. The quotient cases
// 16777217 → 16777216 and 0xFFFFFFFF → 4294967296, and 1/3 → 33.333336 %, show single-precision
// rounding.
TEST(RawFormatters, ProductQuotientAndPercentage) {
    const RawCase cases[] = {
        {FormatInt32Product, Binary<std::int32_t>({-3, 4}), "-12"},
        {FormatInt32Product, Binary<std::int32_t>({INT_MIN, -1}), "-2147483648"},
        {FormatInt32Product, Binary<std::int32_t>({65536, 65536}), "0"},
        {FormatUInt32Quotient, Binary<std::uint32_t>({1, 3}), "0.333333"},
        {FormatUInt32Quotient, Binary<std::uint32_t>({10, 4}), "2.500000"},
        {FormatUInt32Quotient, Binary<std::uint32_t>({16777217, 1}), "16777216.000000"},
        {FormatUInt32Quotient, Binary<std::uint32_t>({0xFFFFFFFFu, 1}), "4294967296.000000"},
        {FormatUInt32Percentage, Binary<std::uint32_t>({1, 3}), "33.333336 (%)"},
        {FormatUInt32Percentage, Binary<std::uint32_t>({1, 2}), "50.000000 (%)"},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Format(c.formatter, 0, c.raw), c.expected);
    }
}

// The second int32 is 0 in every case, so the product's multiplier, the quotient's divisor and the
// percentage's divisor are all zero, and the output keeps the sentinel.
TEST(RawFormatters, ZeroDivisorOrMultiplierWritesNothing) {
    for (Formatter formatter : {FormatInt32Product, FormatUInt32Quotient, FormatUInt32Percentage}) {
        EXPECT_EQ(Format(formatter, 0, Binary<std::int32_t>({7, 0})), kUntouched);
    }
}

struct TextCase {
    Formatter formatter;
    const char* text;
    const char* expected;
};

// The text is read like a formatted scan. Empty or non-numeric text counts as 0, leading blanks
// are skipped, and trailing letters are ignored, so "  10xyz" gives 10 × 1.609. The bit formatters
// print the IEEE pattern of the parsed number, for example 1.0f as 0x3F800000.
TEST(NumberTextFormatters, MilesKilometresAndBitPatterns) {
    const TextCase cases[] = {
        {FormatMilesAsKilometres, "1", "1.609000 (km)"},
        {FormatMilesAsKilometres, "", "0.000000 (km)"},
        {FormatMilesAsKilometres, "abc", "0.000000 (km)"},
        {FormatMilesAsKilometres, "  10xyz", "16.090000 (km)"},
        {FormatKilometresAsMiles, "1.609", "1.000000 (mile)"},
        {FormatFloat32TextBits, "1", "0x3F800000"},
        {FormatFloat32TextBits, "", "0x00000000"},
        {FormatFloat64TextBits, "1", "0x3FF0000000000000"},
        {FormatFloat64TextBits, "-2.5", "0xC004000000000000"},
        {FormatFloat64TextBits, "x", "0x0000000000000000"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Format(c.formatter, 0, Text(c.text)), c.expected);
    }
}

TEST(NumberTextFormatters, TextIsReadOnlyUpToTheBound) {
    // Digits fill the whole bound with no terminator: the scan stops at the
    // bound instead of running past the buffer (the sanitizer build checks it).
    std::vector<unsigned char> raw(kRawTextBound, '0');
    // The buffer reads "1." followed by zeros up to the bound, which parses as 1, so the expected
    // result is 1.609 km.
    raw[0] = '1';
    raw[1] = '.';
    EXPECT_EQ(Format(FormatMilesAsKilometres, 0, raw), "1.609000 (km)");
}

}  // namespace
}  // namespace valuetext
