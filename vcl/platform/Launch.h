#pragma once

class QWidget;

namespace vcl {

// How the launcher asked the program to show its window (Windows' show commands).
enum class ShowCommand {
    None = 0,
    Normal = 1,
    Minimized = 2,
    Maximized = 3,
    MinimizedNoActive = 7
};

namespace platform {

// How the launcher asked the process to show its first window.
ShowCommand LaunchRequest();

// Shows a window that was never shown minimised, without activating it.
void ShowMinimizedWithoutActivating(QWidget *window);

} // namespace platform

} // namespace vcl
