/*
 * Turns fixed-width digit fields in the raw buffer into day or second distances and into
 * spreadsheet serial numbers, and turns a serial number scanned from the raw text back into date
 * and time texts. Serial-to-text formatters split the number into whole days and a microsecond
 * fraction, write the date and the rounded time of day into separate 64-byte texts, then join them
 * into out. Text-to-serial formatters read and check a field, count its days with SerialDayCount
 * and add the time as a fraction of a day. Each public formatter returns snprintf's count, or 0
 * after a failed read.
 */
#include "ValueTextSYS/date_differences.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/calendar.h"
#include "ValueTextSYS/number_text.h"

namespace valuetext {
namespace {

constexpr long long kMicrosecondsPerDay = 86400000000LL;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kMillisecondsPerDay = 86400000.0;

// Serial numbers at or beyond this magnitude name no day the calendar can
// convert; they, and values that are not finite, show the empty date
// "0年0月0日" at 00:00:00 instead of overflowing a 64-bit integer.
constexpr double kSerialMagnitudeLimit = 1e15;

constexpr char kLeapDayOf1900Text[] = "1900年02月29日";

// A text short enough for a date or a time of day.
constexpr int kPartTextSize = 64;

int WriteText(char* out, const char* text) { return std::snprintf(out, kOutputSize, "%s", text); }

// --- Differences ------------------------------------------------------------

bool ReadCheckedDatePair(const unsigned char* raw, char* out, CalendarDate& a, CalendarDate& b) {
    constexpr int kSecondField = static_cast<int>(DigitFieldWidth::Date);
    // The second date starts one Date field width past the first; && stops at the first failed
    // read, so b is read only once a has passed.
    return ReadCheckedDate(raw, out, a) && ReadCheckedDate(raw + kSecondField, out, b);
}

// The magnitude of the second count from the first time field to the second.
bool ReadSecondDistance(const unsigned char* raw, char* out, int& distance) {
    constexpr int kSecondField = static_cast<int>(DigitFieldWidth::Time);
    DigitField first;
    DigitField second;
    if (!ReadCheckedTime(raw, DigitFieldWidth::Time, out, first) ||
        !ReadCheckedTime(raw + kSecondField, DigitFieldWidth::Time, out, second)) {
        return false;
    }
    // The absolute value makes the order of the two fields irrelevant, so no sign is ever shown:
    // 10:00:00 and 09:00:00 give 3600 either way round.
    distance = std::abs(SecondsOf(second) - SecondsOf(first));
    return true;
}

// --- Day numbers and serial numbers as dates ---------------------------------

// "%d年%d月%d日" of the date of day number |dayNumber|. 0, and day numbers the
// calendar cannot convert, give 0年0月0日.
int WriteDateOfDayNumber(long long dayNumber, char* out, int size) {
    // A negative day number is shown as the date of its magnitude.
    if (dayNumber < 0) dayNumber = -dayNumber;
    CalendarDate date{0, 0, 0};
    if (dayNumber != 0 && IsDayNumberInRange(dayNumber)) {
        DayNumberToDate(static_cast<int>(dayNumber), date);
    }
    return std::snprintf(out, size, "%d年%d月%d日", date.Year, date.Month, date.Day);
}

struct SerialNumber {
    long long wholeDays = 0;     // truncated toward zero
    long long microseconds = 0;  // of the fraction's magnitude: 0 to one day
};

// Splits a serial into truncated whole days and the microseconds of its fraction, the product
// being truncated too. Example: 61.75 gives 61 days and 0.75 × 86,400,000,000 = 64,800,000,000 µs
// (18:00:00); -1.25 gives -1 days and 21,600,000,000 µs (06:00:00).
SerialNumber SplitSerialNumber(double serial) {
    if (!std::isfinite(serial) || std::fabs(serial) >= kSerialMagnitudeLimit) {
        // The limit itself comes back as the day count, with no time, so the date writer later
        // meets a day number it cannot convert.
        return {static_cast<long long>(kSerialMagnitudeLimit), 0};
    }
    const double whole = std::trunc(serial);
    // A negative serial keeps its time of day in the fraction's magnitude, as
    // its date keeps the magnitude of its day.
    const double fraction = std::fabs(serial - whole);
    return {static_cast<long long>(whole),
            static_cast<long long>(fraction * static_cast<double>(kMicrosecondsPerDay))};
}

SerialNumber ReadSerialNumber(const unsigned char* raw) {
    return SplitSerialNumber(ScanDouble(raw));
}

void WriteSerialDate(long long wholeDays, char* text) {
    // Serial 60 gets fixed text, and later serials drop one day before conversion. Example: 61
    // becomes 60 + kSerialDayZero, 60 days after 1899-12-31, which is 1900-03-01; -1 becomes
    // 1899-12-30.
    if (wholeDays == 60) {
        std::snprintf(text, kPartTextSize, "%s", kLeapDayOf1900Text);
        return;
    }
    if (wholeDays > 60) --wholeDays;
    WriteDateOfDayNumber(wholeDays + kSerialDayZero, text, kPartTextSize);
}

struct TimeOfDay {
    long long seconds = 0;
    int milliseconds = 0;
};

TimeOfDay SplitMicroseconds(long long microseconds) {
    // Whole seconds and truncated milliseconds: 1,999,600 µs gives 1 s and 999 ms.
    const long long seconds = microseconds / 1000000;
    return {seconds, static_cast<int>((microseconds - seconds * 1000000) / 1000)};
}

TimeOfDay RoundedToSeconds(long long microseconds) {
    TimeOfDay time = SplitMicroseconds(microseconds);
    // Rounds on the already truncated millisecond, so 1,499,600 µs gives 1 s while 1,500,000 µs
    // gives 2 s.
    if (time.milliseconds >= 500) ++time.seconds;
    time.milliseconds = 0;
    return time;
}

TimeOfDay RoundedToMilliseconds(long long microseconds) {
    TimeOfDay time = SplitMicroseconds(microseconds);
    // Rounds on the sub-millisecond remainder and carries: 1,999,600 µs gives 999 + 1 = 1000 ms,
    // which becomes 2 s and 0 ms.
    if (microseconds % 1000 >= 500) ++time.milliseconds;
    if (time.milliseconds >= 1000) {
        time.milliseconds -= 1000;
        ++time.seconds;
    }
    return time;
}

// A count that rounds up to a whole day is written 24:00:00.
void WriteTimeOfDay(const TimeOfDay& time, char* text) {
    // The count is at most one day of seconds, so int holds it; hours are not wrapped, which is
    // how 86,400 s reads 24:00:00.
    const int seconds = static_cast<int>(time.seconds);
    std::snprintf(text, kPartTextSize, "%02d:%02d:%02d", seconds / 3600, seconds % 3600 / 60,
                  seconds % 60);
}

// --- Digit fields as serial numbers ------------------------------------------

// The date part of a digit field as the serial conversions read it: any day
// counts, but a month outside 1 to 12 names no month and gets its message.
bool ReadSerialField(const unsigned char* raw, DigitFieldWidth width, char* out,
                     DigitField& field) {
    // Only the month is checked here; the day is left for SerialDayCount to count on from the
    // month's start.
    if (!ReadDigitFieldInto(raw, width, out, field)) return false;
    if (field.Month < 1 || field.Month > 12) {
        WriteText(out, kMonthRangeMessage);
        return false;
    }
    return true;
}

double MillisecondsOf(const DigitField& field) {
    // Seconds of the day times 1000 plus the field's milliseconds: 12:00:00.250 gives 43,200,250.
    return static_cast<double>(SecondsOf(field)) * 1000 + field.Millisecond;
}

int WriteSerial(char* out, double serial) {
    // Width 20 with 12 decimals: 61.5 prints as five spaces and then 61.500000000000.
    return std::snprintf(out, kOutputSize, "%20.12lf", serial);
}

}  // namespace

int SerialDayCount(int year, int month, int day) {
    // Example: 1900-03-01 is 60 days after day zero, raised to 61 to leave serial 60 for the
    // missing leap day; 1900-02-28 gives 59 and stays.
    int count = DateToDayNumber(year, month, day) - kSerialDayZero;
    if (count >= 60) ++count;
    return count;
}

int FormatDayDifference(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate a;
    CalendarDate b;
    if (!ReadCheckedDatePair(raw, out, a, b)) return 0;
    // Positive when b is later; when b comes first the magnitude follows あと, e.g. b three days
    // before a gives あと 3日.
    const int days = DayNumberOf(b) - DayNumberOf(a);
    if (days >= 0) return std::snprintf(out, kOutputSize, "%d日", days);
    return std::snprintf(out, kOutputSize, "あと %d日", -days);
}

int FormatYearsDaysDifference(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate a;
    CalendarDate b;
    if (!ReadCheckedDatePair(raw, out, a, b)) return 0;
    YearsDays difference;
    // YearsDaysBetween always gets the earlier date first; which way round decides the あと prefix.
    // Both texts end in a newline.
    if (DayNumberOf(b) >= DayNumberOf(a)) {
        YearsDaysBetween(a, b, difference);
        return std::snprintf(out, kOutputSize, "%d年%d日\n", difference.Years, difference.Days);
    }
    YearsDaysBetween(b, a, difference);
    return std::snprintf(out, kOutputSize, "あと %d年%d日\n", difference.Years, difference.Days);
}

int FormatSecondDifference(unsigned int, const unsigned char* raw, char* out) {
    int distance = 0;
    if (!ReadSecondDistance(raw, out, distance)) return 0;
    return std::snprintf(out, kOutputSize, "%d (秒)", distance);
}

int FormatTimeDifference(unsigned int, const unsigned char* raw, char* out) {
    int distance = 0;
    if (!ReadSecondDistance(raw, out, distance)) return 0;
    // Example: a distance of 3725 s prints 01:02:05.
    return std::snprintf(out, kOutputSize, "%02d:%02d:%02d", distance / 3600, distance % 3600 / 60,
                         distance % 60);
}

// Only the scalar value is read; the raw buffer is ignored.
int FormatDayNumberDate(unsigned int value, const unsigned char*, char* out) {
    // A signed 32-bit day number; its magnitude is taken in 64 bits, so the
    // most negative value has one too.
    return WriteDateOfDayNumber(static_cast<int>(value), out, kOutputSize);
}

int FormatSerialDateTime(unsigned int, const unsigned char* raw, char* out) {
    const SerialNumber serial = ReadSerialNumber(raw);
    char date[kPartTextSize];
    char time[kPartTextSize];
    WriteSerialDate(serial.wholeDays, date);
    // Seconds are rounded before writing; a fraction within half a second of the next day prints
    // 24:00:00 beside the same date.
    WriteTimeOfDay(RoundedToSeconds(serial.microseconds), time);
    return std::snprintf(out, kOutputSize, "%s %s", date, time);
}

int FormatSerialDate(unsigned int, const unsigned char* raw, char* out) {
    char date[kPartTextSize];
    WriteSerialDate(ReadSerialNumber(raw).wholeDays, date);
    return WriteText(out, date);
}

int FormatSerialTime(unsigned int, const unsigned char* raw, char* out) {
    char time[kPartTextSize];
    WriteTimeOfDay(RoundedToSeconds(ReadSerialNumber(raw).microseconds), time);
    return WriteText(out, time);
}

int FormatSerialDateTimeMillisecond(unsigned int, const unsigned char* raw, char* out) {
    const SerialNumber serial = ReadSerialNumber(raw);
    // Rounded once and used for both the HH:MM:SS text and the three millisecond digits, so a
    // carry reaches the seconds before they are written.
    const TimeOfDay rounded = RoundedToMilliseconds(serial.microseconds);
    char date[kPartTextSize];
    char time[kPartTextSize];
    WriteSerialDate(serial.wholeDays, date);
    WriteTimeOfDay(rounded, time);
    return std::snprintf(out, kOutputSize, "%s %s.%03d", date, time, rounded.milliseconds);
}

int FormatSerialTimeMillisecond(unsigned int, const unsigned char* raw, char* out) {
    const TimeOfDay rounded = RoundedToMilliseconds(ReadSerialNumber(raw).microseconds);
    char time[kPartTextSize];
    WriteTimeOfDay(rounded, time);
    return std::snprintf(out, kOutputSize, "%s.%03d", time, rounded.milliseconds);
}

int FormatDateTimeAsSerial(unsigned int, const unsigned char* raw, char* out) {
    DigitField field;
    if (!ReadSerialField(raw, DigitFieldWidth::DateTime, out, field)) return 0;
    // The time is checked only after the month, so a bad month's message wins over a bad time's.
    if (CheckTime(field.Hour, field.Minute, field.Second, out) != 0) return 0;
    const int days = SerialDayCount(field.Year, field.Month, field.Day);
    // Example: 1900-03-01 12:00:00 gives 61 + 43,200 / 86,400 = 61.5.
    return WriteSerial(out, days + SecondsOf(field) / kSecondsPerDay);
}

int FormatDateAsSerial(unsigned int, const unsigned char* raw, char* out) {
    DigitField field;
    if (!ReadSerialField(raw, DigitFieldWidth::Date, out, field)) return 0;
    return std::snprintf(out, kOutputSize, "%d",
                         SerialDayCount(field.Year, field.Month, field.Day));
}

int FormatTimeAsSerial(unsigned int, const unsigned char* raw, char* out) {
    DigitField field;
    if (!ReadCheckedTime(raw, DigitFieldWidth::Time, out, field)) return 0;
    // A time alone gives only the fraction: 06:00:00 gives 0.25.
    return WriteSerial(out, SecondsOf(field) / kSecondsPerDay);
}

int FormatDateTimeMillisecondAsSerial(unsigned int, const unsigned char* raw, char* out) {
    DigitField field;
    if (!ReadSerialField(raw, DigitFieldWidth::DateTimeMillisecond, out, field)) return 0;
    if (CheckTime(field.Hour, field.Minute, field.Second, out) != 0) return 0;
    const int days = SerialDayCount(field.Year, field.Month, field.Day);
    // Milliseconds over the milliseconds of a day: 1900-01-01 00:00:00.500 gives 1 + 500 /
    // 86,400,000.
    return WriteSerial(out, days + MillisecondsOf(field) / kMillisecondsPerDay);
}

int FormatTimeMillisecondAsSerial(unsigned int, const unsigned char* raw, char* out) {
    DigitField field;
    if (!ReadCheckedTime(raw, DigitFieldWidth::TimeMillisecond, out, field)) return 0;
    return WriteSerial(out, MillisecondsOf(field) / kMillisecondsPerDay);
}

}  // namespace valuetext
