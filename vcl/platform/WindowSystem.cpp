#include "WindowSystem.h"

#include "ErrorOutput.h"
#include "X11.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

namespace vcl::platform {

namespace {

// What a platform plugin declares itself to be.
constexpr char PlatformPluginInterface[] =
    "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3";

void addKeys(const QJsonObject &metaData, QStringList &platforms) {
    if (metaData.value(QLatin1String("IID")).toString() != QLatin1String(PlatformPluginInterface))
        return;
    const QJsonArray keys =
        metaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
    for (const QJsonValue &key : keys) {
        const QString name = key.toString().toLower();
        if (!name.isEmpty() && !platforms.contains(name)) platforms << name;
    }
}

} // namespace

// Where Qt looks: the folder that QT_QPA_PLATFORM_PLUGIN_PATH names, and "platforms" in each of
// its plugin folders (its own, the program's, QT_PLUGIN_PATH's).
QStringList AvailablePlatforms() {
    QStringList folders;
    const QString given = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH");
    if (!given.isEmpty()) folders << given;
    for (const QString &path : QCoreApplication::libraryPaths())
        folders << path + QLatin1String("/platforms");
    QStringList platforms;
    for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins())
        addKeys(plugin.metaData(), platforms);
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &file : dir.entryList(QDir::Files))
            addKeys(QPluginLoader(dir.filePath(file)).metaData(), platforms);
    }
    return platforms;
}

} // namespace vcl::platform

#ifdef _WIN32

namespace vcl::platform {

// Windows always has its desktop: what fails is the plugin that Qt draws on it with.
QString WindowSystemProblem(const QStringList &asked) {
    const QString platform = asked.isEmpty() ? QStringLiteral("windows") : asked.join(", ");
    return QStringLiteral("платформа Qt \"%1\" не запустилась; установите Tikarol заново, "
                          "чтобы рядом с программой был platforms\\qwindows.dll")
        .arg(platform);
}

// Windows draws at every colour depth, and its desktop does not go away under a running program.
QString WindowSystemCannotDraw() {
    return {};
}

QString WindowSystemLost() {
    return {};
}

QString DisplayServerEnded() {
    return {};
}

void EndCrashesOfAGoneDisplay(const QByteArray &) {}

} // namespace vcl::platform

#else

#include <QGuiApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef TIKAROL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vcl::platform {

namespace {

// The sockets of a local X display, in the order xcb tries them: the abstract name, then the
// file. None where the display is reached over TCP, or its name is not one.
struct DisplaySockets {
    sockaddr_un addresses[2] = {};
    socklen_t lengths[2] = {};
    int count = 0;
};

DisplaySockets localSockets(const QByteArray &display) {
    DisplaySockets sockets;
    // [protocol/][host]:number[.screen], as xcb reads it
    const qsizetype slash = display.lastIndexOf('/');
    const QByteArray protocol = slash >= 0 ? display.left(slash) : QByteArray();
    const QByteArray rest = display.mid(slash + 1);
    const qsizetype colon = rest.lastIndexOf(':');
    if (colon < 0) return sockets;
    const QByteArray host = rest.left(colon);
    if (protocol != "unix" && !host.isEmpty() && host != "unix") return sockets;
    bool ok = false;
    const uint number = rest.mid(colon + 1).split('.').value(0).toUInt(&ok);
    if (!ok) return sockets;
    const QByteArray file = "/tmp/.X11-unix/X" + QByteArray::number(number);
    for (const size_t offset : {size_t(1), size_t(0)}) {
        sockaddr_un &address = sockets.addresses[sockets.count];
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + offset, file.constData(), size_t(file.size()));
        sockets.lengths[sockets.count++] =
            socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(file.size()));
    }
    return sockets;
}

