#pragma once

#include "Component.h"
#include "Graphics.h"

#include <QWidget>

#include <functional>

namespace vcl {

// A colour of the form description: a name such as clAqua, or a number $00BBGGRR.
QColor ToColor(const DfmValue &value);

// What assistive technology reads of a control as its name, value and description, asked for
// only when it reads them: kept here rather than in QWidget, whose setter wakes the accessibility
// bridge at start-up.
struct AccessibleData {
    // A piece of the value, laid out over a control of its own (over this one where it names
    // none). As a text each piece takes at least width characters, spaces filling the rest: a
    // text that changes keeps its length, and a screen reader's review, which holds on to
    // offsets, never cuts it short.
    struct Piece {
        QString text;
        const QWidget *over = nullptr;
        int width = 0;
    };

    // The name; where empty, the control's caption (AccessibleCaption).
    QString Name;
    // The value in pieces, joined by spaces when read. It is also the description, which AT-SPI
    // readers read, where Description gives none.
    std::function<QList<Piece>()> Value;
    std::function<QString()> Description;
    // Left out of what assistive technology sees, because another object tells what it shows.
    bool LeftOut = false;
};

// A visible control: a widget with the bounds, visibility, font, colour, cursor and mouse events
// that a form description gives it.
class TControl : public QWidget, public TComponent {
public:
    explicit TControl(QWidget *parent);

    int Left() const { return x(); }
    int Top() const { return y(); }
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
    virtual void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return !isHidden(); }
    // The same as QWidget's show(), hide() and setVisible(), which all come here: a control that
    // closes gives the focus inside it back to the window, and one that opens takes its font.
    void SetVisible(bool visible);
    void setVisible(bool visible) override;

    // The colour and font it draws with, its parent's where it takes them from there.
    QColor Color() const;
    TFont Font() const;

    // The control that holds this one: a panel or the form.
    TControl *ParentControl() const;
    // The widget that holds its child controls.
    virtual QWidget *Client() { return this; }
    // The area within its frame, where aligned children go.
    virtual QRect InsideRect() const { return rect(); }
    QList<TControl *> Controls();

    // Controls with a window of their own (panels, text boxes, buttons) lie above the labels,
    // pictures and displays of the same parent.
    virtual bool IsWindowed() const { return false; }

    // Multiplies bounds and own font heights by m / d, through all children.
    virtual void ScaleBy(int m, int d);

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;
    void Loaded() override;

    TNotifyEvent OnClick;
    TMouseMoveEvent OnMouseMove;

    AccessibleData Accessible;
    // Whether assistive technology may take the control for the focus of its window while no
    // control has the keyboard's (TForm::AccessibleFocus); the keyboard never gives it the focus.
    bool AccessibleFocusable() const { return m_accessibleFocusable; }
    void SetAccessibleFocusable(bool focusable);
    // What assistive technology takes the control for, a QAccessible::Role.
    virtual int AccessibleRole() const;
    // The name when Accessible.Name gives none, such as a label's text.
    virtual QString AccessibleCaption() const { return {}; }
    // Whether assistive technology sees the control at all: not when it is only decoration, or
    // when Accessible.LeftOut is set.
    virtual bool AccessibleShown() const { return !Accessible.LeftOut; }

    // Font changes wait while a form is being read and are applied afterwards, so that the
    // window can be shown before the font system starts; this applies those of this control and
    // all it holds, except those of hidden controls, which are applied when they are shown.
    void ApplyDeferredFonts();
    // Whether the control takes its font even while hidden: what it shows must be there for
    // assistive technology before it is first shown.
    virtual bool NeedsFontWhileHidden() const { return false; }
    // Whether font changes wait, as while a form is being read.
    static bool FontsDeferred();

    // Defers font changes for its lifetime.
    class DeferFonts {
    public:
        DeferFonts();
        ~DeferFonts();
        DeferFonts(const DeferFonts &) = delete;
        DeferFonts &operator=(const DeferFonts &) = delete;
    };

protected:
    // The focus that assistive technology is told of may have moved: the form, which holds it,
    // tells.
    virtual void AccessibleFocusMayMove() {}

    // A change of the font or the colour that this control, or its parent, draws with.
    virtual void FontChanged() {}
    // FontChanged now, or once fonts are no longer deferred.
    void RequestFontChange();
    // Whether the control has its font: until then it neither measures nor draws its text.
    bool FontReady() const { return !m_fontPending; }

    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    bool m_parentColor = false;
    bool m_parentFont = true;

private:
    void applyDeferredFonts(bool withinHidden);

    QColor m_color = Qt::black;
    TFont m_font;
    bool m_fontPending = false;
    bool m_accessibleFocusable = false;

    // A left press's moves and release, wherever they happen, come through MouseCapture.
    friend class MouseCapture;
    void handleMove(QMouseEvent *event, QPoint pos);
    void handleRelease(QMouseEvent *event, QPoint pos);
};

} // namespace vcl
