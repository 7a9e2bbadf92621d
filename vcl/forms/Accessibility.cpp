#include "Accessibility.h"

#include "Dispatch.h"
#include "Forms.h"
#include "InputFocus.h"
#include "ScreenReaders.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QRect>
#include <QTimer>

#include <utility>

namespace vcl {

namespace {

// A control as assistive technology sees it. The tree runs from control to control: the
// widgets that only carry them (the form's scroll area and its client) and the controls that
// AccessibleShown leaves out are not in it. A control with a value gives it as its text too,
// which is what screen readers read of an object that takes no focus, laid out over the
// controls that its pieces name, so that they find it where it shows on the screen.
class ControlAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ControlAccessible(TControl *control) : QAccessibleWidget(control) {}

    void *interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface && control()->Accessible.Value)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Asked anew each time: the interface may be made before the description sets the events.
    QAccessible::Role role() const override {
        return QAccessible::Role(control()->AccessibleRole());
    }

    QString text(QAccessible::Text t) const override {
        TControl *c = control();
        if (t == QAccessible::Name) {
            if (!c->Accessible.Name.isEmpty()) return c->Accessible.Name;
            const QString caption = c->AccessibleCaption();
            if (!caption.isEmpty()) return caption;
        }
        if (t == QAccessible::Description && c->Accessible.Description)
            return c->Accessible.Description();
        // AT-SPI has no text value: there the value reaches readers as description and text.
        if ((t == QAccessible::Value || t == QAccessible::Description) && c->Accessible.Value)
            return value();
        return QAccessibleWidget::text(t);
    }

    // Focused as the form's focus model has it, for assistive technology alone: one object, never
    // the window itself, and the keyboard focus stays where it is.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        TControl *c = control();
        if (c->AccessibleFocusable()) s.focusable = true;
        if (const auto *form = dynamic_cast<const TForm *>(c->window()))
            s.focused = form->AccessibleFocus() == c;
        return s;
    }

    // What has the focus within this control, as the focus model has it (UI Automation asks for
    // it on activation and on each focus event). Not Qt's memory of the child focused last,
    // which outlives the focus.
    QAccessibleInterface *focusChild() const override {
        const QWidget *w = widget();
        const auto *form = dynamic_cast<const TForm *>(w->window());
        QWidget *focus = form ? form->AccessibleFocus() : QApplication::focusWidget();
        if (!focus || (focus != w && !w->isAncestorOf(focus))) return nullptr;
        QAccessibleInterface *found = QAccessible::queryAccessibleInterface(focus);
        QAccessibleInterface *inner = found && found != this ? found->focusChild() : nullptr;
        return inner ? inner : found;
    }

    QAccessibleInterface *parent() const override {
        if (TControl *holder = control()->ParentControl())
            return QAccessible::queryAccessibleInterface(holder);
        return QAccessibleWidget::parent();
    }
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<QWidget *> all = children();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index])
                                                : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child ? int(children().indexOf(child->object())) : -1;
    }

    // A control with a click can be pressed: the click then comes from the message loop, as a
    // mouse's would, after the request has been answered.
    QStringList actionNames() const override {
        QStringList names;
        if (control()->OnClick && widget()->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override {
        TControl *c = control();
        if (name != pressAction() || !c->OnClick || !c->isEnabled()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        QMetaObject::invokeMethod(
            c, [c] { Dispatch([c] { c->OnClick(c); }); }, Qt::QueuedConnection);
    }

    // The value as a text with neither a caret nor a selection.
    QString text(int start, int end) const override { return laidOut().mid(start, end - start); }
    int characterCount() const override { return int(laidOut().size()); }
    QString attributes(int, int *start, int *end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    int selectionCount() const override { return 0; }
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int offset) const override {
        const QList<QRect> cells = characterRects();
        return offset >= 0 && offset < cells.size() ? cells[offset] : QRect();
    }
    int offsetAtPoint(const QPoint &point) const override {
        const QList<QRect> cells = characterRects();
        for (int i = 0; i < cells.size(); ++i)
            if (cells[i].contains(point)) return i;
        return -1;
    }
    void scrollToSubstring(int, int) override {}

private:
    TControl *control() const { return static_cast<TControl *>(widget()); }

    // The pieces joined by spaces; laid out, as the text interface gives them, each filled up to
    // its width.
    QString joined(bool laidOut = false) const {
        QStringList texts;
        for (const AccessibleData::Piece &piece : control()->Accessible.Value())
            texts << (laidOut ? piece.text.leftJustified(piece.width) : piece.text);
        return texts.join(' ');
    }
    QString value() const { return joined(); }
    QString laidOut() const { return joined(true); }

    // On the screen, one per character of the text: a piece's characters share the width of its
    // control evenly, and the space after a piece fills the gap to the control of the next one.
    QList<QRect> characterRects() const {
        QList<QRect> cells;
        const QList<AccessibleData::Piece> pieces = control()->Accessible.Value();
        const auto place = [this](const QWidget *over) {
            const QWidget *w = over ? over : widget();
            return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        };
        for (qsizetype p = 0; p < pieces.size(); ++p) {
            const QRect r = place(pieces[p].over);
            const qsizetype n = std::max(pieces[p].text.size(), qsizetype(pieces[p].width));
            for (qsizetype i = 0; i < n; ++i) {
                const int left = r.left() + int(r.width() * i / n);
                const int right = r.left() + int(r.width() * (i + 1) / n);
                cells << QRect(left, r.top(), right - left, r.height());
            }
            if (p + 1 < pieces.size()) {
                const int next = place(pieces[p + 1].over).left();
                cells << QRect(r.right() + 1, r.top(), std::max(0, next - r.right() - 1),
                               r.height());
            }
        }
        return cells;
    }

    QList<QWidget *> children() const {
        QList<QWidget *> found;
        for (QObject *object : control()->Client()->children()) {
            auto *w = qobject_cast<QWidget *>(object);
            if (!w || w->isWindow()) continue;
            auto *c = dynamic_cast<TControl *>(w);
            if (!c || c->AccessibleShown()) found << w;
        }
        return found;
    }
};

QAccessibleInterface *controlFactory(const QString &, QObject *object) {
    auto *control = dynamic_cast<TControl *>(object);
    return control ? new ControlAccessible(control) : nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(controlFactory);
}

AccessibleFocusModel::AccessibleFocusModel(QWidget *window, QWidget *client)
    : QObject(window), m_window(window), m_client(client), m_settle(new QTimer(this)) {
    m_settle->setSingleShot(true);
    m_settle->setInterval(SettleMs);
    connect(m_settle, &QTimer::timeout, this, [this] { settled(); });
    // A keyboard focus that moves, such as one that leaves a panel that closes.
    connect(qApp, &QApplication::focusChanged, this, [this] { MayMove(); });
    m_window->installEventFilter(this);
}

bool AccessibleFocusModel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window &&
        (event->type() == QEvent::ActivationChange || event->type() == QEvent::WindowStateChange))
        windowChanged();
    return false;
}