// Whether an X server answers at one of the sockets: what it says to a client's opening words,
// refusal included. A connection alone proves nothing: a server that is ending takes it into its
// backlog until its socket closes. Safe in a signal handler, and bounded by a second.
bool serverAnswers(const DisplaySockets &sockets) {
    // Byte order "l", protocol 11.0, no authorisation.
    static const char opening[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    constexpr int AnswerMs = 1000;
    for (int i = 0; i < sockets.count; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) continue;
        bool answered = false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&sockets.addresses[i]),
                      sockets.lengths[i]) == 0 &&
            ::send(fd, opening, sizeof opening, MSG_NOSIGNAL) == ssize_t(sizeof opening)) {
            timespec start = {}, now = {};
            ::clock_gettime(CLOCK_MONOTONIC, &start);
            for (int left = AnswerMs; left > 0;) {
                pollfd ready = {fd, POLLIN, 0};
                const int count = ::poll(&ready, 1, left);
                if (count > 0) {
                    char byte = 0;
                    answered = ::recv(fd, &byte, 1, 0) == 1;
                    break;
                }
                if (count == 0 || errno != EINTR) break;
                ::clock_gettime(CLOCK_MONOTONIC, &now);
                left = AnswerMs - int((now.tv_sec - start.tv_sec) * 1000 +
                                      (now.tv_nsec - start.tv_nsec) / 1000000);
            }
        }
        ::close(fd);
        if (answered) return true;
    }
    return false;
}

enum class XAnswer { Answers, Refuses, Unreachable };

XAnswer xDisplayAnswer(const QString &display) {
#ifdef TIKAROL_HAVE_XCB
    // xcb writes the server's reason for a refusal to stderr: while the toolkit starts, that is
    // held with the rest.
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    if (answers) return XAnswer::Answers;
#endif
    // A server that answers and then turns the program down.
    return serverAnswers(localSockets(display.toLocal8Bit())) ? XAnswer::Refuses
                                                              : XAnswer::Unreachable;
}

QString refusal(const QString &display) {
    const QString authority = qEnvironmentVariable("XAUTHORITY");
    const QString keys = authority.isEmpty()
                             ? QStringLiteral("что в ~/.Xauthority есть ключ этого дисплея")
                             : QStringLiteral("что XAUTHORITY (\"%1\") называет файл с ключом "
                                              "этого дисплея")
                                   .arg(authority);
    return QStringLiteral("X-дисплей \"%1\" отказал программе в соединении; проверьте, %2 "
                          "(после su или sudo нужен файл пользователя, чей это сеанс), и что "
                          "сервер пускает этого пользователя (xhost)")
        .arg(display, keys);
}

// A Wayland display is a socket: a name in the runtime folder, or a path.
bool waylandDisplayAnswers(const QString &display) {
    const QString path = QDir::isAbsolutePath(display)
                             ? display
                             : qEnvironmentVariable("XDG_RUNTIME_DIR") + '/' + display;
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (name.size() >= qsizetype(sizeof address.sun_path)) return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool answers =
        fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0) ::close(fd);
    return answers;
}

// What the crash handler needs, made before it can run.
DisplaySockets crashDisplay;
const QByteArray *crashLine = nullptr;
constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void onCrash(int signum) {
    const QByteArray *line = crashLine;
    if (!serverAnswers(crashDisplay)) {
        const int fd = UnheldErrorOutput();
        [[maybe_unused]] const ssize_t written =
            ::write(fd, line->constData(), size_t(line->size()));
        _exit(1);
    }
    // A crash of the program's own: the default action, which SA_RESETHAND has put back, with
    // its core, as the handler returns (also for a signal that was sent, not caused).
    ::raise(signum);
}

} // namespace

