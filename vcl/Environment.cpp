/*
 * Answers questions about the time, the primary screen and the launch request, from a replaceable
 * function where one is set and otherwise from the system, Qt or the platform layer. Each setter
 * stores its function in a static that the matching query consults on every call, so a replacement
 * takes effect from the next query.
 */
#include "Environment.h"

#include "Platform.h"

#include <QGuiApplication>
#include <QScreen>

namespace vcl {

namespace {

// Made on first use and returned by reference, so the setter assigns to the very object that Now
// reads; while empty it tests false.
Environment::Clock &clockSource() {
    static Environment::Clock source;
    return source;
}

Environment::ScreenSize &screenSource() {
    static Environment::ScreenSize source;
    return source;
}

Environment::Launcher &launcherSource() {
    static Environment::Launcher source;
    return source;
}

} // namespace

std::chrono::system_clock::time_point Environment::Now() {
    return clockSource() ? clockSource()() : std::chrono::system_clock::now();
}

QSize Environment::PrimaryScreenSize() {
    if (screenSource()) return screenSource()();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen the size is invalid, -1 x -1, not 0 x 0.
    return screen ? screen->geometry().size() : QSize();
}

double Environment::PixelsPerInch() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Where Qt already maps logical to device pixels, it has scaled everything itself.
    if (!screen || screen->devicePixelRatio() > 1.0) return 96.0;
    return screen->logicalDotsPerInch();
}

ShowCommand Environment::LaunchRequest() {
    return launcherSource() ? launcherSource()() : platform::LaunchRequest();
}

// An empty clock brings the system clock back.
void Environment::SetClock(Clock clock) {
    clockSource() = std::move(clock);
}
void Environment::SetScreenSize(ScreenSize size) {
    screenSource() = std::move(size);
}
void Environment::SetLaunchRequest(Launcher launcher) {
    launcherSource() = std::move(launcher);
}

LocalTime ToLocalTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // Floor, unlike a cast, rounds down before 1970 too, keeping milliseconds within 0 to 999:
    // -0.25 s gives second -1 and 750 ms.
    const auto whole = floor<seconds>(t);
    const std::time_t seconds = system_clock::to_time_t(whole);
    const std::tm tm = platform::LocalCalendar(seconds);
    LocalTime local;
    local.month = static_cast<unsigned>(tm.tm_mon + 1);
    local.day = static_cast<unsigned>(tm.tm_mday);
    local.hour = static_cast<unsigned>(tm.tm_hour);
    local.minute = static_cast<unsigned>(tm.tm_min);
    // A leap second reads as the last ordinary second of its minute.
    local.second = static_cast<unsigned>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
    local.millisecond = static_cast<unsigned>(duration_cast<milliseconds>(t - whole).count());
    return local;
}

} // namespace vcl
