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
