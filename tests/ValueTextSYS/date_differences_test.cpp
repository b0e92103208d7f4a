/*
 * Exercises the date and time conversions behind type ids 74 to 88 by calling ValueToTextSYS, so
 * each row also checks that its id leads to the intended formatter. Convert copies a digit text
 * into a zero-padded raw field, presets the output buffer and returns whatever the formatter left
 * there. ExpectCases runs a table of rows through Convert and names the id and text of any failing
 * row. Ids 74 to 77 take two consecutive fields and show their difference. Ids 78 to 83 show a day
 * or serial number as a date or time, and 84 to 88 turn digit fields back into serial numbers.
 */
#include "ValueTextSYS/date_differences.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ValueText/ValueTextApi.h"

namespace {

// Equals the text Convert presets in its buffer, so expecting it means the formatter wrote
// nothing.
constexpr char kUntouched[] = "untouched";

// Converts through the library's entry, so that the table rows are checked too.
std::string Convert(int typeId, const std::string& text, unsigned int value = 0) {
    // The 32 zero bytes after the text let a formatter read a second field or a terminator past a
    // short text; an empty text then reads as an empty field.
    std::vector<unsigned char> raw(text.begin(), text.end());
    raw.resize(raw.size() + 32, 0);
    char out[1024] = "untouched";
    // Only the DayNumberAsDate rows pass a value; every other row uses the default 0.
    ValueToTextSYS(typeId, value, raw.data(), out);
    return out;
}

struct Case {
    int typeId;
    const char* text;
    const char* expected;
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.typeId, c.text), c.expected) << "id " << c.typeId << " text " << c.text;
    }
}

// Worked rows: 2024-01-01 to 2024-03-01 is 31 + 29 = 60 days in the leap year, and the reversed
// order adds the あと prefix. Id 76 shows 1800, the 30 minutes between 12:00:00 and 11:30:00, in
// either order with no sign.
TEST(DateAndTimeDifferences, ConvertsBothOrders) {
    ExpectCases({
        {74, "2024010120240301", "60日"},
        {74, "2024030120240101", "あと 60日"},
        {74, "2024010120240101", "0日"},
        {74, "0000010130001231", "1096092日"},
        {75, "2019020120200301", "1年29日\n"},
        {75, "2020030120190201", "あと 1年29日\n"},
        {75, "2020012020210110", "0年356日\n"},
        {75, "2000022920040229", "4年0日\n"},
        {75, "1999123120000101", "0年1日\n"},
        {75, "2024010120240101", "0年0日\n"},
        {76, "120000113000", "1800 (秒)"},
        {76, "113000120000", "1800 (秒)"},
        {77, "120000113000", "00:30:00"},
        {77, "000000995959", "99:59:59"},
        {77, "995959000000", "99:59:59"},
        {77, "000001000001", "00:00:00"},
    });
}

// Rows with a bad first field carry non-digit text such as xxxxxxxx as the second field, so only
// the first field's message can appear. 2023 is not a leap year, hence February's range of 1 to
// 28.
TEST(DateAndTimeDifferences, TheFirstFieldIsCheckedBeforeTheSecondIsRead) {
    ExpectCases({
        // An empty first or second field writes nothing.
        {74, "", kUntouched},
        {74, "20240101", kUntouched},
        {77, "120000", kUntouched},
        // Format and range messages, of the first failing field.
        {74, "2024010", "YYYYMMDD 8文字で指定してください"},
        {74, "202401012024030", "YYYYMMDD 8文字で指定してください"},
        {75, "20230229xxxxxxxx", "2023年2月の日にちは1～28の範囲で入力して下さい"},
        {75, "2024010120241301", "月は1～12の範囲で入力して下さい"},
        {74, "3001010120240101", "年は0～3000の範囲で入力して下さい"},
        {76, "006000xxxxxx", "分は0～59の範囲で入力して下さい"},
        {76, "12000012a000", "HHMMSS 6文字で指定してください"},
        {77, "000000000060", "秒は0～59の範囲で入力して下さい"},
    });
}

// Id 78 reads the value as a signed day count in which day 0 is the empty date and 1900-01-01 is
// day 693961; a negative count shows the date of its magnitude.
TEST(DayNumberAsDate, SignedDayNumbersAndTheirMagnitude) {
    const struct {
        int dayNumber;
        const char* expected;
    } cases[] = {
        {0, "0年0月0日"},
        {1, "0年1月2日"},
        {693961, "1900年1月1日"},
        {-693961, "1900年1月1日"},
        {719528, "1970年1月1日"},
        {4948669, "13548年12月30日"},
        // Beyond what the calendar converts: the empty date, no overflow.
        {4948670, "0年0月0日"},
        {INT_MAX, "0年0月0日"},
        {INT_MIN, "0年0月0日"},
    };
    for (const auto& c : cases) {
        // The signed day number travels in the unsigned value parameter and keeps its bit pattern.
        EXPECT_EQ(Convert(78, "", static_cast<unsigned int>(c.dayNumber)), c.expected)
            << c.dayNumber;
    }
}

