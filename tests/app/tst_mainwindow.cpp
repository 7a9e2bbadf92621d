/*
 * Builds the countdown program in process and compares its controls, layout, painted pixels,
 * titles and icon with known values. The clock, the primary screen and the launch request are
 * replaced by functions handed to Environment; small guard objects install these and withdraw them
 * again. The tests declare the guards before Program, so that they are in place when it is built
 * and outlive it. Time advances by setting the clock and calling TimerTimer directly, without
 * waiting for the timer. Screen changes are followed with a delay, so those tests poll for a
 * layout or wait out the settling time. Tests of the start queue callbacks before Run and check
 * what they gathered once the loop has ended.
 */
#include "Environment.h"
#include "Program.h"

#include <QAbstractEventDispatcher>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <cstdlib>
#include <ctime>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

using namespace vcl;
using namespace std::chrono;

namespace {

// A clock standing at the given local time (TZ=UTC under CTest).
struct FixedClock {
    // Read through the captured this at each call, so the object must stay where it is while its
    // function is installed.
    system_clock::time_point now;
    FixedClock(int month, int day, int hour, int minute, int second, int ms = 0) {
        set(month, day, hour, minute, second, ms);
    }
    // The installed function points into this object; withdrawing it here keeps Environment from
    // calling into a dead one.
    ~FixedClock() { Environment::SetClock({}); }
    void set(int month, int day, int hour, int minute, int second, int ms = 0) {
        // The fields are taken as UTC, so they are local time only where the zone is UTC. The year
        // is fixed: 5 December 14:07:09 lies 26 days and 09:52:51 before the New Year.
        now = sys_days{year{2026} / month / day} + hours(hour) + minutes(minute) + seconds(second) +
              milliseconds(ms);
        Environment::SetClock([this] { return now; });
    }
};

// The primary screen where and as large as a test has it; it can change, as when a monitor is
// plugged in.
struct ScreenOf {
    // An empty rectangle stands for no monitor being on.
    QRect geometry;
    explicit ScreenOf(const QRect &g) { set(g); }
    ~ScreenOf() { Environment::SetScreenGeometry({}); }
    // Also the way a test announces a change: the function is installed anew even if the rectangle
    // is the same. The rectangle is stored first, so that whoever asks during the installation
    // gets the new one.
    void set(const QRect &g) {
        geometry = g;
        Environment::SetScreenGeometry([this] { return geometry; });
    }
};

// Has the program start as if launched with the given show command, for as long as the object
// lives.
struct LaunchedWith {
    LaunchedWith(ShowCommand c) {
        // The command is captured by value, so this function, unlike the two above, does not
        // depend on the object's address.
        Environment::SetLaunchRequest([=] { return c; });
    }
    ~LaunchedWith() { Environment::SetLaunchRequest({}); }
};

// Coordinates may be negative: a panel wider than the form is centred past its left edge.
QPoint leftTop(const TControl *c) {
    return {c->Left(), c->Top()};
}

// Which displays painted, in order, and the title at each paint.
struct PaintLog : QObject {
    // One entry for each paint event, so a display painted twice in a tick would show up twice.
    QStringList names;
    QStringList titles;
    // Create it after the window is shown, or the first paints are logged too. Qt drops the filter
    // by itself when this object is destroyed.
    explicit PaintLog(const QList<TRzLEDDisplay *> &displays) {
        for (TRzLEDDisplay *d : displays)
            d->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *e) override {
        if (e->type() == QEvent::Paint) {
            names << dynamic_cast<TComponent *>(watched)->Name();
            // Taken at the moment of painting, which reveals whether the title was changed before
            // or after the displays.
            titles << Application->Title();
        }
        // Lets the event go on to the display, which still paints itself.
        return false;
    }
};

} // namespace

// Qt Test runs the slots one by one and feeds each from the rows of its _data slot, if it has one.
// Each test builds its own Program, so moved panels or a changed title do not reach the next.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void formDescription();
    void window();
    void formShow_data();
    void formShow();
    void noScreenAtStart_data();
    void noScreenAtStart();
    void screenChanges();
    void sameScreenMovesNothing();
    void screenChangedWhileMinimised();
    void displayChangeCoversTheScreenAgain_data();
    void displayChangeCoversTheScreenAgain();
    void boardFrame();
    void headline();
    void tick_data();
    void tick();
    void onlyChangedDisplaysRedraw();
    void zoneChangeFollowed();
    void minimiseAndRestore();
    void launchRequests_data();
    void launchRequests();
    void icon();
};

