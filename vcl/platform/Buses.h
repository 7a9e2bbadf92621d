#pragma once

// The D-Bus buses that the toolkit connects to on Linux; Windows has none, its screen readers
// use UI Automation.
namespace vcl::platform {

// Keeps the toolkit off a session bus that cannot serve it: one that takes connections but does
// not answer them, as a frozen bus does, one that completes the greeting and then says nothing,
// or one that answers its calls with errors. Every call to such a bus would block the window or
// keep its loop busy. A bus is usable when it welcomes a client (Hello) and answers a call, both
// within a moment; with no usable bus, and with no session bus at all, where D-Bus would start
// one of its own that outlives the program, the toolkit is given none: there is then no screen
// reader, as without a bus. Asks the session bus, too, for the accessibility bus it names.
void AvoidSilentSessionBus();

// The same for the accessibility buses that the desktop names (in the environment, on the X
// root window, through the session bus), once the toolkit has its display and before it
// connects: a bus that cannot serve gives no screen reader, not a window that waits.
void AvoidSilentAccessibilityBus();

} // namespace vcl::platform
