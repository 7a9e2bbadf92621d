#pragma once

#include <functional>

class QObject;
class QWidget;

// The requests about the program's window that a window manager or compositor takes, where the
// toolkit makes them otherwise or not at all.
namespace vcl::platform {

// Whether a window manager or compositor places the windows (X11, Wayland), so that the window
// asks it for full screen to be sure of covering the screen and its panels.
bool PlacedByWindowManager();

// Asks the window manager to minimise the shown window as a taskbar does; false where the
// platform has no such request and the toolkit's own minimise serves.
bool MinimizeAsTaskbarDoes(QWidget *window);

// Takes a shown window's above state off and on again, for window managers that drop a
// full-screen window from the above layer once another window has the focus; a full-screen window
// stays so.
void RestateAbove(QWidget *window);

// Calls replaced, while context lives, each time another window manager takes over the screen
// (a new owner of the WM_S0 selection, as `xfwm4 --replace` makes itself): it may not keep the
// states that the last one gave the program's window. Only on X11, where the program is built with
// XFixes; elsewhere it never calls.
void WatchWindowManager(QObject *context, std::function<void()> replaced);

// Sends a window's title, just set, to the window system at once, where the toolkit would hold
// part of it back.
void SendTitle(QWidget *window);

} // namespace vcl::platform