QString WindowSystemProblem(const QStringList &asked) {
    QStringList platforms = asked;
    if (platforms.isEmpty()) {
        // As Qt chooses: Wayland first where a session has it, then X11.
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
            qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland"))
            platforms << QStringLiteral("wayland");
        if (qEnvironmentVariableIsSet("DISPLAY")) platforms << QStringLiteral("xcb");
        if (platforms.isEmpty())
            return QStringLiteral("нет дисплея (не задан ни DISPLAY, ни WAYLAND_DISPLAY); "
                                  "запустите программу в сеансе рабочего стола");
    }
    QStringList reasons;
    bool unreachable = false;
    for (const QString &platform : platforms) {
        if (platform == QLatin1String("xcb")) {
            const QString display = qEnvironmentVariable("DISPLAY");
            if (display.isEmpty()) {
                reasons << QStringLiteral("DISPLAY не задан");
                unreachable = true;
                continue;
            }
            switch (xDisplayAnswer(display)) {
            case XAnswer::Answers:
                break;
            case XAnswer::Refuses:
                // What to check is said with it.
                if (platforms.size() == 1) return refusal(display);
                reasons << QStringLiteral("X-дисплей \"%1\" отказал в соединении").arg(display);
                continue;
            case XAnswer::Unreachable:
                reasons << QStringLiteral("X-дисплей \"%1\" недоступен").arg(display);
                unreachable = true;
                continue;
            }
        } else if (platform.startsWith(QLatin1String("wayland"))) {
            QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
            if (display.isEmpty()) display = QStringLiteral("wayland-0");
            if (!waylandDisplayAnswers(display)) {
                reasons << QStringLiteral("Wayland-дисплей \"%1\" недоступен").arg(display);
                unreachable = true;
                continue;
            }
        }
        reasons << QStringLiteral("платформа Qt \"%1\" не запустилась").arg(platform);
    }
    return reasons.join(QStringLiteral(", а ")) +
           (unreachable ? QStringLiteral("; запустите программу в работающем сеансе рабочего стола")
                        : QStringLiteral("; причину покажет QT_DEBUG_PLUGINS=1"));
}

QString WindowSystemCannotDraw() {
#ifdef TIKAROL_X11
    xcb_connection_t *connection = x11::Connection();
    if (!connection) return {};
    // Qt draws into an X window through an image of the window's depth: true or direct colour,
    // 15 bits or more a pixel, or 8-bit grey. Palettes and fewer bits it cannot draw with, and
    // the window stays black.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != screen->root_depth) continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem;
             xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t *visual = visuals.data;
            if (visual->visual_id != screen->root_visual) continue;
            const bool colour = visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                visual->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
            if ((colour && screen->root_depth >= 15) ||
                (visual->_class == XCB_VISUAL_CLASS_GRAY_SCALE && screen->root_depth == 8))
                return {};
            return QStringLiteral("X-дисплей \"%1\" работает в %2-битном цвете, в котором Qt не "
                                  "рисует (окно осталось бы чёрным); запустите X-сервер с "
                                  "глубиной цвета 16 или 24 бита")
                .arg(qEnvironmentVariable("DISPLAY"))
                .arg(screen->root_depth);
        }
    }
#endif
    return {};
}

QString DisplayServerEnded() {
    return QStringLiteral("X-сервер дисплея \"%1\" завершил работу; запустите программу снова в "
                          "работающем сеансе рабочего стола")
        .arg(qEnvironmentVariable("DISPLAY"));
}

QString WindowSystemLost() {
#ifdef TIKAROL_X11
    xcb_connection_t *connection = x11::Connection();
    if (!connection || !xcb_connection_has_error(connection)) return {};
    const QString display = qEnvironmentVariable("DISPLAY");
    // A server that runs on has closed this client's connection, as xkill has it do.
    if (serverAnswers(localSockets(display.toLocal8Bit())))
        return QStringLiteral("X-дисплей \"%1\" закрыл соединение программы (так делает, "
                              "например, xkill), и её окна не стало")
            .arg(display);
    return DisplayServerEnded();
#else
    return {};
#endif
}

void EndCrashesOfAGoneDisplay(const QByteArray &line) {
    if (crashLine) return;
    crashDisplay = localSockets(qgetenv("DISPLAY"));
    if (crashDisplay.count == 0) return;
    // Kept for good, for the handler.
    crashLine = new QByteArray(line);
    for (const int signum : CrashSignals) {
        struct sigaction action = {};
        action.sa_handler = onCrash;
        sigemptyset(&action.sa_mask);
        // A fault in the handler itself, or on an exhausted stack, goes to the default.
        action.sa_flags = SA_RESETHAND;
        sigaction(signum, &action, nullptr);
    }
}

} // namespace vcl::platform

#endif
