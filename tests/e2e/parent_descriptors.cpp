// Preloaded into the program by the environments test: gives it, before its main, the
// descriptors that a parent may leave it. The standard streams that TIKAROL_CLOSED_STREAMS names
// ("0", "12", "012", ...) are closed, and TIKAROL_OPEN_DESCRIPTORS more are open on the null
// device, on the lowest free numbers, as a parent that leaked them would pass them. Listed before
// libfaketime in LD_PRELOAD, it starts after it: libfaketime keeps descriptors of its own from
// its start on, which would otherwise take the numbers that a parent left free.
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[gnu::constructor]] void leaveDescriptors() {
    if (const char *streams = std::getenv("TIKAROL_CLOSED_STREAMS")) {
        for (const char *stream = streams; *stream; ++stream)
            if (*stream >= '0' && *stream <= '2') ::close(*stream - '0');
        ::unsetenv("TIKAROL_CLOSED_STREAMS");
    }
    if (const char *count = std::getenv("TIKAROL_OPEN_DESCRIPTORS")) {
        for (long left = std::strtol(count, nullptr, 10); left > 0; --left)
            if (::open("/dev/null", O_RDONLY) < 0) break;
        ::unsetenv("TIKAROL_OPEN_DESCRIPTORS");
    }
}

} // namespace
