#include "EndRequests.h"

#ifdef _WIN32

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace vcl::platform {

// Windows asks only the windows of a process whether the session may end, and ends a process that
// has none yet without asking: there is nothing to hear before the first window.
void HearEndRequestsFromStart() {}

// Logoff and shutdown: agreed to when asked, with nothing asked of the user; when the desktop
// reports that they go ahead, the loop stops at once. Close requests (the taskbar's Close, Alt+F4)
// reach the window as close events.
struct EndRequests::Watch : QAbstractNativeEventFilter {
    std::function<void()> endSession;

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *result) override {
        const MSG *msg = static_cast<const MSG *>(message);
        // A message taken from the queue has no result to give.
        if (msg->message == WM_QUERYENDSESSION) {
            if (result) *result = TRUE;
            return true;
        }
        if (msg->message == WM_ENDSESSION) {
            // Every top-level window of the process hears it; ending is asked once.
            if (msg->wParam) endSession();
            if (result) *result = 0;
            return true;
        }
        return false;
    }
};

EndRequests::EndRequests(std::function<void()>, std::function<void()> endSession)
    : m_watch(new Watch) {
    m_watch->endSession = std::move(endSession);
    QCoreApplication::instance()->installNativeEventFilter(m_watch);
}

EndRequests::~EndRequests() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_watch);
    delete m_watch;
}

} // namespace vcl::platform

#else

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vcl::platform {

namespace {

int signalPipe[2] = {-1, -1};
// Set while an EndRequests hears the pipe.
volatile sig_atomic_t loopHears = 0;
// Set in the program's own process by HearEndRequestsFromStart.
volatile sig_atomic_t heardFromStart = 0;
volatile sig_atomic_t graceRunning = 0;

// Time for the loop to end the program after a request; a loop that is blocked (on a bus that
// never answers, say) does not get to it, and the process ends all the same.
constexpr unsigned GraceSeconds = 3;

constexpr int EndSignals[] = {SIGTERM, SIGINT, SIGHUP};

void handle(int signum, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signum, &action, nullptr);
}

void endNow(int) {
    _exit(0);
}

void onSignal(int) {
    // Only HearEndRequestsFromStart leaves this handler in place while no loop hears.
    if (!loopHears) _exit(0);
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    if (heardFromStart && !graceRunning) {
        // Once, so that repeated requests do not put the end off. Only from now on is SIGALRM
        // the end of the grace: one sent by someone else before keeps its default meaning.
        graceRunning = 1;
        handle(SIGALRM, endNow);
        alarm(GraceSeconds);
    }
    errno = saved;
}

bool openPipe() {
    return signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) == 0;
}

} // namespace

void HearEndRequestsFromStart() {
    heardFromStart = 1;
    for (int s : EndSignals)
        handle(s, onSignal);
    // Now, while the open-file limit cannot yet have been reached.
    openPipe();
}

struct EndRequests::Watch {
    QSocketNotifier *notifier = nullptr;
};

EndRequests::EndRequests(std::function<void()> terminate, std::function<void()>) {
    // Logoff, shutdown and Ctrl+C end the program like a close request; the handler only wakes
    // the loop, which does the rest.
    if (loopHears || !openPipe()) return;
    m_watch = new Watch;
    m_watch->notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(m_watch->notifier, &QSocketNotifier::activated, this, [terminate] {
        char buffer[16];
        while (::read(signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        terminate();
    });
    loopHears = 1;
    for (int s : EndSignals)
        handle(s, onSignal);
}

EndRequests::~EndRequests() {
    if (!m_watch) return;
    loopHears = 0;
    delete m_watch->notifier;
    delete m_watch;
    // The program's process ends now: a request from here on ends it at once.
    if (heardFromStart) return;
    for (int s : EndSignals)
        std::signal(s, SIG_DFL);
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace vcl::platform

#endif
