// The local clock of the date types. Tests replace the time source so that
// "today" is fixed; the conversion to local time follows the TZ setting.
#pragma once

#include <ctime>

#include "ValueTextSYS/calendar.h"

namespace valuetext {

using TimeSource = std::time_t (*)();

// Replaces the time source (the system clock by default); nullptr restores
// the system clock. For tests.
void SetTimeSourceForTesting(TimeSource source);

// Today's local date from the time source in use (0000-01-01 when the time
// cannot be converted).
CalendarDate TodayLocalDate();

}  // namespace valuetext
