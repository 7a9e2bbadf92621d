#include "Calendar.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vcl::platform {

#ifdef _WIN32

// The C runtime keeps the zone it read at start; the system's current zone is asked for at every
// reading instead, with its daylight-saving rules for the moment's year.
std::tm LocalCalendar(std::time_t seconds) {
    constexpr long long UnixEpochInFileTime = 116444736000000000LL; // 1970-01-01 in 100 ns units
    const long long ticks = UnixEpochInFileTime + static_cast<long long>(seconds) * 10000000LL;
    FILETIME file;
    file.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME utc{}, local{};
    FileTimeToSystemTime(&file, &utc);
    DYNAMIC_TIME_ZONE_INFORMATION zone{};
    TIME_ZONE_INFORMATION rules{};
    if (GetDynamicTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID ||
        !GetTimeZoneInformationForYear(utc.wYear, &zone, &rules) ||
        !SystemTimeToTzSpecificLocalTime(&rules, &utc, &local))
        local = utc;
    std::tm tm{};
    tm.tm_year = local.wYear - 1900;
    tm.tm_mon = local.wMonth - 1;
    tm.tm_mday = local.wDay;
    tm.tm_wday = local.wDayOfWeek;
    tm.tm_hour = local.wHour;
    tm.tm_min = local.wMinute;
    tm.tm_sec = local.wSecond;
    return tm;
}

#else

std::tm LocalCalendar(std::time_t seconds) {
    std::tm tm{};
    // localtime_r takes the zone as it was at its first call; tzset looks again, so a zone
    // changed while the program runs counts from the next reading.
    tzset();
    localtime_r(&seconds, &tm);
    return tm;
}

#endif

} // namespace vcl::platform
