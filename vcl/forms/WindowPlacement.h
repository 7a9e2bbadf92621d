#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>

#include <chrono>
#include <functional>

class QWidget;

namespace vcl {

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A form's window on the desktop, as the window manager and the screens have it: its first
// showing, on a screen that may come only later; laid out again for a primary screen that changes
// under it; minimised and back; in the layer above the other windows.
class WindowPlacement : public QObject {
public:
    // layOut runs at the window's first real showing, before it is on the screen, and again
    // whenever the primary screen has changed its size or place under the shown window (or, where
    // no window manager places the windows, the system has moved the window off it): it sets the
    // window's bounds to the screen's and lays out what is on it.
    WindowPlacement(QWidget *window, std::function<void()> layOut);

    // Shows the window as the application starts: normally, maximised, or minimised without
    // running layOut, which then runs on the first restore. Without a screen to show it on, it is
    // shown, layOut running then, once a screen arrives. stayOnTop: the window is to stay above
    // the others.
    void ShowFirst(TWindowState state, bool stayOnTop);
    // Minimises the shown window; full screen and the geometry stay for the restore.
    void Minimize();

    // How long the screens stay unchanged before the window is laid out again for them.
    static constexpr std::chrono::milliseconds SettlingTime{300};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool minimized() const;
    void screensChanged();
    void layOut();
    void followScreen();
    void followScreenSoon();
    void comeBack();
    void redrawSoon();

    QWidget *m_window;
    std::function<void()> m_layOut;
    QRect m_laidOutFor;
    bool m_holdShown = false;
    bool m_shownRan = false;
    bool m_exposed = false;
    bool m_waitingForScreen = false;
    TWindowState m_firstState = TWindowState::wsNormal; // to show in once a screen comes
    QTimer m_settling;
    bool m_stayOnTop = false;
    bool m_redrawOnEnter = false;
};

} // namespace vcl
