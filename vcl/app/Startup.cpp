#include "Startup.h"

#include "Buses.h"
#include "EndRequests.h"
#include "ErrorOutput.h"
#include "Limits.h"
#include "Memory.h"
#include "Report.h"
#include "StandardStreams.h"
#include "WindowSystem.h"

#include <QApplication>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace vcl {

namespace {

// Until the toolkit runs, a fatal message of its own is about the window system, and what it and
// its libraries write to stderr is held: should no window system start, the one line of the
// failure stands alone.
std::atomic<bool> toolkitRunning = false;
std::atomic<platform::ErrorOutputHold *> startOutput = nullptr;
QtMessageHandler toolkitHandler = nullptr;
// Set while a Startup exists: an exit meanwhile is not the program's own ordinary end, which
// comes once main has returned.
std::atomic<bool> starting = false;

// Why no window system started, as the toolkit was asked for one.
QString windowSystemFailure() {
    const QStringList available = platform::AvailablePlatforms();
    QStringList asked;
    const QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (const QString &entry : requested.split(';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(':', 0, 0).toLower();
        // Without any platform the toolkit found none at all: what is wrong is not the name.
        if (!available.isEmpty() && !available.contains(name))
            return QStringLiteral("QT_QPA_PLATFORM называет \"%1\", а такой платформы у Qt "
                                  "нет (есть: %2); уберите переменную или назовите одну из них")
                .arg(name, available.join(QStringLiteral(", ")));
        asked << name;
    }
    return platform::WindowSystemProblem(asked);
}

QString cannotShow(const QString &why) {
    return QStringLiteral("не может показать своё окно: ") + why;
}

[[noreturn]] void failStart(const QString &problem) {
    if (platform::ErrorOutputHold *hold = startOutput.exchange(nullptr)) hold->Drop();
    ReportProblem(problem);
    // Nothing is built that could be lost, and a toolkit that stopped halfway must not tidy up.
    std::fflush(nullptr);
    std::_Exit(1);
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Whatever the toolkit says once its window system has gone, on any of its threads, follows
    // from that.
    if (toolkitRunning && type != QtDebugMsg && type != QtInfoMsg) {
        const QString lost = platform::WindowSystemLost();
        if (!lost.isEmpty()) failStart(lost);
    }
    if (type == QtFatalMsg)
        failStart(!toolkitRunning && QGuiApplication::platformName().isEmpty()
                      ? cannotShow(windowSystemFailure())
                      : message);
    // The start has made sure that threads start; one of the toolkit's that still does not is
    // one that the window waits for (its events, its bus), so without it the window would never
    // come or answer.
    if (message.startsWith(QLatin1String("QThread::start: Thread creation error"))) {
        const QString room = platform::ThreadRoom();
        failStart(!room.isEmpty() ? room : QStringLiteral("не удалось запустить поток Qt"));
    }
    toolkitHandler(type, context, message);
}

// The toolkit ends the process by itself where it finds its window system gone: during the
// start with nothing more said, and once it runs after a message of its own.
void onExit() {
    if (!starting) return;
    if (!toolkitRunning) failStart(cannotShow(windowSystemFailure()));
    const QString lost = platform::WindowSystemLost();
    if (!lost.isEmpty()) failStart(lost);
}

} // namespace

Startup::Startup(int argc, char **argv) {
    platform::SecureStandardStreams();
    platform::HearEndRequestsFromStart();
    platform::TuneAllocator();
    static char fallbackName[] = "Tikarol";
    m_argv[0] = argc > 0 && argv[0] && *argv[0] ? argv[0] : fallbackName;
    SetProgramName(QString::fromLocal8Bit(m_argv[0]));

    for (const QString &problem : {platform::RaiseLimits(), platform::ThreadRoom()})
        if (!problem.isEmpty()) failStart(problem);
    platform::AvoidSilentSessionBus();

    starting = true;
    std::atexit(onExit);
    platform::EndCrashesOfAGoneDisplay(ProblemLine(platform::DisplayServerEnded()));
    toolkitHandler = qInstallMessageHandler(onMessage);
    {
        platform::ErrorOutputHold hold;
        startOutput = &hold;
        m_toolkit = std::make_unique<QApplication>(m_argc, m_argv);
        const QString drawing = platform::WindowSystemCannotDraw();
        if (!drawing.isEmpty()) failStart(cannotShow(drawing));
        toolkitRunning = true;
        startOutput = nullptr;
    }
    platform::AvoidSilentAccessibilityBus();
}

Startup::~Startup() {
    // The toolkit goes next: what it says from now on is of its end.
    toolkitRunning = false;
    starting = false;
}

} // namespace vcl
