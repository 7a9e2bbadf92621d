#include "Environment.h"

#include <QTest>

#include <chrono>

using namespace vcl;
using namespace std::chrono;

// One wall-clock reading to the local calendar, in a zone with daylight saving time
// (TZ=Europe/Berlin under CTest): the system's rules for the moment's own year, on both sides of
// each change and at the New Year.
class LocalTimeTest : public QObject {
    Q_OBJECT
private slots:
    void inTheSystemZone_data();
    void inTheSystemZone();
};

void LocalTimeTest::inTheSystemZone_data() {
    QTest::addColumn<qint64>("utcMs");          // milliseconds since 1970 UTC
    QTest::addColumn<QList<unsigned>>("local"); // month, day, hour, minute, second, millisecond
    const auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        const auto t =
            sys_days{year{y} / mo / d} + hours(h) + minutes(mi) + seconds(s) + milliseconds(ms);
        return qint64(duration_cast<milliseconds>(t.time_since_epoch()).count());
    };
    QTest::newRow("winter") << at(2026, 12, 22, 11, 30, 15, 250)
                            << QList<unsigned>{12, 22, 12, 30, 15, 250};
    QTest::newRow("New Year") << at(2026, 12, 31, 23, 0, 0, 0) << QList<unsigned>{1, 1, 0, 0, 0, 0};
    QTest::newRow("last second of the year")
        << at(2026, 12, 31, 22, 59, 59, 999) << QList<unsigned>{12, 31, 23, 59, 59, 999};
    QTest::newRow("summer") << at(2026, 7, 1, 12, 0, 0, 0) << QList<unsigned>{7, 1, 14, 0, 0, 0};
    QTest::newRow("before spring forward")
        << at(2026, 3, 29, 0, 59, 59, 0) << QList<unsigned>{3, 29, 1, 59, 59, 0};
    QTest::newRow("after spring forward")
        << at(2026, 3, 29, 1, 0, 0, 0) << QList<unsigned>{3, 29, 3, 0, 0, 0};
    QTest::newRow("before fall back")
        << at(2026, 10, 25, 0, 59, 59, 0) << QList<unsigned>{10, 25, 2, 59, 59, 0};
    QTest::newRow("after fall back")
        << at(2026, 10, 25, 1, 0, 0, 0) << QList<unsigned>{10, 25, 2, 0, 0, 0};
    QTest::newRow("another year's rules")
        << at(2030, 3, 31, 1, 0, 0, 0) << QList<unsigned>{3, 31, 3, 0, 0, 0};
}

void LocalTimeTest::inTheSystemZone() {
    QFETCH(qint64, utcMs);
    QFETCH(QList<unsigned>, local);
    const LocalTime t = ToLocalTime(system_clock::time_point(milliseconds(utcMs)));
    QCOMPARE((QList<unsigned>{t.month, t.day, t.hour, t.minute, t.second, t.millisecond}), local);
}

QTEST_GUILESS_MAIN(LocalTimeTest)
#include "tst_localtime.moc"
