#pragma once

#include "Component.h"

#include <QString>
#include <QWidget>

#include <functional>

namespace vcl {

class TForm;

// Creates a component of one class; a visible control goes into the given widget.
using ComponentFactory = std::function<TComponent *(QWidget *parent, TForm &form)>;

// The classes a form description may name. Registering a name again replaces its factory.
class ClassRegistry {
public:
    static void Register(const QString &className, ComponentFactory factory);
    static ComponentFactory Find(const QString &className);
};

// Reads a form description into the form: each object is created with its stored settings in
// the order of the text, its events bound to the form's handlers and its name to the form's
// field. Any fault throws EReadError naming the source and line.
void ReadForm(TForm &form, const QString &text, const QString &source);

} // namespace vcl
