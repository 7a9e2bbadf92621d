#include "Button.h"

#include "Dispatch.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace vcl {

namespace {

// The light sides of the rings: the face amount/255 of the way to white, so (106,106,106) and
// (42,42,42) on black.
QColor lighter(const QColor &face, int amount) {
    const auto channel = [amount](int c) { return c + (255 - c) * amount / 255; };
    return QColor(channel(face.red()), channel(face.green()), channel(face.blue()));
}

// Every other pixel of the outline of r, starting at its top left corner.
void drawFocusDots(QPainter &p, const QRect &r, const QColor &color) {
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y : {r.top(), r.bottom()})
            if ((x - r.left() + y - r.top()) % 2 == 0) p.fillRect(x, y, 1, 1, color);
    for (int y = r.top() + 1; y < r.bottom(); ++y)
        for (int x : {r.left(), r.right()})
            if ((x - r.left() + y - r.top()) % 2 == 0) p.fillRect(x, y, 1, 1, color);
}

} // namespace

TRzButton::TRzButton(QWidget *parent) : TControl(parent) {
    m_parentColor = true;
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Tab gives it the focus, and of the mouse buttons only the left one (mousePressEvent).
    setFocusPolicy(Qt::TabFocus);
    resize(75, 25);
}

void TRzButton::Click() {
    if (OnClick) Dispatch([this] { OnClick(this); });
}

void TRzButton::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Caption")) {
        m_caption = value.ToString();
    } else if (name == QLatin1String("Default")) {
        m_default = value.ToBool();
    } else {
        TControl::SetProperty(name, value, form);
    }
}

void TRzButton::FontChanged() {
    m_qfont = ToQFont(Font());
    update();
}

void TRzButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const QColor face = Color();
    p.fillRect(rect(), face);
    const bool down = pressed();
    if (m_default && !down) {
        const QColor frame = *ColorByName(QStringLiteral("clWindowFrame"));
        DrawRing(p, rect(), frame, frame);
    }
    const QColor dark = Qt::black;
    DrawRing(p, rect().adjusted(1, 1, -1, -1), down ? dark : lighter(face, 106), dark);
    DrawRing(p, rect().adjusted(2, 2, -2, -2), down ? dark : lighter(face, 42), dark);

    if (FontReady()) {
        QRect area = rect().adjusted(5, 5, -5, -5);
        if (down) area.translate(1, 1);
        p.setFont(m_qfont);
        p.setPen(Font().Color);
        p.drawText(area, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, m_caption);
    }

    if (hasFocus()) {
        const QColor inverse(255 - face.red(), 255 - face.green(), 255 - face.blue());
        drawFocusDots(p, rect().adjusted(4, 4, -4, -4), inverse);
    }
}

void TRzButton::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        TControl::mousePressEvent(event); // the mouse is not held for other buttons
        return;
    }
    event->accept();
    setFocus(Qt::MouseFocusReason);
    m_mouseDown = true;
    m_mouseInside = true;
    update();
}

void TRzButton::mouseMoveEvent(QMouseEvent *event) {
    const bool inside = rect().contains(event->position().toPoint());
    if (m_mouseDown && inside != m_mouseInside) {
        m_mouseInside = inside;
        update();
    }
    TControl::mouseMoveEvent(event);
}

void TRzButton::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (event->button() != Qt::LeftButton || !m_mouseDown) return;
    m_mouseDown = false;
    update();
    if (rect().contains(event->position().toPoint())) Click();
}

void TRzButton::keyPressEvent(QKeyEvent *event) {
    // Shift and Ctrl may be held; Alt+Space opens the window menu.
    if (event->key() == Qt::Key_Space &&
        !(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
        if (!event->isAutoRepeat() && !m_spaceDown) {
            m_spaceDown = true;
            update();
        }
        event->accept();
        return;
    }
    // Enter goes on to the form, which gives it to the default button.
    TControl::keyPressEvent(event);
}

void TRzButton::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        TControl::keyReleaseEvent(event);
        return;
    }
    event->accept();
    if (!m_spaceDown) return;
    m_spaceDown = false;
    update();
    Click();
}

void TRzButton::focusInEvent(QFocusEvent *event) {
    update();
    TControl::focusInEvent(event);
}

void TRzButton::focusOutEvent(QFocusEvent *event) {
    // A Space held while the focus moves away clicks nothing.
    m_spaceDown = false;
    update();
    TControl::focusOutEvent(event);
}

} // namespace vcl
