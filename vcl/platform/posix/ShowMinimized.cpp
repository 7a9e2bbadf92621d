#include "Platform.h"

namespace vcl::platform {

void ShowMinimizedWithoutActivating(QWidget *window) {
    // The window manager would otherwise give the new window the focus.
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->showMinimized();
}

} // namespace vcl::platform
