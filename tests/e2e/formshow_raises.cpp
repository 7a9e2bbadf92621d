// Preloaded into the program by the error box test: the program's own first look at the screen's
// geometry once its window exists, which FormShow takes as the window is shown, raises, so that
// FormShow's error box opens before the main loop runs. The start's look for a screen at all comes
// before the window, and Qt's own calls pass through.
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace {

bool calledByTheProgram(void *caller) {
    Dl_info info{};
    // The executable has no ".so" in its name; Qt's libraries do.
    return dladdr(caller, &info) && info.dli_fname && !std::strstr(info.dli_fname, ".so");
}

} // namespace

QRect QScreen::geometry() const {
    using Geometry = QRect (*)(const QScreen *);
    static const auto real =
        reinterpret_cast<Geometry>(dlsym(RTLD_NEXT, "_ZNK7QScreen8geometryEv"));
    static bool raised = false;
    if (!raised && calledByTheProgram(__builtin_return_address(0)) &&
        !QGuiApplication::allWindows().isEmpty()) {
        raised = true;
        throw std::runtime_error("FormShow failed on purpose");
    }
    return real(this);
}
