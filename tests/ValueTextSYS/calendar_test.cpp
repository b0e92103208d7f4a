/*
 * Tests the calendar routines against fixed dates and exhaustive sweeps: day numbers counted from
 * 0000-01-01 as day 0 in the Gregorian calendar extended backwards, leap years, month lengths,
 * weekdays, the years-and-days difference, the range checks that write a message into a caller's
 * buffer, and the fixed-width digit fields read from raw bytes.
 */
#include "ValueTextSYS/calendar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "ValueText/ValueTextApi.h"

namespace valuetext {
namespace {

// One date with the day number it must convert to and from.
struct DatedNumber {
    int year;
    int month;
    int day;
    int dayNumber;
};

// Year 0 is a leap year, so its 366 days take 0..365 and year 1 starts at 366; the last entry ties
// the top of the range to the constant.
constexpr DatedNumber kKnownDayNumbers[] = {
    {0, 1, 1, 0},           {0, 12, 31, 365},        {1, 1, 1, 366},
    {1899, 12, 31, 693960}, {1900, 1, 1, 693961},    {1900, 3, 1, 694020},
    {1970, 1, 1, 719528},   {3000, 12, 31, 1096092}, {13548, 12, 30, kLastDayNumber},
};

TEST(DayNumbers, KnownDatesConvertBothWays) {
    for (const DatedNumber& known : kKnownDayNumbers) {
        SCOPED_TRACE(known.dayNumber);
        EXPECT_EQ(DateToDayNumber(known.year, known.month, known.day), known.dayNumber);
        CalendarDate date;
        // A zero status means the conversion succeeded.
        EXPECT_EQ(DayNumberToDate(known.dayNumber, date), 0);
        EXPECT_EQ(date.Year, known.year);
        EXPECT_EQ(date.Month, known.month);
        EXPECT_EQ(date.Day, known.day);
    }
}

TEST(DayNumbers, UncheckedDaysSpillIntoTheNeighbouringMonths) {
    // Days outside the month are not rejected: day 0 of March 2024 is 29 February, and 32 January
    // runs into 1 February.
    EXPECT_EQ(DateToDayNumber(2024, 3, 0), DateToDayNumber(2024, 2, 29));
    EXPECT_EQ(DateToDayNumber(2024, 1, 32), DateToDayNumber(2024, 2, 1));
}

TEST(DayNumbers, EveryDateFromYearZeroTo3000RoundTrips) {
    // expected counts days from 0 upward, so each date must land exactly one past the one before;
    // any gap or overlap fails at that date.
    int expected = 0;
    for (int year = 0; year <= 3000; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= DaysInMonth(year, month); ++day, ++expected) {
                const int dayNumber = DateToDayNumber(year, month, day);
                ASSERT_EQ(dayNumber, expected) << year << '-' << month << '-' << day;
                CalendarDate date;
                ASSERT_EQ(DayNumberToDate(dayNumber, date), 0) << dayNumber;
                ASSERT_TRUE(date.Year == year && date.Month == month && date.Day == day)
                    << dayNumber;
            }
        }
    }
    // The last number reached agrees with the 3000-12-31 entry of the table.
    EXPECT_EQ(expected - 1, 1096092);
}

TEST(DayNumbers, EveryDayNumberInRangeConvertsBack) {
    // Covers the whole range, well beyond year 3000 up to kLastDayNumber; only the status is
    // checked.
    for (int dayNumber = kFirstDayNumber; dayNumber <= kLastDayNumber; ++dayNumber) {
        CalendarDate date;
        ASSERT_EQ(DayNumberToDate(dayNumber, date), 0) << dayNumber;
    }
}

