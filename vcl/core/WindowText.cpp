#include "WindowText.h"

#include "WindowManager.h"

#include <QWidget>

namespace vcl {

void SetWindowText(QWidget *window, const QString &text) {
    // Qt shows "[*][*]" as one "[*]", and an even run of them drops none.
    QString escaped = text;
    escaped.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
    window->setWindowTitle(escaped);
    platform::SendTitle(window);
}

} // namespace vcl
