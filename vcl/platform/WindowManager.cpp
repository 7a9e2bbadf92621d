#include "WindowManager.h"

#include "X11.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWidget>

#if defined(TIKAROL_X11) && defined(TIKAROL_HAVE_XLIB)
#include <X11/Xlib.h>
#endif
#if defined(TIKAROL_X11) && defined(TIKAROL_HAVE_XFIXES)
#include <xcb/xfixes.h>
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

// Windows has one window manager, which keeps the states of the windows.
void WatchWindowManager(QObject *, std::function<void()>) {}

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

#if defined(TIKAROL_X11) && defined(TIKAROL_HAVE_XFIXES)

namespace {

// The server reports each new owner of the selection (XFixes); Qt, which hears it too, takes it
// for neither a clipboard nor a compositor.
class WindowManagerWatch : public QObject, public QAbstractNativeEventFilter {
public:
    WindowManagerWatch(QObject *context, xcb_connection_t *connection, uint8_t event,
                       std::function<void()> replaced)
        : QObject(context), m_event(event), m_replaced(std::move(replaced)) {
        // WM_S0: the first screen's, the one that Root names.
        m_selection = x11::InternAtom(connection, "WM_S0");
        xcb_xfixes_select_selection_input(connection, x11::Root(connection), m_selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        xcb_flush(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~WindowManagerWatch() override {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_xfixes_selection_notify_event_t *>(message);
        // A selection given up (its owner None) is no window manager taking over.
        if ((event->response_type & ~0x80) == m_event && event->selection == m_selection &&
            event->owner != XCB_NONE)
            m_replaced();
        return false;
    }

private:
    uint8_t m_event;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
    std::function<void()> m_replaced;
};

} // namespace

// Qt has asked for XFixes' version on its connection, as a client must before using it.
void WatchWindowManager(QObject *context, std::function<void()> replaced) {
    xcb_connection_t *connection = x11::Connection();
    if (!connection) return;
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present) return;
    new WindowManagerWatch(context, connection,
                           uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY),
                           std::move(replaced));
}

#else

void WatchWindowManager(QObject *, std::function<void()>) {}

#endif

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
