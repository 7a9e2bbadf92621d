#include "Platform.h"

#include <windows.h>

namespace vcl::platform {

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

} // namespace vcl::platform
