#include "Application.h"
#include "Countdown.h"
#include "Environment.h"
#include "Unit1.h"

#include <QTest>

#include <chrono>

using namespace std::chrono;

// The costs of the once-a-second work: run with QT_QPA_PLATFORM=offscreen.
class TickBenchmark : public QObject {
    Q_OBJECT

private slots:
    void computeCountdown();
    void tick();
    void ledDisplayPaint();
};

void TickBenchmark::computeCountdown() {
    unsigned second = 0;
    QBENCHMARK {
        const TCountdownTexts t = ComputeCountdown(12, 5, 14, 7, second);
        second = (second + 1) % 60;
        QVERIFY(!t.TitleText.empty());
    }
}

// One whole tick on the shown window: the clock reading, the four writes, the one redraw of the
// display that changed, and the title.
void TickBenchmark::tick() {
    system_clock::time_point now = sys_days{year{2026} / 12 / 5} + 14h + 7min + 9s;
    vcl::Environment::SetClock([&] { return now; });
    vcl::TApplication app;
    app.CreateForm(Form1);
    Form1->ShowFirst(vcl::TWindowState::wsNormal);
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    QBENCHMARK {
        now += 1s;
        Form1->TimerTimer(Form1->Timer);
    }
    vcl::Environment::SetClock({});
}

void TickBenchmark::ledDisplayPaint() {
    vcl::TApplication app;
    app.CreateForm(Form1);
    QImage image(Form1->Seconds->size(), QImage::Format_RGB32);
    Form1->Seconds->SetCaption("59");
    QBENCHMARK {
        Form1->Seconds->render(&image);
    }
}

QTEST_MAIN(TickBenchmark)
#include "bench_tick.moc"
