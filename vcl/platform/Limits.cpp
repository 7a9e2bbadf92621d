#include "Limits.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#endif

namespace vcl::platform {

#ifdef _WIN32

// Windows gives a process no limit on handles that the toolkit could reach.
QString RaiseLimits() {
    return {};
}

#else

namespace {

// The files that Qt, X11, fontconfig and D-Bus open besides those the process has at its start:
// half a dozen once the window is shown, about ten while it starts; more than twice that, for
// the fonts, plugins and buses of other systems. With too few, the start stops in GLib or hangs in
// Qt's shared-memory drawing.
constexpr rlim_t OwnFiles = 27;

// Those the process has already, from its parent and its own start, which count too.
rlim_t openFiles(rlim_t below) {
    rlim_t open = 0;
    for (rlim_t fd = 0; fd < below; ++fd)
        open += ::fcntl(int(fd), F_GETFD) != -1;
    return open;
}

} // namespace

QString RaiseLimits() {
    rlimit files = {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY ||
        files.rlim_cur >= 4 * OwnFiles)
        return {};
    const rlim_t needed = openFiles(files.rlim_cur) + OwnFiles;
    if (files.rlim_cur >= needed) return {};
    if (files.rlim_max != RLIM_INFINITY && files.rlim_max < needed)
        return QStringLiteral("разрешено слишком мало открытых файлов: нужно %1, а жёсткий "
                              "предел %2 (ulimit -Hn); поднимите его до %1")
            .arg(needed)
            .arg(files.rlim_max);
    const rlim_t limit = files.rlim_cur;
    files.rlim_cur = needed;
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
        return QStringLiteral("нужно %1 открытых файлов, а предел %2 поднять не удалось")
            .arg(needed)
            .arg(limit);
    return {};
}

#endif

} // namespace vcl::platform