// Serial 60 is 1900-02-29, a day the calendar lacks, and it is shown with a two-digit month and
// day. Text that is not a number counts as serial 0, and any fraction is dropped, as the 60.9 row
// shows.
TEST(SerialNumberAsDate, CountsFrom1900WithItsLeapDay) {
    ExpectCases({
        {80, "1", "1900年1月1日"},
        {80, "59", "1900年2月28日"},
        {80, "60", "1900年02月29日"},
        {80, "60.9", "1900年02月29日"},
        {80, "61", "1900年3月1日"},
        {80, "0", "1899年12月31日"},
        {80, "no number", "1899年12月31日"},
        {80, "45292", "2024年1月1日"},
        {80, "2958465", "9999年12月31日"},
        {80, " 45292.99", "2024年1月1日"},
        // Negative serials count back; beyond day 0 their magnitude is shown.
        {80, "-1", "1899年12月30日"},
        {80, "-693960", "0年0月0日"},
        {80, "-693961", "0年1月2日"},
    });
}

TEST(SerialNumberAsDate, ValuesBeyondTheCalendarShowTheEmptyDate) {
    ExpectCases({
        {80, "5000000", "0年0月0日"},
        {80, "3000000000", "0年0月0日"},
        {80, "-1e300", "0年0月0日"},
        {79, "1e300", "0年0月0日 00:00:00"},
        {82, "nan", "0年0月0日 00:00:00.000"},
        {79, "inf", "0年0月0日 00:00:00"},
        {83, "-inf", "00:00:00.000"},
    });
}

// Rounding traced: 0.99999999 of a day is 86399.999136 s. Id 79 rounds this to 86400 and shows
// 24:00:00 on the same date, while id 82 keeps 86399999 ms and shows 23:59:59.999.
TEST(SerialNumberAsTime, RoundsToSecondsOrMilliseconds) {
    ExpectCases({
        {79, "45292.75", "2024年1月1日 18:00:00"},
        {79, "0.99999999", "1899年12月31日 24:00:00"},
        {79, "60.5", "1900年02月29日 12:00:00"},
        {81, "0.5", "12:00:00"},
        {81, "1.0000057870", "00:00:00"},  // 0.499996 s rounds down
        {81, "1.0000058", "00:00:01"},     // 0.501 s rounds up
        {82, "0.99999999", "1899年12月31日 23:59:59.999"},
        {82, "45292.0000057870", "2024年1月1日 00:00:00.500"},
        {83, "0.25", "06:00:00.000"},
        {83, "0.999999999", "24:00:00.000"},  // 999.9136 ms round up to the next day
        // A negative serial keeps its time of day in the fraction's magnitude.
        {79, "-1.25", "1899年12月30日 06:00:00"},
        {83, "-0.5", "12:00:00.000"},
    });
}

// Id 85 gives the serial of an 8-digit date. Ids 84 and 87 add the time of day as a fraction
// printed with 12 decimals in a 20-wide field, and 86 and 88 give that fraction alone: 995959 is
// 359999 s, or 4.166655 days. With no day check, 20240431 is April 1 (45383) plus 30.
TEST(DigitFieldsAsSerialNumber, DatesAndTimesOfTheDay) {
    ExpectCases({
        {85, "19000101", "1"},
        {85, "19000228", "59"},
        {85, "19000301", "61"},
        {85, "18991231", "0"},
        {85, "18991230", "-1"},
        {85, "20240101", "45292"},
        {85, "99991231", "2958465"},
        // The day is not checked: it counts on from the month's start.
        {85, "20240100", "45291"},
        {85, "20240431", "45413"},
        {85, "00000101", "-693960"},
        {84, "20240101123456", "  45292.524259259262"},
        {84, "99991231235959", "2958465.999988425989"},
        {86, "120000", "      0.500000000000"},
        {87, "20240101123456789", "  45292.524268391200"},
        {88, "120000500", "      0.500005787037"},
        {86, "995959", "      4.166655092593"},
    });
}

// The letter O in 2024O101 fails the digit check and draws the length message. A bad month wins
// over a bad minute or second in the same field because the month's length is needed first.
TEST(DigitFieldsAsSerialNumber, MessagesAndTheMonthBeforeTheTime) {
    ExpectCases({
        {84, "", kUntouched},
        {88, "", kUntouched},
        {84, "2024010112345", "YYYYMMDDHHMMSS 14文字で指定してください"},
        {85, "2024O101", "YYYYMMDD 8文字で指定してください"},
        {86, "12000", "HHMMSS 6文字で指定してください"},
        {87, "2024010112345678", "YYYYMMDDHHMMSSMSC 17文字で指定してください"},
        {88, "12000050", "HHMMSSMSC 9文字で指定してください"},
        // A month outside 1 to 12 has no length: its message, before the time's.
        {85, "20240001", "月は1～12の範囲で入力して下さい"},
        {85, "20249901", "月は1～12の範囲で入力して下さい"},
        {84, "20241301996060", "月は1～12の範囲で入力して下さい"},
        {87, "20240001000000000", "月は1～12の範囲で入力して下さい"},
        {84, "20240101006000", "分は0～59の範囲で入力して下さい"},
        {87, "20240101000060000", "秒は0～59の範囲で入力して下さい"},
        {86, "006000", "分は0～59の範囲で入力して下さい"},
        {88, "000060000", "秒は0～59の範囲で入力して下さい"},
    });
}

}  // namespace
