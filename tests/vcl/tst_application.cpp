/*
 * Tests the application layer beneath the program's forms: titles, error texts and boxes, exit
 * codes, requests to end and the timing of ticks. TimerForm, built from a short form description,
 * passes its ticks and its showing to functions that a test sets, so that a test can throw or ask
 * for the end at a chosen moment. BoxRecorder takes the place of the error boxes where their
 * contents are checked; titleShownVerbatim and endRequests open real ones. The box presenter and
 * the class registry outlive a test, so whoever changes one puts it back.
 */
#include "Application.h"
#include "Dialogs.h"
#include "Dispatch.h"
#include "Environment.h"
#include "FormReader.h"
#include "Timer.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#endif

using namespace vcl;

namespace {

// The desktop's requests to end besides a close request: 0 is the close request.
#ifdef Q_OS_WIN
// Logoff and shutdown: the session's end asked for, then reported as going ahead. Posted to the
// thread, as the offscreen platform makes no native windows to send them to.
const std::pair<const char *, int> EndRequests[] = {
    {"close request", 0}, {"logoff", 1}, {"shutdown", 2}, {"tick before December", -1}};
// Both messages are needed: the first asks whether the session may end, the second, with TRUE,
// says that it is ending. Request 1 marks a logoff in the reason, 2 leaves it at 0 for a shutdown.
void sendEndRequest(int request) {
    const LPARAM reason = request == 1 ? ENDSESSION_LOGOFF : 0;
    PostThreadMessageW(GetCurrentThreadId(), WM_QUERYENDSESSION, 0, reason);
    PostThreadMessageW(GetCurrentThreadId(), WM_ENDSESSION, TRUE, reason);
}
#else
// Positive numbers are the signals themselves and go to raise(); -1 sends nothing but makes a
// later tick call Terminate().
const std::pair<const char *, int> EndRequests[] = {{"close request", 0},
                                                    {"SIGTERM", SIGTERM},
                                                    {"SIGINT", SIGINT},
                                                    {"SIGHUP", SIGHUP},
                                                    {"tick before December", -1}};
// The signal is handled in this thread before raise() returns. Without a handler in place, the
// default action of each of these signals would end the test process.
void sendEndRequest(int request) {
    std::raise(request);
}
#endif

struct Box {
    QString caption, text;
};

// Records the error boxes instead of showing them.
struct BoxRecorder {
    QList<Box> boxes;
    // The presenter holds this, so a recorder must stay where it was made for as long as boxes can
    // open.
    BoxRecorder() {
        ErrorBox::SetPresenter([this](QWidget *, const QString &c, const QString &t) {
            boxes << Box{c, t};
        });
    }
    // Removes the presenter before the list it writes to is gone. Recorders must not be nested, as
    // the inner one's end would clear the presenter for both.
    ~BoxRecorder() { ErrorBox::SetPresenter({}); }
};

// A form with one timer. The names in its description are matched with those in Publish(), so a
// rename must be made in both places.
class TimerForm : public TForm {
public:
    TimerForm() : TForm("TTimerForm", {}) {}
    void Build() {
        TForm::Build("object F: TTimerForm\n  OnShow = Shown\n  object Timer: TTimer\n"
                     "    OnTimer = Tick\n  end\nend\n",
                     "timer.dfm");
    }
    // Null until the form is built from its description, which fills it through the field
    // published as "Timer".
    TTimer *Timer = nullptr;
    int ticks = 0;
    std::function<void()> onTick, onShow;
    void Tick(TObject *) {
        // Counted before the callback, so a tick that throws is counted as well.
        ++ticks;
        if (onTick) onTick();
    }
    void Shown(TObject *) {
        if (onShow) onShow();
    }

protected:
    // The strings are what the description refers to: Timer as the object's name, Tick and Shown
    // as the handlers.
    void Publish(Published &p) override {
        p.Field("Timer", Timer);
        p.Handler("Tick", this, &TimerForm::Tick);
        p.Handler("Shown", this, &TimerForm::Shown);
    }
};

// A desktop without a timer left.
class ExhaustedTimer : public TTimer {
public:
    using TTimer::TTimer;

protected:
    bool StartSystemTimer(int) override { return false; }
};

} // namespace

class ApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void initialTitle_data();
    void initialTitle();
    void errorText_data();
    void errorText();
    void errorBoxCarriesTheTitle();
    void titleShownVerbatim_data();
    void titleShownVerbatim();
    void failedStartGivesExitCode1();
    void endRequests_data();
    void endRequests();
    void tickDelay_data();
    void tickDelay();
    void timerTicks();
};

// The title is the part after the last slash or backslash, up to the first dot. A name all in
// capitals keeps its first letter and has the rest lowered, Cyrillic included, while "tikarol"
// keeps its small first letter. ".tikarol" has nothing before its dot and gives an empty title.
void ApplicationTest::initialTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("Windows path") << R"(C:\Program Files\Tikarol\Tikarol.exe)"
                                  << "Tikarol";
    QTest::newRow("upper case") << "TIKAROL.EXE"
                                << "Tikarol";
    QTest::newRow("cut at the first dot") << "tikarol.new.exe"
                                          << "tikarol";
    QTest::newRow("Linux path") << "/usr/local/bin/Tikarol"
                                << "Tikarol";
    QTest::newRow("Cyrillic") << "/opt/ТИКАРОЛ.bin"
                              << "Тикарол";
    QTest::newRow("mixed separators") << R"(/mnt/c\Apps\TIKAROL.exe)"
                                      << "Tikarol";
    QTest::newRow("dot first") << "/home/u/.tikarol"
                               << "";
}

void ApplicationTest::initialTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(InitialTitle(path), title);
}

// A stop is added when the last character's code is above that of the stop, 0x2E. The digit 5
// (0x35) and letters get one; "!" (0x21), ")" (0x29) and the stop itself do not.
void ApplicationTest::errorText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");
    QTest::newRow("a letter gets a stop") << "Division by zero"
                                          << "Division by zero.";
    QTest::newRow("a stop stays one") << "Done."
                                      << "Done.";
    QTest::newRow("a character before the stop") << "What!"
                                                 << "What!";
    QTest::newRow("a bracket") << "bad (x)"
                               << "bad (x)";
    QTest::newRow("a digit comes after the stop") << "code 5"
                                                  << "code 5.";
    QTest::newRow("Cyrillic") << "Ошибка"
                              << "Ошибка.";
    QTest::newRow("empty") << ""
                           << "";
}

void ApplicationTest::errorText() {
    QFETCH(QString, message);
    QFETCH(QString, text);
    QCOMPARE(ErrorText(std::make_exception_ptr(Exception(message))), text);
}

// Dispatch() turns an exception into an error box and returns, for the library's Exception and for
// a standard one alike. The caption is the title at the moment of the error, so the second box
// carries the new one.
void ApplicationTest::errorBoxCarriesTheTitle() {
    BoxRecorder recorder;
    TApplication app;
    const QString initial = app.Title();
    QCOMPARE(initial, InitialTitle(QCoreApplication::applicationFilePath()));
    bool after = false;
    Dispatch([&] {
        throw Exception("Boom");
        after = true;
    });
    app.SetTitle("26d:09h:52m:51s");
    Dispatch([] { throw std::runtime_error("Out of range"); });
    QVERIFY(!after);
    QCOMPARE(recorder.boxes.size(), 2);
    QCOMPARE(recorder.boxes[0].caption, initial);
    QCOMPARE(recorder.boxes[0].text, QString("Boom."));
    QCOMPARE(recorder.boxes[1].caption, QString("26d:09h:52m:51s"));
    QCOMPARE(recorder.boxes[1].text, QString("Out of range."));
}

// Qt reads "[*]" in a window title as its mark of unsaved changes; the title is shown as it is.
void ApplicationTest::titleShownVerbatim_data() {
    QTest::addColumn<QString>("title");
    QTest::newRow("one mark") << "Tik[*]arol";
    QTest::newRow("two marks") << "Ab[*][*]cd";
    QTest::newRow("three marks and more") << "[*][*][*]x[*]";
}

