#pragma once

#include "Launch.h"

#include <QRect>

#include <chrono>
#include <functional>

class QObject;

namespace vcl {

// The inputs the program takes from its surroundings. Each is read here and nowhere else, so a
// test can put its own source in place for the duration of a scope.
class Environment {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using ScreenGeometry = std::function<QRect()>;
    using Launcher = std::function<ShowCommand()>;

    // The wall clock.
    static std::chrono::system_clock::time_point Now();
    // The primary screen's place on the desktop and its size in pixels; empty while there is no
    // screen at all (every monitor switched off or unplugged).
    static QRect PrimaryScreenGeometry();
    // Calls changed, while context lives, whenever the primary screen or its geometry may have
    // changed: a monitor arrived or went, another became the primary, one was resized or moved;
    // also when the system reports a change of its displays after which it may have moved the
    // program's windows itself (Windows).
    static void WatchPrimaryScreen(QObject *context, std::function<void()> changed);
    // The primary screen's pixels per inch, as far as the program itself has to scale for it.
    static double PixelsPerInch();
    // The launcher's request.
    static ShowCommand LaunchRequest();

    static void SetClock(Clock clock);
    // Puts a source of the primary screen's geometry in place, and tells the watchers.
    static void SetScreenGeometry(ScreenGeometry geometry);
    static void SetLaunchRequest(Launcher launcher);
};

// A wall-clock reading broken down in the local time zone.
struct LocalTime {
    unsigned month = 1;  // 1..12
    unsigned day = 1;    // 1..31
    unsigned hour = 0;   // 0..23
    unsigned minute = 0; // 0..59
    unsigned second = 0; // 0..59
    unsigned millisecond = 0;
};

LocalTime ToLocalTime(std::chrono::system_clock::time_point t);

// One reading of the local wall clock.
inline LocalTime LocalNow() {
    return ToLocalTime(Environment::Now());
}

} // namespace vcl
