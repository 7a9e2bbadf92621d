#include "BusGreeting.h"

#ifndef _WIN32

#include <QtGlobal>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vcl::platform::bus {

namespace {

using Clock = std::chrono::steady_clock;

// A bus welcomes a new client at once; one that takes longer is too busy to serve a window that
// waits on it.
constexpr std::chrono::milliseconds AnswerTime{500};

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

// The few pieces of the D-Bus wire format that a client's first words need: method calls to
// the bus and to a service, in the machine's byte order, and the replies to them.
namespace wire {

enum Type : uint8_t { MethodCall = 1, MethodReturn = 2, Error = 3 };
enum Field : uint8_t {
    Path = 1,
    Interface = 2,
    Member = 3,
    ReplySerial = 5,
    Destination = 6,
    Signature = 8
};
constexpr uint8_t NoAutoStart = 0x2;
constexpr char BusName[] = "org.freedesktop.DBus";
// Larger than any reply a bus gives to these calls, or a signal it sends before them.
constexpr size_t LongestMessage = 1 << 20;

constexpr char OwnOrder = std::endian::native == std::endian::little ? 'l' : 'B';

void pad(std::string &message, size_t alignment) {
    message.append((alignment - message.size() % alignment) % alignment, '\0');
}

void putNumber(std::string &message, uint32_t value) {
    pad(message, 4);
    message.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void putString(std::string &message, std::string_view text) {
    putNumber(message, uint32_t(text.size()));
    message.append(text);
    message += '\0';
}

void putField(std::string &message, Field field, char type, std::string_view text) {
    pad(message, 8);
    message += char(field);
    message += '\1';
    message += type;
    message += '\0';
    putString(message, text);
}

std::string methodCall(uint32_t serial, std::string_view destination, std::string_view path,
                       std::string_view interface, std::string_view member,
                       std::initializer_list<std::string_view> arguments = {}) {
    std::string body;
    for (const std::string_view argument : arguments)
        putString(body, argument);
    // Calls to a service that is not running fail rather than start it, as Qt's do here.
    const uint8_t flags = destination == BusName ? 0 : NoAutoStart;
    std::string message{OwnOrder, char(MethodCall), char(flags), '\1'};
    putNumber(message, uint32_t(body.size()));
    putNumber(message, serial);
    putNumber(message, 0); // the length of the fields, filled in below
    putField(message, Path, 'o', path);
    putField(message, Interface, 's', interface);
    putField(message, Member, 's', member);
    putField(message, Destination, 's', destination);
    if (arguments.size() > 0) {
        pad(message, 8);
        message += char(Signature);
        message += "\1g";
        message += '\0';
        message += char(arguments.size());
        message.append(arguments.size(), 's');
        message += '\0';
    }
    const auto fields = uint32_t(message.size() - 16);
    std::memcpy(message.data() + 12, &fields, sizeof fields);
    pad(message, 8);
    return message + body;
}

struct Message {
    uint8_t type = 0;
    uint32_t replySerial = 0;
    // The body's first string, or the boolean that a property's value holds, where it has one.
    std::optional<std::string> firstString;
    std::optional<bool> boolean;
};

// Reads a message from the front of bytes: its length, or 0 while it is not whole, or nullopt for
// what no bus sends.
class Reader {
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}

    std::optional<size_t> Read(Message &message) {
        if (m_bytes.size() < 16) return 0;
        if (m_bytes[0] != 'l' && m_bytes[0] != 'B') return std::nullopt;
        m_swap = (m_bytes[0] == 'l') != (OwnOrder == 'l');
        const uint32_t body = number(4), fields = number(12);
        const size_t fieldsEnd = 16 + size_t(fields);
        const size_t bodyStart = aligned(fieldsEnd, 8);
        if (fields > LongestMessage || body > LongestMessage) return std::nullopt;
        if (m_bytes.size() < bodyStart + body) return 0;
        message.type = uint8_t(m_bytes[1]);
        for (size_t at = 16; (at = aligned(at, 8)) + 3 <= fieldsEnd;) {
            const auto field = uint8_t(m_bytes[at]);
            const auto signature = m_bytes.substr(at + 2, uint8_t(m_bytes[at + 1]));
            at += 3 + signature.size();
            if (signature == "u") {
                at = aligned(at, 4);
                if (at + 4 > fieldsEnd) break;
                if (field == ReplySerial) message.replySerial = number(at);
                at += 4;
            } else if (signature == "s" || signature == "o") {
                at = aligned(at, 4);
                if (at + 4 > fieldsEnd) break;
                at += 4 + size_t(number(at)) + 1;
            } else if (signature == "g" && at < fieldsEnd) {
                at += 1 + uint8_t(m_bytes[at]) + 1;
            } else {
                break; // no field that a bus sets in its replies
            }
        }
        if (body >= 5) {
            const uint32_t length = number(bodyStart);
            if (length < body - 4)
                message.firstString = std::string(m_bytes.substr(bodyStart + 4, length));
        }
        // A variant holding a boolean: its signature "b", then the value at the next multiple of 4.
        if (body >= 8 && m_bytes.substr(bodyStart, 3) == std::string_view("\1b\0", 3))
            message.boolean = number(bodyStart + 4) != 0;
        return bodyStart + body;
    }

private:
    static size_t aligned(size_t at, size_t alignment) {
        return (at + alignment - 1) / alignment * alignment;
    }

    uint32_t number(size_t at) const {
        uint32_t value = 0;
        if (at + sizeof value <= m_bytes.size())
            std::memcpy(&value, m_bytes.data() + at, sizeof value);
        return m_swap ? ((value >> 24) | ((value >> 8) & 0xff00) | ((value << 8) & 0xff0000) |
                         (value << 24))
                      : value;
    }

    std::string_view m_bytes;
    bool m_swap = false;
};

} // namespace wire

// A client's first words with a bus at one address entry, within AnswerTime of their start.
class Conversation {
public:
    // The socket of an entry's path or abstract name, connected; another transport, or an entry
    // without a name, is not asked.
    enum class Start { Connected, NoOneListens, Full, NotAsked };