void ApplicationTest::titleShownVerbatim() {
    QFETCH(QString, title);
    TApplication app;
    app.SetTitle(title); // as if it were the initial title: the window is built with it
    TimerForm *form = nullptr;
    app.CreateForm(form);
    form->show();
    QCOMPARE(form->windowHandle()->title(), title);
    // Another title in between makes the second call a real change on a window that already
    // exists, beside the case of a window built with the title.
    app.SetTitle("26d:09h:52m:51s");
    app.SetTitle(title);
    QCOMPARE(form->windowHandle()->title(), title);

    QString caption;
    // No recorder is set here, so a real box opens and Dispatch() waits in its event loop. This
    // timer fires in that loop, reads the title and closes the box, without which the test would
    // hang. If no box is found, caption stays empty and the comparison fails.
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        caption = box->windowHandle()->title();
        box->close();
    });
    Dispatch([] { throw Exception("Boom"); });
    QCOMPARE(caption, title);
}

void ApplicationTest::failedStartGivesExitCode1() {
    BoxRecorder recorder;
    // Form descriptions create their controls by class name, so the form's TTimer becomes one that
    // the system refuses to start.
    ClassRegistry::Register("TTimer", [](QWidget *, TForm &f) { return new ExhaustedTimer(&f); });
    TApplication app;
    TimerForm *form = nullptr;
    bool ran = false;
    const int code = app.Execute([&] {
        app.CreateForm(form);
        ran = true;
    });
    // Restored before the first check, because a failing check returns at once and would leave
    // later tests with the refusing timer.
    ClassRegistry::Register("TTimer", [](QWidget *, TForm &f) { return new TTimer(&f); });
    QCOMPARE(code, 1);
    QVERIFY(!ran);
    QVERIFY(!form);
    QVERIFY(!app.MainForm());
    QCOMPARE(recorder.boxes.size(), 1);
    // A failed start has its own caption instead of the title, and its text gets no stop added.
    QCOMPARE(recorder.boxes[0].caption, QString("Application Error"));
    QCOMPARE(recorder.boxes[0].text, QString("Not enough timers available"));
}

// Every way the program is asked to end ends the loop with exit code 0, whatever the program is
// doing at that moment, also in an error box's own loop before the main loop runs.
void ApplicationTest::endRequests_data() {
    QTest::addColumn<int>("request");
    QTest::addColumn<QString>("moment");
    for (const char *moment : {"idle", "in a tick", "error box open", "minimised",
                               "FormShow's error box open", "a tick's error box over FormShow's"})
        for (const auto &[name, request] : EndRequests)
            if (request >= 0 || QLatin1String(moment) != "in a tick")
                QTest::addRow("%s, %s", name, moment) << request << QString(moment);
}

