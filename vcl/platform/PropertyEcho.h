#pragma once

class QWidget;

namespace vcl::platform {

// On X11 a window that selects property changes hears of each of its own: the title written
// every second comes back as events, and so does the window manager's answer to each (its
// visible name and icon name), waking the program several times a second. Qt follows only the
// window's minimised state with them, so the window selects them only while that state may be
// changing: from a map, an unmap or a state change until Qt has seen the window manager's state
// and it agrees with what is on the screen. Elsewhere, and off X11, this does nothing.
void QuietPropertyEcho(QWidget *window);

} // namespace vcl::platform
