#include "InputFocus.h"

#include "X11.h"

#include <QWidget>

namespace vcl::platform {

#ifdef TIKAROL_X11

bool InputFocusElsewhere(const QWidget *window) {
    xcb_connection_t *connection = x11::Connection();
    if (!connection || !window->internalWinId()) return false;
    const x11::Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // None and PointerRoot name no window: the keys go where the pointer is.
    if (!reply || reply->focus == XCB_NONE || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    return reply->focus != xcb_window_t(window->internalWinId());
}

#else

// Windows, Wayland and X11 without xcb: Qt's own word stands.
bool InputFocusElsewhere(const QWidget *) {
    return false;
}

#endif

} // namespace vcl::platform
