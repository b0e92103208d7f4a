#pragma once

// The local date and time with milliseconds. Tests replace the clock so that
// every time stamp is known in advance.

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// A local date and time.
struct LocalDateTime {
    int year = 1970;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    int weekday = 4;  // 0 Sunday .. 6 Saturday
};

// A source of the current local time.
using ClockSource = std::function<LocalDateTime()>;

// The current local date and time from the clock in use (the system clock unless replaced).
LocalDateTime Now();
// Replaces the clock (for tests); an empty source restores the system clock.
void SetClockForTesting(ClockSource source);
// The local date and time of a moment given as seconds since 1970 (UTC) and milliseconds.
LocalDateTime ToLocalDateTime(std::int64_t secondsSinceEpoch, int millisecond = 0);

// Japanese weekday names as CP932 texts, Sunday first: 日 月 火 水 木 金 土.
inline constexpr const char* kWeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};
// The weekday name of weekday 0-6 (Sunday first); "" for any other number.
const char* WeekdayName(int weekday);

// The local time of a moment (seconds since 1970) laid out by `pattern`, the one date formatter
// of the console's lists and dumps: %Y (four digits), %m, %d, %H, %M, %S (two digits) and %a
// (the Japanese weekday name) are replaced and %% is one '%'; every other byte is copied.
std::string FormatLocalTime(const char* pattern, std::int64_t secondsSinceEpoch);

}  // namespace platform
