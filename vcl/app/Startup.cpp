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

// The platforms that the toolkit lists in its message on a failed start.
QStringList platformsListedIn(const QString &toolkitMessage) {
    static const QLatin1String intro("Available platform plugins are: ");
    const qsizetype at = toolkitMessage.indexOf(intro);
    if (at < 0) return {};
    QString list = toolkitMessage.mid(at + intro.size()).section('\n', 0, 0).trimmed();
    if (list.endsWith('.')) list.chop(1);
    return list.split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

// Why no window system started, from the toolkit's message on it.
QString windowSystemFailure(const QString &toolkitMessage) {
    const QStringList available = platformsListedIn(toolkitMessage);
    QStringList asked;
    const QString requested = qEnvironmentVariable("QT_QPA_PLATFORM");
    for (const QString &entry : requested.split(';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(':', 0, 0).toLower();
        // Without a list the toolkit found no platform at all.
        if (!available.isEmpty() && !available.contains(name))
            return QStringLiteral("QT_QPA_PLATFORM называет \"%1\", а такой платформы у Qt "
                                  "нет (есть: %2); уберите переменную или назовите одну из них")
                .arg(name, available.join(QStringLiteral(", ")));
        asked << name;
    }
    return platform::WindowSystemProblem(asked);
}

[[noreturn]] void failStart(const QString &problem) {
    if (platform::ErrorOutputHold *hold = startOutput.exchange(nullptr)) hold->Drop();
    ReportProblem(problem);
    // Nothing is built that could be lost, and a toolkit that stopped halfway must not tidy up.
    std::fflush(nullptr);
    std::_Exit(1);
}

void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type == QtFatalMsg)
        failStart(!toolkitRunning && QGuiApplication::platformName().isEmpty()
                      ? QStringLiteral("не может показать своё окно: ") +
                            windowSystemFailure(message)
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

    toolkitHandler = qInstallMessageHandler(onMessage);
    {
        platform::ErrorOutputHold hold;
        startOutput = &hold;
        m_toolkit = std::make_unique<QApplication>(m_argc, m_argv);
        toolkitRunning = true;
        startOutput = nullptr;
    }
    platform::AvoidSilentAccessibilityBus();
}

Startup::~Startup() = default;

} // namespace vcl
