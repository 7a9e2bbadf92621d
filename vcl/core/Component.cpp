/*
 * Turns the values and names of a form description into typed C++ values, fields and handlers, and
 * throws EReadError where one does not fit. The DfmValue conversions check the kind first and
 * convert nothing between kinds. Published searches the tables that its Field and Handler
 * templates filled, so a class has to register its names before objects are bound or events looked
 * up.
 */
#include "Component.h"

namespace vcl {

int DfmValue::ToInt() const {
    if (kind != Integer) throw EReadError(QStringLiteral("integer expected"));
    if (integer < INT_MIN || integer > INT_MAX)
        throw EReadError(QStringLiteral("integer out of range"));
    return static_cast<int>(integer);
}

bool DfmValue::ToBool() const {
    // Only an identifier gets past this: the integer 1 and the string 'True' are refused, and so
    // is "true", as case counts.
    const QString &name = ToIdentifier();
    if (name == QLatin1String("True")) return true;
    if (name == QLatin1String("False")) return false;
    throw EReadError(QStringLiteral("unknown value '%1'").arg(name));
}

QString DfmValue::ToString() const {
    if (kind != String) throw EReadError(QStringLiteral("string expected"));
    return text;
}

const QString &DfmValue::ToIdentifier() const {
    if (kind != Identifier) throw EReadError(QStringLiteral("identifier expected"));
    return text;
}

QStringList DfmValue::ToStrings() const {
    if (kind != Strings) throw EReadError(QStringLiteral("list of strings expected"));
    return items;
}

void Published::Bind(const QString &name, TObject *object) {
    for (FieldEntry &f : m_fields) {
        if (name != QLatin1String(f.name)) continue;
        // The assigner writes the field only when the cast succeeds, so a refused object leaves it
        // as it was.
        if (!f.assign(object))
            throw EReadError(QStringLiteral("field %1 does not hold this class").arg(name));
        f.bound = true;
        return;
    }
}

QStringList Published::Unbound() const {
    QStringList names;
    for (const FieldEntry &f : m_fields)
        if (!f.bound) names << QLatin1String(f.name);
    return names;
}

template <class E> E Published::find(const QString &name) const {
    for (const HandlerEntry &h : m_handlers) {
        if (name != QLatin1String(h.name)) continue;
        // The first entry with the name decides: one of the other event type is an error.
        if (const E *handler = std::get_if<E>(&h.handler)) return *handler;
        throw EReadError(QStringLiteral("handler %1 does not take this event").arg(name));
    }
    throw EReadError(QStringLiteral("unknown handler '%1'").arg(name));
}

TNotifyEvent Published::NotifyEvent(const QString &name) const {
    return find<TNotifyEvent>(name);
}

TMouseMoveEvent Published::MouseMoveEvent(const QString &name) const {
    return find<TMouseMoveEvent>(name);
}

void TComponent::SetProperty(const QString &name, const DfmValue &, const Published &) {
    throw EReadError(QStringLiteral("unknown property '%1'").arg(name));
}

} // namespace vcl
