// The local clock of the date types. Tests replace the time source so that
// "today" is fixed; the conversion to local time follows the TZ setting.
#pragma once

#include <ctime>

#include "ValueTextSYS/calendar.h"

namespace valuetext {

using TimeSource = std::time_t (*)();

// The current time from the source in use (the system clock by default).
std::time_t CurrentTime();

// Replaces the time source; nullptr restores the system clock. For tests.
void SetTimeSourceForTesting(TimeSource source);

// CurrentTime() as the local broken-down time; false when it cannot be converted.
bool CurrentLocalTime(std::tm& local);

// Today's local date (0000-01-01 when the clock cannot be converted).
CalendarDate TodayLocalDate();

}  // namespace valuetext
