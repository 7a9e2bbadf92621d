#include "PropertyEcho.h"

#include "X11.h"

// What this relies on in Qt's xcb platform, as read in Qt 6.4.2 (qxcbwindow.cpp) and checked by
// property_echo_test on every build:
// - Qt selects property changes on each window it creates (baseEventMask) and does not select
//   its events again while the window lives; only a change of the window's flags does, which
//   gives back the echo and nothing worse.
// - Of its window's own properties Qt reads only WM_STATE and _NET_WM_STATE (the minimised, full
//   screen and maximised states) and _NET_FRAME_EXTENTS (the frame, which this window has none
//   of), each when it hears of a change: its state is what the window manager last wrote once
//   it has heard of the last change.
// Should Qt stop selecting them, nothing is done here; should it read more properties, or take
// the state from them only when told, the test fails.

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
        if (!settled && mapChanged && m_wmState != XCB_NONE) {
            char buffer[32] = {};
            auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(buffer);
            notify->response_type = XCB_PROPERTY_NOTIFY;
            notify->window = m_id;
            notify->atom = m_wmState;
            notify->time = XCB_CURRENT_TIME;
            notify->state = XCB_PROPERTY_NEW_VALUE;
            xcb_send_event(m_connection, false, m_id, XCB_EVENT_MASK_NO_EVENT, buffer);
            xcb_flush(m_connection);
        }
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
