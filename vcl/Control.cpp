#include "Control.h"

#include "Platform.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWindow>

namespace vcl {

namespace {

TShiftState shiftState(const QMouseEvent *event) {
    TShiftState shift = 0;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    const Qt::MouseButtons buttons = event->buttons();
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

unsigned fontStyles(const DfmValue &value) {
    if (value.kind != DfmValue::Set) throw EReadError(QStringLiteral("set expected"));
    unsigned styles = 0;
    for (const QString &member : value.items) {
        DfmValue item;
        item.kind = DfmValue::Identifier;
        item.text = member;
        styles |= item.ToEnum<FontStyle>({{"fsBold", fsBold},
                                          {"fsItalic", fsItalic},
                                          {"fsUnderline", fsUnderline},
                                          {"fsStrikeOut", fsStrikeOut}});
    }
    return styles;
}

} // namespace

QColor ToColor(const DfmValue &value) {
    if (value.kind == DfmValue::Integer) {
        const long long bgr = value.integer;
        return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
    }
    if (auto color = ColorByName(value.ToIdentifier())) return *color;
    throw EReadError(QStringLiteral("unknown colour '%1'").arg(value.text));
}

void SetWindowText(QWidget *window, const QString &text) {
    // Qt shows "[*][*]" as one "[*]", and an even run of them drops none.
    QString escaped = text;
    escaped.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    window->setWindowTitle(escaped);
    platform::SendTitle(window);
}

TControl::TControl(QWidget *parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

void TControl::SetVisible(bool visible) {
    if (visible == Visible()) return;
    // The focus inside a control that closes goes back to the window, not on to the next control.
    QWidget *focus = window()->focusWidget();
    if (!visible && focus && (focus == this || isAncestorOf(focus)))
        window()->setFocus(Qt::OtherFocusReason);
    setVisible(visible);
    // A control that was hidden when the fonts came in gets its own now, before it is drawn.
    if (visible && FontsIn()) BringFontsIn();
}

void TControl::SetAccessibleFocusable(bool focusable) {
    if (focusable == m_accessibleFocusable) return;
    m_accessibleFocusable = focusable;
    if (auto *form = dynamic_cast<TControl *>(window())) form->AccessibleFocusMayMove(false);
}

QColor TControl::Color() const {
    const TControl *parent = ParentControl();
    return m_parentColor && parent ? parent->Color() : m_color;
}

TFont TControl::Font() const {
    const TControl *parent = ParentControl();
    return m_parentFont && parent ? parent->Font() : m_font;
}

TControl *TControl::ParentControl() const {
    for (QWidget *w = parentWidget(); w; w = w->parentWidget())
        if (auto *control = dynamic_cast<TControl *>(w)) return control;
    return nullptr;
}

QList<TControl *> TControl::Controls() {
    QList<TControl *> controls;
    for (QObject *child : Client()->children())
        if (auto *control = dynamic_cast<TControl *>(child)) controls << control;
    return controls;
}

void TControl::ScaleBy(int m, int d) {
    SetBounds(MulDiv(Left(), m, d), MulDiv(Top(), m, d), MulDiv(Width(), m, d),
              MulDiv(Height(), m, d));
    if (!m_parentFont) {
        m_font.Height = MulDiv(m_font.Height, m, d);
        RequestFontChange();
    }
    for (TControl *child : Controls())
        child->ScaleBy(m, d);
}

void TControl::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Left")) {
        move(value.ToInt(), y());
    } else if (name == QLatin1String("Top")) {
        move(x(), value.ToInt());
    } else if (name == QLatin1String("Width")) {
        resize(value.ToInt(), height());
    } else if (name == QLatin1String("Height")) {
        resize(width(), value.ToInt());
    } else if (name == QLatin1String("Visible")) {
        setVisible(value.ToBool());
    } else if (name == QLatin1String("Color")) {
        m_color = ToColor(value);
        m_parentColor = false;
    } else if (name == QLatin1String("ParentColor")) {
        m_parentColor = value.ToBool();
    } else if (name == QLatin1String("ParentFont")) {
        m_parentFont = value.ToBool();
    } else if (name == QLatin1String("Font.Name")) {
        m_font.Name = value.ToString();
        m_parentFont = false;
    } else if (name == QLatin1String("Font.Height")) {
        m_font.Height = value.ToInt();
        m_parentFont = false;
    } else if (name == QLatin1String("Font.Style")) {
        m_font.Style = fontStyles(value);
        m_parentFont = false;
    } else if (name == QLatin1String("Font.Color")) {
        m_font.Color = ToColor(value);
        m_parentFont = false;
    } else if (name == QLatin1String("Font.Charset")) {
        // Every text is Unicode here; the character set only has to be a known one.
        value.ToEnum<int>({{"DEFAULT_CHARSET", 1}, {"RUSSIAN_CHARSET", 204}, {"ANSI_CHARSET", 0}});
    } else if (name == QLatin1String("Cursor")) {
        setCursor(value.ToEnum<Qt::CursorShape>({{"crDefault", Qt::ArrowCursor},
                                                 {"crArrow", Qt::ArrowCursor},
                                                 {"crHandPoint", Qt::PointingHandCursor},
                                                 {"crIBeam", Qt::IBeamCursor}}));
    } else if (name == QLatin1String("AccessibleName")) {
        AccessibleName = value.ToString();
    } else if (name == QLatin1String("TabOrder")) {
        // The focus moves in creation order, which the description keeps the same as this.
        value.ToInt();
    } else if (name == QLatin1String("OnClick")) {
        OnClick = form.NotifyEvent(value.ToIdentifier());
    } else if (name == QLatin1String("OnMouseMove")) {
        OnMouseMove = form.MouseMoveEvent(value.ToIdentifier());
    } else {
        TComponent::SetProperty(name, value, form);
    }
}

void TControl::Loaded() {
    RequestFontChange();
}

namespace {

int fontHolds = 0;

} // namespace

TControl::FontHold::FontHold() {
    ++fontHolds;
}

TControl::FontHold::~FontHold() {
    --fontHolds;
}

bool TControl::FontsIn() {
    return fontHolds == 0;
}

void TControl::RequestFontChange() {
    if (fontHolds > 0) {
        m_fontPending = true;
        return;
    }
    m_fontPending = false;
    FontChanged();
}

void TControl::BringFontsIn() {
    bringFontsIn(false);
}

// What is hidden waits until it is shown: the about panel's labels and button would load two
// fonts of their own, and keep them, for a panel that may never be opened.
void TControl::bringFontsIn(bool withinHidden) {
    const bool hidden = withinHidden || (isHidden() && !isWindow());
    if (m_fontPending && (!hidden || NeedsFontWhileHidden())) {
        m_fontPending = false;
        FontChanged();
    }
    for (TControl *child : Controls())
        child->bringFontsIn(hidden);
}

// A left press makes its control the receiver of every mouse move and of the release, wherever
// the pointer goes and even when the control is hidden meanwhile, which Qt's own grab is not.
// Qt grabs the mouse for a press of any button; from a press of another button to its release,
// events go instead to the control under the pointer, as with no button held.
class MouseCapture : public QObject {
public:
    static MouseCapture &instance() {
        static MouseCapture capture;
        return capture;
    }
    TControl *holder() const { return m_holder; }
    void begin(TControl *control) {
        m_holder = control;
        listen();
    }
    void end() {
        m_holder = nullptr;
        listen();
    }
    // Called for the press of a button other than the left one.
    void followPointer() {
        m_following = true;
        listen();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
            return false;
        if (m_redirecting || !watched->isWidgetType()) return false;
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_holder) {
            if (watched == m_holder || type == QEvent::MouseButtonPress ||
                type == QEvent::MouseButtonDblClick)
                return false;
            const QPoint pos = m_holder->mapFromGlobal(mouse->globalPosition().toPoint());
            TControl *holder = m_holder;
            if (type == QEvent::MouseMove)
                holder->handleMove(mouse, pos);
            else
                holder->handleRelease(mouse, pos);
            return true;
        }
        if (!m_following) return false;
        if (!(mouse->buttons() & ~Qt::LeftButton)) {
            // The last of the other buttons is released, or its release went missing.
            m_following = false;
            m_pointed = nullptr;
            listen();
            if (type != QEvent::MouseButtonRelease) return false;
        }
        return redirect(static_cast<QWidget *>(watched), mouse);
    }

private:
    void listen() {
        const bool listening = m_holder || m_following;
        if (listening == m_listening) return;
        m_listening = listening;
        if (listening)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    // Gives the event to the widget under the pointer instead of the one that Qt chose.
    bool redirect(QWidget *receiver, QMouseEvent *mouse) {
        QWidget *window = receiver->window();
        const QPoint global = mouse->globalPosition().toPoint();
        const QPoint inWindow = window->mapFromGlobal(global);
        QWidget *target = window->childAt(inWindow);
        if (!target && window->rect().contains(inWindow)) target = window;
        if (target && target != m_pointed) {
            // Qt keeps the pointer's shape of the widget pressed until the release.
            m_pointed = target;
            if (QWindow *handle = window->windowHandle()) handle->setCursor(target->cursor());
        }
        if (target == receiver) return false;
        mouse->accept();
        if (!target) return true; // off the window, where no button would have it
        QMouseEvent moved(mouse->type(), target->mapFromGlobal(mouse->globalPosition()),
                          mouse->scenePosition(), mouse->globalPosition(), mouse->button(),
                          mouse->buttons(), mouse->modifiers(), mouse->pointingDevice());
        m_redirecting = true;
        QCoreApplication::sendEvent(target, &moved);
        m_redirecting = false;
        return true;
    }

    QPointer<TControl> m_holder;
    QPointer<QWidget> m_pointed;
    bool m_following = false;
    bool m_listening = false;
    bool m_redirecting = false;
};

int TControl::AccessibleRole() const {
    return OnClick ? QAccessible::Button : QAccessible::Client;
}

void TControl::CancelMouseCapture() {
    MouseCapture::instance().end();
}

void TControl::mouseMoveEvent(QMouseEvent *event) {
    handleMove(event, event->position().toPoint());
}

void TControl::mousePressEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() == Qt::LeftButton)
        MouseCapture::instance().begin(this);
    else if (!MouseCapture::instance().holder())
        MouseCapture::instance().followPointer();
}

void TControl::mouseReleaseEvent(QMouseEvent *event) {
    handleRelease(event, event->position().toPoint());
}

void TControl::handleMove(QMouseEvent *event, QPoint pos) {
    event->accept();
    if (!OnMouseMove) return;
    const TShiftState shift = shiftState(event);
    Dispatch([&] { OnMouseMove(this, shift, pos.x(), pos.y()); });
}

void TControl::handleRelease(QMouseEvent *event, QPoint pos) {
    event->accept();
    if (event->button() != Qt::LeftButton || MouseCapture::instance().holder() != this) return;
    MouseCapture::instance().end();
    if (OnClick && rect().contains(pos)) Dispatch([&] { OnClick(this); });
}

} // namespace vcl
