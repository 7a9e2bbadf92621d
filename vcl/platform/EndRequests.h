#pragma once

#include <QObject>

#include <functional>

namespace vcl::platform {

// The requests to end that reach the process before any window does, for the program's own
// process: from this call on, until an EndRequests hears them, they end the process at once with
// exit code 0, as nothing is built yet that could be lost; once one hears them, the process still
// ends within a few seconds of a request, whatever its loop is blocked on.
void HearEndRequestsFromStart();

// Hears the requests to end that do not come as a close request for a window: `terminate` asks
// the loop to end; `endSession` is called when the desktop ends the session and the loop must
// stop at once. Both are called on the GUI thread.
class EndRequests : public QObject {
public:
    EndRequests(std::function<void()> terminate, std::function<void()> endSession);
    ~EndRequests() override;

private:
    struct Watch;
    Watch *m_watch = nullptr;
};

} // namespace vcl::platform
