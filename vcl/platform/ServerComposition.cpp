#include "ServerComposition.h"

#include "X11.h"

#ifdef TIKAROL_X11

#include <QWidget>

namespace vcl::platform {

namespace {

using x11::Reply;

// Whether the server composes the window, of depth, into its parent: a parent, other than the
// root, of another depth.
bool composedByServer(xcb_connection_t *connection, xcb_window_t window, uint8_t depth) {
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree || tree->parent == tree->root) return false;
    const Reply<xcb_get_geometry_reply_t> parent(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, tree->parent), nullptr));
    return parent && depth != parent->depth;
}

} // namespace

void RedrawComposedWindow(QWidget *window) {
    xcb_connection_t *connection = x11::Connection();
    if (!connection || !window->isVisible()) return;
    const auto id = xcb_window_t(window->winId());
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry || !composedByServer(connection, id, geometry->depth)) return;
    const xcb_window_t root = x11::Root(connection);
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr));
    if (!origin) return;
    // A window of no background over it, mapped and gone at once, as xrefresh does: the server
    // puts back what lies beneath from what each window holds, and tells the windows to draw
    // themselves, which changes nothing of theirs. The window manager leaves it alone.
    const xcb_window_t cover = xcb_generate_id(connection);
    const uint32_t overrideRedirect = 1;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, cover, root, origin->dst_x, origin->dst_y,
                      geometry->width, geometry->height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    xcb_map_window(connection, cover);
    xcb_destroy_window(connection, cover);
    xcb_flush(connection);
}

} // namespace vcl::platform

#else

namespace vcl::platform {

void RedrawComposedWindow(QWidget *) {}

} // namespace vcl::platform

#endif
