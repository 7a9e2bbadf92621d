#include "Platform.h"

namespace vcl::platform {

// Windows has no such buses: its screen readers use UI Automation.
void AvoidSilentSessionBus() {}

void AvoidSilentAccessibilityBus() {}

} // namespace vcl::platform
