#pragma once

// Qt's own X11 connection, for the few requests that Qt leaves undone; only where the program is
// built with xcb and Qt runs on X11. Every X11 request of the program goes through here.

#include <QtGui/qtguiglobal.h>

#if defined(TIKAROL_HAVE_XCB) && QT_CONFIG(xcb)
#define TIKAROL_X11 1

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>

class QWidget;

namespace vcl::platform::x11 {

// Qt's connection while Qt runs on X11; null on any other platform, the offscreen one included,
// which may speak X11 for purposes of its own.
xcb_connection_t *Connection();

// The atom of a name; with onlyIfExists, XCB_ATOM_NONE where no client has made it yet, which
// costs the server nothing.
xcb_atom_t InternAtom(xcb_connection_t *connection, const char *name, bool onlyIfExists = false);

xcb_window_t Root(xcb_connection_t *connection);

// A request to the window manager about a window, as ICCCM and EWMH have clients send them.
void AskWindowManager(xcb_connection_t *connection, xcb_window_t window, const char *type,
                      const std::array<uint32_t, 5> &data);

// Tells the window's own client, as the server would, that one of the window's properties has a
// new value, so that it reads it again: for a client that was not listening when it changed.
void TellOfNewValue(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property);

// A reply of xcb, freed as xcb wants.
struct Free {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

} // namespace vcl::platform::x11

#endif
