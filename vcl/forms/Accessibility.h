#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QTimer;
class QWidget;

namespace vcl {

// Lets screen readers see the controls' names, roles and values.
void InstallAccessibility();

// Which object of a window assistive technology takes for the focus, and when it is told: a small
// state machine fed by the window's activation and by whatever may move the focus.
//
//   Inactive --activated--> Settling --still active a moment later--> Active: the focus told
//   Settling --a moment later, the window system's focus elsewhere--> Settling: asked again
//   Settling --deactivated--> Inactive: nothing told (the brief activation of a switch away)
//   Active --deactivated or minimised--> Inactive: no object focused
//   Active --the focus moved--> Active: the new focus told
//
// The focus is the control with the keyboard focus, or else the topmost shown control that may
// take it (AccessibleFocusable); nothing while the window is inactive, never the window itself.
// Qt tells of the keyboard's focus as it moves; this tells of the other. On an activation the
// window's own focus is told at once where readers need it (platform::TellWindowFocusOnActivation):
// it says what they say of an activation anyway, and makes the focus told later news to a reader
// that missed the deactivation and still holds on to the object it spoke last. Nothing is told
// while idle.
class AccessibleFocusModel : public QObject {
public:
    enum class State { Inactive, Settling, Active };
    // How long an activation must last to be answered: Qt's brief one during a switch away ends
    // within about 0.1 s, its own delay for the loss of the window system's focus.
    static constexpr int SettleMs = 400;

    // client holds the window's controls.
    AccessibleFocusModel(QWidget *window, QWidget *client);

    State Current() const { return m_state; }
    QWidget *Focus() const;

    // Where the focus events go: to Qt's bridge, or to teller, as for a test that listens.
    void SetTeller(std::function<void(QObject *)> teller);

    // Something that may move the focus has changed: a control shown, hidden, moved or resized,
    // or marked as one that may take it. Told once the loop is back, after all that moved it.
    void MayMove();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The control with the keyboard focus, if any has it.
    QWidget *keyboardFocus() const;
    void windowChanged();
    void settled();
    void tell();
    void tellFocus(QObject *object);

    QWidget *m_window;
    QWidget *m_client;
    State m_state = State::Inactive;
    QTimer *m_settle;
    // The focus last told, by Qt or by this, since the window was activated.
    QPointer<QWidget> m_told;
    bool m_tellPending = false;
    std::function<void(QObject *)> m_teller;
};

} // namespace vcl
