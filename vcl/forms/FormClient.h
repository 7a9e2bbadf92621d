#pragma once

#include <QColor>
#include <QObject>

#include <functional>

class QScrollArea;
class QWidget;

namespace vcl {

// The area of a form that its controls lie on: it scrolls when a visible control reaches past the
// right or bottom edge, never to what lies beyond the left or top edge.
class FormClient : public QObject {
public:
    // The area fills window; placed moves any time a control on it moves, is resized, is shown
    // or is hidden.
    FormClient(QWidget *window, std::function<void()> placed);

    QWidget *Widget() const { return m_client; }
    // The colour of the area, where no control covers it.
    void SetColor(const QColor &color);
    // Fits the scroll area to the window, after the window's size has changed.
    void Fit();
    // Scrolls back to the top left corner.
    void ScrollHome();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updateScrollRange();

    QWidget *m_window;
    QScrollArea *m_scroller;
    QWidget *m_client;
    std::function<void()> m_placed;
};

} // namespace vcl
