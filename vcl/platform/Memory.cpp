#include "Memory.h"

#include <cstdlib> // tells __GLIBC__

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vcl::platform {

void TuneAllocator() {
#ifdef __GLIBC__
    // One arena for every thread: Qt's X reader thread would otherwise fill one of its own with
    // the replies that the main thread frees, and keep it. The top of the heap goes back to the
    // system beyond 64 kB free, and grows by 16 kB more than asked rather than 128 kB.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024);
#endif
    // Windows' heap is the system's own, with nothing to tune.
}

} // namespace vcl::platform
