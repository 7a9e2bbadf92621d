#pragma once

// The D-Bus buses that the toolkit connects to on Linux; Windows has none, its screen readers
// use UI Automation.
namespace vcl::platform {

// Keeps the toolkit off a session bus that takes connections but does not answer them, as a
// frozen bus does: every call to it would block the window. With no answer within a moment, and
// with no session bus at all, where D-Bus would start one of its own that outlives the program,
// the toolkit is given none: there is then no screen reader, as without a bus.
void AvoidSilentSessionBus();

// The same for the accessibility bus that the desktop names, once the toolkit has its display and
// before it connects: a bus that does not answer gives no screen reader, not a window that waits.
void AvoidSilentAccessibilityBus();

} // namespace vcl::platform
