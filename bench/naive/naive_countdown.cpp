// The countdown as a first Qt program would write it, to measure Tikarol against: one QLCDNumber
// over the whole screen, a one-second QTimer, the time left in the window title. Nothing of
// Tikarol's own code, and no care for what it costs.
#include <QApplication>
#include <QDateTime>
#include <QLCDNumber>
#include <QTimer>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QLCDNumber lcd(11);
    lcd.setSegmentStyle(QLCDNumber::Flat);
    lcd.setFrameShape(QFrame::NoFrame);
    QPalette palette = lcd.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::cyan);
    lcd.setPalette(palette);
    lcd.setAutoFillBackground(true);
    lcd.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    lcd.display(QStringLiteral("00:00:00:00"));
    lcd.setWindowTitle(QStringLiteral("naive_countdown"));

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&lcd] {
        const QDateTime now = QDateTime::currentDateTime();
        if (now.date().month() < 12) QCoreApplication::quit();
        const QTime time = now.time();
        const int seconds = time.second() == 0 ? 0 : 60 - time.second();
        const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        const QString days = QString::number(31 - now.date().day());
        lcd.display(days + ":" + two(23 - time.hour()) + ":" + two(59 - time.minute()) + ":" +
                    two(seconds));
        lcd.setWindowTitle(days + "d:" + two(23 - time.hour()) + "h:" + two(59 - time.minute()) +
                           "m:" + two(seconds) + "s");
    });
    timer.start(1000);
    lcd.showFullScreen();
    return app.exec();
}