// The form is deliberately not shown here: FormShow moves the panels, and the bounds below are
// those from before it.
void MainWindowTest::formDescription() {
    Program p;
    TForm1 &f = p.form();
    struct Row {
        TControl *control;
        const char *name;
        TControl *parent;
        QRect bounds;
        bool visible;
    };
    // A size of -1, -1 marks a label whose size is not compared; only its position is.
    const QList<Row> rows = {
        {f.Label5, "Label5", &f, {8, 16, -1, -1}, true},
        {f.Panel1, "Panel1", &f, {-8, 264, 1009, 297}, true},
        {f.ButPan, "ButPan", &f, {808, 8, 177, 65}, true},
        {f.Panel2, "Panel2", &f, {240, 112, 593, 353}, false},
        {f.Days, "Days", f.Panel1, {16, 24, 209, 217}, true},
        {f.RzLEDDisplay1, "RzLEDDisplay1", f.Panel1, {224, 24, 49, 217}, true},
        {f.Hours, "Hours", f.Panel1, {272, 24, 209, 217}, true},
        {f.RzLEDDisplay2, "RzLEDDisplay2", f.Panel1, {480, 24, 49, 217}, true},
        {f.Minutes, "Minutes", f.Panel1, {528, 24, 209, 217}, true},
        {f.RzLEDDisplay3, "RzLEDDisplay3", f.Panel1, {736, 24, 49, 217}, true},
        {f.Seconds, "Seconds", f.Panel1, {784, 24, 209, 217}, true},
        {f.Label1, "Label1", f.Panel1, {24, 256, -1, -1}, true},
        {f.Label2, "Label2", f.Panel1, {272, 256, -1, -1}, true},
        {f.Label3, "Label3", f.Panel1, {528, 256, -1, -1}, true},
        {f.Label4, "Label4", f.Panel1, {792, 256, -1, -1}, true},
        {f.x2, "x2", f.ButPan, {128, 8, 33, 33}, true},
        {f.x1, "x1", f.ButPan, {128, 8, 33, 33}, true},
        {f.m2, "m2", f.ButPan, {72, 8, 33, 33}, true},
        {f.m1, "m1", f.ButPan, {72, 8, 33, 33}, true},
        {f.q2, "q2", f.ButPan, {16, 8, 33, 33}, true},
        {f.q1, "q1", f.ButPan, {16, 8, 33, 33}, true},
    };
    for (const Row &r : rows) {
        QVERIFY2(r.control, r.name);
        QCOMPARE(r.control->Name(), QString(r.name));
        QCOMPARE(r.control->ParentControl(), r.parent);
        QCOMPARE(leftTop(r.control), r.bounds.topLeft());
        // The width alone decides whether the size is compared.
        if (r.bounds.width() >= 0) QCOMPARE(r.control->size(), r.bounds.size());
        QCOMPARE(r.control->Visible(), r.visible);
    }
    // Stacking, bottom to top: the order of the description.
    auto names = [](TControl *parent) {
        QStringList n;
        for (TControl *c : parent->Controls())
            n << c->Name();
        return n;
    };
    // The order matters most in ButPan, where six pictures share three rectangles in pairs: the
    // later one of a pair covers the earlier.
    QCOMPARE(names(&f), QStringList({"Label5", "Panel1", "ButPan", "Panel2"}));
    QCOMPARE(names(f.Panel1),
             QStringList({"Days", "RzLEDDisplay1", "Hours", "RzLEDDisplay2", "Minutes",
                          "RzLEDDisplay3", "Seconds", "Label1", "Label2", "Label3", "Label4"}));
    QCOMPARE(names(f.ButPan), QStringList({"x2", "x1", "m2", "m1", "q2", "q1"}));
    for (TRzLEDDisplay *d : {f.Days, f.Hours, f.Minutes, f.Seconds})
        QCOMPARE(d->Caption(), QString("00"));
    for (TRzLEDDisplay *d : {f.RzLEDDisplay1, f.RzLEDDisplay2, f.RzLEDDisplay3})
        QCOMPARE(d->Caption(), QString(":"));
    QCOMPARE(f.Label1->Caption(), QString("Дни"));
    QCOMPARE(f.Label2->Caption(), QString("Часы"));
    QCOMPARE(f.Label3->Caption(), QString("Минуты"));
    QCOMPARE(f.Label4->Caption(), QString("Секунды"));
    // The timer already runs before the first show.
    QVERIFY(f.Timer->Running());
    QCOMPARE(f.Timer->Interval(), 1000);
}

// The size checked is the one before FormShow, which makes the window as large as the screen.
void MainWindowTest::window() {
    Program p;
    TForm1 &f = p.form();
    QVERIFY(f.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!f.isVisible()); // created hidden
    QCOMPARE(f.size(), QSize(1020, 662));
    QCOMPARE(f.windowTitle(), p.app.Title());
    QCOMPARE(f.Color(), QColor(Qt::black));
}

