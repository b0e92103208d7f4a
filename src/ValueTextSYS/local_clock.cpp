#include "ValueTextSYS/local_clock.h"

#include <atomic>

namespace valuetext {
namespace {

std::time_t SystemTime() { return std::time(nullptr); }

std::atomic<TimeSource> timeSource{SystemTime};

}  // namespace

std::time_t CurrentTime() { return timeSource.load()(); }

void SetTimeSourceForTesting(TimeSource source) {
    timeSource.store(source != nullptr ? source : SystemTime);
}

bool CurrentLocalTime(std::tm& local) {
    const std::time_t now = CurrentTime();
    return localtime_r(&now, &local) != nullptr;
}

CalendarDate TodayLocalDate() {
    std::tm local{};
    if (!CurrentLocalTime(local)) {
        return CalendarDate{};
    }
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace valuetext
