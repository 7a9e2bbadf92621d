/*
 * An application-wide event filter that changes which widget gets a mouse event. While a control
 * holds the capture, moves and releases bound for other widgets are handed straight to its
 * handlers; failing that, while another button's press is followed, events are sent again to the
 * widget under the pointer. begin, end and followPointer set this state and then call listen,
 * which installs or removes the filter to match.
 */
#include "MouseCapture.h"

#include "Control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

namespace vcl {

MouseCapture &MouseCapture::instance() {
    static MouseCapture capture;
    return capture;
}

void MouseCapture::begin(TControl *control) {
    m_holder = control;
    listen();
}

void MouseCapture::end() {
    m_holder = nullptr;
    listen();
}

void MouseCapture::followPointer() {
    m_following = true;
    listen();
}

bool MouseCapture::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    // An event that redirect sends comes through this filter again and must pass untouched.
    // Receivers that are not widgets, such as window objects, are passed over too, since redirect
    // needs a widget.
    if (m_redirecting || !watched->isWidgetType()) return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (m_holder) {
        // The holder's own events reach it the usual way, and presses go where Qt sends them.
        if (watched == m_holder || type == QEvent::MouseButtonPress ||
            type == QEvent::MouseButtonDblClick)
            return false;
        const QPoint pos = m_holder->mapFromGlobal(mouse->globalPosition().toPoint());
        TControl *holder = m_holder;
        if (type == QEvent::MouseMove)
            holder->handleMove(mouse, pos);
        else
            holder->handleRelease(mouse, pos);
        return true;
    }
    if (!m_following) return false;
    if (!(mouse->buttons() & ~Qt::LeftButton)) {
        // The last of the other buttons is released, or its release went missing.
        m_following = false;
        m_pointed = nullptr;
        listen();
        // A release that ends the following still goes to the widget under the pointer; after any
        // other event Qt's own choice of receiver stands.
        if (type != QEvent::MouseButtonRelease) return false;
    }
    return redirect(static_cast<QWidget *>(watched), mouse);
}

void MouseCapture::listen() {
    const bool listening = m_holder || m_following;
    if (listening == m_listening) return;
    m_listening = listening;
    if (listening)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool MouseCapture::redirect(QWidget *receiver, QMouseEvent *mouse) {
    QWidget *window = receiver->window();
    const QPoint global = mouse->globalPosition().toPoint();
    const QPoint inWindow = window->mapFromGlobal(global);
    QWidget *target = window->childAt(inWindow);
    // childAt finds nothing both over the window's bare surface and outside the window; only the
    // first has a target.
    if (!target && window->rect().contains(inWindow)) target = window;
    if (target && target != m_pointed) {
        // Qt keeps the pointer's shape of the widget pressed until the release.
        m_pointed = target;
        if (QWindow *handle = window->windowHandle()) handle->setCursor(target->cursor());
    }
    if (target == receiver) return false;
    mouse->accept();
    if (!target) return true; // off the window, where no button would have it
    QMouseEvent moved(mouse->type(), target->mapFromGlobal(mouse->globalPosition()),
                      mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                      mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
    m_redirecting = true;
    QCoreApplication::sendEvent(target, &moved);
    m_redirecting = false;
    return true;
}

} // namespace vcl