    explicit Conversation(std::string_view entry) : m_deadline(Clock::now() + AnswerTime) {
        if (entry.substr(0, 5) != "unix:") return;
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
        if (name.empty() || offset + name.size() > sizeof address.sun_path) return;
        std::memcpy(address.sun_path + offset, name.data(), name.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + name.size());
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (m_fd < 0) return;
        if (::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), length) == 0)
            m_start = Start::Connected;
        // A full backlog: no one takes the connections, and a waiting client would wait for
        // good.
        else
            m_start = errno == EAGAIN ? Start::Full : Start::NoOneListens;
    }

    ~Conversation() {
        if (m_fd >= 0) ::close(m_fd);
    }
    Conversation(const Conversation &) = delete;
    Conversation &operator=(const Conversation &) = delete;

    Start Started() const { return m_start; }

    bool Send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(size_t(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR) continue;
            if (sent < 0 && errno == EAGAIN && wait(POLLOUT)) continue;
            return false;
        }
        return true;
    }

    // The next line of the greeting, without its CR LF; nullopt when none comes in time.
    std::optional<std::string> Line() {
        for (;;) {
            const size_t end = m_received.find("\r\n");
            if (end != std::string::npos) {
                std::string line = m_received.substr(0, end);
                m_received.erase(0, end + 2);
                return line;
            }
            if (m_received.size() > 4096 || !receive()) return std::nullopt;
        }
    }

    // The next message; nullopt when none comes in time or the bus sends what no bus does.
    std::optional<wire::Message> Next() {
        for (;;) {
            wire::Message message;
            const std::optional<size_t> length = wire::Reader(m_received).Read(message);
            if (!length) return std::nullopt;
            if (*length > 0) {
                m_received.erase(0, *length);
                return message;
            }
            if (!receive()) return std::nullopt;
        }
    }

private:
    bool wait(short events) {
        pollfd ready = {m_fd, events, 0};
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now());
            if (left.count() <= 0) return false;
            const int count = ::poll(&ready, 1, int(left.count()));
            if (count > 0) return true;
            if (count == 0 || errno != EINTR) return false;
        }
    }

    bool receive() {
        char buffer[4096];
        for (;;) {
            const ssize_t size = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (size > 0) {
                m_received.append(buffer, size_t(size));
                return true;
            }
            // The bus hung up.
            if (size == 0) return false;
            if (errno == EINTR) continue;
            if (errno != EAGAIN || !wait(POLLIN)) return false;
        }
    }

    Clock::time_point m_deadline;
    int m_fd = -1;
    Start m_start = Start::NotAsked;
    std::string m_received;
};

constexpr char BusPath[] = "/org/freedesktop/DBus";
constexpr char AccessibilityName[] = "org.a11y.Bus";
constexpr char AccessibilityPath[] = "/org/a11y/bus";

struct Call {
    uint32_t serial;
    std::string message;
};