void AccessibleFocusModel::windowChanged() {
    const bool active =
        m_window->isActiveWindow() && !(m_window->windowState() & Qt::WindowMinimized);
    if (!active) {
        // Whatever was told no longer holds, and the next activation is news.
        m_state = State::Inactive;
        m_settle->stop();
        m_told = nullptr;
    } else if (m_state == State::Inactive) {
        m_state = State::Settling;
        m_settle->start();
        if (platform::TellWindowFocusOnActivation())
            // Once Qt has given the keyboard focus, which it tells of itself.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_state == State::Settling && !keyboardFocus()) tellFocus(m_window);
                },
                Qt::QueuedConnection);
    }
}

void AccessibleFocusModel::settled() {
    if (m_state != State::Settling) return;
    // Gone already, with Qt yet to hear of it: asked again, unless Qt's deactivation comes first.
    if (platform::InputFocusElsewhere(m_window)) {
        m_settle->start();
        return;
    }
    m_state = State::Active;
    tell();
}

QWidget *AccessibleFocusModel::Focus() const {
    if (m_state == State::Inactive) return nullptr;
    if (QWidget *keyboard = keyboardFocus()) return keyboard;
    // Depth first in the order of creation: a later control lies above an earlier one. Every
    // widget is a QWidget to findChildren, controls or not.
    TControl *found = nullptr;
    for (QWidget *widget : m_client->findChildren<QWidget *>()) {
        auto *control = dynamic_cast<TControl *>(widget);
        if (control && control->AccessibleFocusable() && control->isVisible()) found = control;
    }
    return found;
}

QWidget *AccessibleFocusModel::keyboardFocus() const {
    QWidget *keyboard = QApplication::focusWidget();
    return keyboard && keyboard != m_window && m_window->isAncestorOf(keyboard) ? keyboard
                                                                                : nullptr;
}

void AccessibleFocusModel::MayMove() {
    if (m_state != State::Active || m_tellPending) return;
    m_tellPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_tellPending = false;
            tell();
        },
        Qt::QueuedConnection);
}

void AccessibleFocusModel::SetTeller(std::function<void(QObject *)> teller) {
    m_teller = std::move(teller);
}

void AccessibleFocusModel::tellFocus(QObject *object) {
    if (m_teller) {
        m_teller(object);
        return;
    }
    QAccessibleEvent event(object, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void AccessibleFocusModel::tell() {
    if (m_state != State::Active) return;
    QWidget *focus = Focus();
    if (focus == m_told) return;
    m_told = focus;
    // The keyboard's focus Qt has told of as it moved.
    if (focus && focus != keyboardFocus()) tellFocus(focus);
}

} // namespace vcl
