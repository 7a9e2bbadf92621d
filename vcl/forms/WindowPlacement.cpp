#include "WindowPlacement.h"

#include "Environment.h"
#include "Launch.h"
#include "PropertyEcho.h"
#include "WindowManager.h"

#include <QShowEvent>
#include <QWidget>
#include <QWindow>

namespace vcl {

WindowPlacement::WindowPlacement(QWidget *window, std::function<void()> shown)
    : QObject(window), m_window(window), m_shown(std::move(shown)) {
    window->installEventFilter(this);
}

void WindowPlacement::ShowFirst(TWindowState state, bool stayOnTop) {
    if (state != TWindowState::wsMinimized && Environment::PrimaryScreenGeometry().isEmpty()) {
        // No monitor (switched off, a lid closed, one being plugged in): a window laid out for no
        // size would never be seen. Queued, so that Qt has taken in every change of its screens.
        if (m_waitingForScreen) return;
        m_waitingForScreen = true;
        Environment::WatchPrimaryScreen(this, [this, state, stayOnTop] {
            QMetaObject::invokeMethod(
                this,
                [this, state, stayOnTop] {
                    if (!m_waitingForScreen || Environment::PrimaryScreenGeometry().isEmpty())
                        return;
                    m_waitingForScreen = false;
                    ShowFirst(state, stayOnTop);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    switch (state) {
    case TWindowState::wsMinimized:
        m_holdShown = true;
        platform::ShowMinimizedWithoutActivating(m_window);
        break;
    case TWindowState::wsMaximized:
        m_window->showMaximized();
        break;
    case TWindowState::wsNormal:
        // Where a window manager places the windows, full screen asked for before the first map
        // keeps it from fitting the window into the work area beside its panels; on Wayland,
        // where no client can keep itself above the others, it is also what covers them.
        // FormShow still sets the geometry, which is all that counts where the window manager
        // knows no full screen. Elsewhere Qt's full screen would take the bounds of its own
        // screen instead of those that FormShow was given.
        if (platform::PlacedByWindowManager())
            m_window->setWindowState(m_window->windowState() | Qt::WindowFullScreen);
        m_window->show();
        break;
    }
    if (stayOnTop && m_window->windowHandle()) m_window->windowHandle()->installEventFilter(this);
    platform::QuietPropertyEcho(m_window);
}

void WindowPlacement::Minimize() {
    if (!platform::MinimizeAsTaskbarDoes(m_window))
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
}

bool WindowPlacement::minimized() const {
    return m_window->windowState() & Qt::WindowMinimized;
}

void WindowPlacement::runShown() {
    m_shownRan = true;
    if (m_shown) m_shown();
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Show) {
            // A restore from the taskbar comes as a spontaneous show: the window was only
            // uncovered.
            if (!event->spontaneous() && !m_holdShown) runShown();
        } else if (event->type() == QEvent::WindowStateChange && !minimized() && !m_shownRan) {
            // Started minimised: the first restore is the window's first real showing.
            m_holdShown = false;
            m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
            runShown();
        }
    } else if (watched == m_window->windowHandle() && event->type() == QEvent::Expose) {
        // Back on the screen, first or after a minimise: the window manager has taken the
        // window's states again.
        const bool exposed = m_window->windowHandle()->isExposed();
        if (exposed && !m_exposed) platform::RestateAbove(m_window);
        m_exposed = exposed;
    }
    return false;
}

} // namespace vcl
