#pragma once

class QWidget;

namespace vcl::platform {

// Where a window manager frames the windows in frames of another depth (awesome's 32-bit ones),
// the X server composes each window into its frame itself. There a window that comes back from
// its taskbar entry under the pointer can keep showing what lay on the screen before: once its
// cursor is set, the server takes in what the window draws but no longer puts it on the screen,
// save for what changes later, until something else uncovers the window. This has the server put
// the window on the screen again from what it holds, where the server composes it; elsewhere,
// and off X11, it does nothing.
void RedrawComposedWindow(QWidget *window);

} // namespace vcl::platform
