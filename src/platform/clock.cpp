#include "platform/clock.h"

#include <time.h>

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
    return ToLocalDateTime(now.tv_sec, static_cast<int>(now.tv_nsec / 1000000));
}

}  // namespace

LocalDateTime Now() {
    ClockSource source;
    {
        std::lock_guard<std::mutex> lock(ClockMutex());
        source = ReplacedClock();
    }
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
    if (localtime_r(&seconds, &local) == nullptr) return result;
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

}  // namespace platform
