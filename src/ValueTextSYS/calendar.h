// Calendar routines and input checks shared by the date and time formatters:
// day numbers of the proleptic Gregorian calendar counted from 0000-01-01
// (year 0 is a leap year), month lengths, weekdays, the years-and-days
// difference, fixed-width digit fields and the range checks with their
// messages. Pure functions; nothing here keeps state.
#pragma once

namespace valuetext {

struct CalendarDate {
    int Year = 0;
    int Month = 1;  // 1 to 12
    int Day = 1;    // 1 to 31
};

struct YearsDays {
    int Years = 0;
    int Months = 0;  // always 0
    int Days = 0;
};

// Day numbers DayNumberToDate converts: 0000-01-01 to 13548-12-30.
inline constexpr int kFirstDayNumber = 0;
inline constexpr int kLastDayNumber = 4948669;

// Range messages of the checks; the day message takes the year, the month and
// that month's length.
inline constexpr char kYearRangeMessage[] = "年は0～3000の範囲で入力して下さい";
inline constexpr char kMonthRangeMessage[] = "月は1～12の範囲で入力して下さい";
inline constexpr char kDayRangeFormat[] = "%d年%d月の日にちは1～%dの範囲で入力して下さい";
inline constexpr char kHourRangeMessage[] = "時は0～99の範囲で入力して下さい";
inline constexpr char kMinuteRangeMessage[] = "分は0～59の範囲で入力して下さい";
inline constexpr char kSecondRangeMessage[] = "秒は0～59の範囲で入力して下さい";

// Format messages of the digit fields, by width.
inline constexpr char kTimeFieldMessage[] = "HHMMSS 6文字で指定してください";
inline constexpr char kDateFieldMessage[] = "YYYYMMDD 8文字で指定してください";
inline constexpr char kTimeMillisecondFieldMessage[] = "HHMMSSMSC 9文字で指定してください";
inline constexpr char kDateTimeFieldMessage[] = "YYYYMMDDHHMMSS 14文字で指定してください";
inline constexpr char kDateTimeMillisecondFieldMessage[] =
    "YYYYMMDDHHMMSSMSC 17文字で指定してください";

// 1 for a leap year, else 0.
int IsLeapYear(int year);

// Length of the month, 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);

// Day number of a date (year 0 to 9999 at least). The day is not checked:
// day 0 is the last day of the month before. Months belong in 1 to 12; a
// month below counts no month before it, a month above counts all twelve.
int DateToDayNumber(int year, int month, int day);
int DayNumberOf(const CalendarDate& date);

// The date of a day number. Returns 0 when the date converts back to
// dayNumber. A day number outside kFirstDayNumber..kLastDayNumber is not
// converted: date becomes 0000-00-00 and the result is dayNumber itself,
// which is never 0 for such a number.
int DayNumberToDate(int dayNumber, CalendarDate& date);

// True when DayNumberToDate converts this day number.
bool IsDayNumberInRange(long long dayNumber);

// 0 (Sunday) to 6 (Saturday).
int DayOfWeek(int year, int month, int day);

// Whole years from `from` to its anniversary not after `to` (the anniversary
// of 29 February in a common year is 28 February), then the remaining days
// on the calendar. Both dates valid, `to` not earlier than `from`.
void YearsDaysBetween(const CalendarDate& from, const CalendarDate& to, YearsDays& result);

// The checks write their message into out (kOutputSize bytes) and return its
// code, or return 0 and write nothing.
// 1 year above 3000 or negative, 2 month, 3 day.
int CheckDate(int year, int month, int day, char* out);
// As CheckDate, then 4 hour above 99, 5 minute above 59, 6 second above 59.
int CheckDateTime(int year, int month, int day, int hour, int minute, int second, char* out);
// 1 hour above 99, 2 minute above 59, 3 second above 59.
int CheckTime(int hour, int minute, int second, char* out);

// Fixed-width digit fields at the start of a value's raw bytes.
enum class DigitFieldWidth {
    Time = 6,                  // HHMMSS
    Date = 8,                  // YYYYMMDD
    TimeMillisecond = 9,       // HHMMSSMSC
    DateTime = 14,             // YYYYMMDDHHMMSS
    DateTimeMillisecond = 17,  // YYYYMMDDHHMMSSMSC
};

enum class DigitFieldOutcome {
    Empty,      // first byte zero: the formatter writes nothing
    Malformed,  // shorter than the width or a non-digit: the format message
    Read,       // the pieces below are set
};

// The pieces of a field; those the width does not hold stay 0.
struct DigitField {
    DigitFieldOutcome Outcome = DigitFieldOutcome::Empty;
    int Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int Millisecond = 0;
};

// Reads exactly the field's width from raw; bytes behind it are not read.
DigitField ReadDigitField(const unsigned char* raw, DigitFieldWidth width);

// The format message of a width.
const char* DigitFieldFormatMessage(DigitFieldWidth width);

// ReadDigitField for a formatter: true when the pieces were read; on a
// malformed field the format message is written into out, on an empty one
// nothing is written, and the result is false.
bool ReadDigitFieldInto(const unsigned char* raw, DigitFieldWidth width, char* out,
                        DigitField& field);

// The YYYYMMDD field read and passed through CheckDate: true when date is set;
// false when a message (or nothing, for an empty field) is in out.
bool ReadCheckedDate(const unsigned char* raw, char* out, CalendarDate& date);

// A time field (HHMMSS or HHMMSSMSC) read and passed through CheckTime: true
// when field is set; false when a message (or nothing) is in out.
bool ReadCheckedTime(const unsigned char* raw, DigitFieldWidth width, char* out, DigitField& field);

// hour * 3600 + minute * 60 + second of a field.
int SecondsOf(const DigitField& field);

}  // namespace valuetext
