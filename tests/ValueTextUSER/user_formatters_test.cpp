/*
 * Tests the user formatters through ValueToTextUSER, one id per layout. Ids 500 to 503 read packed
 * bytes, 600 to 602 read little-endian 16-bit words, 505 picks a name from the lowest bit, 506 and
 * 507 print codes, and 504 compares a packed date-time with a local clock. The fixture swaps that
 * clock for a fixed one through SetUserLocalClockForTesting and restores it after each test.
 */
#include "ValueTextUSER/user_formatters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValueText/ValueTextApi.h"

namespace valuetext {
namespace {

// Converts through the library's entry, so that the table rows are checked too.
std::string Convert(int typeId, const std::vector<unsigned char>& raw) {
    char out[1024] = "untouched";
    ValueToTextUSER(typeId, 0, raw.data(), out);
    return out;
}

struct Case {
    int typeId;
    std::vector<unsigned char> raw;
    const char* expected;
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(Convert(c.typeId, c.raw), c.expected) << c.typeId;
}

TEST(UserFormatters, PackedAndWordLayouts) {
    // No field is range-checked: 0xFFFF is year 65535, 0xC8 is month 200, and seconds 0x63 print
    // as 99. In the word layout, 601's bytes 00 01 / 00 01 / 01 01 give year 256, month 256 and
    // day 257.
    ExpectCases({
        {500, {0xE8, 0x07, 0x02, 0x1D, 0x0C, 0x22, 0x38}, "2024/02/29 12:34:56"},
        {500, {0xFF, 0xFF, 0xC8, 0x00, 0xFF, 0x3C, 0x63}, "65535/200/00 255:60:99"},
        {501, {0xE8, 0x07, 0x0C, 0x1F}, "2024/12/31"},
        {501, {0x07, 0x00, 0x01, 0x02}, "0007/01/02"},
        {502, {0x17, 0x3B, 0x3B}, "23:59:59"},
        {503, {0x01, 0x02, 0x03}, "3723"},
        {503, {0xFF, 0xFF, 0xFF}, "933555"},
        {600,
         {0xE8, 0x07, 0x02, 0x00, 0x1D, 0x00, 0x0C, 0x00, 0x22, 0x00, 0x38, 0x00},
         "2024/02/29 12:34:56"},
        {601, {0xE8, 0x07, 0x0C, 0x00, 0x1F, 0x00}, "2024/12/31"},
        {601, {0x00, 0x01, 0x00, 0x01, 0x01, 0x01}, "0256/256/257"},
        {602, {0x17, 0x00, 0x3B, 0x00, 0x3B, 0x00}, "23:59:59"},
        {602, {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}, "65535:00:00"},
    });
}

// Only bit 0 counts: 0x01 and 0xFF give one name, 0x02 and 0x00 the other.
TEST(UserFormatters, FirmNameFollowsTheLowestBit) {
    ExpectCases({
        {505, {0x01}, "Q&Z"},
        {505, {0x02}, "HZQ"},
        {505, {0xFF}, "Q&Z"},
        {505, {0x00}, "HZQ"},
    });
}

TEST(UserFormatters, CodesSwitchToHexadecimalWhenAnyByteLeavesTheDigitRange) {
    // For 506, bytes 0 to 15 print as single hex digits, so 0x0A and 0x0F become A and F. For 507
    // only 0 to 9 are accepted, so 0x0A switches it to the hex form. When any byte is out of
    // range, all bytes are printed as two-digit hex inside "(0x…)".
    ExpectCases({
        {506, {0x01, 0x02, 0x03, 0x0A, 0x0F}, "123AF"},
        {506, {0x00, 0x00, 0x00, 0x00, 0x00}, "00000"},
        {506, {0x01, 0x02, 0x03, 0x0A, 0x10}, "(0x0102030A10)"},
        {506, {0xFF, 0x02, 0x03, 0x0A, 0x01}, "(0xFF02030A01)"},
        {507, {0x01, 0x02, 0x03}, "123"},
        {507, {0x09, 0x09, 0x09}, "999"},
        {507, {0x01, 0x0A, 0x03}, "(0x010A03)"},
        {507, {0x00, 0x00, 0xFF}, "(0x0000FF)"},
    });
}

// The year is split into a low byte and a high byte. The other fields are narrowed to one byte, so
// values above 255 would be truncated.
std::vector<unsigned char> PackedDateTime(int year, int month, int day, int hour, int minute,
                                          int second) {
    return {static_cast<unsigned char>(year & 0xFF), static_cast<unsigned char>(year >> 8),
            static_cast<unsigned char>(month),       static_cast<unsigned char>(day),
            static_cast<unsigned char>(hour),        static_cast<unsigned char>(minute),
            static_cast<unsigned char>(second)};
}

// The past/present/future test runs against a fixed clock: 2024-06-15 12:30:45.
class PastPresentFuture : public ::testing::Test {
  protected:
    static UserLocalTime FixedClock() { return {2024, 6, 15, 12, 30, 45}; }
    // Each test in this fixture reads the fixed clock. TearDown passes nullptr to go back to the
    // machine clock, which the test after the fixture relies on.
    void SetUp() override { SetUserLocalClockForTesting(&FixedClock); }
    void TearDown() override { SetUserLocalClockForTesting(nullptr); }

    static std::string At(int year, int month, int day, int hour, int minute, int second) {
        return Convert(504, PackedDateTime(year, month, day, hour, minute, second));
    }
};

// Fields are compared from year down to second, and the first one that differs decides. That is
// why 2025-01-01 is the future even though its month is smaller.
TEST_F(PastPresentFuture, TheFirstDifferingFieldDecides) {
    EXPECT_EQ(At(2024, 6, 15, 12, 30, 45), "現在");
    EXPECT_EQ(At(2024, 6, 15, 12, 30, 44), "過去");  // one second earlier
    EXPECT_EQ(At(2024, 6, 15, 12, 30, 46), "未来");
    EXPECT_EQ(At(2025, 1, 1, 0, 0, 0), "未来");      // later year, earlier month
    EXPECT_EQ(At(2024, 5, 31, 23, 59, 59), "過去");  // same year, smaller month
    EXPECT_EQ(At(2023, 12, 31, 23, 59, 59), "過去");
    EXPECT_EQ(At(2024, 6, 16, 0, 0, 0), "未来");
    EXPECT_EQ(At(2024, 6, 15, 13, 0, 0), "未来");
    EXPECT_EQ(At(2024, 6, 15, 12, 29, 59), "過去");
}

TEST(PastPresentFutureOnTheMachineClock, TheCurrentSecondIsPresent) {
    EXPECT_EQ(Convert(504, PackedDateTime(2000, 1, 1, 0, 0, 0)), "過去");
    EXPECT_EQ(Convert(504, PackedDateTime(65535, 1, 1, 0, 0, 0)), "未来");
    // Retried when the clock moves on between reading it and converting.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const UserLocalTime now = ReadUserLocalClock();
        const std::string text = Convert(
            504, PackedDateTime(now.year, now.month, now.day, now.hour, now.minute, now.second));
        if (text == "現在") return;
        EXPECT_EQ(text, "過去");
    }
    FAIL() << "the current second never compared as present";
}

}  // namespace
}  // namespace valuetext
