#include "Platform.h"

namespace vcl::platform {

void ShowMinimizedWithoutActivating(QWidget *window) {
    // Qt shows a minimised window that was never visible with SW_SHOWMINNOACTIVE; asking it not
    // to activate as well would make that SW_SHOWNOACTIVATE, a window shown normally.
    window->showMinimized();
}

} // namespace vcl::platform
