#include "Countdown.h"

namespace {

constexpr long SecondsPerDay = 24L * 60 * 60;

std::string twoDigits(long value) {
    return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

} // namespace

TCountdownTexts ComputeCountdown(unsigned month, unsigned day, unsigned hour, unsigned minute,
                                 unsigned second) {
    const long elapsedToday = (hour * 60L + minute) * 60L + second;
    // In January the New Year has come and nothing is left. Any other month is counted as if it
    // had 31 days, so the count ends on its day 31.
    const long left = month == 1 ? 0 : (31L - day) * SecondsPerDay + (SecondsPerDay - elapsedToday);

    TCountdownTexts t;
    t.BeforeDecember = month < 12;
    t.Counts = {unsigned(left / SecondsPerDay), unsigned(left % SecondsPerDay / 3600),
                unsigned(left % 3600 / 60), unsigned(left % 60)};
    t.DaysText = std::to_string(t.Counts.Days);
    t.HoursText = twoDigits(t.Counts.Hours);
    t.MinutesText = twoDigits(t.Counts.Minutes);
    t.SecondsText = twoDigits(t.Counts.Seconds);
    t.TitleText =
        t.DaysText + "d:" + t.HoursText + "h:" + t.MinutesText + "m:" + t.SecondsText + "s";
    return t;
}
