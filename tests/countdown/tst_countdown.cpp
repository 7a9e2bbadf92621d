#include "Countdown.h"

#include <QRegularExpression>
#include <QTest>

#include <chrono>

class CountdownTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void everySecondOfDecember();
};

void CountdownTest::texts_data() {
    QTest::addColumn<QList<unsigned>>("reading"); // month, day, hour, minute, second
    QTest::addColumn<bool>("beforeDecember");
    QTest::addColumn<QString>("title");

    using L = QList<unsigned>;
    QTest::newRow("5 Dec 14:07:09") << L{12, 5, 14, 7, 9} << false << "26d:09h:52m:51s";
    QTest::newRow("5 Dec 14:07:00, the minute borrows")
        << L{12, 5, 14, 7, 0} << false << "26d:09h:53m:00s";
    QTest::newRow("5 Dec 14:00:00, the hour borrows")
        << L{12, 5, 14, 0, 0} << false << "26d:10h:00m:00s";
    QTest::newRow("5 Dec 14:00:30") << L{12, 5, 14, 0, 30} << false << "26d:09h:59m:30s";
    QTest::newRow("1 Dec 00:00:00, a whole month")
        << L{12, 1, 0, 0, 0} << false << "31d:00h:00m:00s";
    QTest::newRow("1 Dec 00:00:01") << L{12, 1, 0, 0, 1} << false << "30d:23h:59m:59s";
    QTest::newRow("22 Dec 12:50:55, one-digit days")
        << L{12, 22, 12, 50, 55} << false << "9d:11h:09m:05s";
    QTest::newRow("21 Dec 09:59:59") << L{12, 21, 9, 59, 59} << false << "10d:14h:00m:01s";
    QTest::newRow("31 Dec 00:00:00, a whole day")
        << L{12, 31, 0, 0, 0} << false << "1d:00h:00m:00s";
    QTest::newRow("31 Dec 23:59:00, one minute")
        << L{12, 31, 23, 59, 0} << false << "0d:00h:01m:00s";
    QTest::newRow("31 Dec 23:59:59, the last second")
        << L{12, 31, 23, 59, 59} << false << "0d:00h:00m:01s";
    QTest::newRow("1 Jan 00:00:00") << L{1, 1, 0, 0, 0} << true << "31d:00h:00m:00s";
    QTest::newRow("30 Nov 23:59:59") << L{11, 30, 23, 59, 59} << true << "1d:00h:00m:01s";
    QTest::newRow("15 Jul 10:20:30") << L{7, 15, 10, 20, 30} << true << "16d:13h:39m:30s";
}

void CountdownTest::texts() {
    QFETCH(QList<unsigned>, reading);
    QFETCH(bool, beforeDecember);
    QFETCH(QString, title);

    const TCountdownTexts t =
        ComputeCountdown(reading[0], reading[1], reading[2], reading[3], reading[4]);
    QCOMPARE(t.BeforeDecember, beforeDecember);
    QCOMPARE(QString::fromStdString(t.TitleText), title);
    const QStringList parts = title.split(QRegularExpression("[dhms]:?"), Qt::SkipEmptyParts);
    QCOMPARE(QString::fromStdString(t.DaysText), parts[0]);
    QCOMPARE(QString::fromStdString(t.HoursText), parts[1]);
    QCOMPARE(QString::fromStdString(t.MinutesText), parts[2]);
    QCOMPARE(QString::fromStdString(t.SecondsText), parts[3]);
}

// Against calendar arithmetic of the standard library, for every second of December.
void CountdownTest::everySecondOfDecember() {
    using namespace std::chrono;
    const sys_days start = year{2026} / December / 1;
    const sys_days newYear = year{2027} / January / 1;
    for (sys_seconds t = start; t < newYear; t += 1s) {
        const year_month_day date{floor<days>(t)};
        const hh_mm_ss<seconds> clock{t - floor<days>(t)};
        const TCountdownTexts texts = ComputeCountdown(
            unsigned(date.month()), unsigned(date.day()), unsigned(clock.hours().count()),
            unsigned(clock.minutes().count()), unsigned(clock.seconds().count()));

        const seconds left = newYear - t;
        const days d = floor<days>(left);
        const hh_mm_ss<seconds> rest{left - d};
        char expected[32];
        std::snprintf(expected, sizeof expected, "%dd:%02dh:%02dm:%02llds", int(d.count()),
                      int(rest.hours().count()), int(rest.minutes().count()),
                      static_cast<long long>(rest.seconds().count()));
        if (texts.TitleText != expected || texts.BeforeDecember)
            QFAIL(qPrintable(QString("December %1, second %2 of the day gives %3, not %4")
                                 .arg(unsigned(date.day()))
                                 .arg((t - floor<days>(t)).count())
                                 .arg(QString::fromStdString(texts.TitleText), expected)));
    }
}

QTEST_APPLESS_MAIN(CountdownTest)
#include "tst_countdown.moc"
