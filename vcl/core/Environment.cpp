/*
 * Answers for the clock, the screen and the launch request from a source put in place by a setter,
 * or from the system while that source is empty. Screen watchers share one list: Qt's signals, the
 * platform's display reports and SetScreenGeometry all lead to tellScreenWatchers, which calls
 * them. ToLocalTime breaks a clock reading down into local calendar fields.
 */
#include "Environment.h"

#include "Calendar.h"
#include "DisplayChanges.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include <vector>

namespace vcl {

namespace {

Environment::Clock &clockSource() {
    static Environment::Clock source;
    return source;
}

Environment::ScreenGeometry &screenSource() {
    static Environment::ScreenGeometry source;
    return source;
}

struct ScreenWatcher {
    QPointer<QObject> context;
    std::function<void()> changed;
};

std::vector<ScreenWatcher> &screenWatchers() {
    static std::vector<ScreenWatcher> watchers;
    return watchers;
}

void tellScreenWatchers() {
    auto &watchers = screenWatchers();
    std::erase_if(watchers, [](const ScreenWatcher &w) { return !w.context; });
    // A watcher may add another while it is told.
    const std::vector<ScreenWatcher> now = watchers;
    // The context is looked at again before each call, since a watcher told earlier in this round
    // may have destroyed it.
    for (const ScreenWatcher &w : now)
        if (w.context) w.changed();
}

void watchScreen(QScreen *screen) {
    QObject::connect(screen, &QScreen::geometryChanged, qGuiApp, tellScreenWatchers);
}

// Qt's own screens, and the system's reports of its displays, followed from the first watcher on.
void followQtScreens() {
    static bool following = false;
    // Without an application object the flag stays unset, so a later watcher tries again. Once
    // set, it keeps the signals from being connected twice, which would tell the watchers twice of
    // one change.
    if (following || !qGuiApp) return;
    following = true;
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp, [](QScreen *screen) {
        // The loop above reached only the screens present then; a new one needs its own geometry
        // connection.
        watchScreen(screen);
        tellScreenWatchers();
    });
    QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, qGuiApp, tellScreenWatchers);
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, qGuiApp, tellScreenWatchers);
    platform::WatchDisplayChanges(qGuiApp, tellScreenWatchers);
}

Environment::Launcher &launcherSource() {
    static Environment::Launcher source;
    return source;
}

} // namespace

std::chrono::system_clock::time_point Environment::Now() {
    return clockSource() ? clockSource()() : std::chrono::system_clock::now();
}

QRect Environment::PrimaryScreenGeometry() {
    if (screenSource()) return screenSource()();
    // Without a monitor Qt stands in a screen of no size.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void Environment::WatchPrimaryScreen(QObject *context, std::function<void()> changed) {
    followQtScreens();
    // The callback is not run on registration, so a caller that needs the present geometry has to
    // read it itself.
    screenWatchers().push_back({context, std::move(changed)});
}

// A screen of 120 logical dots per inch gives 120 at a pixel ratio of 1, but 96 at a ratio of
// 1.25.
double Environment::PixelsPerInch() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Where Qt already maps logical to device pixels, it has scaled everything itself.
    if (!screen || screen->devicePixelRatio() > 1.0) return 96.0;
    return screen->logicalDotsPerInch();
}

ShowCommand Environment::LaunchRequest() {
    return launcherSource() ? launcherSource()() : platform::LaunchRequest();
}

void Environment::SetClock(Clock clock) {
    clockSource() = std::move(clock);
}
void Environment::SetScreenGeometry(ScreenGeometry geometry) {
    screenSource() = std::move(geometry);
    tellScreenWatchers();
}
void Environment::SetLaunchRequest(Launcher launcher) {
    launcherSource() = std::move(launcher);
}

LocalTime ToLocalTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // Rounded down, not toward zero, so that the remainder is never negative: a quarter second
    // before the epoch becomes second -1 and 750 ms, where truncation would leave -250 ms for the
    // unsigned field below.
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