// Sends the calls at once and waits for a reply to each: nullopt where one of them gets none in
// time; otherwise the replies, in the order of the calls. Signals the bus sends meanwhile, as
// many as they may be, are passed over.
std::optional<std::vector<wire::Message>> exchange(Conversation &bus, std::string prefix,
                                                   const std::vector<Call> &calls) {
    for (const Call &call : calls)
        prefix += call.message;
    if (!bus.Send(prefix)) return std::nullopt;
    std::vector<wire::Message> replies(calls.size());
    size_t waiting = calls.size();
    while (waiting > 0) {
        const std::optional<wire::Message> message = bus.Next();
        if (!message) return std::nullopt;
        if (message->type != wire::MethodReturn && message->type != wire::Error) continue;
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].serial == message->replySerial && replies[i].type == 0) {
                replies[i] = *message;
                --waiting;
            }
    }
    return replies;
}

Call propertyGet(uint32_t serial, std::string_view name) {
    return {serial,
            wire::methodCall(serial, AccessibilityName, AccessibilityPath,
                             "org.freedesktop.DBus.Properties", "Get", {"org.a11y.Status", name})};
}

// Asks a session bus, as Qt's bridge does on its start, whether the accessibility service wants
// clients on its bus and, if so, where that bus is.
NamedBus namedAccessibilityBus(Conversation &bus, uint32_t serial) {
    const auto status = exchange(
        bus, {},
        {propertyGet(serial, "IsEnabled"), propertyGet(serial + 1, "ScreenReaderEnabled")});
    if (!status) return {NamedBus::Silent, {}};
    // Errors: no accessibility service is running.
    if ((*status)[0].type == wire::Error && (*status)[1].type == wire::Error)
        return {NamedBus::None, {}};
    const bool wanted = qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") ||
                        (*status)[0].boolean.value_or(false) ||
                        (*status)[1].boolean.value_or(false);
    if (!wanted) return {NamedBus::None, {}};
    const auto address =
        exchange(bus, {},
                 {{serial + 2, wire::methodCall(serial + 2, AccessibilityName, AccessibilityPath,
                                                AccessibilityName, "GetAddress")}});
    if (!address) return {NamedBus::Silent, {}};
    const wire::Message &reply = address->front();
    if (reply.type != wire::MethodReturn || !reply.firstString || reply.firstString->empty())
        return {NamedBus::None, {}};
    return {NamedBus::Named, *reply.firstString};
}

// Greets the bus of one address entry as a client does: authenticated as the user, then Hello
// and a call that every bus answers. For a session bus, `accessibility` asks it, too, for the
// accessibility bus it names.
Answer greet(std::string_view entry, NamedBus *accessibility = nullptr) {
    Conversation bus(entry);
    switch (bus.Started()) {
    case Conversation::Start::Connected:
        break;
    case Conversation::Start::Full:
        return Answer::Unusable;
    case Conversation::Start::NoOneListens:
        return Answer::NoOneListens;
    case Conversation::Start::NotAsked:
        return Answer::NotAsked;
    }
    // The user's number in decimal digits, written in hex.
    static const char hex[] = "0123456789abcdef";
    std::string user;
    for (const char digit : std::to_string(::getuid())) {
        user += hex[uint8_t(digit) >> 4];
        user += hex[uint8_t(digit) & 0xf];
    }
    if (!bus.Send(std::string(1, '\0') + "AUTH EXTERNAL " + user + "\r\n")) return Answer::Unusable;
    const std::optional<std::string> verdict = bus.Line();
    if (!verdict) return Answer::Unusable;
    if (verdict->rfind("OK ", 0) != 0) return Answer::NotAsked;

    enum : uint32_t { Hello = 1, GetId, Accessibility };
    const auto welcome = exchange(
        bus, "BEGIN\r\n",
        {{Hello, wire::methodCall(Hello, wire::BusName, BusPath, wire::BusName, "Hello")},
         {GetId, wire::methodCall(GetId, wire::BusName, BusPath, wire::BusName, "GetId")}});
    if (!welcome || (*welcome)[0].type != wire::MethodReturn ||
        (*welcome)[1].type != wire::MethodReturn)
        return Answer::Unusable;
    if (accessibility) *accessibility = namedAccessibilityBus(bus, Accessibility);
    return Answer::Usable;
}

} // namespace

Answer FirstAnswer(std::string_view entries, NamedBus *accessibility) {
    while (!entries.empty()) {
        const size_t semicolon = entries.find(';');
        const Answer answer = greet(entries.substr(0, semicolon), accessibility);
        if (answer != Answer::NoOneListens) return answer;
        entries = semicolon == std::string_view::npos ? std::string_view()
                                                      : entries.substr(semicolon + 1);
    }
    return Answer::NoOneListens;
}

} // namespace vcl::platform::bus

#endif
