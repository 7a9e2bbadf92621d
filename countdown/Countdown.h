#pragma once

#include <string>

// The time left in whole days, hours, minutes and seconds, as the texts show it.
struct TCountdownCounts {
    unsigned Days = 0;
    unsigned Hours = 0;
    unsigned Minutes = 0;
    unsigned Seconds = 0;

    bool operator==(const TCountdownCounts &) const = default;
};

// What the board and the taskbar entry show for one reading of the local wall clock, and the
// counts they show, for what reads them otherwise (a screen reader's words).
struct TCountdownTexts {
    bool BeforeDecember = false;
    std::string DaysText;
    std::string HoursText;
    std::string MinutesText;
    std::string SecondsText;
    std::string TitleText;
    TCountdownCounts Counts;

    bool operator==(const TCountdownTexts &) const = default;
};

// The whole seconds from the given local time (fractions already dropped) to midnight at the end
// of 31 December, split into days, hours, minutes and seconds; none in January, when that
// midnight has passed. Pure: no clock is read here.
// month 1..12, day 1..31, hour 0..23, minute 0..59, second 0..59.
TCountdownTexts ComputeCountdown(unsigned month, unsigned day, unsigned hour, unsigned minute,
                                 unsigned second);
