#include "Platform.h"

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
