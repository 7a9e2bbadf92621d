#pragma once

#include <array>
#include <string>

// The four counts of the countdown in Russian words, each with its unit in the right plural
// form, e.g. {"26 дней", "9 часов", "52 минуты", "51 секунда"} (UTF-8).
std::array<std::string, 4> SpokenCounts(unsigned days, unsigned hours, unsigned minutes,
                                        unsigned seconds);
