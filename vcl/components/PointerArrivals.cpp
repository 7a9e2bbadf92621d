/*
 * An application event filter that sends a mouse move of its own when the pointer enters a window,
 * or presses in it after being away, at exactly the point of the last recorded move. The filter
 * never consumes an event, so the real enter or press is delivered after that move.
 */
#include "PointerArrivals.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace vcl {

void PointerArrivals::Watch() {
    static PointerArrivals arrivals;
}

PointerArrivals::PointerArrivals() {
    qApp->installEventFilter(this);
}

bool PointerArrivals::eventFilter(QObject *watched, QEvent *event) {
    // Only events from the window system count, which keeps out the move that arrive sends.
    // Looking at window objects alone avoids handling the same event again at the widgets.
    if (!event->spontaneous() || !watched->isWindowType()) return false;
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::Wheel:
        m_lastMove = static_cast<QSinglePointEvent *>(event)->globalPosition();
        m_away = false;
        break;
    case QEvent::Leave:
        m_away = true;
        break;
    case QEvent::Enter:
    case QEvent::MouseButtonPress: {
        const auto *pointer = static_cast<QSinglePointEvent *>(event);
        const QPointF at = pointer->globalPosition();
        const bool press = event->type() == QEvent::MouseButtonPress;
        // An enter anywhere but there needs nothing: moves from it are reported.
        if (at != m_lastMove) {
            // The pointer is now known to be elsewhere, so a later press back at the recorded
            // point counts as an arrival.
            m_away = true;
        } else if (!press || m_away) {
            m_away = false;
            // A press already includes its own button in buttons(), so that one is masked out;
            // with another button still held no move is sent.
            const Qt::MouseButtons held =
                pointer->buttons() & ~(press ? pointer->button() : Qt::NoButton);
            if (held == Qt::NoButton) arrive(static_cast<QWindow *>(watched), pointer);
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void PointerArrivals::arrive(QWindow *window, const QSinglePointEvent *pointer) {
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != window) continue;
        const QPointF global = pointer->globalPosition();
        QWidget *under = top->childAt(top->mapFromGlobal(global.toPoint()));
        if (!under) under = top;
        QMouseEvent move(QEvent::MouseMove, under->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::NoButton, pointer->modifiers());
        QCoreApplication::sendEvent(under, &move);
        return;
    }
}

} // namespace vcl
