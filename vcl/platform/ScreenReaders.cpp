/*
 * Fixes the answer at compile time: no on Windows, yes elsewhere.
 */
#include "ScreenReaders.h"

namespace vcl::platform {

#ifdef _WIN32

bool TellWindowFocusOnActivation() {
    return false;
}

#else

bool TellWindowFocusOnActivation() {
    return true;
}

#endif

} // namespace vcl::platform