// Expected positions follow from the panel sizes. Panel1 (1009 x 297) and Panel2 (593 x 353) are
// centred, with halves cut towards zero; ButPan stays 187 pixels left of the right edge, its width
// of 177 plus 10, at a top of 8.
void MainWindowTest::formShow_data() {
    QTest::addColumn<QRect>("screen"); // the primary screen on the desktop
    QTest::addColumn<QPoint>("panel1");
    QTest::addColumn<QPoint>("panel2");
    QTest::addColumn<QPoint>("butPan");
    QTest::addColumn<int>("scroll"); // how far the content scrolls to the right; 0: no scroll bar
    // Panel1: (1024 - 1009) / 2 = 7 and (768 - 297) / 2 = 235. Panel2: (1024 - 593) / 2 = 215 and
    // (768 - 353) / 2 = 207. ButPan: 1024 - 187 = 837.
    QTest::newRow("1024x768") << QRect(0, 0, 1024, 768) << QPoint(7, 235) << QPoint(215, 207)
                              << QPoint(837, 8) << 0;
    QTest::newRow("1280x1024") << QRect(0, 0, 1280, 1024) << QPoint(135, 363) << QPoint(343, 335)
                               << QPoint(1093, 8) << 0;
    QTest::newRow("1920x1080") << QRect(0, 0, 1920, 1080) << QPoint(455, 391) << QPoint(663, 363)
                               << QPoint(1733, 8) << 0;
    // The narrowest screen that holds the whole board; one pixel less, in the next row, brings the
    // scroll bar.
    QTest::newRow("1009x768") << QRect(0, 0, 1009, 768) << QPoint(0, 235) << QPoint(208, 207)
                              << QPoint(822, 8) << 0;
    // (1008 - 1009) / 2 is cut to 0, so the board ends at 1009, one pixel past the window.
    QTest::newRow("1008x768") << QRect(0, 0, 1008, 768) << QPoint(0, 235) << QPoint(207, 207)
                              << QPoint(821, 8) << 1;
    // (800 - 1009) / 2 is cut to -104; the board's right edge is then at -104 + 1009 = 905, which
    // is 105 beyond the window. The part left of zero adds nothing to the scroll range.
    QTest::newRow("800x600") << QRect(0, 0, 800, 600) << QPoint(-104, 151) << QPoint(103, 123)
                             << QPoint(613, 8) << 105;
    // The primary monitor beside, below or left of another: the window lies on it, laid out for
    // its own size.
    QTest::newRow("1920x1080 right of a laptop panel")
        << QRect(1366, 0, 1920, 1080) << QPoint(455, 391) << QPoint(663, 363) << QPoint(1733, 8)
        << 0;
    QTest::newRow("1024x768 below another")
        << QRect(0, 1080, 1024, 768) << QPoint(7, 235) << QPoint(215, 207) << QPoint(837, 8) << 0;
    QTest::newRow("1280x1024 left of another") << QRect(-1280, 0, 1280, 1024) << QPoint(135, 363)
                                               << QPoint(343, 335) << QPoint(1093, 8) << 0;
}

void MainWindowTest::formShow() {
    QFETCH(QRect, screen);
    QFETCH(QPoint, panel1);
    QFETCH(QPoint, panel2);
    QFETCH(QPoint, butPan);
    QFETCH(int, scroll);
    ScreenOf primary(screen);
    Program p;
    p.show();
    TForm1 &f = p.form();
    // The window takes the screen's position on the desktop as well as its size, while the panels'
    // positions count from the window's own corner.
    QCOMPARE(f.geometry(), screen);
    QCOMPARE(leftTop(f.Panel1), panel1);
    QCOMPARE(leftTop(f.Panel2), panel2);
    QCOMPARE(leftTop(f.ButPan), butPan);
    QCOMPARE(leftTop(f.Label5), QPoint(8, 16));
    auto *area = f.findChild<QScrollArea *>();
    // Polled, because the scroll bar may appear only when the event loop has processed the layout.
    QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), scroll > 0);
    QCOMPARE(area->horizontalScrollBar()->maximum(), scroll);
    QVERIFY(!area->verticalScrollBar()->isVisible());
}

// Started while no monitor is on, as during a re-plug at autostart: nothing is shown until one
// comes, and then the window is laid out for it. A minimised start waits for its first restore.
void MainWindowTest::noScreenAtStart_data() {
    // Passed as int, which Qt Test can store without the enumeration being made known as a
    // metatype.
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("shownOnArrival");
    QTest::newRow("normal") << int(ShowCommand::Normal) << true;
    QTest::newRow("minimised without activation") << int(ShowCommand::MinimizedNoActive) << false;
}