TEST(DayNumbers, OutOfRangeIsReportedWithoutADate) {
    for (int dayNumber : {kLastDayNumber + 1, INT_MAX, -1, INT_MIN}) {
        SCOPED_TRACE(dayNumber);
        // Prefilled with a real date, so the test sees the output being zeroed, not merely left
        // alone.
        CalendarDate date{2024, 2, 29};
        EXPECT_NE(DayNumberToDate(dayNumber, date), 0);
        EXPECT_EQ(date.Year, 0);
        EXPECT_EQ(date.Month, 0);
        EXPECT_EQ(date.Day, 0);
        EXPECT_FALSE(IsDayNumberInRange(dayNumber));
    }
    // Both ends of the range, 0 and kLastDayNumber, are inside it.
    EXPECT_TRUE(IsDayNumberInRange(0));
    EXPECT_TRUE(IsDayNumberInRange(kLastDayNumber));
}

TEST(Calendar, LeapYearsAndMonthLengths) {
    // Results are exactly 1 or 0; 1900 and 2100 are centuries not divisible by 400, while 2000 and
    // 0 are.
    EXPECT_EQ(IsLeapYear(2000), 1);
    EXPECT_EQ(IsLeapYear(0), 1);
    EXPECT_EQ(IsLeapYear(2024), 1);
    EXPECT_EQ(IsLeapYear(1900), 0);
    EXPECT_EQ(IsLeapYear(2100), 0);
    EXPECT_EQ(IsLeapYear(2023), 0);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // Months outside 1..12, down to INT_MIN, give 0 days.
    EXPECT_EQ(DaysInMonth(2023, 0), 0);
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    EXPECT_EQ(DaysInMonth(2023, -1), 0);
    EXPECT_EQ(DaysInMonth(2023, INT_MIN), 0);
}

TEST(Calendar, DayOfWeek) {
    // Day 0 of the week is Sunday: 2000-01-01 was a Saturday, 6, and 1970-01-01 a Thursday, 4.
    EXPECT_EQ(DayOfWeek(2000, 1, 1), 6);
    EXPECT_EQ(DayOfWeek(2024, 2, 29), 4);
    // 2,000 Gregorian years are whole weeks: 0000-01-01 is a Saturday too.
    EXPECT_EQ(DayOfWeek(0, 1, 1), 6);
    // 0000-02-29 exists because year 0 is leap, and 1 March falls one weekday later.
    EXPECT_EQ(DayOfWeek(0, 2, 29), 2);
    EXPECT_EQ(DayOfWeek(0, 3, 1), 3);
    EXPECT_EQ(DayOfWeek(1970, 1, 1), 4);
    EXPECT_EQ(DayOfWeek(2025, 3, 10), 1);
}

TEST(Calendar, DayOfWeekAdvancesWithTheDayNumber) {
    int previous = DayOfWeek(0, 1, 1);
    // Each step of 97 days moves the weekday by 97 mod 7 = 6; the conversion's status is not
    // checked here.
    for (int dayNumber = 97; dayNumber <= 1096092; dayNumber += 97) {
        CalendarDate date;
        DayNumberToDate(dayNumber, date);
        const int weekday = DayOfWeek(date.Year, date.Month, date.Day);
        ASSERT_EQ(weekday, (previous + 97) % 7) << dayNumber;
        previous = weekday;
    }
}

struct Difference {
    CalendarDate from;
    CalendarDate to;
    int years;
    int days;
};

