/*
 * Builds each phrase from a number and one of three Russian noun forms, picked by the number's
 * last digits.
 */
#include "Spoken.h"

namespace {

// The forms after 1, after 2 to 4, and after 5 to 20 and 0.
struct Noun {
    const char *one, *few, *many;
};

constexpr Noun Days{"день", "дня", "дней"};
constexpr Noun Hours{"час", "часа", "часов"};
constexpr Noun Minutes{"минута", "минуты", "минут"};
constexpr Noun Seconds{"секунда", "секунды", "секунд"};

std::string counted(unsigned n, const Noun &noun) {
    // The last two digits are tested first because 11 to 14 break the rule of the last digit: 12
    // gives "12 дней", while 22 gives "22 дня" and 21 gives "21 день". 0 falls through to the last
    // form.
    const unsigned lastTwo = n % 100, last = n % 10;
    const char *form = (lastTwo >= 11 && lastTwo <= 14) ? noun.many
                       : last == 1                      ? noun.one
                       : (last >= 2 && last <= 4)       ? noun.few
                                                        : noun.many;
    return std::to_string(n) + " " + form;
}

} // namespace

std::array<std::string, 4> SpokenCounts(unsigned days, unsigned hours, unsigned minutes,
                                        unsigned seconds) {
    return {counted(days, Days), counted(hours, Hours), counted(minutes, Minutes),
            counted(seconds, Seconds)};
}
