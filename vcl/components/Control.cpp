#include "Control.h"

#include "Dispatch.h"
#include "MouseCapture.h"
#include "PointerArrivals.h"

#include <QAccessible>
#include <QMouseEvent>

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

TControl::TControl(QWidget *parent) : QWidget(parent) {
    PointerArrivals::Watch();
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    setGeometry(left, top, width, height);
}

void TControl::SetVisible(bool visible) {
    if (visible == Visible()) return;
    setVisible(visible);
}

void TControl::setVisible(bool visible) {
    // A window is shown and hidden by the form, and Qt shows the children of a window that is
    // shown through this too, which changes nothing of theirs.
    const bool changes = !isWindow() && visible == isHidden();
    if (changes && !visible) {
        // The focus inside a control that closes goes back to the window, not on to the next
        // control.
        QWidget *focus = window()->focusWidget();
        if (focus && (focus == this || isAncestorOf(focus)))
            window()->setFocus(Qt::OtherFocusReason);
    }
    QWidget::setVisible(visible);
    // A control that was hidden when the fonts were applied gets its own now, before it is drawn.
    if (changes && visible && !FontsDeferred()) ApplyDeferredFonts();
}

void TControl::SetAccessibleFocusable(bool focusable) {
    if (focusable == m_accessibleFocusable) return;
    m_accessibleFocusable = focusable;
    if (auto *form = dynamic_cast<TControl *>(window())) form->AccessibleFocusMayMove();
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
        SetVisible(value.ToBool());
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
        Accessible.Name = value.ToString();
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

int fontDeferrals = 0;

} // namespace

TControl::DeferFonts::DeferFonts() {
    ++fontDeferrals;
}

TControl::DeferFonts::~DeferFonts() {
    --fontDeferrals;
}

bool TControl::FontsDeferred() {
    return fontDeferrals > 0;
}

void TControl::RequestFontChange() {
    if (FontsDeferred()) {
        m_fontPending = true;
        return;
    }
    m_fontPending = false;
    FontChanged();
}

void TControl::ApplyDeferredFonts() {
    applyDeferredFonts(false);
}

// What is hidden waits until it is shown: the about panel's labels and button would load two
// fonts of their own, and keep them, for a panel that may never be opened.
void TControl::applyDeferredFonts(bool withinHidden) {
    const bool hidden = withinHidden || (isHidden() && !isWindow());
    if (m_fontPending && (!hidden || NeedsFontWhileHidden())) {
        m_fontPending = false;
        FontChanged();
    }
    for (TControl *child : Controls())
        child->applyDeferredFonts(hidden);
}

int TControl::AccessibleRole() const {
    return OnClick ? QAccessible::Button : QAccessible::Client;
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
