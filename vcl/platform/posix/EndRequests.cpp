/*
 * Turns SIGTERM, SIGINT and SIGHUP into a call of terminate from the event loop, through a pipe
 * that the whole process shares. The handler writes a byte, the notifier wakes on it, and the
 * callback runs outside signal context. While one instance holds the pipe, another sets nothing
 * up.
 */
#include "Platform.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vcl::platform {

namespace {

int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

struct EndRequests::Watch {
    QSocketNotifier *notifier = nullptr;
};

EndRequests::EndRequests(std::function<void()> terminate, std::function<void()>) {
    // Logoff, shutdown and Ctrl+C end the program like a close request; the handler only wakes
    // the loop, which does the rest.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_watch = new Watch;
    m_watch->notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_watch->notifier, &QSocketNotifier::activated, this, [terminate] {
        char buffer[16];
        // Emptied before the call: three signals that come before the loop wakes leave three
        // bytes, and terminate runs once.
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        terminate();
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : EndSignals)
        sigaction(s, &action, nullptr);
}

EndRequests::~EndRequests() {
    if (!m_watch) return;
    // The handlers go before the pipe does, so that a late signal does not write to a closed
    // descriptor.
    for (int s : EndSignals)
        std::signal(s, SIG_DFL);
    delete m_watch->notifier;
    delete m_watch;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace vcl::platform
