#include "Platform.h"

namespace vcl::platform {

std::tm LocalCalendar(std::time_t seconds) {
    std::tm tm{};
    localtime_r(&seconds, &tm);
    return tm;
}

} // namespace vcl::platform
