// What the quieted property echo relies on in Qt's X11 platform, on a real X server with a window
// manager (test_property_echo.py starts Xvfb and openbox for it): should a Qt version change it,
// this fails before the program either wakes for every title again or loses track of its
// minimised state.
#include "PropertyEcho.h"
#include "WindowManager.h"
#include "X11.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <array>

using namespace vcl::platform;

class PropertyEchoTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void qtSelectsPropertyChanges();
    void quietOnceShown();
    void minimisedAndRestoredAsQtSeesIt();
    void stateReadWhenToldOfIt();
};

namespace {

xcb_connection_t *connection() {
    return x11::Connection();
}

xcb_window_t id(QWidget &window) {
    return xcb_window_t(window.winId());
}

uint32_t ownEventMask(QWidget &window) {
    const x11::Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        connection(), xcb_get_window_attributes(connection(), id(window)), nullptr));
    return attributes ? attributes->your_event_mask : 0;
}

bool selectsPropertyChanges(QWidget &window) {
    return ownEventMask(window) & XCB_EVENT_MASK_PROPERTY_CHANGE;
}

// Everything sent so far has reached the server, and what it answered has been handled.
void roundTrip() {
    free(xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The property events that reach the program for one window.
class PropertyEvents : public QAbstractNativeEventFilter {
public:
    explicit PropertyEvents(xcb_window_t window) : m_window(window) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PropertyEvents() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if (type == "xcb_generic_event_t" &&
            (event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY &&
            static_cast<const xcb_property_notify_event_t *>(message)->window == m_window)
            ++count;
        return false;
    }
    int count = 0;

private:
    xcb_window_t m_window;
};

void replaceCardinals(xcb_window_t window, const char *property, const char *type,
                      const std::vector<uint32_t> &values) {
    xcb_change_property(
        connection(), XCB_PROP_MODE_REPLACE, window, x11::InternAtom(connection(), property),
        x11::InternAtom(connection(), type), 32, uint32_t(values.size()), values.data());
    xcb_flush(connection());
}

// A window shown and quieted, once the echo has settled.
bool showQuiet(QWidget &window) {
    window.resize(200, 100);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    QuietPropertyEcho(&window);
    if (!QTest::qWaitFor([&] { return !selectsPropertyChanges(window); })) return false;
    // The events the server sent before it took the change (the window manager's properties as it
    // maps the window, later on a loaded machine) are handled before anyone counts.
    roundTrip();
    return true;
}

} // namespace

void PropertyEchoTest::initTestCase() {
    QVERIFY2(connection(), "needs Qt's xcb platform on an X server");
}

// Should Qt stop selecting them, the program has no echo to quiet: it does nothing then.
void PropertyEchoTest::qtSelectsPropertyChanges() {
    QWidget window;
    window.resize(200, 100);
    window.winId();
    QVERIFY2(selectsPropertyChanges(window),
             "Qt's xcb windows no longer select property changes: nothing to quiet");
}

// Shown and not minimised, the window hears nothing of its own titles.
void PropertyEchoTest::quietOnceShown() {
    QWidget window;
    QVERIFY(showQuiet(window));
    PropertyEvents events(id(window));
    for (int n = 0; n < 20; ++n) {
        window.setWindowTitle(QString("%1d:09h:52m:51s").arg(n));
        SendTitle(&window);
    }
    roundTrip();
    QCOMPARE(events.count, 0);
}

// Minimised and restored by the window manager, the window's state as Qt has it follows, and
// the window is quiet again once it is back.
void PropertyEchoTest::minimisedAndRestoredAsQtSeesIt() {
    QWidget window;
    QVERIFY(showQuiet(window));
    for (int round = 0; round < 2; ++round) {
        QVERIFY(MinimizeAsTaskbarDoes(&window));
        QTRY_VERIFY(window.windowState() & Qt::WindowMinimized);
        // As a taskbar restores it: _NET_ACTIVE_WINDOW from a pager.
        x11::AskWindowManager(connection(), id(window), "_NET_ACTIVE_WINDOW",
                              {2, XCB_CURRENT_TIME, 0, 0, 0});
        QTRY_VERIFY(!(window.windowState() & Qt::WindowMinimized));
        QTRY_VERIFY(!selectsPropertyChanges(window));
    }
}

// Qt reads the window manager's state again when told of a change that it did not hear, as the
// echo tells it after a map or an unmap: a window that no window manager manages, whose state
// this test writes as one would.
void PropertyEchoTest::stateReadWhenToldOfIt() {
    QWidget window(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint);
    window.resize(200, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const uint32_t quiet = ownEventMask(window) & ~uint32_t(XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_change_window_attributes(connection(), id(window), XCB_CW_EVENT_MASK, &quiet);
    constexpr uint32_t IconicState = 3;
    replaceCardinals(id(window), "WM_STATE", "WM_STATE", {IconicState, XCB_NONE});
    replaceCardinals(id(window), "_NET_WM_STATE", "ATOM",
                     {x11::InternAtom(connection(), "_NET_WM_STATE_HIDDEN")});
    roundTrip();
    QVERIFY(!(window.windowState() & Qt::WindowMinimized));
    x11::TellOfNewValue(connection(), id(window), x11::InternAtom(connection(), "WM_STATE"));
    QTRY_VERIFY2(window.windowState() & Qt::WindowMinimized,
                 "Qt no longer reads the window manager's state when told of it");
}

QTEST_MAIN(PropertyEchoTest)
#include "tst_propertyecho.moc"
