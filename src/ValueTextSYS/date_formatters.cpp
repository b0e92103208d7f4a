/*
 * Formats YYYYMMDD and HHMMSS digit fields read from the raw buffer, or the scalar value, as text:
 * second counts, distances from today's local date, weekday and zodiac names, Japanese era dates
 * and years, a date shifted by a day count, and day numbers. Date formatters read and check the
 * field first and return 0 when that fails. Era formatters look the date up in one table of
 * contiguous ranges keyed by YYYYMMDD numbers.
 */
#include "ValueTextSYS/date_formatters.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/calendar.h"
#include "ValueTextSYS/local_clock.h"

namespace valuetext {
namespace {

// Indexed by DayOfWeek's result, starting with 日.
constexpr const char* kWeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

// Indexed by year % 12: 2020 % 12 = 4 selects ね.
constexpr const char* kZodiacAnimals[12] = {"さる", "とり",   "いぬ", "いのしし", "ね",   "うし",
                                            "とら", "うさぎ", "たつ", "へび",     "うま", "ひつじ"};

// Dates are compared as YYYYMMDD numbers, the order of the field texts.
struct Era {
    int FirstDay;
    int LastDay;
    int Offset;
    const char* FirstYearText;
    const char* Name;
    const char* BeforeText;
};

// Ranges are contiguous and ascending and the last is open-ended, so EraOf fails only before the
// first era's start. year - Offset is the era year: 1989 - 1988 = 1.
constexpr Era kEras[] = {
    {18680125, 19120729, 1867, "明治元年", "明治", "明治以前"},
    {19120730, 19261224, 1911, "大正元年", "大正", "大正以前"},
    {19261225, 19890107, 1925, "昭和元年", "昭和", "昭和以前"},
    {19890108, 20190430, 1988, "平成元年", "平成", "平成以前"},
    {20190501, INT_MAX, 2018, "令和元年", "令和", "令和以前"},
};

enum EraIndex { kMeiji, kTaisho, kShowa, kHeisei, kReiwa };

constexpr int kEraYearTextSize = 32;

// Example: 2019-05-01 gives 20190501; numeric order is date order while month and day stay below
// 100.
int DateKey(const CalendarDate& date) { return date.Year * 10000 + date.Month * 100 + date.Day; }

// Reads the HHMMSS field and checks it; returns the second count, or -1 when
// a message (or nothing) was written.
int ReadCheckedTimeSeconds(const unsigned char* raw, char* out) {
    DigitField time;
    return ReadCheckedTime(raw, DigitFieldWidth::Time, out, time) ? SecondsOf(time) : -1;
}

void WriteEraYear(const Era& era, int year, char* text) {
    const int eraYear = year - era.Offset;
    // The first year uses its own text: 2019 gives 令和元年, 2020 gives 令和2年.
    if (eraYear == 1) {
        std::snprintf(text, kEraYearTextSize, "%s", era.FirstYearText);
    } else {
        std::snprintf(text, kEraYearTextSize, "%s%d年", era.Name, eraYear);
    }
}

int FormatYearOfEra(const Era& era, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    // Only the era's start is checked: a date after LastDay keeps counting in this era, so 2000 as
    // Showa gives 昭和75年.
    if (DateKey(date) < era.FirstDay) {
        return std::snprintf(out, kOutputSize, "%s", era.BeforeText);
    }
    char eraYear[kEraYearTextSize];
    WriteEraYear(era, date.Year, eraYear);
    return std::snprintf(out, kOutputSize, "%s", eraYear);
}

const Era* EraOf(int dateKey) {
    // Linear scan in table order; the first range holding the key wins.
    for (const Era& era : kEras) {
        if (era.FirstDay <= dateKey && dateKey <= era.LastDay) {
            return &era;
        }
    }
    return nullptr;
}

}  // namespace

int FormatTimeFieldSeconds(unsigned int, const unsigned char* raw, char* out) {
    const int seconds = ReadCheckedTimeSeconds(raw, out);
    // A negative count marks a failed read; whatever the reader wrote stays in out.
    return seconds < 0 ? 0 : std::snprintf(out, kOutputSize, "%d", seconds);
}

int FormatTimeFieldSecondsHex(unsigned int, const unsigned char* raw, char* out) {
    const int seconds = ReadCheckedTimeSeconds(raw, out);
    // Example: 01:00:00 gives 3600, printed 0xE10.
    return seconds < 0 ? 0
                       : std::snprintf(out, kOutputSize, "0x%X", static_cast<unsigned>(seconds));
}

int FormatDaysFromToday(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    // Today minus the date: a past date counts up, a future one prints its magnitude after あと.
    const int days = DayNumberOf(TodayLocalDate()) - DayNumberOf(date);
    if (days >= 0) {
        return std::snprintf(out, kOutputSize, "%d日", days);
    }
    return std::snprintf(out, kOutputSize, "あと %d日", -days);
}

int FormatYearsDaysFromToday(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    const CalendarDate today = TodayLocalDate();
    YearsDays difference;
    // The two dates are ordered so YearsDaysBetween gets the earlier one first.
    if (DayNumberOf(today) >= DayNumberOf(date)) {
        YearsDaysBetween(date, today, difference);
        return std::snprintf(out, kOutputSize, "%d年%d日\n", difference.Years, difference.Days);
    }
    YearsDaysBetween(today, date, difference);
    return std::snprintf(out, kOutputSize, "あと %d年%d日\n", difference.Years, difference.Days);
}

int FormatWeekday(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    return std::snprintf(out, kOutputSize, "%s曜日",
                         kWeekdayNames[DayOfWeek(date.Year, date.Month, date.Day)]);
}

int FormatEraDate(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    const Era* era = EraOf(DateKey(date));
    if (era == nullptr) {
        // Only dates before 1868-01-25 reach here, since the last range runs to INT_MAX.
        return std::snprintf(out, kOutputSize, "%s", kEras[kMeiji].BeforeText);
    }
    char eraYear[kEraYearTextSize];
    WriteEraYear(*era, date.Year, eraYear);
    return std::snprintf(out, kOutputSize, "%s%d月%d日", eraYear, date.Month, date.Day);
}

int FormatMeijiYear(unsigned int, const unsigned char* raw, char* out) {
    return FormatYearOfEra(kEras[kMeiji], raw, out);
}

int FormatTaishoYear(unsigned int, const unsigned char* raw, char* out) {
    return FormatYearOfEra(kEras[kTaisho], raw, out);
}

int FormatShowaYear(unsigned int, const unsigned char* raw, char* out) {
    return FormatYearOfEra(kEras[kShowa], raw, out);
}

int FormatHeiseiYear(unsigned int, const unsigned char* raw, char* out) {
    return FormatYearOfEra(kEras[kHeisei], raw, out);
}

int FormatReiwaYear(unsigned int, const unsigned char* raw, char* out) {
    return FormatYearOfEra(kEras[kReiwa], raw, out);
}

int FormatGregorianYear(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    return std::snprintf(out, kOutputSize, "%d年", date.Year);
}

int FormatZodiacAnimal(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    return std::snprintf(out, kOutputSize, "%s", kZodiacAnimals[date.Year % 12]);
}

int FormatSignedDecimal(unsigned int value, const unsigned char*, char* out) {
    // The scalar's bits as a signed 32-bit value: 0xFFFFFFFF prints -1.
    return std::snprintf(out, kOutputSize, "%d", static_cast<std::int32_t>(value));
}

int FormatHexadecimal(unsigned int value, const unsigned char*, char* out) {
    return std::snprintf(out, kOutputSize, "0x%X", value);
}

int FormatDatePlusDays(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    std::int32_t count;
    // The 32-bit count follows the date field in host byte order; memcpy reads it with no
    // alignment needed.
    std::memcpy(&count, raw + static_cast<int>(DigitFieldWidth::Date), sizeof count);
    // The magnitude of INT_MIN does not fit an int: count in 64 bits.
    const long long magnitude = count < 0 ? -static_cast<long long>(count) : count;
    // Only the magnitude is added, so -5 moves the date 5 days later, as 5 does.
    const long long target = DayNumberOf(date) + magnitude;
    // The range check comes before the narrowing cast to int.
    if (!IsDayNumberInRange(target)) {
        return std::snprintf(out, kOutputSize, "%s", kYearRangeMessage);
    }
    CalendarDate shifted;
    DayNumberToDate(static_cast<int>(target), shifted);
    return std::snprintf(out, kOutputSize, "%d年%d月%d日", shifted.Year, shifted.Month,
                         shifted.Day);
}

int FormatDateDayNumber(unsigned int, const unsigned char* raw, char* out) {
    CalendarDate date;
    if (!ReadCheckedDate(raw, out, date)) {
        return 0;
    }
    return std::snprintf(out, kOutputSize, "%d 日", DayNumberOf(date));
}

}  // namespace valuetext
