/*
 * Checks the countdown to the New Year as title, as separate texts, as numbers and as spoken
 * Russian words. Chosen readings cover the borrows between units and the months outside December,
 * while a run through every second of December compares the title with std::chrono. The spoken
 * forms are tested from given counts, independently of the clock. Both functions under test take
 * plain numbers, so no test depends on the current time.
 */
#include "Countdown.h"
#include "Spoken.h"

#include <QRegularExpression>
#include <QTest>

#include <chrono>

class CountdownTest : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void everySecondOfDecember();
    void spoken_data();
    void spoken();
};

// Outside January the rows count to the end of a day 31 in the reading's own month. For 5 December
// 14:07:09 that is 31 - 5 = 26 days and 24:00:00 - 14:07:09 = 09:52:51. Days are written without
// padding, the other units with two digits.
void CountdownTest::texts_data() {
    QTest::addColumn<QList<unsigned>>("reading"); // month, day, hour, minute, second
    QTest::addColumn<bool>("beforeDecember");
    QTest::addColumn<QString>("title");

    using L = QList<unsigned>;
    QTest::newRow("5 Dec 14:07:09") << L{12, 5, 14, 7, 9} << false << "26d:09h:52m:51s";
    // With no seconds left over the minute is whole: 60 - 7 = 53, against 52 in the row above.
    QTest::newRow("5 Dec 14:07:00, the minute borrows")
        << L{12, 5, 14, 7, 0} << false << "26d:09h:53m:00s";
    QTest::newRow("5 Dec 14:00:00, the hour borrows")
        << L{12, 5, 14, 0, 0} << false << "26d:10h:00m:00s";
    QTest::newRow("5 Dec 14:00:30") << L{12, 5, 14, 0, 30} << false << "26d:09h:59m:30s";
    // At midnight the current day is still wholly to come, so the count is 31 days, not 30 days
    // and 24 hours.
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
    // The New Year has come: nothing is left, whatever day of January.
    QTest::newRow("1 Jan 00:00:00, the New Year") << L{1, 1, 0, 0, 0} << true << "0d:00h:00m:00s";
    QTest::newRow("1 Jan 00:00:01") << L{1, 1, 0, 0, 1} << true << "0d:00h:00m:00s";
    QTest::newRow("31 Jan 23:59:59") << L{1, 31, 23, 59, 59} << true << "0d:00h:00m:00s";
    // The month's real length plays no part: 1 February gives 31 days, and 30 November still has
    // one day after it.
    QTest::newRow("1 Feb 00:00:00") << L{2, 1, 0, 0, 0} << true << "31d:00h:00m:00s";
    QTest::newRow("30 Nov 23:59:59") << L{11, 30, 23, 59, 59} << true << "1d:00h:00m:01s";
    QTest::newRow("15 Jul 10:20:30") << L{7, 15, 10, 20, 30} << true << "16d:13h:39m:30s";
}

// Derives all the expected parts from the title column, so a row states its result just once.
void CountdownTest::texts() {
    QFETCH(QList<unsigned>, reading);
    QFETCH(bool, beforeDecember);
    QFETCH(QString, title);

    const TCountdownTexts t =
        ComputeCountdown(reading[0], reading[1], reading[2], reading[3], reading[4]);
    QCOMPARE(t.BeforeDecember, beforeDecember);
    QCOMPARE(QString::fromStdString(t.TitleText), title);
    // Splits at each unit letter with the colon that may follow: "26d:09h:52m:51s" gives 26, 09,
    // 52, 51. The empty piece after the last s is skipped.
    const QStringList parts = title.split(QRegularExpression("[dhms]:?"), Qt::SkipEmptyParts);
    QCOMPARE(QString::fromStdString(t.DaysText), parts[0]);
    QCOMPARE(QString::fromStdString(t.HoursText), parts[1]);
    QCOMPARE(QString::fromStdString(t.MinutesText), parts[2]);
    QCOMPARE(QString::fromStdString(t.SecondsText), parts[3]);
    // The counts that the texts show, for the screen reader's words.
    const QList<unsigned> counts = {t.Counts.Days, t.Counts.Hours, t.Counts.Minutes,
                                    t.Counts.Seconds};
    // toUInt() reads base 10, so the padded "09" compares equal to the count 9.
    QCOMPARE(counts, (QList<unsigned>{parts[0].toUInt(), parts[1].toUInt(), parts[2].toUInt(),
                                      parts[3].toUInt()}));
}

