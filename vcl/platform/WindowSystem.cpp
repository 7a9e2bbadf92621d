#include "WindowSystem.h"

#ifdef _WIN32

namespace vcl::platform {

// Windows always has its desktop: what fails is the plugin that Qt draws on it with.
QString WindowSystemProblem(const QStringList &asked) {
    const QString platform = asked.isEmpty() ? QStringLiteral("windows") : asked.join(", ");
    return QStringLiteral("Qt's platform \"%1\" did not start; install Tikarol again, with "
                          "platforms\\qwindows.dll beside it")
        .arg(platform);
}

} // namespace vcl::platform

#else

#include <QDir>
#include <QFile>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#ifdef TIKAROL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace vcl::platform {

namespace {

bool xDisplayAnswers(const QString &display) {
#ifdef TIKAROL_HAVE_XCB
    xcb_connection_t *connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const bool answers = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return answers;
#else
    Q_UNUSED(display);
    return false;
#endif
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
            if (!xDisplayAnswers(display)) {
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

} // namespace vcl::platform

#endif