// The callbacks only record, and the checks follow after Run: a failed QCOMPARE inside a lambda
// would return from the lambda alone, skip Terminate and leave the loop running.
void MainWindowTest::noScreenAtStart() {
    QFETCH(int, command);
    QFETCH(bool, shownOnArrival);
    FixedClock clock(12, 5, 14, 7, 9);
    LaunchedWith launcher{ShowCommand(command)};
    ScreenOf primary{QRect()};
    Program p;
    TForm1 &f = p.form();
    const QRect arrived(1366, 0, 1920, 1080);
    // Starts as true, so that the test fails if the callback never runs.
    bool shownWithoutScreen = true, shownOnScreen = false;
    QRect geometry;
    QPoint board;
    QString title;
    // Queued before Run, so it is carried out once the loop is turning.
    QTimer::singleShot(0, [&] {
        // A minimised window may count as visible to Qt, hence both conditions.
        shownWithoutScreen = f.isVisible() && !f.Minimized();
        f.TimerTimer(f.Timer);
        title = f.windowTitle();
        primary.set(arrived);
        // A second pass through the loop gives the program the chance to react to the arrived
        // screen before it is looked at.
        QTimer::singleShot(0, [&] {
            shownOnScreen = f.isVisible() && !f.Minimized();
            p.app.Restore(); // a minimised start's first restore runs FormShow
            geometry = f.geometry();
            board = leftTop(f.Panel1);
            p.app.Terminate();
        });
    });
    p.app.Run();
    QVERIFY(!shownWithoutScreen);
    QCOMPARE(title, QString("26d:09h:52m:51s")); // the taskbar entry's text counts meanwhile
    QCOMPARE(shownOnScreen, shownOnArrival);
    QCOMPARE(geometry, arrived);
    QCOMPARE(board, QPoint(455, 391));
}

// Long enough for the window to have followed a change of the screens, had it any to follow.
void waitForTheScreensToSettle() {
    // For checks that nothing happens, where there is no condition to poll for. Twice the settling
    // time leaves a margin for a late timer.
    QTest::qWait(int(2 * WindowPlacement::SettlingTime.count()));
}

// The layout after FormShow for a screen: the window's bounds, the three panels and how far the
// content scrolls (0: no scroll bar).
struct Layout {
    // Kept outside the unnamed namespace with its operator== and toString; Qt Test finds both
    // through the type when it compares layouts and prints a mismatch.
    QRect window;
    QPoint panel1, panel2, butPan;
    int scroll;
};

Layout layoutOf(TForm1 &f) {
    const auto *area = f.findChild<QScrollArea *>();
    const QScrollBar *bar = area->horizontalScrollBar();
    // A hidden bar counts as 0 whatever its maximum, matching the scroll column of formShow_data.
    return {f.geometry(), leftTop(f.Panel1), leftTop(f.Panel2), leftTop(f.ButPan),
            bar->isVisible() ? bar->maximum() : 0};
}

bool operator==(const Layout &a, const Layout &b) {
    return a.window == b.window && a.panel1 == b.panel1 && a.panel2 == b.panel2 &&
           a.butPan == b.butPan && a.scroll == b.scroll;
}

// Qt Test takes ownership of the returned string and frees it with delete[], which is why it is
// made by qstrdup. Each arg fills the lowest marker left, so the calls must keep the order of the
// numbers.
char *toString(const Layout &l) {
    return qstrdup(qPrintable(QString("window %1,%2 %3x%4, Panel1 %5,%6, Panel2 %7,%8, ButPan "
                                      "%9,%10, scroll %11")
                                  .arg(l.window.x())
                                  .arg(l.window.y())
                                  .arg(l.window.width())
                                  .arg(l.window.height())
                                  .arg(l.panel1.x())
                                  .arg(l.panel1.y())
                                  .arg(l.panel2.x())
                                  .arg(l.panel2.y())
                                  .arg(l.butPan.x())
                                  .arg(l.butPan.y())
                                  .arg(l.scroll)));
}

// The primary screen changes under the running program, as when a laptop is undocked or docked,
// or its lid closed and opened: the window is laid out for each as the first show does.
void MainWindowTest::screenChanges() {
    // The steps build on one another: each starts from the window the previous one left, so their
    // order is part of the test.
    ScreenOf primary(QRect(0, 0, 1920, 1080));
    Program p;
    p.show();
    TForm1 &f = p.form();
    auto *area = f.findChild<QScrollArea *>();
    const struct Step {
        // Names the step when the scroll position check fails.
        const char *what;
        QRect screen; // empty: every monitor off
        // With every monitor off this is the previous step's layout: there is no screen to lay the
        // window out for, and it stays where it was.
        Layout layout;
    } steps[] = {
        {"shrunk", {0, 0, 1366, 768}, {{0, 0, 1366, 768}, {178, 235}, {386, 207}, {1179, 8}, 0}},
        {"grown", {0, 0, 2560, 1440}, {{0, 0, 2560, 1440}, {775, 571}, {983, 543}, {2373, 8}, 0}},
        {"narrower than the board",
         {0, 0, 800, 600},
         {{0, 0, 800, 600}, {-104, 151}, {103, 123}, {613, 8}, 105}},
        // Scrolled to the right meanwhile; laid out again, it starts from the left edge.
        {"a little wider",
         {0, 0, 900, 600},
         {{0, 0, 900, 600}, {-54, 151}, {153, 123}, {713, 8}, 55}},
        {"moved to a docked monitor",
         {1366, 0, 1920, 1080},
         {{1366, 0, 1920, 1080}, {455, 391}, {663, 363}, {1733, 8}, 0}},
        {"every monitor off", {}, {{1366, 0, 1920, 1080}, {455, 391}, {663, 363}, {1733, 8}, 0}},
        {"one on again",
         {0, 0, 1280, 1024},
         {{0, 0, 1280, 1024}, {135, 363}, {343, 335}, {1093, 8}, 0}},
    };
    for (const Step &step : steps) {
        // Cut to the bar's range: 50 after the 800-pixel step, whose maximum is 105, but 0
        // wherever everything fits.
        area->horizontalScrollBar()->setValue(50);
        primary.set(step.screen);
        // The layout comes only after the settling time, so it is polled for up to two seconds.
        QTRY_COMPARE_WITH_TIMEOUT(layoutOf(f), step.layout, 2000);
        // A new layout must also reset the scrolling; without a screen there is none, so the
        // position is left open.
        QVERIFY2(area->horizontalScrollBar()->value() == 0 || step.screen.isEmpty(), step.what);
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QCOMPARE(leftTop(f.Label5), QPoint(8, 16));
    }
}

