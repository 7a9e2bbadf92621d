#pragma once

#include "Environment.h"

#include <QObject>
#include <QStringList>
#include <QWidget>

#include <ctime>
#include <functional>

// What differs between the desktops the program runs on, one part each, with one source file per
// part and platform under posix/ and windows/.
namespace vcl::platform {

// The calendar date and time of day of a moment in the time zone the system has at this moment,
// so that a change of zone is followed from the next reading on.
std::tm LocalCalendar(std::time_t seconds);

// How the launcher asked the process to show its first window.
ShowCommand LaunchRequest();

// Shows a window that was never shown minimised, without activating it.
void ShowMinimizedWithoutActivating(QWidget *window);

// Faces that stand in, best first, for a face the system lacks or keeps only as bitmaps.
QStringList SubstituteFaces();

// Whether a window manager or compositor places the windows (X11, Wayland), so that the window
// asks it for full screen to be sure of covering the screen and its panels.
bool PlacedByWindowManager();

// Asks the window manager to minimise the shown window as a taskbar does; false where the
// platform has no such request and the toolkit's own minimise serves.
bool MinimizeAsTaskbarDoes(QWidget *window);

// Takes a shown window's above state off and on again, for window managers that drop a full-screen
// window from the above layer once another window has the focus; a full-screen window stays so.
void RestateAbove(QWidget *window);

// Sends a window's title, just set, to the window system at once, where the toolkit would hold
// part of it back.
void SendTitle(QWidget *window);

// The requests to end that reach the process before any window does, for the program's own
// process: from this call on, until an EndRequests hears them, they end the process at once with
// exit code 0, as nothing is built yet that could be lost; once one hears them, the process still
// ends within a few seconds of a request, whatever its loop is blocked on.
void HearEndRequestsFromStart();

// Hears the requests to end that do not come as a close request for a window: `terminate` asks
// the loop to end; `endSession` is called when the desktop ends the session and the loop must stop
// at once. Both are called on the GUI thread.
class EndRequests : public QObject {
public:
    EndRequests(std::function<void()> terminate, std::function<void()> endSession);
    ~EndRequests() override;

private:
    struct Watch;
    Watch *m_watch = nullptr;
};

// Raises the process's soft limits to what the toolkit needs where the hard limits allow. Where
// they do not, the problem as a line for the user; empty when all is well.
QString RaiseLimits();

// Keeps the toolkit off a session bus that takes connections but does not answer them, as a
// frozen bus does: every call to it would block the window. With no answer within a moment, and
// with no session bus at all, where D-Bus would start one of its own that outlives the program,
// the toolkit is given none: there is then no screen reader, as without a bus.
void AvoidSilentSessionBus();

// The same for the accessibility bus that the desktop names, once the toolkit has its display and
// before it connects: a bus that does not answer gives no screen reader, not a window that waits.
void AvoidSilentAccessibilityBus();

// Keeps what the process writes to stderr from its construction on, while the toolkit starts: a
// failed start then shows one line of the program's, not the toolkit's and libraries' own.
// Release writes out what was kept and ends the hold, as destruction does; Drop forgets it.
class ErrorOutputHold {
public:
    ErrorOutputHold();
    ~ErrorOutputHold() { Release(); }
    ErrorOutputHold(const ErrorOutputHold &) = delete;
    ErrorOutputHold &operator=(const ErrorOutputHold &) = delete;
    void Release();
    void Drop();

private:
    int m_stderr = -1;
    int m_kept = -1;
};

// Why the toolkit started none of the window systems it was asked for (`asked`, platforms that it
// has; none where it chose by itself), as a line for the user: what is missing and what to do.
QString WindowSystemProblem(const QStringList &asked);

} // namespace vcl::platform
