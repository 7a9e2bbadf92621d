#pragma once

#include "Control.h"
#include "WindowPlacement.h"

namespace vcl {

class AccessibleFocusModel;
class FormClient;

// The primary screen, as the program sees it: where it lies on the desktop (not at 0, 0 where
// another monitor is left of or above it; on Windows always at 0, 0) and its size.
struct TScreen {
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
};
extern TScreen *Screen;

// What a form asks of the application that owns it.
class IFormOwner {
public:
    virtual ~IFormOwner() = default;
    // The title the window starts with.
    virtual QString Title() const = 0;
    // A close request for the window: it ends the program.
    virtual void Terminate() = 0;
};

// A top-level window built from its form description. Its controls lie on a client area that
// scrolls when a visible control reaches past the right or bottom edge.
class TForm : public TControl {
public:
    // className and resource name the form description that Build reads.
    TForm(const QString &className, const QString &resource);
    ~TForm() override;

    QString ClassName() const { return m_className; }
    // The application, which a form without one does without: no title, and a close request
    // does nothing.
    void SetOwner(IFormOwner *owner) { m_owner = owner; }
    // Reads the form description: every control and the timer, scaled for the screen.
    void Build();
    // The same from a text, source naming it in errors.
    void Build(const QString &text, const QString &source);

    // The fields and handlers its description binds by name.
    const Published &Fields() const { return m_published; }
    Published &Fields() { return m_published; }

    QWidget *Client() override;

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

    // The one object that assistive technology takes for the focus, and the model that says
    // which it is and when it is told.
    QWidget *AccessibleFocus() const;
    AccessibleFocusModel &FocusModel() const { return *m_accessibleFocus; }

    // Runs as the window is first shown, and again whenever the primary screen has changed its
    // size or place under the shown window: it lays the window out for the screen.
    TNotifyEvent OnShow;

protected:
    // Declares the fields and handlers of the concrete form class.
    virtual void Publish(Published &published) = 0;

    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void AccessibleFocusMayMove() override;

private:
    QString m_className;
    QString m_resource;
    Published m_published;
    IFormOwner *m_owner = nullptr;
    AccessibleFocusModel *m_accessibleFocus;
    FormClient *m_client;
    WindowPlacement *m_placement;
    int m_textHeight = 0;
    bool m_stayOnTop = false;
    bool m_borderless = false;
};

} // namespace vcl
