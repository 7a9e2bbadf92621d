#pragma once

#include <string>

// What the board and the taskbar entry show for one reading of the local wall clock.
struct TCountdownTexts {
    bool BeforeDecember = false;
    std::string DaysText;
    std::string HoursText;
    std::string MinutesText;
    std::string SecondsText;
    std::string TitleText;

    bool operator==(const TCountdownTexts &) const = default;
};

// The whole seconds from the given local time (fractions already dropped) to midnight at the end
// of 31 December, split into days, hours, minutes and seconds; none in January, when that
// midnight has passed. Pure: no clock is read here.
// month 1..12, day 1..31, hour 0..23, minute 0..59, second 0..59.
TCountdownTexts ComputeCountdown(unsigned month, unsigned day, unsigned hour, unsigned minute,
                                 unsigned second);
