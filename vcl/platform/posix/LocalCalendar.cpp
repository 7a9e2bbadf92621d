#include "Platform.h"

namespace vcl::platform {

std::tm LocalCalendar(std::time_t seconds) {
    std::tm tm{};
    // localtime_r takes the zone as it was at its first call; tzset looks again, so a zone
    // changed while the program runs counts from the next reading.
    tzset();
    localtime_r(&seconds, &tm);
    return tm;
}

} // namespace vcl::platform