TEST(Calendar, YearsDaysBetweenCountsAnniversariesThenDays) {
    // For example, 2019-02-01 to 2020-03-01 passes one anniversary, 2020-02-01, then the 29 days
    // of February 2020; 2020-03-01 to 2024-02-29 passes three anniversaries to 2023-03-01, then
    // 365 days short of the fourth.
    const Difference cases[] = {
        {{2020, 1, 10}, {2020, 1, 20}, 0, 10},
        {{2020, 1, 20}, {2021, 1, 10}, 0, 356},
        {{2000, 2, 29}, {2004, 2, 29}, 4, 0},
        {{2019, 2, 1}, {2020, 3, 1}, 1, 29},
        {{1999, 12, 31}, {2000, 1, 1}, 0, 1},
        {{2024, 3, 9}, {2025, 3, 10}, 1, 1},
        {{2025, 3, 10}, {2025, 3, 10}, 0, 0},
        {{2019, 3, 10}, {2020, 3, 5}, 0, 361},
        {{2023, 3, 1}, {2024, 2, 29}, 0, 365},
        {{2023, 3, 1}, {2024, 3, 1}, 1, 0},
        // 29 February: its anniversary in a common year is 28 February.
        {{2020, 2, 29}, {2021, 2, 27}, 0, 364},
        {{2020, 2, 29}, {2021, 2, 28}, 1, 0},
        {{2020, 2, 29}, {2021, 3, 1}, 1, 1},
        {{2020, 2, 29}, {2020, 12, 31}, 0, 306},
        {{2020, 3, 1}, {2024, 2, 29}, 3, 365},
        {{2021, 1, 1}, {2024, 2, 29}, 3, 59},
    };
    for (const Difference& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.from.Year << '-' << c.from.Month << '-' << c.from.Day << " to "
                     << c.to.Year << '-' << c.to.Month << '-' << c.to.Day);
        // Prefilled with -1, so a field the function never writes fails the checks.
        YearsDays difference{-1, -1, -1};
        YearsDaysBetween(c.from, c.to, difference);
        EXPECT_EQ(difference.Years, c.years);
        // Months is always expected to be 0: the difference is whole years and then days.
        EXPECT_EQ(difference.Months, 0);
        EXPECT_EQ(difference.Days, c.days);
    }
}

class OutputText : public testing::Test {
  protected:
    // Each test starts with this sentinel in out, so an unchanged text shows the function wrote
    // nothing.
    OutputText() { std::strcpy(out, "untouched"); }
    char out[kOutputSize];
};

using Checks = OutputText;

