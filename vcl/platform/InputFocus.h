#pragma once

class QWidget;

namespace vcl::platform {

// Whether the window system has given the keyboard focus to another window than window, which Qt
// hears of only later: on X11 it waits 0.1 s for the focus to come back before it deactivates
// the window, and a program that a loaded machine kept waiting answers both of those moments at
// once. False where it cannot tell.
bool InputFocusElsewhere(const QWidget *window);

} // namespace vcl::platform
