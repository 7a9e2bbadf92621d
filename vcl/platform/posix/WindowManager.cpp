#include "Platform.h"

#include <QGuiApplication>

#if defined(TIKAROL_HAVE_XCB) && QT_CONFIG(xcb)
#define TIKAROL_X11_REQUESTS 1

#include <xcb/xcb.h>
#ifdef TIKAROL_HAVE_XLIB
#include <X11/Xlib.h>
#endif

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#endif

namespace vcl::platform {

#ifdef TIKAROL_X11_REQUESTS
namespace {

// The X11 connection for requests about a shown window; null elsewhere.
xcb_connection_t *X11Connection(const QWidget *window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->isVisible())
        return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A request to the window manager about the window, as ICCCM and EWMH have clients send them.
void AskWindowManager(xcb_connection_t *connection, QWidget *window, const char *type,
                      const std::array<uint32_t, 5> &data) {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = InternAtom(connection, type);
    std::copy(data.begin(), data.end(), message.data.data32);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, false, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

} // namespace
#endif

bool PlacedByWindowManager() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

// Asks an X11 window manager to minimise the shown window as a taskbar does (WM_CHANGE_STATE).
// Qt's own request takes full screen off and puts it back around it, and icewm then shows the
// window again. False where this is not X11.
bool MinimizeAsTaskbarDoes(QWidget *window) {
#ifdef TIKAROL_X11_REQUESTS
    constexpr uint32_t IconicState = 3;
    xcb_connection_t *connection = X11Connection(window);
    if (!connection) return false;
    AskWindowManager(connection, window, "WM_CHANGE_STATE", {IconicState, 0, 0, 0, 0});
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
#ifdef TIKAROL_X11_REQUESTS
    constexpr uint32_t Remove = 0, Add = 1, FromApplication = 1;
    xcb_connection_t *connection = X11Connection(window);
    if (!connection) return;
    const xcb_atom_t above = InternAtom(connection, "_NET_WM_STATE_ABOVE");
    const xcb_atom_t fullScreen = window->windowState() & Qt::WindowFullScreen
                                      ? InternAtom(connection, "_NET_WM_STATE_FULLSCREEN")
                                      : xcb_atom_t(XCB_ATOM_NONE);
    AskWindowManager(connection, window, "_NET_WM_STATE", {Remove, above, 0, FromApplication, 0});
    AskWindowManager(connection, window, "_NET_WM_STATE",
                     {Add, above, fullScreen, FromApplication, 0});
#else
    Q_UNUSED(window);
#endif
}

// Qt writes WM_NAME through Xlib, whose buffer goes out only at its next flush, a tick later:
// taskbars that read WM_NAME would show the second before. _NET_WM_NAME has gone out already.
void SendTitle(QWidget *) {
#if defined(TIKAROL_X11_REQUESTS) && defined(TIKAROL_HAVE_XLIB)
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (Display *display = x11 ? x11->display() : nullptr) XFlush(display);
#endif
}

} // namespace vcl::platform
