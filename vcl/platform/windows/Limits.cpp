#include "Platform.h"

namespace vcl::platform {

// Windows gives a process no limit on handles that the toolkit could reach.
QString RaiseLimits() {
    return {};
}

} // namespace vcl::platform
