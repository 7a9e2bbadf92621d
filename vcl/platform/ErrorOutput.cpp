#include "ErrorOutput.h"

#include "StandardStreams.h"

#ifdef _WIN32

namespace vcl::platform {

// A windowed Windows program has no stderr for a user to read: nothing to keep. The toolkit shows
// a failed start in a message box of its own.
ErrorOutputHold::ErrorOutputHold() {}

void ErrorOutputHold::Release() {}

void ErrorOutputHold::Drop() {}

int UnheldErrorOutput() {
    return 2;
}

} // namespace vcl::platform

#else

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace vcl::platform {

namespace {

// The stderr that a hold keeps aside, for UnheldErrorOutput.
std::atomic<int> keptAside = -1;

} // namespace

// The output goes into a file in memory, which never blocks a writer as a full pipe would.
ErrorOutputHold::ErrorOutputHold() {
    std::fflush(stderr);
    m_kept = ::memfd_create("stderr", MFD_CLOEXEC);
    m_stderr = m_kept >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0) : -1;
    if (m_stderr < 0 || ::dup2(m_kept, STDERR_FILENO) < 0) {
        if (m_stderr >= 0) ::close(m_stderr);
        if (m_kept >= 0) ::close(m_kept);
        m_stderr = m_kept = -1;
    }
    keptAside = m_stderr;
}

void ErrorOutputHold::Release() {
    if (m_kept < 0) return;
    std::fflush(stderr);
    char buffer[4096];
    off_t at = 0;
    for (ssize_t size; (size = ::pread(m_kept, buffer, sizeof buffer, at)) > 0; at += size)
        WriteWithoutWaiting(m_stderr, buffer, size_t(size));
    Drop();
}

void ErrorOutputHold::Drop() {
    if (m_kept < 0) return;
    std::fflush(stderr);
    ::dup2(m_stderr, STDERR_FILENO);
    keptAside = -1;
    ::close(m_stderr);
    ::close(m_kept);
    m_stderr = m_kept = -1;
}

int UnheldErrorOutput() {
    const int aside = keptAside;
    return aside >= 0 ? aside : STDERR_FILENO;
}

} // namespace vcl::platform

#endif
