#pragma once

#include <QObject>
#include <QPointer>

class QMouseEvent;
class QWidget;

namespace vcl {

class TControl;

// A left press makes its control the receiver of every mouse move and of the release, wherever
// the pointer goes and even when the control is hidden meanwhile, which Qt's own grab is not.
// Qt grabs the mouse for a press of any button; from a press of another button to its release,
// events go instead to the control under the pointer, as with no button held.
class MouseCapture : public QObject {
public:
    static MouseCapture &instance();

    TControl *holder() const { return m_holder; }
    // A left press on control.
    void begin(TControl *control);
    // The release that ends it, or the capture let go, as before an error box.
    void end();
    // The press of a button other than the left one.
    void followPointer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MouseCapture() = default;
    // Listens to the application's events only while something is captured or followed.
    void listen();
    // Gives the event to the widget under the pointer instead of the one that Qt chose.
    bool redirect(QWidget *receiver, QMouseEvent *mouse);

    QPointer<TControl> m_holder;
    QPointer<QWidget> m_pointed;
    bool m_following = false;
    bool m_listening = false;
    bool m_redirecting = false;
};

} // namespace vcl
