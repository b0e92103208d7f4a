/*
 * Calls the date and number formatters directly, each with the same (value, raw field, output)
 * signature, to check their results and their messages for malformed fields. Format copies a field
 * into a zeroed buffer of kRawTextBound bytes. It returns what the formatter left in an output
 * buffer preset to kUntouched. The Today fixture sets the Tokyo time zone and installs a fixed
 * clock through SetTimeSourceForTesting, so the relative-date formatters give stable results.
 * TearDown clears the hook again.
 */
#include "ValueTextSYS/date_formatters.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/local_clock.h"

namespace valuetext {
namespace {

using Formatter = int (*)(unsigned int, const unsigned char*, char*);

constexpr char kUntouched[] = "untouched";

// A field must not exceed kRawTextBound bytes; the zeros after it stand for its terminator and for
// any bytes it does not fill.
std::string Format(Formatter formatter, const std::string& field, unsigned int value = 0) {
    std::vector<unsigned char> raw(kRawTextBound, 0);
    std::memcpy(raw.data(), field.data(), field.size());
    char out[kOutputSize];
    std::strcpy(out, kUntouched);
    formatter(value, raw.data(), out);
    return out;
}

struct Case {
    const char* field;
    const char* expected;
};

// SCOPED_TRACE names the field in every failure raised inside the loop.
void ExpectAll(Formatter formatter, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(Format(formatter, c.field), c.expected);
    }
}

// Hours run to 99, so 995959 is 99*3600 + 59*60 + 59 = 359999 seconds. The text 12:345 has six
// characters but contains a non-digit, which also draws the length message. The hex variant prints
// 60 as 0x3C.
TEST(TimeFieldFormatters, SecondCountsAndTheirChecks) {
    ExpectAll(FormatTimeFieldSeconds, {
                                          {"235959", "86399"},
                                          {"995959", "359999"},
                                          {"000000", "0"},
                                          {"006000", "分は0～59の範囲で入力して下さい"},
                                          {"000060", "秒は0～59の範囲で入力して下さい"},
                                          {"12345", "HHMMSS 6文字で指定してください"},
                                          {"12:345", "HHMMSS 6文字で指定してください"},
                                          {"", kUntouched},
                                      });
    ExpectAll(FormatTimeFieldSecondsHex, {
                                             {"000100", "0x3C"},
                                             {"995959", "0x57E3F"},
                                             {"000000", "0x0"},
                                         });
}

// Every listed formatter must apply the same field checks: seven characters, a non-digit, an empty
// field, year 3001, month 13, and February 29 of a common year.
TEST(DateFieldFormatters, EveryDateTypeChecksItsField) {
    for (Formatter formatter :
         {FormatDaysFromToday, FormatYearsDaysFromToday, FormatWeekday, FormatEraDate,
          FormatMeijiYear, FormatReiwaYear, FormatGregorianYear, FormatZodiacAnimal,
          FormatDatePlusDays, FormatDateDayNumber}) {
        EXPECT_EQ(Format(formatter, "2023022"), "YYYYMMDD 8文字で指定してください");
        EXPECT_EQ(Format(formatter, "2023o229"), "YYYYMMDD 8文字で指定してください");
        EXPECT_EQ(Format(formatter, ""), kUntouched);
        EXPECT_EQ(Format(formatter, "30010101"), "年は0～3000の範囲で入力して下さい");
        EXPECT_EQ(Format(formatter, "20231301"), "月は1～12の範囲で入力して下さい");
        EXPECT_EQ(Format(formatter, "20230229"), "2023年2月の日にちは1～28の範囲で入力して下さい");
    }
}

// Year 0 follows the leap rule: 0000-03-01 lies 31 + 29 = 60 days after a Saturday, which makes it
// a Wednesday. 2016 and year 0 are both multiples of 12 and share a zodiac animal.
TEST(DateFieldFormatters, WeekdaysYearsAndZodiac) {
    ExpectAll(FormatWeekday, {{"20000101", "土曜日"},
                              {"20240229", "木曜日"},
                              {"20250309", "日曜日"},
                              {"00000101", "土曜日"},
                              {"00000301", "水曜日"}});
    ExpectAll(FormatGregorianYear, {{"00000101", "0年"}, {"20241231", "2024年"}});
    ExpectAll(FormatZodiacAnimal, {
                                      {"20200101", "ね"},
                                      {"20160101", "さる"},
                                      {"00000101", "さる"},
                                      {"20190101", "いのしし"},
                                      {"20270101", "ひつじ"},
                                  });
    ExpectAll(FormatDateDayNumber,
              {{"19000101", "693961 日"}, {"00000101", "0 日"}, {"30001231", "1096092 日"}});
}

// Each era begins on its first day, shown as 元年, and the day before still belongs to the previous
// era. The last era has no end, so 3000 is 令和982年.
TEST(EraFormatters, EraDatesAtEveryBoundary) {
    ExpectAll(FormatEraDate, {
                                 {"18680124", "明治以前"},
                                 {"00000101", "明治以前"},
                                 {"18680125", "明治元年1月25日"},
                                 {"19120729", "明治45年7月29日"},
                                 {"19120730", "大正元年7月30日"},
                                 {"19261224", "大正15年12月24日"},
                                 {"19261225", "昭和元年12月25日"},
                                 {"19890107", "昭和64年1月7日"},
                                 {"19890108", "平成元年1月8日"},
                                 {"20190430", "平成31年4月30日"},
                                 {"20190501", "令和元年5月1日"},
                                 {"30001231", "令和982年12月31日"},
                             });
}

// Compares the exact output bytes, so the code page 932 encoding of the era text is checked, not
// only its characters.
TEST(EraFormatters, EraDateIsCodePage932) {
    EXPECT_EQ(Format(FormatEraDate, "19890108"),
              "\x95\xbd\x90\xac\x8c\xb3\x94\x4e\x31\x8c\x8e\x38\x93\xfa");
}

// Each year formatter counts from its own era's first day with no upper bound, so 2024 is Meiji
// 2024 - 1868 + 1 = 157.
TEST(EraFormatters, YearsCountInOneEraWithoutUpperBound) {
    ExpectAll(FormatMeijiYear, {
                                   {"18000101", "明治以前"},
                                   {"18680124", "明治以前"},
                                   {"18680125", "明治元年"},
                                   {"18681231", "明治元年"},
                                   {"20240101", "明治157年"},
                               });
    ExpectAll(FormatTaishoYear, {{"19120729", "大正以前"}, {"19120730", "大正元年"}});
    ExpectAll(FormatShowaYear, {{"19261224", "昭和以前"}, {"19890107", "昭和64年"}});
    ExpectAll(FormatHeiseiYear, {{"19890107", "平成以前"}, {"20250101", "平成37年"}});
    ExpectAll(FormatReiwaYear,
              {{"20190430", "令和以前"}, {"20190501", "令和元年"}, {"20250101", "令和7年"}});
}

// For decimal output the value's 32 bits are read as a signed int, so 4294967295 is -1; hex output
// is uppercase with a 0x prefix.
TEST(ScalarFormatters, SignedDecimalAndHexadecimal) {
    EXPECT_EQ(Format(FormatSignedDecimal, "", 4294967295u), "-1");
    EXPECT_EQ(Format(FormatSignedDecimal, "", 0x80000000u), "-2147483648");
    EXPECT_EQ(Format(FormatSignedDecimal, "", 42), "42");
    EXPECT_EQ(Format(FormatHexadecimal, "", 255), "0xFF");
    EXPECT_EQ(Format(FormatHexadecimal, "", 0), "0x0");
    EXPECT_EQ(Format(FormatHexadecimal, "", 0xDEADBEEFu), "0xDEADBEEF");
}

// Builds the 12-byte field FormatDatePlusDays reads: the 8 date digits followed by the count's 4
// bytes in host byte order.
std::string DatePlusDays(const char* date, std::int32_t days) {
    std::string field(date);
    field.append(reinterpret_cast<const char*>(&days), sizeof days);
    return Format(FormatDatePlusDays, field);
}

// A count of -2 adds 2 days, just like +2. 00000101 plus 366 days reaches year 1 because year 0 is
// a leap year.
TEST(DatePlusDays, AddsTheMagnitudeOfTheCount) {
    EXPECT_EQ(DatePlusDays("20240228", 2), "2024年3月1日");
    EXPECT_EQ(DatePlusDays("20240228", -2), "2024年3月1日");
    EXPECT_EQ(DatePlusDays("20240228", 0), "2024年2月28日");
    EXPECT_EQ(DatePlusDays("20231231", 1), "2024年1月1日");
    EXPECT_EQ(DatePlusDays("00000101", 366), "1年1月1日");
    EXPECT_EQ(DatePlusDays("30001231", 3852577), "13548年12月30日");
}

// A sum past 13548-12-30 draws the year message, and so do INT_MAX and INT_MIN.
TEST(DatePlusDays, CountsBeyondTheCalendarAreReported) {
    EXPECT_EQ(DatePlusDays("30001231", 3852578), "年は0～3000の範囲で入力して下さい");
    EXPECT_EQ(DatePlusDays("20240228", INT_MAX), "年は0～3000の範囲で入力して下さい");
    EXPECT_EQ(DatePlusDays("00000101", INT_MIN), "年は0～3000の範囲で入力して下さい");
}

// "Today" is fixed by the clock hook; CTest runs the tests with TZ=Asia/Tokyo.
class Today : public testing::Test {
  protected:
    // Shared with FixedNow, which the hook calls as a plain function. A static member function has
    // no fixture instance, so the value it returns must be static too.
    static std::time_t now;
    static std::time_t FixedNow() { return now; }

