#pragma once

#include "Control.h"

#include <QPointer>

class QScrollArea;

namespace vcl {

// The primary screen, as the program sees it: where it lies on the desktop (not at 0, 0 where
// another monitor is left of or above it; on Windows always at 0, 0) and its size.
struct TScreen {
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
};
extern TScreen *Screen;

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A button that the form clicks on Enter while it is the default button and shown.
class IDefaultButton {
public:
    virtual ~IDefaultButton() = default;
    virtual bool Default() const = 0;
    virtual void Click() = 0;
};

// A top-level window built from its form description. Its controls lie on a client area that
// scrolls when a visible control reaches past the right or bottom edge.
class TForm : public TControl {
public:
    // className and resource name the form description that Build reads.
    TForm(const QString &className, const QString &resource);
    ~TForm() override;

    QString ClassName() const { return m_className; }
    // Reads the form description: every control and the timer, scaled for the screen.
    void Build();
    // The same from a text, source naming it in errors.
    void Build(const QString &text, const QString &source);

    // The fields and handlers its description binds by name.
    const Published &Fields() const { return m_published; }
    Published &Fields() { return m_published; }

    QWidget *Client() override { return m_client; }

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;
    void Loaded() override;
    void ScaleBy(int m, int d) override;
    int AccessibleRole() const override;

    // Shows the window as the application starts: normally, maximised, or minimised without
    // running OnShow, which then runs on the first restore. Without a screen to show it on, it is
    // shown, OnShow running then, once a screen arrives.
    void ShowFirst(TWindowState state);
    // Minimises the shown window; full screen and the geometry stay for the restore.
    void Minimize();
    bool Minimized() const;

    // What assistive technology is told has the focus while the window is active and no control
    // has the keyboard's: the topmost shown control that may take it (AccessibleFocusable), or
    // nullptr. Screen readers speak it when the window is activated, as they would a focused
    // control, and when it changes.
    TControl *AccessibleFocus() const;

    TNotifyEvent OnShow;

protected:
    // Declares the fields and handlers of the concrete form class.
    virtual void Publish(Published &published) = 0;

    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void AccessibleFocusMayMove(bool again) override;

private:
    void updateScrollRange();
    void runOnShow();
    void tellAccessibleFocus();

    QString m_className;
    QString m_resource;
    Published m_published;
    QScrollArea *m_scroller;
    QWidget *m_client;
    int m_textHeight = 0;
    bool m_stayOnTop = false;
    bool m_borderless = false;
    bool m_holdOnShow = false;
    bool m_onShowRan = false;
    bool m_exposed = false;
    bool m_waitingForScreen = false;
    // The focus that assistive technology was told of last, and a telling that is on its way.
    QPointer<TControl> m_toldFocus;
    QMetaObject::Connection m_focusWatch;
    bool m_tellPending = false;
    bool m_tellAgain = false;
};

} // namespace vcl