// Told of screens that have not changed (another monitor came or went), the window stays as it
// is: FormShow running again would move the board back.
void MainWindowTest::sameScreenMovesNothing() {
    ScreenOf primary(QRect(0, 0, 1280, 1024));
    Program p;
    p.show();
    TForm1 &f = p.form();
    // A marker: FormShow would put the board at (1280 - 1009) / 2 = 135.
    f.Panel1->SetLeft(1);
    // The same rectangle again, but installed anew, which is what tells the program.
    primary.set(QRect(0, 0, 1280, 1024));
    waitForTheScreensToSettle();
    QCOMPARE(f.Panel1->Left(), 1);
    QCOMPARE(f.geometry(), QRect(0, 0, 1280, 1024));
}

// Minimised, the window is laid out for a screen that changed meanwhile when it comes back.
void MainWindowTest::screenChangedWhileMinimised() {
    ScreenOf primary(QRect(0, 0, 1280, 1024));
    Program p;
    p.show();
    TForm1 &f = p.form();
    p.app.Minimize();
    QTRY_VERIFY(f.Minimized());
    primary.set(QRect(0, 0, 1024, 768));
    waitForTheScreensToSettle();
    // Still the place for 1280 x 1024: while minimised, the window is not laid out, even after the
    // settling time.
    QCOMPARE(leftTop(f.Panel1), QPoint(135, 363));
    p.app.Restore();
    // The parentheses keep the macro from taking the commas between the braces as separators of
    // its arguments.
    QTRY_COMPARE(layoutOf(f), (Layout{{0, 0, 1024, 768}, {7, 235}, {215, 207}, {837, 8}, 0}));
}

// Windows moves or resizes a window itself when its displays change (a resolution dipped and
// back, the output switched off and on): told so, the window covers the primary screen again.
void MainWindowTest::displayChangeCoversTheScreenAgain_data() {
    QTest::addColumn<QRect>("movedTo");
    QTest::addColumn<int>("message"); // what the system says; 0: the screens told by Qt
    QTest::newRow("resized, screens told") << QRect(0, 0, 1366, 768) << 0;
#ifdef Q_OS_WIN
    // The right edge is at -1728 + 1920 = 192 and the bottom at -972 + 1080 = 108, so only a
    // corner of 192 x 108 stays on the screen.
    QTest::newRow("moved off, WM_DISPLAYCHANGE")
        << QRect(-1728, -972, 1920, 1080) << int(WM_DISPLAYCHANGE);
    QTest::newRow("resized, work area") << QRect(0, 0, 1366, 768) << int(WM_SETTINGCHANGE);
    QTest::newRow("resized, DPI") << QRect(0, 0, 1280, 720) << int(WM_DPICHANGED);
#endif
}

void MainWindowTest::displayChangeCoversTheScreenAgain() {
    QFETCH(QRect, movedTo);
    QFETCH(int, message);
    ScreenOf primary(QRect(0, 0, 1920, 1080));
    Program p;
    p.show();
    TForm1 &f = p.form();
    // Lets any adjustment still due from the show pass first; it could otherwise move the window
    // back and hide what the message does.
    waitForTheScreensToSettle(); // after the show
    f.setGeometry(movedTo);
    waitForTheScreensToSettle();
    // Proves that the later return is caused by the announcement and not by the move itself.
    QCOMPARE(f.geometry(), movedTo); // not without being told
#ifdef Q_OS_WIN
    if (message) {
        // Handed to the filters as Qt hands them a window's messages: the offscreen platform makes
        // no native windows to send them to, and Windows posts none whose parameter is a pointer.
        MSG msg{};
        msg.message = UINT(message);
        // WM_SETTINGCHANGE serves many settings; wParam says which one, here the work area.
        msg.wParam = message == WM_SETTINGCHANGE ? SPI_SETWORKAREA : 0;
        qintptr result = 0;
        // The event type tells native filters that the pointer leads to a MSG, so it must be spelt
        // exactly so.
        QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg,
                                                                &result);
    }
