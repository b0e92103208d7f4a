/*
 * Supplies the local date and time, either from the system real-time clock or from a source that
 * tests put in, and formats moments for display. The replaced source is a function-local static
 * guarded by a mutex; Now copies it under the lock and calls the copy after releasing it, so a
 * source that itself calls SetClockForTesting does not deadlock. ToLocalDateTime converts through
 * localtime_r, and FormatLocalTime builds its text on it.
 */
#include "platform/clock.h"

#include <time.h>

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& ClockMutex() {
    static std::mutex mutex;
    return mutex;
}

ClockSource& ReplacedClock() {
    static ClockSource source;
    return source;
}

LocalDateTime SystemNow() {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds are truncated to milliseconds: 123456789 ns gives 123.
    return ToLocalDateTime(now.tv_sec, static_cast<int>(now.tv_nsec / 1000000));
}

}  // namespace

LocalDateTime Now() {
    ClockSource source;
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        source = ReplacedClock();
    }
    // An empty source converts to false, so the system clock answers.
    return source ? source() : SystemNow();
}

void SetClockForTesting(ClockSource source) {
    std::lock_guard<std::mutex> lock(ClockMutex());
    ReplacedClock() = std::move(source);
}

LocalDateTime ToLocalDateTime(std::int64_t secondsSinceEpoch, int millisecond) {
    LocalDateTime result;
    const auto seconds = static_cast<time_t>(secondsSinceEpoch);
    struct tm local {};
    // When conversion fails, the defaults come back unchanged, including millisecond 0 whatever
    // was passed.
    if (localtime_r(&seconds, &local) == nullptr) return result;
    // tm_year counts years from 1900 and tm_mon months from 0, hence the two offsets.
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.millisecond = millisecond;
    result.weekday = local.tm_wday;
    return result;
}

const char* WeekdayName(int weekday) {
    if (weekday < 0 || weekday > 6) return "";
    return kWeekdayNames[weekday];
}

std::string FormatLocalTime(const char* pattern, std::int64_t secondsSinceEpoch) {
    const LocalDateTime t = ToLocalDateTime(secondsSinceEpoch);
    std::string text;
    for (const char* p = pattern; *p != '\0'; ++p) {
        // A trailing lone '%' reads the terminator as its field and lands in the default branch,
        // which copies the '%'; "%x" copies the '%' here and then the 'x' on the next pass.
        const char field = p[0] == '%' ? p[1] : '\0';
        int value = -1;
        switch (field) {
            case 'Y':
                value = t.year;
                break;
            case 'm':
                value = t.month;
                break;
            case 'd':
                value = t.day;
                break;
            case 'H':
                value = t.hour;
                break;
            case 'M':
                value = t.minute;
                break;
            case 'S':
                value = t.second;
                break;
            case 'a':
                text += WeekdayName(t.weekday);
                ++p;
                continue;
            case '%':
                text += '%';
                ++p;
                continue;
            default:
                text += *p;
                continue;
        }
        char digits[16];
        // Minute 5 becomes "05"; the year is padded to four digits.
        std::snprintf(digits, sizeof digits, field == 'Y' ? "%04d" : "%02d", value);
        text += digits;
        // Steps past the field letter that was just consumed.
        ++p;
    }
    return text;
}

}  // namespace platform
