/*
 * Sends X11 requests and synthetic events over the connection Qt already holds, so nothing here
 * opens or closes one. Connection yields it or null, and the other functions use it unchecked, so
 * a caller must test it first. AskWindowManager gets its message type through InternAtom and its
 * target through Root.
 */
#include "X11.h"

#ifdef TIKAROL_X11

#include <QGuiApplication>

#include <algorithm>
#include <cstring>

namespace vcl::platform::x11 {

xcb_connection_t *Connection() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    const auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name, bool onlyIfExists) {
    // Waits for the server's answer, a full round trip; a failed request gives a null reply, which
    // becomes XCB_ATOM_NONE.
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, onlyIfExists, uint16_t(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t Root(xcb_connection_t *connection) {
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

void AskWindowManager(xcb_connection_t *connection, xcb_window_t window, const char *type,
                      const std::array<uint32_t, 5> &data) {
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = InternAtom(connection, type);
    std::copy(data.begin(), data.end(), message.data.data32);
    // A window manager selects substructure redirect on the root, so this mask brings it the
    // message, whichever window the message names.
    xcb_send_event(connection, false, Root(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
}

void TellOfNewValue(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property) {
    // Sent to the window with no event mask: the server gives it to the window's creator alone.
    char buffer[32] = {};
    // xcb_send_event reads 32 bytes, more than this struct holds, so the event lies in a full,
    // zeroed buffer.
    auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(buffer);
    notify->response_type = XCB_PROPERTY_NOTIFY;
    notify->window = window;
    notify->atom = property;
    notify->time = XCB_CURRENT_TIME;
    notify->state = XCB_PROPERTY_NEW_VALUE;
    xcb_send_event(connection, false, window, XCB_EVENT_MASK_NO_EVENT, buffer);
    xcb_flush(connection);
}

} // namespace vcl::platform::x11

#endif