// Sets the program up for the given moment, lets ask() make the request once that moment has come,
// and checks that Execute() returns 0 with the application terminated and the form gone.
void ApplicationTest::endRequests() {
    QFETCH(int, request);
    QFETCH(QString, moment);
    TApplication app;
    TimerForm *form = nullptr;
    bool tickTerminates = false;
    const auto ask = [&] {
        if (request == 0)
            form->close();
        else if (request > 0)
            sendEndRequest(request);
        else
            tickTerminates = true; // the next tick finds November
    };
    bool tickEnded = false;
    std::function<void()> tick;
    QTimer watch;
    watch.setInterval(10);
    // Polls every 10 ms, which also works inside an error box's own loop. The watch stops before
    // asking, so the request is made once. The condition is copied, since the parameter is gone by
    // the time the timer fires.
    const auto askWhen = [&](std::function<bool()> ready) {
        QObject::connect(&watch, &QTimer::timeout, [&, ready] {
            if (!ready()) return;
            watch.stop();
            ask();
        });
        watch.start();
    };
    // Error boxes are the visible modal windows at the top level; the form itself is not modal and
    // is not counted.
    const auto boxesOpen = [] {
        int boxes = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            boxes += w->isVisible() && w->isModal();
        return boxes;
    };
    // Should a request be lost, the loop would run on: ended here, the test fails.
    bool lost = false;
    QTimer guard;
    guard.setSingleShot(true);
    // Closing the modal boxes first lets their nested loops end before the main loop is left. This
    // way out gives exit code 0 too, so lost is what tells it from a request that was heeded.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        lost = true;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isModal()) w->close();
        QCoreApplication::exit(0);
    });
    const int code = app.Execute([&] {
        app.CreateForm(form);
        form->onTick = [&] {
            // Terminating comes first, because the moment's own function may throw and the rest of
            // the tick would then be skipped.
            if (tickTerminates) app.Terminate();
            if (tick) tick();
        };
        if (moment == "idle") {
            QTimer::singleShot(0, ask);
        } else if (moment == "in a tick") {
            // tickEnded shows that a request made in the middle of a tick lets the tick run to its
            // end.
            tick = [&] {
                ask();
                tickEnded = true;
            };
        } else if (moment == "error box open") {
            tick = [] { throw Exception("Boom"); };
            askWhen([&] { return boxesOpen() == 1; });
        } else if (moment == "minimised") {
            QTimer::singleShot(0, [&] { app.Minimize(); });
            askWhen([&] { return form->Minimized(); });
        } else {
            form->onShow = [] { throw Exception("Boom in FormShow"); };
            const bool tickToo = moment.startsWith("a tick");
            if (tickToo)
                tick = [&] {
                    // Clears itself so that just the first tick throws and the number of boxes
                    // stays at two. The assignment destroys the running function, so nothing
                    // captured may be used after it.
                    tick = nullptr;
                    throw Exception("Boom in a tick");
                };
            // tickToo is copied because it belongs to this block, which has ended by the time the
            // watch fires.
            askWhen([&, tickToo] { return boxesOpen() == (tickToo ? 2 : 1); });
        }
        // Started before Run(), which does not return until the program ends, so that it also
        // covers a box opened while the form is shown.
        guard.start(10000);
        app.Run();
    });
    QVERIFY2(!lost, "the request was lost: the loop ran on");
    QCOMPARE(code, 0);
    QVERIFY(app.Terminated());
    QVERIFY(!app.MainForm()); // destroyed when the loop has ended
    if (moment == "in a tick") QVERIFY(tickEnded);
}

// The aim is 4 ms past the next whole second: at phase 300 that is 1000 - 300 + 4 = 704. Phase 0
// waits the full 1004 and not 4. A first tick late in the second skips the one that is too near:
// at phase 700 it waits 304 + 1000 = 1304.
void ApplicationTest::tickDelay_data() {
    QTest::addColumn<int>("phase");
    QTest::addColumn<bool>("first");
    QTest::addColumn<int>("delay");
    QTest::newRow("on the second") << 0 << false << 1004;
    QTest::newRow("just after a tick") << 5 << false << 999;
    QTest::newRow("late") << 300 << false << 704;
    QTest::newRow("near the next second") << 990 << false << 14;
    QTest::newRow("first, early in the second") << 300 << true << 704;
    QTest::newRow("first, late in the second") << 700 << true << 1304;
}

void ApplicationTest::tickDelay() {
    QFETCH(int, phase);
    QFETCH(bool, first);
    QFETCH(int, delay);
    using namespace std::chrono;
    // The date and time are whole seconds, so the phase alone decides the delay.
    const system_clock::time_point now{sys_days{year{2026} / 12 / 5} + 14h + 7min + 9s +
                                       milliseconds(phase)};
    QCOMPARE(TickDelay(now, 1000, first), delay);
}

void ApplicationTest::timerTicks() {
    TApplication app;
    TimerForm form;
    form.Build();
    QVERIFY(form.Timer->Running());
    // A first tick after 1304 ms, as in the table above, puts the second near 2304, well within
    // the limit.
    QTRY_COMPARE_WITH_TIMEOUT(form.ticks, 2, 3500);
}

// The forms and error boxes are widgets, so the tests need the QApplication that this creates.
QTEST_MAIN(ApplicationTest)
#include "tst_application.moc"
