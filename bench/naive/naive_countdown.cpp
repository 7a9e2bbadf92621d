// The countdown as a first Qt program would write it, to measure Tikarol against: the headline,
// one QLCDNumber and the four unit labels in layouts over the whole screen, a one-second QTimer,
// the time left in the window title. The same texts in the same fonts as Tikarol's, so that both
// carry the same font stack; nothing of Tikarol's own code, and no care for what it costs.
#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::WindowText, Qt::cyan);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setWindowTitle(QStringLiteral("naive_countdown"));

    const auto font = [](int pixels) {
        QFont f(QStringLiteral("Liberation Sans"));
        f.setPixelSize(pixels);
        f.setBold(true);
        f.setItalic(true);
        return f;
    };
    QVBoxLayout column(&window);
    QLabel headline(QStringLiteral("До Нового Года осталось..."));
    headline.setFont(font(32));
    column.addWidget(&headline);
    QLCDNumber lcd(11);
    lcd.setSegmentStyle(QLCDNumber::Flat);
    lcd.setFrameShape(QFrame::NoFrame);
    lcd.display(QStringLiteral("00:00:00:00"));
    column.addWidget(&lcd, 1);
    QHBoxLayout units;
    QLabel labels[] = {QLabel(QStringLiteral("Дни")), QLabel(QStringLiteral("Часы")),
                       QLabel(QStringLiteral("Минуты")), QLabel(QStringLiteral("Секунды"))};
    for (QLabel &label : labels) {
        label.setFont(font(19));
        units.addWidget(&label);
    }
    column.addLayout(&units);

    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QDateTime now = QDateTime::currentDateTime();
        if (now.date().month() < 12) QCoreApplication::quit();
        const QTime time = now.time();
        const int seconds = time.second() == 0 ? 0 : 60 - time.second();
        const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
        const QString days = QString::number(31 - now.date().day());
        lcd.display(days + ":" + two(23 - time.hour()) + ":" + two(59 - time.minute()) + ":" +
                    two(seconds));
        window.setWindowTitle(days + "d:" + two(23 - time.hour()) + "h:" + two(59 - time.minute()) +
                              "m:" + two(seconds) + "s");
    });
    timer.start(1000);
    window.showFullScreen();
    return app.exec();
}
