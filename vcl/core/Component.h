#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace vcl {

// The sender of every event.
class TObject {
public:
    virtual ~TObject() = default;
};

enum ShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32
};
using TShiftState = unsigned;

using TNotifyEvent = std::function<void(TObject *Sender)>;
using TMouseMoveEvent = std::function<void(TObject *Sender, TShiftState Shift, int X, int Y)>;

// An error in the platform layer; its message is what the user is shown.
class Exception : public std::runtime_error {
public:
    explicit Exception(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// A form description that cannot be read.
class EReadError : public Exception {
public:
    using Exception::Exception;
};

class EOutOfResources : public Exception {
public:
    using Exception::Exception;
};

// One value of a form description: 12, clAqua, 'text'#1044, [fsBold, fsItalic] or ('a' 'b').
struct DfmValue {
    enum Kind { Integer, Identifier, String, Set, Strings };
    Kind kind = Integer;
    long long integer = 0;
    QString text;      // the identifier or the string
    QStringList items; // the set's members or the list's strings

    int ToInt() const;
    bool ToBool() const;
    QString ToString() const;
    const QString &ToIdentifier() const;
    QStringList ToStrings() const;
    // Identifier to enumerator: an identifier not in the table is an error.
    template <class E> E ToEnum(std::initializer_list<std::pair<const char *, E>> table) const {
        const QString &name = ToIdentifier();
        for (const auto &[n, e] : table)
            if (name == QLatin1String(n)) return e;
        throw EReadError(QStringLiteral("unknown value '%1'").arg(name));
    }
};

// The fields and handlers that a form class offers to its form description, by name.
class Published {
public:
    template <class T> void Field(const char *name, T *&field) {
        m_fields.push_back({name, [&field](TObject *object) {
                                T *typed = dynamic_cast<T *>(object);
                                if (typed) field = typed;
                                return typed != nullptr;
                            }});
    }
    template <class F> void Handler(const char *name, F *form, void (F::*method)(TObject *)) {
        m_handlers.push_back(
            {name, TNotifyEvent([form, method](TObject *s) { (form->*method)(s); })});
    }
    template <class F>
    void Handler(const char *name, F *form, void (F::*method)(TObject *, TShiftState, int, int)) {
        m_handlers.push_back(
            {name, TMouseMoveEvent([form, method](TObject *s, TShiftState shift, int x, int y) {
                 (form->*method)(s, shift, x, y);
             })});
    }

    // Binds the object to the field of its name; an object without a field is allowed.
    void Bind(const QString &name, TObject *object);
    // The fields that no object of the description filled.
    QStringList Unbound() const;

    TNotifyEvent NotifyEvent(const QString &name) const;
    TMouseMoveEvent MouseMoveEvent(const QString &name) const;

private:
    struct FieldEntry {
        const char *name;
        std::function<bool(TObject *)> assign;
        bool bound = false;
    };
    struct HandlerEntry {
        const char *name;
        std::variant<TNotifyEvent, TMouseMoveEvent> handler;
    };
    template <class E> E find(const QString &name) const;

    std::vector<FieldEntry> m_fields;
    std::vector<HandlerEntry> m_handlers;
};

// Anything a form description can create.
class TComponent : public TObject {
public:
    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // Sets one stored property; an unknown name or value throws EReadError.
    virtual void SetProperty(const QString &name, const DfmValue &value, const Published &form);
    // Called once the object's own properties and children have been read.
    virtual void Loaded() {}

private:
    QString m_name;
};

} // namespace vcl