#endif
    // The screen is the same as before, yet the window no longer covers it, and that is what has
    // to be put right.
    if (!message) primary.set(QRect(0, 0, 1920, 1080));
    QTRY_COMPARE(layoutOf(f), (Layout{{0, 0, 1920, 1080}, {455, 391}, {663, 363}, {1733, 8}, 0}));
}

void MainWindowTest::boardFrame() {
    Program p;
    const QImage board = p.form().Panel1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb white = 0xFFFFFF, grey = 0x808080, black = 0;
    // The last column and row: 1008 and 296 for a board of 1009 x 297.
    const int r = board.width() - 1, b = board.height() - 1;
    struct Pixel {
        // The samples describe two nested bevels, each one pixel wide: the outer white at the top
        // and left and grey at the bottom and right, the inner the other way round, and black from
        // the third pixel on. The top right and bottom left corners take the colour of the right
        // and bottom sides. The point 12, 150 lies in the gap before Days, which starts at 16.
        int x, y;
        QRgb rgb;
    } expected[] = {
        {0, 0, white},       {500, 0, white},     {0, 150, white},   {r, 0, grey},
        {0, b, grey},        {r, 150, grey},      {500, b, grey},    {1, 1, grey},
        {500, 1, grey},      {1, 150, grey},      {r - 1, 1, white}, {1, b - 1, white},
        {r - 1, 150, white}, {500, b - 1, white}, {2, 2, black},     {r - 2, b - 2, black},
        {12, 150, black},
    };
    for (const Pixel &e : expected)
        QVERIFY2((board.pixel(e.x, e.y) & 0xFFFFFF) == e.rgb,
                 qPrintable(QString("%1,%2").arg(e.x).arg(e.y)));
}

void MainWindowTest::headline() {
    Program p;
    TLabel *h = p.form().Label5;
    QCOMPARE(h->Caption(), QString("До Нового Года осталось..."));
    // A negative Height gives the height of the characters without the internal leading, as in the
    // VCL.
    QCOMPARE(h->Font().Height, -32);
    QCOMPARE(h->Font().Style, unsigned(fsBold | fsItalic));
    QCOMPARE(h->Font().Color, QColor(0, 255, 255));
    const QImage image = h->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int aqua = 0;
    // Only pure aqua is counted; pixels blended at the edges of the letters are not.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            aqua += (image.pixel(x, y) & 0xFFFFFF) == 0x00FFFF;
    QVERIFY(aqua > 500);                                        // drawn in aqua on black
    QCOMPARE(image.pixel(image.width() - 1, 0) & 0xFFFFFF, 0u); // on black
}

void MainWindowTest::tick_data() {
    QTest::addColumn<QList<int>>("clock"); // month, day, hour, minute, second, millisecond
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("terminates");
    // The 999 milliseconds are dropped before subtracting: 60 - 9 = 51 seconds, not 50.
    QTest::newRow("December") << QList<int>{12, 5, 14, 7, 9, 999} << "26d:09h:52m:51s" << false;
    // 31 - 22 = 9 days, written without a leading zero, unlike the other three parts.
    QTest::newRow("one-digit days")
        << QList<int>{12, 22, 12, 50, 55, 0} << "9d:11h:09m:05s" << false;
    // Before December the tick asks the loop to end and still runs to its end.
    QTest::newRow("July") << QList<int>{7, 15, 10, 20, 30, 0} << "16d:13h:39m:30s" << true;
    QTest::newRow("the New Year") << QList<int>{1, 1, 0, 0, 0, 0} << "0d:00h:00m:00s" << true;
}

void MainWindowTest::tick() {
    QFETCH(QList<int>, clock);
    QFETCH(QString, title);
    QFETCH(bool, terminates);
    FixedClock fixed(clock[0], clock[1], clock[2], clock[3], clock[4], clock[5]);
    Program p;
    p.show();
    TForm1 &f = p.form();
    const QString initial = p.app.Title();
    // Installed after the show, so that it holds nothing but the paints of the tick below.
    PaintLog log({f.Days, f.Hours, f.Minutes, f.Seconds});
    f.TimerTimer(f.Timer);
    // Cuts at each unit letter with the colon after it: "26d:09h:52m:51s" gives 26, 09, 52 and 51.
    // The empty piece after the last letter is skipped.
    const QStringList parts = title.split(QRegularExpression("[dhms]:?"), Qt::SkipEmptyParts);
    // In order, each display whose text is no longer the "00" it was built with.
    QStringList changed;
    for (const auto &[name, part] :
         {std::pair{"Days", parts[0]}, std::pair{"Hours", parts[1]}, std::pair{"Minutes", parts[2]},
          std::pair{"Seconds", parts[3]}})
        if (part != "00") changed << name;
    // Compared right after the call, with no event loop in between, so the displays must paint
    // during the tick. For "0d:00h:00m:00s" only Days does, as "0" differs from "00".
    QCOMPARE(log.names, changed);
    QCOMPARE(log.titles, QStringList(changed.size(), initial)); // the title follows the writes
    QCOMPARE(QStringList({f.Days->Caption(), f.Hours->Caption(), f.Minutes->Caption(),
                          f.Seconds->Caption()}),
             parts);
    QCOMPARE(p.app.Title(), title);
    QCOMPARE(f.windowTitle(), title);
    QCOMPARE(p.app.Terminated(), terminates);
}

