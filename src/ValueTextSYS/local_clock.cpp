/*
 * Gives today's local calendar date from a clock function held in an atomic, which a test can
 * replace before any date is read.
 */
#include "ValueTextSYS/local_clock.h"

#include <atomic>

namespace valuetext {
namespace {

std::time_t SystemTime() { return std::time(nullptr); }

std::atomic<TimeSource> timeSource{SystemTime};

}  // namespace

void SetTimeSourceForTesting(TimeSource source) {
    timeSource.store(source != nullptr ? source : SystemTime);
}

CalendarDate TodayLocalDate() {
    const std::time_t now = timeSource.load()();
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        return CalendarDate{};
    }
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace valuetext
