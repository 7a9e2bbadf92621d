#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace vcl {

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A form's window on the desktop, as the window manager and the screens have it: its first
// showing, on a screen that may come only later; minimised and back; in the layer above the
// other windows.
class WindowPlacement : public QObject {
public:
    // shown runs once, at the window's first real showing, before it is on the screen.
    WindowPlacement(QWidget *window, std::function<void()> shown);

    // Shows the window as the application starts: normally, maximised, or minimised without
    // running shown, which then runs on the first restore. Without a screen to show it on, it is
    // shown, shown running then, once a screen arrives. stayOnTop: the window is to stay above
    // the others.
    void ShowFirst(TWindowState state, bool stayOnTop);
    // Minimises the shown window; full screen and the geometry stay for the restore.
    void Minimize();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool minimized() const;
    void runShown();

    QWidget *m_window;
    std::function<void()> m_shown;
    bool m_holdShown = false;
    bool m_shownRan = false;
    bool m_exposed = false;
    bool m_waitingForScreen = false;
};

} // namespace vcl