TEST_F(Checks, CheckDateWritesTheFirstFailingMessage) {
    // A valid date returns 0 and leaves out untouched.
    EXPECT_EQ(CheckDate(2024, 2, 29, out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(CheckDate(2023, 2, 29, out), 3);
    EXPECT_STREQ(out, "2023年2月の日にちは1～28の範囲で入力して下さい");
    EXPECT_EQ(CheckDate(2023, 4, 0, out), 3);
    EXPECT_STREQ(out, "2023年4月の日にちは1～30の範囲で入力して下さい");
    // Month 13 and day 40 both fail; the month is checked before the day, so its code, 2, comes
    // back; the codes are 1 year, 2 month, 3 day.
    EXPECT_EQ(CheckDate(2023, 13, 40, out), 2);
    EXPECT_STREQ(out, "月は1～12の範囲で入力して下さい");
    EXPECT_EQ(CheckDate(2023, 0, 1, out), 2);
    // The year range is 0..3000 with both ends accepted, as the last two checks show.
    EXPECT_EQ(CheckDate(3001, 1, 1, out), 1);
    EXPECT_STREQ(out, "年は0～3000の範囲で入力して下さい");
    EXPECT_EQ(CheckDate(-1, 1, 1, out), 1);
    EXPECT_EQ(CheckDate(3000, 12, 31, out), 0);
    EXPECT_EQ(CheckDate(0, 1, 1, out), 0);
}

TEST_F(Checks, MessagesAreCodePage932Bytes) {
    CheckDate(3001, 1, 1, out);
    // Written as escaped bytes, so the expected value does not depend on the character set the
    // literals are compiled in.
    EXPECT_STREQ(out,
                 "\x94\x4e\x82\xcd\x30\x81\x60\x33\x30\x30\x30\x82\xcc\x94\xcd\x88\xcd\x82\xc5"
                 "\x93\xfc\x97\xcd\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2");
}

TEST_F(Checks, CheckTimeAcceptsDurationsUpTo99Hours) {
    // Hours go up to 99, so durations longer than a day pass; minutes and seconds stop at 59.
    EXPECT_EQ(CheckTime(99, 59, 59, out), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(CheckTime(100, 0, 0, out), 1);
    EXPECT_STREQ(out, "時は0～99の範囲で入力して下さい");
    EXPECT_EQ(CheckTime(0, 60, 0, out), 2);
    EXPECT_STREQ(out, "分は0～59の範囲で入力して下さい");
    EXPECT_EQ(CheckTime(0, 0, 60, out), 3);
    EXPECT_STREQ(out, "秒は0～59の範囲で入力して下さい");
    EXPECT_EQ(CheckTime(-1, 0, 0, out), 1);
}

TEST_F(Checks, CheckDateTimeChecksTheDateFirst) {
    EXPECT_EQ(CheckDateTime(2024, 2, 29, 23, 59, 59, out), 0);
    EXPECT_STREQ(out, "untouched");
    // With month and hour both wrong the date's code 2 comes back; time failures report 4, 5 and
    // 6, three above CheckTime's codes.
    EXPECT_EQ(CheckDateTime(2024, 13, 1, 100, 0, 0, out), 2);
    EXPECT_EQ(CheckDateTime(2024, 1, 1, 100, 0, 0, out), 4);
    EXPECT_EQ(CheckDateTime(2024, 1, 1, 0, 60, 0, out), 5);
    EXPECT_EQ(CheckDateTime(2024, 1, 1, 0, 0, 60, out), 6);
    EXPECT_STREQ(out, "秒は0～59の範囲で入力して下さい");
}

// The field at the start of a buffer; nothing behind `bytes` is readable to
// the sanitizer build beyond the given length.
DigitField Read(const std::string& bytes, DigitFieldWidth width) {
    return ReadDigitField(reinterpret_cast<const unsigned char*>(bytes.data()), width);
}

TEST(DigitFields, PiecesOfEveryWidth) {
    // The Time width is six bytes, HHMMSS.
    DigitField time = Read("123456", DigitFieldWidth::Time);
    ASSERT_EQ(time.Outcome, DigitFieldOutcome::Read);
    EXPECT_EQ(time.Hour, 12);
    EXPECT_EQ(time.Minute, 34);
    EXPECT_EQ(time.Second, 56);

    DigitField date = Read("20240229", DigitFieldWidth::Date);
    ASSERT_EQ(date.Outcome, DigitFieldOutcome::Read);
    EXPECT_EQ(date.Year, 2024);
    EXPECT_EQ(date.Month, 2);
    EXPECT_EQ(date.Day, 29);

    // Seventeen bytes, YYYYMMDDHHMMSSMSC; the reader only splits the digits, so year 9999 comes
    // back though CheckDate would refuse it.
    DigitField all = Read("99991231235958987", DigitFieldWidth::DateTimeMillisecond);
    ASSERT_EQ(all.Outcome, DigitFieldOutcome::Read);
    EXPECT_EQ(all.Year, 9999);
    EXPECT_EQ(all.Month, 12);
    EXPECT_EQ(all.Day, 31);
    EXPECT_EQ(all.Hour, 23);
    EXPECT_EQ(all.Minute, 59);
    EXPECT_EQ(all.Second, 58);
    EXPECT_EQ(all.Millisecond, 987);

    DigitField dateTime = Read("20240229010203", DigitFieldWidth::DateTime);
    ASSERT_EQ(dateTime.Outcome, DigitFieldOutcome::Read);
    EXPECT_EQ(dateTime.Hour, 1);
    EXPECT_EQ(dateTime.Second, 3);
    // DateTime carries no millisecond digits, so that field comes back 0.
    EXPECT_EQ(dateTime.Millisecond, 0);

    DigitField milliseconds = Read("000000001", DigitFieldWidth::TimeMillisecond);
    ASSERT_EQ(milliseconds.Outcome, DigitFieldOutcome::Read);
    // The last three of the nine digits are the millisecond.
    EXPECT_EQ(milliseconds.Millisecond, 1);
}

TEST(DigitFields, OnlyTheWidthIsRead) {
    const DigitField time = Read("1234567", DigitFieldWidth::Time);
    ASSERT_EQ(time.Outcome, DigitFieldOutcome::Read);
    // The seventh digit lies beyond the width and changes nothing.
    EXPECT_EQ(time.Second, 56);
    // Six readable bytes and no terminator: nothing beyond them is touched.
    const unsigned char exact[6] = {'2', '3', '5', '9', '5', '9'};
    EXPECT_EQ(ReadDigitField(exact, DigitFieldWidth::Time).Outcome, DigitFieldOutcome::Read);
}

TEST(DigitFields, ShortOrNonDigitFieldsAreMalformedAndEmptyOnesEmpty) {
    // A NUL inside the width makes a short field malformed.
    EXPECT_EQ(Read(std::string("12345\0", 6), DigitFieldWidth::Time).Outcome,
              DigitFieldOutcome::Malformed);
    EXPECT_EQ(Read("12a456", DigitFieldWidth::Time).Outcome, DigitFieldOutcome::Malformed);
    // Spaces and signs are not digits, even at the start.
    EXPECT_EQ(Read(" 12345", DigitFieldWidth::Time).Outcome, DigitFieldOutcome::Malformed);
    EXPECT_EQ(Read("+1234567", DigitFieldWidth::Date).Outcome, DigitFieldOutcome::Malformed);
    // A NUL as the first byte reads as an empty field, whatever digits follow.
    EXPECT_EQ(Read(std::string("\0"
                               "23456",
                               6),
                   DigitFieldWidth::Time)
                  .Outcome,
              DigitFieldOutcome::Empty);
}

TEST_F(OutputText, ReadDigitFieldIntoWritesOnlyTheFormatMessage) {
    DigitField field;
    // Seven digits for an eight-byte width: the literal's terminator falls inside the field,
    // making it malformed, and the format message is written.
    const auto* malformed = reinterpret_cast<const unsigned char*>("2024022");
    EXPECT_FALSE(ReadDigitFieldInto(malformed, DigitFieldWidth::Date, out, field));
    EXPECT_STREQ(out, "YYYYMMDD 8文字で指定してください");

    std::strcpy(out, "untouched");
    const unsigned char empty[8] = {};
    // An empty field also returns false, but out keeps the sentinel.
    EXPECT_FALSE(ReadDigitFieldInto(empty, DigitFieldWidth::Date, out, field));
    EXPECT_STREQ(out, "untouched");

    const auto* good = reinterpret_cast<const unsigned char*>("20240229");
    EXPECT_TRUE(ReadDigitFieldInto(good, DigitFieldWidth::Date, out, field));
    EXPECT_STREQ(out, "untouched");
}

TEST(DigitFields, FormatMessagesNameTheirPattern) {
    // Each message names the pattern with its byte count: 6, 8, 9, 14 and 17.
    EXPECT_STREQ(DigitFieldFormatMessage(DigitFieldWidth::Time), "HHMMSS 6文字で指定してください");
    EXPECT_STREQ(DigitFieldFormatMessage(DigitFieldWidth::Date),
                 "YYYYMMDD 8文字で指定してください");
    EXPECT_STREQ(DigitFieldFormatMessage(DigitFieldWidth::TimeMillisecond),
                 "HHMMSSMSC 9文字で指定してください");
    EXPECT_STREQ(DigitFieldFormatMessage(DigitFieldWidth::DateTime),
                 "YYYYMMDDHHMMSS 14文字で指定してください");
    EXPECT_STREQ(DigitFieldFormatMessage(DigitFieldWidth::DateTimeMillisecond),
                 "YYYYMMDDHHMMSSMSC 17文字で指定してください");
}

}  // namespace
}  // namespace valuetext
