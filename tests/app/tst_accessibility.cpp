/*
 * Checks what a screen reader gets from the window by asking Qt's accessibility interfaces, the
 * way an assistive program would. The tests cover the board's spoken countdown, the tree of
 * controls, the press action of the buttons and the text of the memo. The board test sets the
 * clock and calls the tick handler itself, which makes the words predictable. Expected trees are
 * written with line and real ones read with childrenOf, so both must format an entry alike.
 */
#include "Environment.h"
#include "Program.h"

#include <QAccessible>
#include <QTest>

using namespace vcl;
using namespace std::chrono;

namespace {

// Global because Qt's update handler is a plain function pointer and can carry no state of its
// own.
QList<QAccessible::Event> events;

void recordEvent(QAccessibleEvent *event) {
    events << event->type();
}

QString text(QObject *object, QAccessible::Text t) {
    QAccessibleInterface *i = QAccessible::queryAccessibleInterface(object);
    // The placeholder makes a missing interface show up as a readable mismatch instead of a crash.
    return i ? i->text(t) : QString("(no interface)");
}

// The children of an object as "role name" lines, checking that each names it as its parent.
QStringList childrenOf(QObject *object) {
    QAccessibleInterface *parent = QAccessible::queryAccessibleInterface(object);
    QStringList lines;
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface *child = parent->child(i);
        // Checks the link both ways, from child to parent and from parent to index. A broken link
        // returns one message in place of the list, so the caller's comparison fails and shows it.
        if (child->parent()->object() != object || parent->indexOfChild(child) != i)
            return {QString("child %1 does not lead back to its parent").arg(i)};
        lines << QString("%1 %2").arg(child->role()).arg(child->text(QAccessible::Name));
    }
    return lines;
}

QString line(QAccessible::Role role, const QString &name) {
    return QString("%1 %2").arg(role).arg(name);
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void boardReadsTheCountdown();
    void treeShowsEachControlOnce();
    void pressActsLikeAClick_data();
    void pressActsLikeAClick();
    void textBoxGivesItsText();
};

void AccessibilityTest::boardReadsTheCountdown() {
    // Three ticks read 14:07:09, :10 and :11; the last step of the clock is not read. From
    // 14:07:11 to midnight are 9:52:49, and 31 - 5 leaves 26 whole days, which gives the words
    // expected below.
    system_clock::time_point now = sys_days{year{2026} / 12 / 5} + 14h + 7min + 9s;
    Environment::SetClock([&] { return now; });
    Program p;
    p.show();
    QCOMPARE(text(Form1->Panel1, QAccessible::Name), QString("До Нового Года осталось..."));
    // Installed after the window is shown, so that only events from the ticks are recorded.
    QAccessible::installUpdateHandler(recordEvent);
    events.clear();
    for (int i = 0; i < 3; ++i) {
        Form1->TimerTimer(Form1->Timer);
        now += 1s;
    }
    QAccessible::installUpdateHandler(nullptr);
    const QString words("26 дней 9 часов 52 минуты 49 секунд");
    for (QAccessible::Text t : {QAccessible::Value, QAccessible::Description})
        QCOMPARE(text(Form1->Panel1, t), words);
    QAccessibleTextInterface *board =
        QAccessible::queryAccessibleInterface(Form1->Panel1)->textInterface();
    QVERIFY(board);
    QCOMPARE(board->text(0, board->characterCount()), words);
    int start = -1, end = -1;
    // Offset 3 is the first letter after "26 ", so the word found there is the unit and not the
    // number.
    QCOMPARE(board->textAtOffset(3, QAccessible::WordBoundary, &start, &end), QString("дней"));
    // Read when asked, never announced every second.
    QVERIFY(!events.contains(QAccessible::ValueChanged));
    QVERIFY(!events.contains(QAccessible::DescriptionChanged));
    // The clock function refers to the local now, so it must not stay set after this test.
    Environment::SetClock({});
}

