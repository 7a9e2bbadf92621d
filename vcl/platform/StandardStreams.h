#pragma once

#include <cstddef>

namespace vcl::platform {

// Gives the process standard streams that it can rely on, first thing in main: each of stdin,
// stdout and stderr that its parent left closed is opened on the null device, so that no
// descriptor of the program's own (a pipe, the held output, a bus) takes its number and is read
// from or written into as if it were one. Writing to stderr never blocks the program and never
// ends it: where stderr is a pipe, a FIFO or a terminal it gets a non-blocking description of the
// program's own, so that a full pipe drops what does not fit, and a reader that has gone makes a
// write fail rather than raise SIGPIPE.
void SecureStandardStreams();

// Writes to a descriptor what it takes at once and drops the rest: also where it is a socket that
// no one reads, which cannot be given a description of its own. On Windows only to stderr (2).
void WriteWithoutWaiting(int fd, const char *data, size_t size);

} // namespace vcl::platform
