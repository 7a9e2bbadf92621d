#pragma once

#include <functional>

class QObject;

namespace vcl::platform {

// Calls changed, while context lives, each time the system reports a change of its displays
// after which it may have moved or resized the program's windows itself. On Windows: the display
// settings (WM_DISPLAYCHANGE: a resolution, a monitor switched off or on, a lid closed), the work
// area (WM_SETTINGCHANGE with SPI_SETWORKAREA) and a window's pixels per inch (WM_DPICHANGED).
// Elsewhere the window manager places the windows and the toolkit's screens tell all; it never
// calls.
void WatchDisplayChanges(QObject *context, std::function<void()> changed);

} // namespace vcl::platform
