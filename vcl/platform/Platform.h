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

} // namespace vcl::platform