void MainWindowTest::onlyChangedDisplaysRedraw() {
    FixedClock clock(12, 5, 14, 7, 58);
    Program p;
    p.show();
    TForm1 &f = p.form();
    // A first tick sets all four displays, so that the steps show only what changes from there.
    f.TimerTimer(f.Timer);
    PaintLog log({f.Days, f.Hours, f.Minutes, f.Seconds});
    struct Step {
        // A larger unit changes one second after the smaller ones reach zero: 14:08:00 leaves
        // 09:52:00 and repaints Seconds alone, and 14:08:01 leaves 09:51:59 and repaints Minutes
        // too.
        int hour, minute, second;
        QStringList painted;
    } steps[] = {
        {14, 7, 58, {}},                             // the same second again
        {14, 7, 59, {"Seconds"}},                    // 09:52:01
        {14, 8, 0, {"Seconds"}},                     // 09:52:00
        {14, 8, 1, {"Minutes", "Seconds"}},          // 09:51:59
        {14, 59, 59, {"Minutes", "Seconds"}},        // 09:00:01
        {15, 0, 0, {"Seconds"}},                     // 09:00:00
        {15, 0, 1, {"Hours", "Minutes", "Seconds"}}, // 08:59:59
    };
    for (const Step &s : steps) {
        log.names.clear();
        const QString before = p.app.Title();
        clock.set(12, 5, s.hour, s.minute, s.second);
        f.TimerTimer(f.Timer);
        QCOMPARE(log.names, s.painted);
        // The title changes exactly when some display does.
        QCOMPARE(p.app.Title() == before, s.painted.isEmpty());
    }
    log.names.clear();
    // The previous step left 26d:08h:59m:59s, so each of the four parts differs.
    clock.set(12, 6, 0, 1, 2); // 25d:23h:58m:58s
    f.TimerTimer(f.Timer);
    QCOMPARE(log.names, QStringList({"Days", "Hours", "Minutes", "Seconds"}));
}

// A traveller's laptop set to another zone while the program runs: the next tick counts in it.
void MainWindowTest::zoneChangeFollowed() {
#ifdef Q_OS_WIN
    QSKIP("Windows takes the zone from its own settings, never from TZ");
#endif
    struct Zone {
        // Initialised before the constructor's body runs, so it holds the value from before the
        // change.
        QByteArray before = qgetenv("TZ");
        Zone(const char *zone) { qputenv("TZ", zone); }
        ~Zone() {
            // A null array means the variable was not set at all, which differs from its being set
            // to nothing.
            if (before.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", before);
            // Makes the C library read the restored value, so that later tests do not go on in
            // this zone.
            tzset();
        }
    } zone("UTC");
    FixedClock clock(12, 5, 14, 7, 9); // UTC
    Program p;
    p.show();
    TForm1 &f = p.form();
    f.TimerTimer(f.Timer);
    QCOMPARE(p.app.Title(), QString("26d:09h:52m:51s"));
    // No tzset here: the tick has to notice the new zone itself. The clock's instant stays the
    // same; only its local reading moves, from 14:07:09 to 00:07:09 of the next day, which takes
    // ten hours off the count.
    qputenv("TZ", "Asia/Vladivostok"); // ten hours ahead: 6 December 00:07:09
    f.TimerTimer(f.Timer);
    QCOMPARE(p.app.Title(), QString("25d:23h:52m:51s"));
}

void MainWindowTest::minimiseAndRestore() {
    FixedClock clock(12, 5, 14, 7, 9);
    Program p;
    p.show();
    TForm1 &f = p.form();
    const QRect geometry = f.geometry();
    // Panel1 serves as the marker for FormShow: it must still be at 1 after the restore.
    f.Panel1->SetLeft(1); // FormShow running again would move it back
    p.app.Minimize();
    QTRY_VERIFY(f.Minimized());
    p.app.Minimize(); // already minimised: nothing happens
    QVERIFY(f.Minimized());
    clock.set(12, 5, 14, 7, 10);
    f.TimerTimer(f.Timer);
    // The count goes on while minimised, one second further than 14:07:09 would give.
    QCOMPARE(f.windowTitle(), QString("26d:09h:52m:50s"));
    p.app.Restore();
    QTRY_VERIFY(!f.Minimized());
    QVERIFY(f.isVisible());
    QCOMPARE(f.geometry(), geometry);
    QCOMPARE(f.Panel1->Left(), 1);
    QVERIFY(f.windowFlags() & Qt::WindowStaysOnTopHint);
}

void MainWindowTest::launchRequests_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("minimised");
    QTest::newRow("none") << int(ShowCommand::None) << false;
    QTest::newRow("normal") << int(ShowCommand::Normal) << false;
    // Of the five commands only the one without activation starts the window minimised; this one
    // opens it as usual.
    QTest::newRow("minimised with activation") << int(ShowCommand::Minimized) << false;
    QTest::newRow("maximised") << int(ShowCommand::Maximized) << false;
    QTest::newRow("minimised without activation") << int(ShowCommand::MinimizedNoActive) << true;
}

