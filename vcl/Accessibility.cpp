#include "Accessibility.h"

#include "Control.h"

#include <QAccessibleWidget>
#include <QRect>

namespace vcl {

namespace {

// A control as assistive technology sees it. The tree runs from control to control: the
// widgets that only carry them (the form's scroll area and its client) and the controls that
// AccessibleShown leaves out are not in it. A control with a value gives it as its text too,
// which is what screen readers read of an object that takes no focus.
class ControlAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ControlAccessible(TControl *control) : QAccessibleWidget(control) {}

    void *interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface && control()->AccessibleValue)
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
            if (!c->AccessibleName.isEmpty()) return c->AccessibleName;
            const QString caption = c->AccessibleCaption();
            if (!caption.isEmpty()) return caption;
        }
        // AT-SPI has no text value: there the value reaches readers as description and text.
        if ((t == QAccessible::Value || t == QAccessible::Description) && c->AccessibleValue)
            return c->AccessibleValue();
        return QAccessibleWidget::text(t);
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

    // The value as a text with neither a caret nor a selection, laid out nowhere of its own.
    QString text(int start, int end) const override { return value().mid(start, end - start); }
    int characterCount() const override { return int(value().size()); }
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
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}

private:
    QString value() const { return control()->AccessibleValue(); }
    TControl *control() const { return static_cast<TControl *>(widget()); }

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

} // namespace vcl
