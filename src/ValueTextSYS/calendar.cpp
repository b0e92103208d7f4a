/*
 * Implements the calendar arithmetic and field checks declared in calendar.h. Day numbers are
 * built from DaysBeforeYear plus month lengths read from a table indexed by IsLeapYear.
 * DayNumberToDate reverses this by estimating the year and stepping it down, and YearsDaysBetween
 * uses both through anniversaries. For raw bytes, ReadDigitField copies up to the width,
 * classifies the field as empty, malformed or read, and splits it into pieces. ReadDigitFieldInto
 * then writes the format message, and ReadCheckedDate and ReadCheckedTime add CheckDate or
 * CheckTime, so a formatter gets either checked pieces or a message already in out.
 */
#include "ValueTextSYS/calendar.h"

#include <cstdio>

#include "ValueText/ValueTextApi.h"

namespace valuetext {
namespace {

// Row 0 is a common year and row 1 a leap year; IsLeapYear returns exactly 0 or 1, so its result
// indexes the row directly.
constexpr unsigned char kMonthLengthTable[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

// Year estimates DayNumberToDate tries, from dayNumber div 365 downwards.
constexpr int kYearTries = 10;

// Counts the days from 0000-01-01 to 1 January of year: 365 per year, plus the leap day of year 0,
// plus one for each leap year from 1 to year-1. Example: year 2000 gives 730000 + 1 + 499 - 19 + 4
// = 730485.
long long DaysBeforeYear(long long year) {
    if (year == 0) {
        return 0;
    }
    const long long previous = year - 1;
    return 365 * year + 1 + previous / 4 - previous / 100 + previous / 400;
}

// Rounds toward negative infinity where C++ division truncates toward zero, for a positive
// divisor: FloorDivide(-1, 4) gives -1 rather than 0.
int FloorDivide(int dividend, int divisor) {
    const int quotient = dividend / divisor;
    return (dividend % divisor != 0 && dividend < 0) ? quotient - 1 : quotient;
}

bool IsMonth(int month) { return month >= 1 && month <= 12; }

// The unsigned cast turns a negative year into a huge value, so one comparison rejects both below
// 0 and above 3000.
bool IsYearInRange(int year) { return static_cast<unsigned>(year) <= 3000; }

// The anniversary of `from` in `year`: 29 February falls on 28 February in a common year.
CalendarDate Anniversary(const CalendarDate& from, int year) {
    // Keeps the month and day, then clamps the day to that month's length in year; only 29
    // February can exceed it.
    CalendarDate date{year, from.Month, from.Day};
    if (date.Day > DaysInMonth(year, date.Month)) {
        date.Day = DaysInMonth(year, date.Month);
    }
    return date;
}

// No digit check here; every caller passes text that ReadDigitField has already verified.
int ReadDigits(const char* text, int first, int count) {
    int number = 0;
    for (int i = first; i < first + count; ++i) {
        number = number * 10 + (text[i] - '0');
    }
    return number;
}

void ReadDatePieces(const char* text, DigitField& field) {
    field.Year = ReadDigits(text, 0, 4);
    field.Month = ReadDigits(text, 4, 2);
    field.Day = ReadDigits(text, 6, 2);
}

void ReadTimePieces(const char* text, int first, DigitField& field) {
    field.Hour = ReadDigits(text, first, 2);
    field.Minute = ReadDigits(text, first + 2, 2);
    field.Second = ReadDigits(text, first + 4, 2);
}

// Offsets follow DigitFieldWidth: the date at 0, the time at 0 alone or at 8 behind a date, and
// the milliseconds right after the seconds.
void ReadPieces(const char* text, DigitFieldWidth width, DigitField& field) {
    switch (width) {
        case DigitFieldWidth::Time:
            ReadTimePieces(text, 0, field);
            break;
        case DigitFieldWidth::TimeMillisecond:
            ReadTimePieces(text, 0, field);
            field.Millisecond = ReadDigits(text, 6, 3);
            break;
        case DigitFieldWidth::Date:
            ReadDatePieces(text, field);
            break;
        case DigitFieldWidth::DateTime:
            ReadDatePieces(text, field);
            ReadTimePieces(text, 8, field);
            break;
        case DigitFieldWidth::DateTimeMillisecond:
            ReadDatePieces(text, field);
            ReadTimePieces(text, 8, field);
            field.Millisecond = ReadDigits(text, 14, 3);
            break;
    }
}

void WriteMessage(char* out, const char* message) {
    std::snprintf(out, kOutputSize, "%s", message);
}

}  // namespace

int IsLeapYear(int year) {
    // Year 0 and every multiple of 400 are leap years; 2000 gives 1, 1900 gives 0.
    if (year % 400 == 0) {
        return 1;
    }
    return (year % 4 == 0 && year % 100 != 0) ? 1 : 0;
}

int DaysInMonth(int year, int month) {
    if (!IsMonth(month)) {
        return 0;
    }
    return kMonthLengthTable[IsLeapYear(year)][month - 1];
}

int DateToDayNumber(int year, int month, int day) {
    const unsigned char* lengths = kMonthLengthTable[IsLeapYear(year)];
    // Example: 2000-03-01 gives 730485 + 31 + 29 + 1 - 1 = 730545.
    long long dayNumber = DaysBeforeYear(year);
    for (int m = 1; m < month && m <= 12; ++m) {
        dayNumber += lengths[m - 1];
    }
    return static_cast<int>(dayNumber + day - 1);
}

int DayNumberOf(const CalendarDate& date) {
    return DateToDayNumber(date.Year, date.Month, date.Day);
}

bool IsDayNumberInRange(long long dayNumber) {
    return dayNumber >= kFirstDayNumber && dayNumber <= kLastDayNumber;
}

int DayNumberToDate(int dayNumber, CalendarDate& date) {
    if (!IsDayNumberInRange(dayNumber)) {
        date = CalendarDate{0, 0, 0};
        return dayNumber;
    }
    date.Month = 1;
    date.Day = 1;
    // dayNumber / 365 never lands below the true year, and the loop steps down at most kYearTries
    // - 1 = 9 times. At 4948669 the estimate is 13557, nine above 13548; the next day would need
    // ten steps, which is why kLastDayNumber ends there.
    int year = dayNumber / 365;
    for (int tries = 1; tries < kYearTries && DaysBeforeYear(year) > dayNumber; ++tries) {
        --year;
    }
    date.Year = year;
    int rest = static_cast<int>(dayNumber - DaysBeforeYear(year));
    const unsigned char* lengths = kMonthLengthTable[IsLeapYear(year)];
    int month = 1;
    // The month < 12 bound makes December take whatever remains.
    while (month < 12 && rest >= lengths[month - 1]) {
        rest -= lengths[month - 1];
        ++month;
    }
    date.Month = month;
    date.Day = rest + 1;
    // Converting back gives 0 when the year estimate was stepped down far enough.
    return dayNumber - DateToDayNumber(date.Year, date.Month, date.Day);
}

int DayOfWeek(int year, int month, int day) {
    // Moving January and February to the end of the previous year puts the leap day last. Example:
    // 2000-01-01 becomes month 13 of 1999: 35 + 1999 + 499 - 19 + 4 + 1 = 2519, and 2519 % 7 = 6,
    // Saturday.
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    // January and February of year 0 count as months 13 and 14 of year -1:
    // the divisions round down so that they keep the weekdays of the calendar.
    const int weekday = ((13 * month + 8) / 5 + year + FloorDivide(year, 4) -
                         FloorDivide(year, 100) + FloorDivide(year, 400) + day) %
                        7;
    // % keeps the sign of a negative sum, so such a result is shifted into 0 to 6.
    return weekday < 0 ? weekday + 7 : weekday;
}

// Tries the full year difference, then steps back a year when that anniversary lies after to.
// Example: from 2000-02-29 to 2001-02-27, the anniversary 2001-02-28 is later, so the result is 0
// years and 364 days.
void YearsDaysBetween(const CalendarDate& from, const CalendarDate& to, YearsDays& result) {
    int years = to.Year - from.Year;
    CalendarDate anniversary = Anniversary(from, from.Year + years);
    if (years > 0 && DayNumberOf(anniversary) > DayNumberOf(to)) {
        --years;
        anniversary = Anniversary(from, from.Year + years);
    }
    result.Years = years;
    result.Months = 0;
    result.Days = DayNumberOf(to) - DayNumberOf(anniversary);
}

// Stops at the first failure, so only one message is written. The month is checked before
// DaysInMonth is used for the day. Example: 2001, 2, 29 writes the day message with length 28 and
// returns 3.
int CheckDate(int year, int month, int day, char* out) {
    if (!IsYearInRange(year)) {
        WriteMessage(out, kYearRangeMessage);
        return 1;
    }
    if (!IsMonth(month)) {
        WriteMessage(out, kMonthRangeMessage);
        return 2;
    }
    const int length = DaysInMonth(year, month);
    if (day < 1 || day > length) {
        std::snprintf(out, kOutputSize, kDayRangeFormat, year, month, length);
        return 3;
    }
    return 0;
}

int CheckTime(int hour, int minute, int second, char* out) {
    // The unsigned casts reject negative pieces with the same comparison as the upper bound.
    if (static_cast<unsigned>(hour) > 99) {
        WriteMessage(out, kHourRangeMessage);
        return 1;
    }
    if (static_cast<unsigned>(minute) > 59) {
        WriteMessage(out, kMinuteRangeMessage);
        return 2;
    }
    if (static_cast<unsigned>(second) > 59) {
        WriteMessage(out, kSecondRangeMessage);
        return 3;
    }
    return 0;
}

int CheckDateTime(int year, int month, int day, int hour, int minute, int second, char* out) {
    const int dateCode = CheckDate(year, month, day, out);
    if (dateCode != 0) {
        return dateCode;
    }
    const int timeCode = CheckTime(hour, minute, second, out);
    // Time codes 1 to 3 become 4 to 6, so one result tells which piece failed.
    return timeCode == 0 ? 0 : timeCode + 3;
}

DigitField ReadDigitField(const unsigned char* raw, DigitFieldWidth width) {
    const int size = static_cast<int>(width);
    // Zero-initialised and sized for the widest field, so positions a short field leaves unfilled
    // stay zero and fail the digit test.
    char text[static_cast<int>(DigitFieldWidth::DateTimeMillisecond) + 1] = {};
    int length = 0;
    // Stops at the width or at the first zero byte, whichever comes first, so no raw byte past
    // either is read.
    while (length < size && raw[length] != 0) {
        text[length] = static_cast<char>(raw[length]);
        ++length;
    }
    DigitField field;
    if (length == 0) {
        field.Outcome = DigitFieldOutcome::Empty;
        return field;
    }
    // Tests every position up to the width, including those left zero. Example: "2024" for Date is
    // Malformed.
    for (int i = 0; i < size; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            field.Outcome = DigitFieldOutcome::Malformed;
            return field;
        }
    }
    field.Outcome = DigitFieldOutcome::Read;
    ReadPieces(text, width, field);
    return field;
}

const char* DigitFieldFormatMessage(DigitFieldWidth width) {
    switch (width) {
        case DigitFieldWidth::Time:
            return kTimeFieldMessage;
        case DigitFieldWidth::Date:
            return kDateFieldMessage;
        case DigitFieldWidth::TimeMillisecond:
            return kTimeMillisecondFieldMessage;
        case DigitFieldWidth::DateTime:
            return kDateTimeFieldMessage;
        case DigitFieldWidth::DateTimeMillisecond:
            return kDateTimeMillisecondFieldMessage;
    }
    return kDateFieldMessage;
}

bool ReadDigitFieldInto(const unsigned char* raw, DigitFieldWidth width, char* out,
                        DigitField& field) {
    field = ReadDigitField(raw, width);
    // Only a malformed field writes; an empty one leaves out untouched.
    if (field.Outcome == DigitFieldOutcome::Malformed) {
        WriteMessage(out, DigitFieldFormatMessage(width));
    }
    return field.Outcome == DigitFieldOutcome::Read;
}

bool ReadCheckedDate(const unsigned char* raw, char* out, CalendarDate& date) {
    DigitField field;
    if (!ReadDigitFieldInto(raw, DigitFieldWidth::Date, out, field) ||
        CheckDate(field.Year, field.Month, field.Day, out) != 0) {
        return false;
    }
    date = CalendarDate{field.Year, field.Month, field.Day};
    return true;
}

bool ReadCheckedTime(const unsigned char* raw, DigitFieldWidth width, char* out,
                     DigitField& field) {
    return ReadDigitFieldInto(raw, width, out, field) &&
           CheckTime(field.Hour, field.Minute, field.Second, out) == 0;
}

// Checked fields stay small: at most 99 * 3600 + 59 * 60 + 59 = 359999.
int SecondsOf(const DigitField& field) {
    return field.Hour * 3600 + field.Minute * 60 + field.Second;
}

}  // namespace valuetext
