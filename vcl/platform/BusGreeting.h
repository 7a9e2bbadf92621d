#pragma once

#include <string>
#include <string_view>

// A D-Bus client's first words with a bus, as Buses asks them on Linux, where the toolkit talks to
// buses: authenticated as the user, Hello, and a call that every bus answers, each within a moment.
namespace vcl::platform::bus {

// What a client meets at a bus address: a bus that serves it; one that does not, within the
// moment (silent, or answering with errors); no one listening, so that the client fails at once
// and tries the next entry; or what is not asked here (another transport, a bus that wants
// another way of authentication), which is left to D-Bus.
enum class Answer { Usable, Unusable, NoOneListens, NotAsked };

// The accessibility bus that a session bus names, as Qt finds it: none (no accessibility
// service, or one that does not want clients), an address, or no answer in time from the
// service.
struct NamedBus {
    enum { Unknown, None, Named, Silent } state = Unknown;
    std::string address;
};

// What a client that tries the entries of an address in order, taking the first that connects,
// meets. For a session bus, `accessibility` is told what it says of the accessibility bus.
Answer FirstAnswer(std::string_view address, NamedBus *accessibility = nullptr);

} // namespace vcl::platform::bus
