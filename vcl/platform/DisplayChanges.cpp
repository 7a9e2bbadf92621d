#include "DisplayChanges.h"

#include <QObject>

#ifdef _WIN32

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>

#include <windows.h>

namespace vcl::platform {

namespace {

// Every top-level window of the process hears the broadcasts, each once; the window whose pixels
// per inch changed hears WM_DPICHANGED. None is taken from Qt, which handles them too.
class DisplayWatch : public QObject, public QAbstractNativeEventFilter {
public:
    DisplayWatch(QObject *context, std::function<void()> changed)
        : QObject(context), m_changed(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DisplayWatch() override {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override {
        const MSG *msg = static_cast<const MSG *>(message);
        const bool workArea = msg->message == WM_SETTINGCHANGE && msg->wParam == SPI_SETWORKAREA;
        if (msg->message == WM_DISPLAYCHANGE || workArea || msg->message == WM_DPICHANGED)
            m_changed();
        return false;
    }

private:
    std::function<void()> m_changed;
};

} // namespace

void WatchDisplayChanges(QObject *context, std::function<void()> changed) {
    new DisplayWatch(context, std::move(changed));
}

void TakeInNewPlacement(QWidget *window) {
    SetWindowPos(HWND(window->winId()), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

} // namespace vcl::platform

#else

namespace vcl::platform {

void WatchDisplayChanges(QObject *, std::function<void()>) {}

void TakeInNewPlacement(QWidget *) {}

} // namespace vcl::platform

#endif