void MainWindowTest::launchRequests() {
    QFETCH(int, command);
    QFETCH(bool, minimised);
    LaunchedWith launcher{ShowCommand(command)};
    Program p;
    TForm1 &f = p.form();
    bool startedMinimised = false;
    QPoint atStart, afterRestore;
    QRect geometry;
    QTimer::singleShot(0, [&] {
        startedMinimised = f.Minimized();
        // If the start is minimised, FormShow has not run yet and Panel1 is still at -8, 264.
        atStart = leftTop(f.Panel1); // where FormShow puts it once the window is shown
        p.app.Restore();
        afterRestore = leftTop(f.Panel1);
        geometry = f.geometry();
        p.app.Terminate();
    });
    p.app.Run();
    QCOMPARE(startedMinimised, minimised);
    // No ScreenOf is set here, so these values need a primary screen of 1280 x 1024 where the test
    // runs.
    QCOMPARE(atStart, minimised ? QPoint(-8, 264) : QPoint(135, 363));
    QCOMPARE(afterRestore, QPoint(135, 363));
    QCOMPARE(geometry, QRect(0, 0, 1280, 1024));
}

void MainWindowTest::icon() {
    Program p;
    const QImage icon =
        p.app.Icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(icon.size(), QSize(32, 32));
    auto opaque = [&](int x, int y) { return qAlpha(icon.pixel(x, y)) == 255; };
    auto rgb = [&](int x, int y) { return icon.pixel(x, y) & 0xFFFFFF; };
    int transparent = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // Each pixel is either fully opaque or fully transparent; smoothing would leave values
            // in between.
            QVERIFY(qAlpha(icon.pixel(x, y)) == 0 || opaque(x, y)); // a one-bit mask
            transparent += !opaque(x, y);
        }
    // Of 32 x 32 = 1024 pixels, 382 are left opaque.
    QCOMPARE(transparent, 642);
    // The first and last opaque columns of a row, or -1, -1 if it has none. Gaps in between do not
    // show, so rows that must be solid are checked pixel by pixel as well.
    auto span = [&](int y) {
        int first = -1, last = -1;
        for (int x = 0; x < 32; ++x)
            if (opaque(x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        return QPair<int, int>(first, last);
    };
    QCOMPARE(span(0), qMakePair(-1, -1));
    for (int y = 1; y <= 4; ++y) {
        // An empty row fails here too, since its first column is -1.
        QVERIFY(span(y).first >= 15 && span(y).second <= 17);
        for (int x = span(y).first; x <= span(y).second; ++x)
            if (opaque(x, y)) QCOMPARE(rgb(x, y), 0xFFFF00u);
    }
    QCOMPARE(span(5), qMakePair(15, 17));
    QCOMPARE(span(22), qMakePair(4, 29));
    QCOMPARE(span(23), qMakePair(4, 29));
    QCOMPARE(span(24), qMakePair(3, 30));
    QCOMPARE(span(25), qMakePair(2, 31));
    for (int x = 2; x <= 31; ++x)
        QVERIFY(opaque(x, 25) && rgb(x, 25) == 0x008000u);
    for (int y : {26, 27}) {
        QCOMPARE(span(y), qMakePair(15, 17));
        for (int x = 15; x <= 17; ++x)
            QCOMPARE(rgb(x, y), 0x808080u);
    }
    // Together with the span below, these fix both ends and the middle of the bottom row.
    for (int x : {11, 16, 21})
        QCOMPARE(rgb(x, 31), 0x808080u);
    QCOMPARE(span(31), qMakePair(11, 21));
    // A null QIcon has the cache key 0, so this checks that the window was given an icon.
    QCOMPARE(p.form().windowIcon().cacheKey() == 0, false);
}

// The class with Q_OBJECT is defined in this source file, so the output of moc has to be included
// after it.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
