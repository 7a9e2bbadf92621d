#include "PropertyEcho.h"

#include "X11.h"

// What this relies on in Qt's xcb platform, as read in Qt 6.4.2 (qxcbwindow.cpp), the Qt of
// Debian 12 that the program is built and tested with; property_echo_test checks each on a real
// X server with every build:
// - Qt selects property changes on each window it creates (baseEventMask) and selects its events
//   again only when the window's flags change, which this window's never do once it is shown.
//   Should Qt stop selecting them, nothing is done here; should it select them again, the echo
//   is back, which costs wake-ups (scripts/measure) and nothing else.
// - Of its window's own properties Qt follows WM_STATE and _NET_WM_STATE, its minimised, full
//   screen and maximised states, and reads them when told that one changed, by the server or by
//   a sent event alike. Should it stop reading them on a sent event, it would not see the window
//   minimised or restored while this is quiet: the test fails.
// - The only other property that Qt follows, _NET_FRAME_EXTENTS, is of a frame that this
//   borderless window has not. While the window is shown and quiet, Qt does not hear of a state
//   that the window manager changes on its own (full screen dropped, say) until the next map.

#ifdef TIKAROL_X11

#include <QAbstractNativeEventFilter>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace vcl::platform {

namespace {

using x11::Reply;

class PropertyEcho : public QObject, public QAbstractNativeEventFilter {
public:
    static constexpr const char *Name = "vcl::PropertyEcho";

    PropertyEcho(QWidget *widget, xcb_connection_t *connection, xcb_window_t id, uint32_t mask,
                 xcb_atom_t wmState, bool mapped)
        : QObject(widget), m_widget(widget), m_window(widget->windowHandle()),
          m_connection(connection), m_id(id), m_mask(mask), m_wmState(wmState), m_mapped(mapped) {
        setObjectName(Name);
        widget->installEventFilter(this);
        m_window->installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
        update(false);
    }

    ~PropertyEcho() override {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        if (type != "xcb_generic_event_t") return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        switch (event->response_type & ~0x80) {
        case XCB_MAP_NOTIFY:
            if (static_cast<const xcb_map_notify_event_t *>(message)->window == m_id) {
                m_mapped = true;
                update(true);
            }
            break;
        case XCB_UNMAP_NOTIFY:
            if (static_cast<const xcb_unmap_notify_event_t *>(message)->window == m_id) {
                m_mapped = false;
                update(true);
            }
            break;
        default:
            break;
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::WindowStateChange) {
            // What Qt has seen of the window manager's state comes to the window, unasked.
            if (watched == m_window && event->spontaneous())
                m_seenMinimized = m_window->windowStates() & Qt::WindowMinimized;
            update(false);
        }
        return false;
    }

private:
    void update(bool mapChanged) {
        const bool minimized = m_widget->windowState() & Qt::WindowMinimized;
        const bool settled = m_seenMinimized == minimized && m_mapped != minimized;
        select(!settled);
        // The window manager may have changed the state while nobody listened: Qt reads it
        // again on the property event, which the server sends only to the window's own client.
        if (!settled && mapChanged && m_wmState != XCB_NONE)
            x11::TellOfNewValue(m_connection, m_id, m_wmState);
    }

    void select(bool on) {
        if (on == m_selecting) return;
        m_selecting = on;
        const uint32_t mask = on ? m_mask | XCB_EVENT_MASK_PROPERTY_CHANGE
                                 : m_mask & ~uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
        xcb_change_window_attributes(m_connection, m_id, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }

    QWidget *m_widget;
    QWindow *m_window;
    xcb_connection_t *m_connection;
    xcb_window_t m_id;
    uint32_t m_mask;
    xcb_atom_t m_wmState;
    bool m_mapped;
    bool m_seenMinimized = false;
    bool m_selecting = true;
};

} // namespace

void QuietPropertyEcho(QWidget *window) {
    xcb_connection_t *connection = x11::Connection();
    if (!connection || !window->windowHandle() ||
        window->findChild<QObject *>(PropertyEcho::Name, Qt::FindDirectChildrenOnly))
        return;
    const auto id = xcb_window_t(window->winId());
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), nullptr));
    const xcb_atom_t wmState = x11::InternAtom(connection, "WM_STATE");
    // Qt's own choice of events, which may change between its versions, is kept.
    if (!attributes || !(attributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE)) return;
    new PropertyEcho(window, connection, id, attributes->your_event_mask, wmState,
                     attributes->map_state != XCB_MAP_STATE_UNMAPPED);
}

} // namespace vcl::platform

#else

namespace vcl::platform {

void QuietPropertyEcho(QWidget *) {}

} // namespace vcl::platform

#endif
