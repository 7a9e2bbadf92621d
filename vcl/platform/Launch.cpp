#include "Launch.h"

#include <QWidget>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vcl::platform {

#ifdef _WIN32

// The show command that the launcher put into the process's start-up information, as a shortcut
// set to run minimised or maximised does.
ShowCommand LaunchRequest() {
    STARTUPINFOW info{};
    info.cb = sizeof info;
    GetStartupInfoW(&info);
    if (!(info.dwFlags & STARTF_USESHOWWINDOW)) return ShowCommand::None;
    switch (info.wShowWindow) {
    case SW_SHOWMINNOACTIVE:
        return ShowCommand::MinimizedNoActive;
    case SW_SHOWMAXIMIZED:
        return ShowCommand::Maximized;
    case SW_SHOWMINIMIZED:
        return ShowCommand::Minimized;
    default:
        return ShowCommand::Normal;
    }
}

void ShowMinimizedWithoutActivating(QWidget *window) {
    // Qt shows a minimised window that was never visible with SW_SHOWMINNOACTIVE; asking it not
    // to activate as well would make that SW_SHOWNOACTIVATE, a window shown normally.
    window->showMinimized();
}

#else

// No Linux launcher passes a show command.
ShowCommand LaunchRequest() {
    return ShowCommand::None;
}

void ShowMinimizedWithoutActivating(QWidget *window) {
    // The window manager would otherwise give the new window the focus.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->showMinimized();
}

#endif

} // namespace vcl::platform
