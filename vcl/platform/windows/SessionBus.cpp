#include "Platform.h"

namespace vcl::platform {

// Windows has no session bus: its screen readers use UI Automation.
void AvoidSilentSessionBus() {}

} // namespace vcl::platform
