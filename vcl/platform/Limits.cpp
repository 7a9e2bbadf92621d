#include "Limits.h"

#ifndef _WIN32
#include <algorithm>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#endif

namespace vcl::platform {

#ifdef _WIN32

// Windows gives a process no limit on handles that the toolkit could reach, and the address space
// of a 64-bit process holds any thread.
QString RaiseLimits() {
    return {};
}

QString ThreadRoom() {
    return {};
}

#else

namespace {

// The files that Qt, X11, fontconfig and D-Bus open besides those the process has at its start:
// half a dozen once the window is shown, about ten while it starts; more than twice that, for
// the fonts, plugins and buses of other systems. With too few, the start stops in GLib or hangs in
// Qt's shared-memory drawing.
constexpr rlim_t OwnFiles = 27;

// The descriptors open now, in increasing order: those the parent left the process, the standard
// streams and the process's own.
std::vector<int> openDescriptors(rlim_t limit) {
    std::vector<int> open;
    // Without a descriptor free for the listing, or without /proc, each number is asked in turn.
    if (DIR *listing = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(listing);
        while (const dirent *entry = ::readdir(listing)) {
            char *end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd != own) open.push_back(int(fd));
        }
        ::closedir(listing);
        std::sort(open.begin(), open.end());
        return open;
    }
    for (rlim_t fd = 0; fd < std::min<rlim_t>(limit, 1 << 20); ++fd)
        if (::fcntl(int(fd), F_GETFD) != -1) open.push_back(int(fd));
    return open;
}

// The lowest soft limit that leaves `free` numbers unused below it. A descriptor at or above the
// limit takes none of them: the limit bounds the number of a new descriptor, not how many there
// are.
rlim_t limitLeaving(const std::vector<int> &open, rlim_t free) {
    rlim_t limit = free;
    for (const int fd : open) {
        if (rlim_t(fd) >= limit) break;
        ++limit;
    }
    return limit;
}

void *returnAtOnce(void *) {
    return nullptr;
}

} // namespace

QString RaiseLimits() {
    rlimit files = {};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return {};
    const std::vector<int> open = openDescriptors(files.rlim_cur);
    const rlim_t needed = limitLeaving(open, OwnFiles);
    if (files.rlim_cur >= needed) return {};
    if (files.rlim_max != RLIM_INFINITY && files.rlim_max < needed) {
        // Where the descriptors open at the start outnumber the program's own, they are what
        // fills the limit.
        if (open.size() > OwnFiles) {
            const auto taken = std::count_if(open.begin(), open.end(),
                                             [&](int fd) { return rlim_t(fd) < files.rlim_max; });
            return QStringLiteral("разрешено слишком мало открытых файлов: %1 из %2 по жёсткому "
                                  "пределу (ulimit -Hn) уже заняты файлами, открытыми до запуска "
                                  "программы, а ей нужно ещё %3; закройте их в запустившей "
                                  "программе или поднимите предел до %4")
                .arg(taken)
                .arg(files.rlim_max)
                .arg(OwnFiles)
                .arg(needed);
        }
        return QStringLiteral("разрешено слишком мало открытых файлов: нужно %1, а жёсткий "
                              "предел %2 (ulimit -Hn); поднимите его до %1")
            .arg(needed)
            .arg(files.rlim_max);
    }
    const rlim_t limit = files.rlim_cur;
    files.rlim_cur = needed;
    if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
        return QStringLiteral("нужно %1 открытых файлов, а предел %2 поднять не удалось")
            .arg(needed)
            .arg(limit);
    return {};
}

QString ThreadRoom() {
    // The toolkit's X event reader and its bus connection run at the same time, each with the
    // default stack, which is as large as the stack limit.
    constexpr int ToolkitThreads = 2;
    pthread_t threads[ToolkitThreads];
    int started = 0;
    int error = 0;
    while (started < ToolkitThreads &&
           (error = ::pthread_create(&threads[started], nullptr, returnAtOnce, nullptr)) == 0)
        ++started;
    for (int i = 0; i < started; ++i)
        ::pthread_join(threads[i], nullptr);
    if (error == 0) return {};

    size_t stack = 0;
    pthread_attr_t defaults;
    if (::pthread_getattr_default_np(&defaults) == 0) {
        ::pthread_attr_getstacksize(&defaults, &stack);
        ::pthread_attr_destroy(&defaults);
    }
    // Whether the stacks fit into what is left of the address space.
    const size_t stacks = ToolkitThreads * stack;
    void *room = stack ? ::mmap(nullptr, stacks, PROT_NONE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)
                       : MAP_FAILED;
    if (room == MAP_FAILED)
        return QStringLiteral("не удалось запустить поток: его стеку нужно %1 МБ (столько задаёт "
                              "ulimit -s), а столько места в адресном пространстве (ulimit -v) "
                              "нет; уменьшите первый предел или поднимите второй")
            .arg((stack + (1 << 20) - 1) >> 20);
    ::munmap(room, stacks);
    rlimit tasks = {};
    if (::getrlimit(RLIMIT_NPROC, &tasks) == 0 && tasks.rlim_cur != RLIM_INFINITY)
        return QStringLiteral("не удалось запустить поток: процессов и потоков пользователя уже "
                              "столько, сколько разрешает ulimit -u (%1); поднимите предел или "
                              "завершите лишние процессы")
            .arg(tasks.rlim_cur);
    return QStringLiteral("не удалось запустить поток: в системе уже столько процессов и "
                          "потоков, сколько она разрешает (kernel.threads-max или pids.max "
                          "группы процессов); завершите лишние процессы");
}

#endif

} // namespace vcl::platform
