#pragma once

namespace vcl::platform {

// Whether a window's activation tells assistive technology of the window's own focus at once,
// before the focus within it, which comes once the activation has lasted. Orca, over AT-SPI,
// drops a deactivation that follows one of its own keys and then holds on to the object it spoke
// last: that object focused again is no news to it, the window's focus in between makes it news.
// (Two focus events that come close together it takes for one, the later.) UI Automation raises
// a window's focus on the object focused within it, which would tell that object twice.
bool TellWindowFocusOnActivation();

} // namespace vcl::platform
