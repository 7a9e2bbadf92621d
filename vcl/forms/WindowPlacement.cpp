#include "WindowPlacement.h"

#include "DisplayChanges.h"
#include "Environment.h"
#include "Launch.h"
#include "PropertyEcho.h"
#include "ServerComposition.h"
#include "WindowManager.h"

#include <QShowEvent>
#include <QWidget>
#include <QWindow>

namespace vcl {

WindowPlacement::WindowPlacement(QWidget *window, std::function<void()> layOut)
    : QObject(window), m_window(window), m_layOut(std::move(layOut)) {
    window->installEventFilter(this);
    m_settling.setSingleShot(true);
    m_settling.setInterval(SettlingTime);
    connect(&m_settling, &QTimer::timeout, this, &WindowPlacement::followScreen);
    Environment::WatchPrimaryScreen(this, [this] { screensChanged(); });
}

void WindowPlacement::ShowFirst(TWindowState state, bool stayOnTop) {
    m_stayOnTop = stayOnTop;
    if (state != TWindowState::wsMinimized && Environment::PrimaryScreenGeometry().isEmpty()) {
        // No monitor (switched off, a lid closed, one being plugged in): a window laid out for no
        // size would never be seen. Shown once one comes.
        m_waitingForScreen = true;
        m_firstState = state;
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
    if (m_window->windowHandle()) m_window->windowHandle()->installEventFilter(this);
    platform::QuietPropertyEcho(m_window);
    // A window manager that takes over from another may not keep the states that the last one
    // gave the window (xfwm4 --replace drops above).
    if (stayOnTop)
        platform::WatchWindowManager(this, [this] {
            if (m_exposed) platform::RestateAbove(m_window);
        });
}

void WindowPlacement::Minimize() {
    if (!platform::MinimizeAsTaskbarDoes(m_window))
        m_window->setWindowState(m_window->windowState() | Qt::WindowMinimized);
}

bool WindowPlacement::minimized() const {
    return m_window->windowState() & Qt::WindowMinimized;
}

void WindowPlacement::screensChanged() {
    if (!m_waitingForScreen) {
        // The screens are followed from the first layout on.
        if (m_shownRan) followScreenSoon();
        return;
    }
    // Queued, so that Qt has taken in every change of its screens.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!m_waitingForScreen || Environment::PrimaryScreenGeometry().isEmpty()) return;
            m_waitingForScreen = false;
            ShowFirst(m_firstState, m_stayOnTop);
        },
        Qt::QueuedConnection);
}

void WindowPlacement::layOut() {
    m_shownRan = true;
    if (m_layOut) m_layOut();
    // The screen FormShow was given: read in the same turn of the loop, after it, so that its own
    // reading comes first.
    m_laidOutFor = Environment::PrimaryScreenGeometry();
}

// Once a burst of changes has settled, as a monitor docked or undocked makes several: laid out
// for each step on the way, the window would be left where the window manager, still taking in
// the same changes, had put it for a step that no longer holds.
void WindowPlacement::followScreenSoon() {
    m_settling.start();
}

void WindowPlacement::followScreen() {
    const QRect screen = Environment::PrimaryScreenGeometry();
    // Without a monitor the window stays as it is until one comes; a minimised window is laid
    // out when it comes back.
    if (!m_shownRan || screen.isEmpty() || !m_window->isVisible() || minimized()) return;
    // Where a window manager places the windows, it keeps a full-screen one on its monitor; where
    // none does (Windows), the system may have moved or resized the window itself, and a
    // maximised window covers what the system gives it.
    const bool moved = !platform::PlacedByWindowManager() &&
                       !(m_window->windowState() & Qt::WindowMaximized) &&
                       m_window->geometry() != screen;
    if (screen == m_laidOutFor && !moved) return;
    // Moving or resizing the window ends its full-screen or maximised state: it is asked for
    // again, for the window manager to apply it on the monitor the window now lies on.
    const Qt::WindowStates kept =
        m_window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized);
    layOut();
    if ((m_window->windowState() & kept) != kept)
        m_window->setWindowState(m_window->windowState() | kept);
    platform::TakeInNewPlacement(m_window);
    if (m_stayOnTop) platform::RestateAbove(m_window);
}

// Back on the screen, first or after a minimise.
void WindowPlacement::comeBack() {
    // The window manager has taken the window's states again.
    if (m_stayOnTop) platform::RestateAbove(m_window);
    // The screen may have changed while the window was away, or the system moved it.
    followScreenSoon();
    // A pointer already over the window had its cursor set before it came back.
    if (m_redrawOnEnter && m_window->underMouse()) redrawSoon();
}

// Queued: after the window under the pointer has set its cursor.
void WindowPlacement::redrawSoon() {
    m_redrawOnEnter = false;
    QMetaObject::invokeMethod(
        this, [this] { platform::RedrawComposedWindow(m_window); }, Qt::QueuedConnection);
}

bool WindowPlacement::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window) {
        if (event->type() == QEvent::Show) {
            // A restore from the taskbar comes as a spontaneous show: the window was only
            // uncovered.
            if (!event->spontaneous() && !m_holdShown) layOut();
        } else if (event->type() == QEvent::WindowStateChange && !minimized()) {
            if (m_shownRan) {
                // Back from its taskbar entry: the screen may have changed meanwhile.
                followScreenSoon();
            } else {
                // Started minimised: the first restore is the window's first real showing.
                m_holdShown = false;
                m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
                layOut();
            }
        }
    } else if (watched == m_window->windowHandle()) {
        if (event->type() == QEvent::Expose) {
            const bool exposed = m_window->windowHandle()->isExposed();
            if (exposed && !m_exposed) comeBack();
            // Back again, the window is drawn once more where the server composes it.
            if (!exposed && m_exposed) m_redrawOnEnter = true;
            m_exposed = exposed;
        } else if (event->type() == QEvent::Enter && m_redrawOnEnter && m_exposed) {
            redrawSoon();
        }
    }
    return false;
}

} // namespace vcl
