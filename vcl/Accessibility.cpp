#include "Accessibility.h"

#include "Control.h"

#include <QAccessibleWidget>

namespace vcl {

namespace {

class ControlAccessible : public QAccessibleWidget {
public:
    explicit ControlAccessible(TControl *control) : QAccessibleWidget(control) {}

    // Asked anew each time: the interface may be made before the description sets the events.
    QAccessible::Role role() const override {
        return QAccessible::Role(static_cast<TControl *>(widget())->AccessibleRole());
    }

    QString text(QAccessible::Text t) const override {
        auto *control = static_cast<TControl *>(widget());
        if (t == QAccessible::Name && !control->AccessibleName.isEmpty())
            return control->AccessibleName;
        if (t == QAccessible::Value && control->AccessibleValue) return control->AccessibleValue();
        return QAccessibleWidget::text(t);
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
