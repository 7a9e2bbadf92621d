#include "StandardStreams.h"

#ifdef _WIN32

#include <cstdio>

namespace vcl::platform {

// The C runtime keeps descriptors 0 to 2 for the standard streams whether or not a windowed
// program has any, and a write to a missing one fails at once: nothing to secure.
void SecureStandardStreams() {}

// A windowed program's stderr, where it has none, refuses writes at once; the stream, unlike a
// descriptor the C runtime does not have, is safe to write to either way.
void WriteWithoutWaiting(int fd, const char *data, size_t size) {
    if (fd == 2) std::fwrite(data, 1, size, stderr);
}

} // namespace vcl::platform

#else

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vcl::platform {

namespace {

bool isOpen(int fd) {
    return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Opens something on the lowest free descriptor, which is fd: the null device, or where there is
// none (a bare chroot) a pipe's end with no one at the other, which reads as empty and refuses
// writes.
void fill(int fd) {
    int opened = ::open("/dev/null", O_RDWR | O_NOCTTY);
    if (opened < 0) {
        int ends[2];
        if (::pipe(ends) != 0) return;
        // The lowest free number went to the read end.
        const int kept = fd == STDIN_FILENO ? ends[0] : ends[1];
        ::close(kept == ends[0] ? ends[1] : ends[0]);
        opened = kept;
    }
    if (opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
}

// A description of stderr's own, opened anew through /proc, is not shared with the parent or
// anyone else that writes to the same pipe or terminal, so making it non-blocking changes nothing
// for them. Files and sockets keep theirs: a file never blocks a writer, opened anew it would
// lose its offset, and a socket cannot be opened again.
void unblockErrorOutput() {
    struct stat info = {};
    if (::fstat(STDERR_FILENO, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)))
        return;
    // A pipe whose reader has gone cannot be opened (ENXIO): writes to it fail all the same.
    const int own = ::open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own < 0) return;
    ::dup2(own, STDERR_FILENO);
    ::close(own);
}

} // namespace

void SecureStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (!isOpen(fd)) fill(fd);
    // Each of what the program writes to (stderr, the X server's socket, a bus) can lose its
    // reader; that must come as an error to handle, not as SIGPIPE, which ends the process.
    std::signal(SIGPIPE, SIG_IGN);
    unblockErrorOutput();
}

void WriteWithoutWaiting(int fd, const char *data, size_t size) {
    while (size > 0) {
        ssize_t written = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (written < 0 && errno == ENOTSOCK) written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= size_t(written);
    }
}

} // namespace vcl::platform

#endif