// Against calendar arithmetic of the standard library, for every second of December.
void CountdownTest::everySecondOfDecember() {
    using namespace std::chrono;
    // The year is arbitrary, since ComputeCountdown() receives none and December has the same
    // length in each.
    const sys_days start = year{2026} / December / 1;
    const sys_days newYear = year{2027} / January / 1;
    // 31 * 86400 = 2,678,400 readings. The New Year itself is excluded, so at least one second is
    // left in each pass.
    for (sys_seconds t = start; t < newYear; t += 1s) {
        const year_month_day date{floor<days>(t)};
        const hh_mm_ss<seconds> clock{t - floor<days>(t)};
        const TCountdownTexts texts = ComputeCountdown(
            unsigned(date.month()), unsigned(date.day()), unsigned(clock.hours().count()),
            unsigned(clock.minutes().count()), unsigned(clock.seconds().count()));

        // The expected value comes from subtracting time points, with no borrowing by hand: one
        // second into December leaves 30 days and 23:59:59.
        const seconds left = newYear - t;
        const days d = floor<days>(left);
        const hh_mm_ss<seconds> rest{left - d};
        char expected[32];
        std::snprintf(expected, sizeof expected, "%dd:%02dh:%02dm:%02llds", int(d.count()),
                      int(rest.hours().count()), int(rest.minutes().count()),
                      static_cast<long long>(rest.seconds().count()));
        // A plain comparison keeps the long message from being built for each second; the first
        // mismatch ends the test.
        if (texts.TitleText != expected || texts.BeforeDecember)
            QFAIL(qPrintable(QString("December %1, second %2 of the day gives %3, not %4")
                                 .arg(unsigned(date.day()))
                                 .arg((t - floor<days>(t)).count())
                                 .arg(QString::fromStdString(texts.TitleText), expected)));
    }
}

// The noun follows the number's last digit: 1 takes one form, 2 to 4 another, the rest a third. 11
// to 14 take the third form despite their last digit, while 21 goes with 1 and 22 with 2. Zero
// goes with the third form.
void CountdownTest::spoken_data() {
    QTest::addColumn<QList<unsigned>>("counts");
    QTest::addColumn<QString>("words");
    using L = QList<unsigned>;
    QTest::newRow("5 December") << L{26, 9, 52, 51} << "26 дней 9 часов 52 минуты 51 секунда";
    QTest::newRow("ones") << L{1, 1, 1, 1} << "1 день 1 час 1 минута 1 секунда";
    QTest::newRow("two to four") << L{2, 3, 4, 22} << "2 дня 3 часа 4 минуты 22 секунды";
    QTest::newRow("five and more") << L{5, 20, 25, 30} << "5 дней 20 часов 25 минут 30 секунд";
    QTest::newRow("eleven to fourteen")
        << L{11, 12, 13, 14} << "11 дней 12 часов 13 минут 14 секунд";
    QTest::newRow("twenty-one on") << L{21, 21, 21, 21} << "21 день 21 час 21 минута 21 секунда";
    QTest::newRow("thirty-one days") << L{31, 23, 44, 59} << "31 день 23 часа 44 минуты 59 секунд";
    QTest::newRow("zeros") << L{0, 0, 0, 0} << "0 дней 0 часов 0 минут 0 секунд";
}

// The four phrases come back in the order days, hours, minutes, seconds, and are joined so that
// one comparison covers both wording and order.
void CountdownTest::spoken() {
    QFETCH(QList<unsigned>, counts);
    QFETCH(QString, words);
    const auto spoken = SpokenCounts(counts[0], counts[1], counts[2], counts[3]);
    QCOMPARE(
        QString::fromStdString(spoken[0] + " " + spoken[1] + " " + spoken[2] + " " + spoken[3]),
        words);
}

// No application object is created, as the tests call plain functions and need no event loop.
QTEST_APPLESS_MAIN(CountdownTest)
#include "tst_countdown.moc"
