#pragma once

#include <QObject>
#include <QPointF>

class QSinglePointEvent;
class QWindow;

namespace vcl {

// Qt drops a mouse move to the point where it last saw the pointer move, even when the pointer has
// been elsewhere since: outside the window, or in it after the window was minimised and restored
// under another point. Orca's click presses a button in its middle each time, so after such a
// restore its press came with no move, to a button that the move would have lit. The control under
// the pointer hears of such an arrival as of a move, before the press, as it would on Windows.
class PointerArrivals : public QObject {
public:
    // Watches the application's windows from the first call on.
    static void Watch();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    PointerArrivals();
    static void arrive(QWindow *window, const QSinglePointEvent *pointer);

    QPointF m_lastMove{-1, -1};
    bool m_away = true;
};

} // namespace vcl
