#pragma once

#include <string>

// The countdown read out in Russian words with the right plural forms, e.g.
// "26 дней 9 часов 52 минуты 51 секунда" (UTF-8).
std::string SpokenCountdown(unsigned days, unsigned hours, unsigned minutes, unsigned seconds);
