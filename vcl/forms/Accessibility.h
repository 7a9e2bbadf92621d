#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vcl {

class TControl;

// Lets screen readers see the controls' names, roles and values.
void InstallAccessibility();

// What assistive technology is told has the focus of a window while the window is active and no
// control has the keyboard's: the topmost shown control that may take it (AccessibleFocusable),
// or nothing. Screen readers speak it when the window is activated, as they would a focused
// control, and when it changes.
class AccessibleFocusModel : public QObject {
public:
    // client holds the window's controls.
    AccessibleFocusModel(QWidget *window, QWidget *client);

    TControl *Current() const;

    // The focus may have moved; again: tell it even when it has not, as after an activation of
    // the window. Told once all that moved it is done: after Qt has given the keyboard focus on
    // an activation, and after its own news of the window's activation, which readers speak
    // first.
    void MayMove(bool again);

private:
    void tell();

    QWidget *m_window;
    QWidget *m_client;
    // The focus that assistive technology was told of last, and a telling that is on its way.
    QPointer<TControl> m_told;
    bool m_tellPending = false;
    bool m_tellAgain = false;
};

} // namespace vcl
