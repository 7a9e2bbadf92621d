#pragma once

#include <ctime>

namespace vcl::platform {

// The calendar date and time of day of a moment in the time zone the system has at this moment,
// so that a change of zone is followed from the next reading on.
std::tm LocalCalendar(std::time_t seconds);

} // namespace vcl::platform
