/*
 * Table tests for the number readers and formatters. The lenient readers report the value, how
 * many characters they used, whether any digit was seen, whether the whole text was used and
 * whether the value overflowed. With base 0 they take a 0x prefix as hex and a leading 0 as octal.
 * The strict readers return a value only when the text, apart from blanks around it, is one number
 * that fits. The formatters are checked for padding, width and long output.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using platform::ParseSigned32;
using platform::ParseSigned64;
using platform::ParseUnsigned32;
using platform::ParseUnsigned64;

// end counts the characters used, including leading blanks and the sign; 0 means nothing was used.
struct UnsignedCase {
    std::string text;
    int base;
    std::uint32_t value;
    std::size_t end;
    bool overflow;
};

TEST(Numbers, Unsigned32ReadsLikeThe32BitCLibrary) {
    // Worked rows: 019 reads octal 01 and stops before the 9, giving value 1 and end 2.
    // -4294967295 negates modulo 2^32, so 2^32 - 4294967295 = 1. Past 0xFFFFFFFF the value
    // saturates at 0xFFFFFFFF with overflow set, even with a minus sign.
    const UnsignedCase cases[] = {
        {"123", 0, 123, 3, false},
        {"0x1F", 0, 0x1F, 4, false},
        {"0X1f", 0, 0x1F, 4, false},
        {"017", 0, 15, 3, false},
        {"019", 0, 1, 2, false},  // octal stops at the 9
        {"0", 0, 0, 1, false},
        {"0x", 0, 0, 1, false},  // no hex digit: the 0 alone is read
        {"0xg", 0, 0, 1, false},
        {"  \t+42,rest", 0, 42, 6, false},
        {"-1", 0, 0xFFFFFFFF, 2, false},  // '-' negates modulo 2^32
        {"-4294967295", 0, 1, 11, false},
        {"4294967295", 0, 0xFFFFFFFF, 10, false},
        {"4294967296", 0, 0xFFFFFFFF, 10, true},   // out of range saturates
        {"-4294967296", 0, 0xFFFFFFFF, 11, true},  // also with a sign
        {"0x100000000", 0, 0xFFFFFFFF, 11, true},
        {"99999999999999999999999", 0, 0xFFFFFFFF, 23, true},  // beyond 64 bits too
        {"", 0, 0, 0, false},
        {"  abc", 0, 0, 0, false},  // no digits: nothing used, not even the blanks
        {"-", 0, 0, 0, false},
        {"ff", 16, 255, 2, false},
        {"0xff", 16, 255, 4, false},  // base 16 accepts the prefix
        {"0xff", 10, 0, 1, false},
        {"12a", 10, 12, 2, false},
        {"777", 8, 511, 3, false},
        {"12", 1, 0, 0, false},  // no such base
    };
    for (const UnsignedCase& c : cases) {
        const auto parsed = ParseUnsigned32(c.text, c.base);
        EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(parsed.end, c.end) << '"' << c.text << '"';
        EXPECT_EQ(parsed.overflow, c.overflow) << '"' << c.text << '"';
        // digits and complete follow from end: any digit read means end > 0, and complete means
        // the whole text was used.
        EXPECT_EQ(parsed.digits, c.end > 0) << '"' << c.text << '"';
        EXPECT_EQ(parsed.complete, c.end > 0 && c.end == c.text.size()) << '"' << c.text << '"';
    }
}

TEST(Numbers, Signed32ClampsAtTheLimits) {
    struct Case {
        std::string text;
        std::int32_t value;
        bool overflow;
    };
    // 0xFFFFFFFF is 4294967295, above INT32_MAX, so it clamps and sets overflow. The sign may come
    // before a 0x or 0 prefix, giving -16 and -8.
    const Case cases[] = {
        {"2147483647", INT32_MAX, false},
        {"2147483648", INT32_MAX, true},
        {"-2147483648", INT32_MIN, false},
        {"-2147483649", INT32_MIN, true},
        {"0x7FFFFFFF", INT32_MAX, false},
        {"0xFFFFFFFF", INT32_MAX, true},
        {"-0x10", -16, false},
        {"-010", -8, false},
        {"-99999999999999999999", INT32_MIN, true},
        {"x", 0, false},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseSigned32(c.text);
        EXPECT_EQ(parsed.value, c.value) << c.text;
        EXPECT_EQ(parsed.overflow, c.overflow) << c.text;
    }
}

TEST(Numbers, SixtyFourBitVariantsUseTheFullRange) {
    // The 64-bit readers keep the same rules with 64-bit limits: 2^64 saturates with overflow, and
    // -1 wraps to UINT64_MAX.
    EXPECT_EQ(ParseUnsigned64("0xFFFFFFFFFFFFFFFF").value, UINT64_MAX);
    EXPECT_FALSE(ParseUnsigned64("0xFFFFFFFFFFFFFFFF").overflow);
    EXPECT_EQ(ParseUnsigned64("18446744073709551616").value, UINT64_MAX);
    EXPECT_TRUE(ParseUnsigned64("18446744073709551616").overflow);
    EXPECT_EQ(ParseUnsigned64("-1").value, UINT64_MAX);
    EXPECT_EQ(ParseUnsigned64("4294967296").value, 4294967296u);

    EXPECT_EQ(ParseSigned64("9223372036854775807").value, INT64_MAX);
    EXPECT_EQ(ParseSigned64("9223372036854775808").value, INT64_MAX);
    EXPECT_TRUE(ParseSigned64("9223372036854775808").overflow);
    EXPECT_EQ(ParseSigned64("-9223372036854775808").value, INT64_MIN);
    EXPECT_FALSE(ParseSigned64("-9223372036854775808").overflow);
    EXPECT_EQ(ParseSigned64("-9223372036854775809").value, INT64_MIN);
    EXPECT_EQ(ParseSigned64("－－").value, 0);  // full-width dashes are no number
    EXPECT_FALSE(ParseSigned64("－－").digits);
}

TEST(Numbers, StrictReadRefusesWhatTheLenientReadWouldGuess) {
    struct Case {
        std::string text;
        int base;
        std::optional<std::uint32_t> value;
    };
    // 12abc and 1 2 leave text over, and 0x has no hex digit. 08 has a 0 prefix that makes it
    // octal, and 8 is no octal digit. 4294967296 overflows. -1 is still accepted and wraps to
    // 0xFFFFFFFF.
    const Case cases[] = {
        {"0x10", 0, 16}, {" 42 ", 0, 42},  {"-1", 0, 0xFFFFFFFF},
        {"ff", 16, 255}, {"12abc", 0, {}}, {"", 0, {}},
        {"  ", 0, {}},   {"0x", 0, {}},    {"4294967296", 0, {}},
        {"1 2", 0, {}},  {"08", 0, {}},    {"4294967295", 0, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::ParseStrictUnsigned32(c.text, c.base), c.value) << c.text;
    }
    EXPECT_EQ(platform::ParseStrictUnsigned64("0x100000000"), 0x100000000u);
    EXPECT_EQ(platform::ParseStrictUnsigned64("18446744073709551616"), std::nullopt);
}

TEST(Numbers, FormattingHelpers) {
    // Addresses get at least eight uppercase hex digits after 0x, and wider values keep all their
    // digits.
    EXPECT_EQ(platform::FormatAddress(0x1234), "0x00001234");
    EXPECT_EQ(platform::FormatAddress(0x7F0012345678), "0x7F0012345678");  // widens, never cut
    EXPECT_EQ(platform::FormatDecimal64(INT64_MIN), "-9223372036854775808");
    EXPECT_EQ(platform::FormatUnsignedDecimal64(UINT64_MAX), "18446744073709551615");
    // FormatHex64 pads to 16 digits unless a width is given.
    EXPECT_EQ(platform::FormatHex64(0xABC), "0x0000000000000ABC");
    EXPECT_EQ(platform::FormatHex64(0xABC, 8), "0x00000ABC");
    EXPECT_EQ(platform::Format("%-5s|%03d", "ab", 7), "ab   |007");
    EXPECT_EQ(platform::Format("%s", ""), "");
    // 5000 characters is more than a small fixed buffer would hold, yet the output must come back
    // whole.
    const std::string longText(5000, 'x');
    EXPECT_EQ(platform::Format("%s!", longText.c_str()), longText + "!");
}

}  // namespace
