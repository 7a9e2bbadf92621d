/*
 * Lays a form's controls on a widget inside a scroll area and keeps the range of scrolling in step
 * with them. An event filter on that widget finds each child as it is added and watches it from
 * then on; when one moves, is resized, shown or hidden, the range is worked out anew before the
 * owner's callback runs.
 */
#include "FormClient.h"

#include "Control.h"

#include <QChildEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace vcl {

FormClient::FormClient(QWidget *window, std::function<void()> placed)
    : QObject(window), m_window(window), m_scroller(new QScrollArea(window)), m_client(new QWidget),
      m_placed(std::move(placed)) {
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setWidgetResizable(true);
    m_scroller->setWidget(m_client);
    m_scroller->viewport()->setMouseTracking(true);
    m_client->setMouseTracking(true);
    m_client->installEventFilter(this);
}

// Placed by hand, as a layout would ask it for a size hint measured in the font, which would
// start the font system before the window is shown.
void FormClient::Fit() {
    m_scroller->setGeometry(m_window->rect());
}

void FormClient::ScrollHome() {
    m_scroller->horizontalScrollBar()->setValue(0);
    m_scroller->verticalScrollBar()->setValue(0);
}

void FormClient::SetColor(const QColor &color) {
    QPalette palette = m_client->palette();
    palette.setColor(QPalette::Window, color);
    m_client->setPalette(palette);
    m_client->setAutoFillBackground(true);
    m_scroller->viewport()->setPalette(palette);
}

bool FormClient::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_client && event->type() == QEvent::ChildAdded) {
        // The child may still be under construction when this event comes, so it is watched
        // whatever it is; its type is asked only in updateScrollRange.
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    } else if (watched != m_client && watched->parent() == m_client) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            updateScrollRange();
            if (m_placed) m_placed();
            break;
        default:
            break;
        }
    }
    return false;
}

// The minimum size keeps the resizable client from shrinking with the viewport: a control with
// Left 600 and Width 100 gives 700, so a viewport 640 wide scrolls. Starting from 0 leaves out
// what lies wholly beyond the left or top edge.
void FormClient::updateScrollRange() {
    int right = 0, bottom = 0;
    for (QObject *child : m_client->children()) {
        auto *control = dynamic_cast<TControl *>(child);
        if (!control || !control->Visible()) continue;
        right = std::max(right, control->Left() + control->Width());
        bottom = std::max(bottom, control->Top() + control->Height());
    }
    m_client->setMinimumSize(right, bottom);
}

} // namespace vcl
