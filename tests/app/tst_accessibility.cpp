#include "Environment.h"
#include "Program.h"

#include <QAccessible>
#include <QTest>

using namespace vcl;
using namespace std::chrono;

namespace {

QList<QAccessible::Event> events;

void recordEvent(QAccessibleEvent *event) {
    events << event->type();
}

QString text(QObject *object, QAccessible::Text t) {
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(object);
    return i ? i->text(t) : QString("(no interface)");
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void boardReadsTheCountdown();
    void buttonsHaveRussianNames();
    void textBoxGivesItsText();
};

void AccessibilityTest::boardReadsTheCountdown() {
    system_clock::time_point now = sys_days{year{2026} / 12 / 5} + 14h + 7min + 9s;
    Environment::SetClock([&] { return now; });
    Program p;
    p.show();
    QCOMPARE(text(Form1->Panel1, QAccessible::Name), QString("До Нового Года осталось..."));
    QAccessible::installUpdateHandler(recordEvent);
    events.clear();
    for (int i = 0; i < 3; ++i) {
        Form1->TimerTimer(Form1->Timer);
        now += 1s;
    }
    QAccessible::installUpdateHandler(nullptr);
    QCOMPARE(text(Form1->Panel1, QAccessible::Value),
             QString("26 дней 9 часов 52 минуты 49 секунд"));
    // Read when asked, never announced every second.
    QVERIFY(!events.contains(QAccessible::ValueChanged));
    Environment::SetClock({});
}

void AccessibilityTest::buttonsHaveRussianNames() {
    Program p;
    const QList<QPair<TControl *, QString>> names = {
        {Form1->x1, "Закрыть"},        {Form1->x2, "Закрыть"},     {Form1->m1, "Свернуть"},
        {Form1->m2, "Свернуть"},       {Form1->q1, "О программе"}, {Form1->q2, "О программе"},
        {Form1->ok, "Закрыть панель"},
    };
    for (const auto &[control, name] : names) {
        QCOMPARE(text(control, QAccessible::Name), name);
        QCOMPARE(QAccessible::queryAccessibleInterface(control)->role(), QAccessible::Button);
    }
}

void AccessibilityTest::textBoxGivesItsText() {
    Program p;
    QAccessibleInterface *memo = QAccessible::queryAccessibleInterface(Form1->Memo1);
    QString found;
    for (int i = 0; i < memo->childCount(); ++i)
        if (QAccessibleTextInterface *t = memo->child(i)->textInterface())
            found = t->text(0, t->characterCount());
    QCOMPARE(found.trimmed(), Form1->Memo1->Text().trimmed());
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