    // The time zone is set before the clock is installed so that local-date conversions use Tokyo.
    // now is reset on every test because TodayIsTheLocalDate changes it.
    void SetUp() override {
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
        now = 1741575600;  // 2025-03-10 12:00 in Tokyo
        SetTimeSourceForTesting(FixedNow);
    }
    void TearDown() override { SetTimeSourceForTesting(nullptr); }
};

std::time_t Today::now = 0;

// Past dates show a plain count and future dates the あと prefix. 2024-03-10 is 365 days back
// because no February 29 lies between the two dates.
TEST_F(Today, DaysFromToday) {
    ExpectAll(FormatDaysFromToday, {
                                       {"20250310", "0日"},
                                       {"20250311", "あと 1日"},
                                       {"20250309", "1日"},
                                       {"20240310", "365日"},
                                       {"30001231", "あと 356407日"},
                                   });
}

// Worked: one year after 2024-02-29 lands on 2025-02-28, ten days before today, giving 1年10日.
// 2028-02-29 is 356 days after 2027-03-10, giving あと 2年356日.
TEST_F(Today, YearsAndDaysFromToday) {
    ExpectAll(FormatYearsDaysFromToday, {
                                            {"20240309", "1年1日\n"},
                                            {"20250310", "0年0日\n"},
                                            {"20250311", "あと 0年1日\n"},
                                            {"20240229", "1年10日\n"},
                                            {"20280229", "あと 2年356日\n"},
                                        });
}

TEST_F(Today, TodayIsTheLocalDate) {
    // Read in UTC, today would still be March 9 and the row would show a one-day difference. The
    // expected 0日 shows that the formatters use the local date.
    now = 1741534200;  // 2025-03-09 15:30 UTC, already 2025-03-10 00:30 in Tokyo
    EXPECT_EQ(Format(FormatDaysFromToday, "20250310"), "0日");
    EXPECT_EQ(Format(FormatYearsDaysFromToday, "20250310"), "0年0日\n");
}

}  // namespace
}  // namespace valuetext
