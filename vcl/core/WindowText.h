#pragma once

#include <QString>

class QWidget;

namespace vcl {

// Gives a window the title as it stands, sent to the window system at once; Qt would take "[*]"
// in it for its mark of unsaved changes.
void SetWindowText(QWidget *window, const QString &text);

} // namespace vcl
