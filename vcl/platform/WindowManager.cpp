#include "WindowManager.h"

#include "X11.h"

#include <QGuiApplication>
#include <QWidget>

#if defined(TIKAROL_X11) && defined(TIKAROL_HAVE_XLIB)
#include <X11/Xlib.h>
#endif

namespace vcl::platform {

#ifdef _WIN32

// Windows places its windows itself: the bounds FormShow sets are kept, and its taskbar
// minimises and keeps a topmost window topmost without help.
bool PlacedByWindowManager() {
    return false;
}

bool MinimizeAsTaskbarDoes(QWidget *) {
    return false;
}

void RestateAbove(QWidget *) {}

// Windows takes a window's text at once.
void SendTitle(QWidget *) {}

#else

namespace {

#ifdef TIKAROL_X11
// The X11 connection for requests about a shown window; null elsewhere.
xcb_connection_t *shownWindowConnection(const QWidget *window) {
    return window->isVisible() ? x11::Connection() : nullptr;
}
#endif

} // namespace

bool PlacedByWindowManager() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

// Asks an X11 window manager to minimise the shown window as a taskbar does (WM_CHANGE_STATE).
// Qt's own request takes full screen off and puts it back around it, and icewm then shows the
// window again. False where this is not X11.
bool MinimizeAsTaskbarDoes(QWidget *window) {
#ifdef TIKAROL_X11
    constexpr uint32_t IconicState = 3;
    xcb_connection_t *connection = shownWindowConnection(window);
    if (!connection) return false;
    x11::AskWindowManager(connection, xcb_window_t(window->winId()), "WM_CHANGE_STATE",
                          {IconicState, 0, 0, 0, 0});
    return true;
#else
    Q_UNUSED(window);
    return false;
#endif
}

// xfwm4 keeps the above state of a window that is full screen when it is mapped, first or after a
// minimise, but puts the window among the ordinary ones once another one has the focus. Taking
// the state off and on again once the window is shown puts it back in the above layer; other
// window managers see no change. awesome takes above and full screen for exclusive: above asked
// for alone ends full screen there, so full screen is asked for again in the same request, after
// above, and awesome keeps the window full screen, in the layer it gives full-screen windows.
void RestateAbove(QWidget *window) {
#ifdef TIKAROL_X11
    constexpr uint32_t Remove = 0, Add = 1, FromApplication = 1;
    xcb_connection_t *connection = shownWindowConnection(window);
    if (!connection) return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t above = x11::InternAtom(connection, "_NET_WM_STATE_ABOVE");
    const xcb_atom_t fullScreen = window->windowState() & Qt::WindowFullScreen
                                      ? x11::InternAtom(connection, "_NET_WM_STATE_FULLSCREEN")
                                      : xcb_atom_t(XCB_ATOM_NONE);
    x11::AskWindowManager(connection, id, "_NET_WM_STATE", {Remove, above, 0, FromApplication, 0});
    x11::AskWindowManager(connection, id, "_NET_WM_STATE",
                          {Add, above, fullScreen, FromApplication, 0});
#else
    Q_UNUSED(window);
#endif
}

// Qt writes WM_NAME through Xlib, whose buffer goes out only at its next flush, a tick later:
// taskbars that read WM_NAME would show the second before. _NET_WM_NAME has gone out already.
void SendTitle(QWidget *) {
#if defined(TIKAROL_X11) && defined(TIKAROL_HAVE_XLIB)
    // Each second: Qt's interface is asked once, not through x11::Connection as well.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (Display *display = x11 ? x11->display() : nullptr) XFlush(display);
#endif
}

#endif

} // namespace vcl::platform
