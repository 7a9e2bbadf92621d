#include "Platform.h"

namespace vcl::platform {

// Windows places its windows itself: the bounds FormShow sets are kept, and its taskbar minimises
// and keeps a topmost window topmost without help.
bool PlacedByWindowManager() {
    return false;
}

bool MinimizeAsTaskbarDoes(QWidget *) {
    return false;
}

void RestateAbove(QWidget *) {}

// Windows takes a window's text at once.
void SendTitle(QWidget *) {}

} // namespace vcl::platform
