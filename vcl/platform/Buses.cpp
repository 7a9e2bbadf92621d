#include "Buses.h"

#ifdef _WIN32

namespace vcl::platform {

void AvoidSilentSessionBus() {}

void AvoidSilentAccessibilityBus() {}

} // namespace vcl::platform

#else

#include "BusGreeting.h"
#include "X11.h"

#include <QByteArray>
#include <QtGlobal>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace vcl::platform {

namespace {

// An address that D-Bus clients fail to connect to at once: no one listens on a file that is no
// socket. With the variable unset, they would start a bus of their own.
constexpr char NoBus[] = "unix:path=/dev/null";

// The bus that D-Bus clients find without an address: the user's bus in the runtime folder.
std::string userBus() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.isEmpty()) return {};
    const std::string path = runtime.toStdString() + "/bus";
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return {};
    return "unix:path=" + path;
}

// The accessibility bus that the desktop names on the X root window, where Qt looks too.
std::string rootWindowBus() {
#ifdef TIKAROL_X11
    xcb_connection_t *connection = x11::Connection();
    if (!connection) return {};
    // Only where the name exists: no round trip more without a desktop's accessibility bus.
    const xcb_atom_t atom = x11::InternAtom(connection, "AT_SPI_BUS", true);
    if (atom == XCB_ATOM_NONE) return {};
    const x11::Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, false, x11::Root(connection), atom, XCB_ATOM_STRING, 0, 1024),
        nullptr));
    if (!property) return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(property.get())),
                       size_t(xcb_get_property_value_length(property.get())));
#else
    return {};
#endif
}

// What the session bus said of the accessibility bus, kept from the start for the moment that
// the toolkit has its display.
bus::NamedBus sessionNamedBus;

} // namespace

void AvoidSilentSessionBus() {
    const QByteArray given = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string address = !given.isEmpty() ? given.toStdString() : userBus();
    // Where every socket refuses, clients fail at once by themselves.
    if (address.empty() || bus::FirstAnswer(address, &sessionNamedBus) == bus::Answer::Unusable)
        qputenv("DBUS_SESSION_BUS_ADDRESS", NoBus);
}

// Qt takes the variable alone where it is set; otherwise it connects to the bus on the root window
// and to the one the session bus names.
void AvoidSilentAccessibilityBus() {
    const QByteArray given = qgetenv("AT_SPI_BUS_ADDRESS");
    bool usable = true;
    if (!given.isEmpty()) {
        usable = bus::FirstAnswer(given.toStdString()) != bus::Answer::Unusable;
    } else {
        const std::string onRoot = rootWindowBus();
        if (!onRoot.empty()) usable = bus::FirstAnswer(onRoot) != bus::Answer::Unusable;
        if (sessionNamedBus.state == bus::NamedBus::Silent)
            usable = false;
        else if (usable && sessionNamedBus.state == bus::NamedBus::Named &&
                 sessionNamedBus.address != onRoot)
            usable = bus::FirstAnswer(sessionNamedBus.address) != bus::Answer::Unusable;
    }
    // Qt's threads read the environment meanwhile: qputenv takes the lock they read it under.
    if (!usable) qputenv("AT_SPI_BUS_ADDRESS", NoBus);
}

} // namespace vcl::platform

#endif
