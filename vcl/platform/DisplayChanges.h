#pragma once

#include <functional>

class QObject;
class QWidget;

namespace vcl::platform {

// Calls changed, while context lives, each time the system reports a change of its displays
// after which it may have moved or resized the program's windows itself. On Windows: the display
// settings (WM_DISPLAYCHANGE: a resolution, a monitor switched off or on, a lid closed), the work
// area (WM_SETTINGCHANGE with SPI_SETWORKAREA) and a window's pixels per inch (WM_DPICHANGED).
// Elsewhere the window manager places the windows and the toolkit's screens tell all; it never
// calls.
void WatchDisplayChanges(QObject *context, std::function<void()> changed);

// Has the system take in anew where a window lies, once it has been laid out for changed
// displays. On Windows its frame is recomputed in place: Wine 8.0 otherwise goes on drawing a
// window that it grew with the display within the display's former size, the rest left white.
// Elsewhere nothing.
void TakeInNewPlacement(QWidget *window);

} // namespace vcl::platform