void AccessibilityTest::treeShowsEachControlOnce() {
    using A = QAccessible;
    Program p;
    TForm1 &f = p.form();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&f);
    QCOMPARE(window->role(), A::Window);
    QCOMPARE(window->parent()->role(), A::Application);
    // The displays are read through the board's words; a button's grey and green pictures are
    // one button; the title strip and the fir tree are decoration.
    const QList<QPair<QObject *, QStringList>> tree = {
        {&f,
         {line(A::StaticText, "До Нового Года осталось..."),
          line(A::Grouping, "До Нового Года осталось..."), line(A::Grouping, ""),
          line(A::Grouping, "О программе")}},
        {f.Panel1,
         {line(A::StaticText, "Дни"), line(A::StaticText, "Часы"), line(A::StaticText, "Минуты"),
          line(A::StaticText, "Секунды")}},
        {f.ButPan,
         {line(A::Button, "Закрыть"), line(A::Button, "Свернуть"), line(A::Button, "О программе")}},
        {f.Panel2,
         {line(A::StaticText, "Tikarol -"),
          line(A::StaticText, "простейшая программа-напоминалка."), line(A::Client, ""),
          line(A::Button, "Закрыть панель")}},
    };
    // Order counts as well as content: each list follows the child indexes.
    for (const auto &[object, children] : tree)
        QCOMPARE(childrenOf(object), children);
}

void AccessibilityTest::pressActsLikeAClick_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("panelOpen");
    QTest::addColumn<QString>("effect");
    // The rows name the green pictures because the click handlers belong to them, not to the grey
    // ones on top.
    QTest::newRow("close") << "x2" << false << "terminate";
    QTest::newRow("minimise") << "m2" << false << "minimise";
    QTest::newRow("about") << "q2" << false << "about";
    QTest::newRow("about, open") << "q2" << true << "about";
    // Closing the panel leaves none of the three effects, hence the empty string.
    QTest::newRow("X") << "ok" << true << "";
}

void AccessibilityTest::pressActsLikeAClick() {
    QFETCH(QString, button);
    QFETCH(bool, panelOpen);
    QFETCH(QString, effect);
    ShownProgram p;
    TForm1 &f = p.form();
    // Set directly rather than by a click on the about button, so the mouse does not touch q1 and
    // the last check can expect it visible.
    f.Panel2->SetVisible(panelOpen);
    auto *control = f.findChild<TControl *>(button);
    QAccessibleActionInterface *actions =
        QAccessible::queryAccessibleInterface(control)->actionInterface();
    QVERIFY(actions);
    QCOMPARE(actions->actionNames().value(0), QAccessibleActionInterface::pressAction());
    // The action only queues the click. The checks before processEvents prove that nothing has
    // happened yet, and those after it see the handler's effect.
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Answered first, clicked from the loop.
    QCOMPARE(f.Panel2->Visible(), panelOpen);
    QVERIFY(!p.app.Terminated() && !f.Minimized());
    QCoreApplication::processEvents();
    QStringList effects;
    // All effects are gathered before comparing, so an unexpected second one fails the row too.
    if (p.app.Terminated()) effects << "terminate";
    if (f.Minimized()) effects << "minimise";
    if (f.Panel2->Visible()) effects << "about";
    QCOMPARE(effects.join(' '), effect);
    // Nothing lights or greys a button but the mouse.
    QVERIFY(f.x1->Visible() && f.m1->Visible() && f.q1->Visible());
}

void AccessibilityTest::textBoxGivesItsText() {
    Program p;
    QAccessibleInterface *memo = QAccessible::queryAccessibleInterface(Form1->Memo1);
    // The text is looked for in the memo's children. If none offers a text interface, found stays
    // empty and the comparison fails.
    QString found;
    for (int i = 0; i < memo->childCount(); ++i)
        if (QAccessibleTextInterface *t = memo->child(i)->textInterface())
            found = t->text(0, t->characterCount());
    // Trimming both sides leaves line breaks at the ends out of the comparison.
    QCOMPARE(found.trimmed(), Form1->Memo1->Text().trimmed());
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
