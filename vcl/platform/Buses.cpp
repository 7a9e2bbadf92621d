#include "Buses.h"

#ifdef _WIN32

namespace vcl::platform {

void AvoidSilentSessionBus() {}

void AvoidSilentAccessibilityBus() {}

} // namespace vcl::platform

#else

#include "X11.h"

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vcl::platform {

namespace {

// A bus answers a new connection at once; one that takes longer is too busy to serve a window
// that waits on it.
constexpr std::chrono::milliseconds AnswerTime{500};

// An address that D-Bus clients fail to connect to at once: no one listens on a file that is no
// socket. With the variable unset, they would start a bus of their own.
constexpr char NoBus[] = "unix:path=/dev/null";

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of key in one entry of a bus address ("unix:path=/run/user/1000/bus,guid=..."),
// with its %-escapes undone; nullopt where it has none or a broken one.
std::optional<std::string> addressValue(std::string_view entry, std::string_view key) {
    const size_t colon = entry.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view pairs = entry.substr(colon + 1);
    while (!pairs.empty()) {
        const size_t comma = pairs.find(',');
        const std::string_view pair = pairs.substr(0, comma);
        pairs = comma == std::string_view::npos ? std::string_view() : pairs.substr(comma + 1);
        if (pair.size() <= key.size() || pair.substr(0, key.size()) != key ||
            pair[key.size()] != '=')
            continue;
        const std::string_view escaped = pair.substr(key.size() + 1);
        std::string value;
        for (size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] != '%') {
                value += escaped[i];
                continue;
            }
            const int high = i + 2 < escaped.size() ? hexDigit(escaped[i + 1]) : -1;
            const int low = high >= 0 ? hexDigit(escaped[i + 2]) : -1;
            if (low < 0) return std::nullopt;
            value += char(high * 16 + low);
            i += 2;
        }
        return value;
    }
    return std::nullopt;
}

// What a client meets at a bus address: an answer; a socket that takes the connection and then
// says nothing; no one listening, so that the client fails at once and tries the next entry; or a
// transport that is not asked here.
enum class Answer { Given, Silent, NoOneListens, NotAsked };

// Whether the local socket of one address entry answers a client's first words in time. Other
// transports are not asked: they are left to D-Bus.
Answer answerOf(std::string_view entry) {
    if (entry.substr(0, 5) != "unix:") return Answer::NotAsked;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::string name;
    size_t offset = 0;
    if (auto path = addressValue(entry, "path")) {
        name = *path;
    } else if (auto abstract = addressValue(entry, "abstract")) {
        name = *abstract;
        offset = 1; // the abstract namespace: the name follows a NUL
    }
    if (name.empty() || offset + name.size() > sizeof address.sun_path) return Answer::NotAsked;
    std::memcpy(address.sun_path + offset, name.data(), name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Answer::NotAsked;
    Answer answer = Answer::NoOneListens;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), length) == 0) {
        // A listening socket takes the connection whether or not anyone serves it. A server
        // answers an authentication request that names no mechanism with those it offers.
        static const char request[] = "\0AUTH\r\n";
        answer = Answer::Silent;
        const auto deadline = std::chrono::steady_clock::now() + AnswerTime;
        if (::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) == ssize_t(sizeof request - 1)) {
            pollfd wait = {fd, POLLIN, 0};
            for (;;) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (left.count() <= 0) break;
                const int ready = ::poll(&wait, 1, int(left.count()));
                if (ready > 0) {
                    // Words, or the server hanging up: either way it keeps no client waiting.
                    answer = Answer::Given;
                    break;
                }
                if (ready == 0 || errno != EINTR) break;
            }
        }
    } else if (errno == EAGAIN) {
        // A full backlog: no one takes the connections, and a waiting client would wait for good.
        answer = Answer::Silent;
    }
    ::close(fd);
    return answer;
}

// What a client that tries the entries in order, taking the first that connects, meets.
Answer firstAnswer(std::string_view entries) {
    while (!entries.empty()) {
        const size_t semicolon = entries.find(';');
        const Answer answer = answerOf(entries.substr(0, semicolon));
        if (answer != Answer::NoOneListens) return answer;
        entries = semicolon == std::string_view::npos ? std::string_view()
                                                      : entries.substr(semicolon + 1);
    }
    return Answer::NoOneListens;
}

// The bus that D-Bus clients find without an address: the user's bus in the runtime folder.
std::string userBus() {
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return {};
    const std::string path = std::string(runtime) + "/bus";
    struct stat info = {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::getuid())
        return {};
    return "unix:path=" + path;
}

// The accessibility bus that the desktop names on the X root window, where Qt looks first.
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

} // namespace

void AvoidSilentSessionBus() {
    const char *given = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const std::string address = given && *given ? std::string(given) : userBus();
    // Where every socket refuses, clients fail at once by themselves.
    if (address.empty() || firstAnswer(address) == Answer::Silent)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", NoBus, 1);
}

// Qt takes the variable first, before the root window and the session bus.
void AvoidSilentAccessibilityBus() {
    const char *given = std::getenv("AT_SPI_BUS_ADDRESS");
    const std::string address = given && *given ? std::string(given) : rootWindowBus();
    if (!address.empty() && firstAnswer(address) == Answer::Silent)
        ::setenv("AT_SPI_BUS_ADDRESS", NoBus, 1);
}

} // namespace vcl::platform

#endif
