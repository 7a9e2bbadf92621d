#include "Accessibility.h"

#include "Dispatch.h"
#include "Forms.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QRect>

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

    // Focused for assistive technology alone: the keyboard focus stays where it is.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        TControl *c = control();
        if (c->AccessibleFocusable()) {
            s.focusable = true;
            const auto *form = dynamic_cast<const TForm *>(c->window());
            s.focused = form && form->AccessibleFocus() == c;
        }
        return s;
    }

    // What has the focus within this control: the keyboard's, or the one that assistive
    // technology is told of (UI Automation asks for it on activation and on each focus event).
    // Not Qt's memory of the child focused last, which outlives the focus.
    QAccessibleInterface *focusChild() const override {
        const QWidget *w = widget();
        const auto *form = dynamic_cast<const TForm *>(w->window());
        QWidget *focus = form ? form->AccessibleFocus() : nullptr;
        if (!focus) focus = QApplication::focusWidget();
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
    : QObject(window), m_window(window), m_client(client) {
    // A keyboard focus that leaves the controls, such as that of a panel that closes, leaves
    // assistive technology the focus of the window's own.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || now == m_window) MayMove(true);
    });
}

TControl *AccessibleFocusModel::Current() const {
    const QWidget *keyboard = QApplication::focusWidget();
    if (!m_window->isActiveWindow() ||
        (keyboard && keyboard != m_window && m_window->isAncestorOf(keyboard)))
        return nullptr;
    // Depth first in the order of creation: a later control lies above an earlier one. Every
    // widget is a QWidget to findChildren, controls or not.
    TControl *found = nullptr;
    for (QWidget *widget : m_client->findChildren<QWidget *>()) {
        auto *control = dynamic_cast<TControl *>(widget);
        if (control && control->AccessibleFocusable() && control->isVisible()) found = control;
    }
    return found;
}

void AccessibleFocusModel::MayMove(bool again) {
    m_tellAgain = m_tellAgain || again;
    if (m_tellPending) return;
    m_tellPending = true;
    QMetaObject::invokeMethod(
        this, [this] { tell(); }, Qt::QueuedConnection);
}

void AccessibleFocusModel::tell() {
    m_tellPending = false;
    const bool again = std::exchange(m_tellAgain, false);
    TControl *focus = Current();
    if (focus == m_told && !again) return;
    m_told = focus;
    if (!focus) return;
    QAccessibleEvent event(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace vcl
