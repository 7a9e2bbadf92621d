#include "Accessibility.h"
#include "Environment.h"
#include "Program.h"
#include "ScreenReaders.h"

#include <QAccessible>
#include <QApplication>
#include <QRegularExpression>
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
    void boardTextLiesOverItsDisplays();
    void treeShowsEachControlOnce();
    void pressActsLikeAClick_data();
    void pressActsLikeAClick();
    void textBoxGivesItsText();
    void focusModelStatesAndTellings();
};

void AccessibilityTest::boardReadsTheCountdown() {
    system_clock::time_point now = sys_days{year{2026} / 12 / 5} + 14h + 7min + 9s;
    Environment::SetClock([&] { return now; });
    Program p;
    p.show();
    TForm1 &f = p.form();
    QCOMPARE(text(f.Panel1, QAccessible::Name), QString("До Нового Года осталось..."));
    QAccessibleTextInterface *board =
        QAccessible::queryAccessibleInterface(f.Panel1)->textInterface();
    QVERIFY(board);
    // Before the first tick the displays show "00", which is no count: nothing is said.
    QCOMPARE(board->characterCount(), 0);
    for (QAccessible::Text t : {QAccessible::Value, QAccessible::Description})
        QCOMPARE(text(f.Panel1, t), QString());

    QAccessible::installUpdateHandler(recordEvent);
    events.clear();
    // 51 секунда, 50 секунд, 49 секунд: the words grow and shrink, the text keeps its length,
    // so that a review that holds on to its offsets reads them whole.
    QList<int> lengths;
    for (int i = 0; i < 3; ++i) {
        f.TimerTimer(f.Timer);
        lengths << board->characterCount();
        now += 1s;
    }
    QAccessible::installUpdateHandler(nullptr);
    QCOMPARE(lengths, QList<int>(3, lengths[0]));
    const QString words("26 дней 9 часов 52 минуты 49 секунд");
    for (QAccessible::Text t : {QAccessible::Value, QAccessible::Description})
        QCOMPARE(text(f.Panel1, t), words);
    QCOMPARE(board->text(0, board->characterCount()).simplified(), words);
    int start = -1, end = -1;
    QCOMPARE(board->textAtOffset(3, QAccessible::WordBoundary, &start, &end), QString("дней"));
    // Read when asked, never announced every second.
    QVERIFY(!events.contains(QAccessible::ValueChanged));
    QVERIFY(!events.contains(QAccessible::DescriptionChanged));
    Environment::SetClock({});
}

// Where each count lies on the screen: over its display, the spaces over the colons between
// them, so that a screen reader's review finds the words where the digits show.
void AccessibilityTest::boardTextLiesOverItsDisplays() {
    Program p;
    p.show();
    TForm1 &f = p.form();
    f.TimerTimer(f.Timer);
    QAccessibleTextInterface *board =
        QAccessible::queryAccessibleInterface(f.Panel1)->textInterface();
    const QString words = text(f.Panel1, QAccessible::Description);
    const QString laid = board->text(0, board->characterCount());
    const auto onScreen = [](QWidget *w) { return QRect(w->mapToGlobal(QPoint()), w->size()); };
    QRect all;
    const auto lieIn = [&](int from, int to, const QRect &area) {
        for (int i = from; i < to; ++i) {
            const QRect cell = board->characterRect(i);
            if (cell.isEmpty() || !area.contains(cell))
                return QString("character %1 '%2' at %3,%4 %5x%6 is not over %7,%8 %9x%10")
                    .arg(i)
                    .arg(laid[i])
                    .arg(cell.x())
                    .arg(cell.y())
                    .arg(cell.width())
                    .arg(cell.height())
                    .arg(area.x())
                    .arg(area.y())
                    .arg(area.width())
                    .arg(area.height());
            if (board->offsetAtPoint(cell.center()) != i)
                return QString("character %1 is not found at its centre").arg(i);
            all |= cell;
        }
        return QString();
    };
    // "26 дней" over Days, then the room it leaves and the space over Days and the colon, "9
    // часов" over Hours, and so on.
    const QStringList w = words.split(' ');
    QCOMPARE(w.size(), 8);
    const QList<QWidget *> displays = {f.Days, f.Hours, f.Minutes, f.Seconds};
    const QList<QWidget *> colons = {f.RzLEDDisplay1, f.RzLEDDisplay2, f.RzLEDDisplay3};
    QList<int> starts;
    for (int k = 0, from = 0; k < 4; ++k) {
        starts << int(laid.indexOf(w[2 * k] + ' ' + w[2 * k + 1], from));
        QVERIFY2(starts.last() >= from, qPrintable(laid));
        from = starts.last() + 1;
    }
    starts << int(laid.size());
    for (int k = 0; k < 4; ++k) {
        const int end = starts[k] + int(w[2 * k].size() + 1 + w[2 * k + 1].size());
        QCOMPARE(lieIn(starts[k], end, onScreen(displays[k])), QString());
        const QRect after =
            k < 3 ? onScreen(displays[k]) | onScreen(colons[k]) : onScreen(f.Seconds);
        QCOMPARE(lieIn(end, starts[k + 1], after), QString());
    }
    // One line, left to right along the row of displays; nothing past its ends.
    QCOMPARE(all.top(), onScreen(f.Days).top());
    QCOMPARE(all.bottom(), onScreen(f.Days).bottom());
    QVERIFY(board->characterRect(int(laid.size())).isNull());
    QCOMPARE(board->offsetAtPoint(onScreen(f.Label1).center()), -1);
}

void AccessibilityTest::treeShowsEachControlOnce() {
    using A = QAccessible;
    Program p;
    TForm1 &f = p.form();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&f);
    QCOMPARE(window->role(), A::Window);
    QCOMPARE(window->parent()->role(), A::Application);
    // Named by the program's name for assistive technology alone: the title counts.
    f.TimerTimer(f.Timer);
    QCOMPARE(window->text(A::Name), QString("Tikarol"));
    QVERIFY2(
        QRegularExpression("^\\d+d:\\d\\dh:\\d\\dm:\\d\\ds$").match(f.windowTitle()).hasMatch(),
        qPrintable(f.windowTitle()));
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

// The focus model's states and what it tells, step by step as a user goes: the board, or the opened
// about panel, is the one object focused for assistive technology while no control has the
// keyboard's, the keyboard's focus is Qt's to tell, and an activation is answered only once it has
// lasted, the window's own focus first where readers need that.
void AccessibilityTest::focusModelStatesAndTellings() {
    using State = AccessibleFocusModel::State;
    Program p;
    TForm1 &f = p.form();
    AccessibleFocusModel &model = f.FocusModel();
    QStringList told;
    model.SetTeller(
        [&](QObject *object) { told << (object == &f ? QString("Form1") : object->objectName()); });
    const QString window = platform::TellWindowFocusOnActivation() ? QString("Form1") : QString();
    QWidget other;
    other.setObjectName("other");
    other.resize(100, 100);
    const auto activate = [](QWidget *w) {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    };
    const auto settle = [&] {
        QVERIFY(QTest::qWaitFor([&] { return model.Current() == State::Active; }, 5000));
    };
    // What is focused for assistive technology: one object in the tree, as a reader finds it
    // (Orca looks no deeper than a focused object), the same that the window gives as its focus
    // child (as UI Automation asks).
    const auto focused = [&] {
        QStringList found;
        std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *i) {
            if (i->state().focused) {
                const bool inMemo = f.Memo1->isAncestorOf(qobject_cast<QWidget *>(i->object()));
                found << (inMemo ? QString("in Memo1") : i->object()->objectName());
                return;
            }
            for (int k = 0; k < i->childCount(); ++k)
                walk(i->child(k));
        };
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&f);
        walk(root);
        QAccessibleInterface *child = root->focusChild();
        if ((child ? child->object() : nullptr) != f.AccessibleFocus())
            found << "the window's focus child differs";
        return found.join(", ");
    };
    struct Step {
        const char *what;
        std::function<void()> act;
        State state;
        QString focus;
        QStringList told;
    };
    const QList<Step> steps = {
        {"shown before the first tick: nothing to tell but the window",
         [&] {
             p.show();
             activate(&f);
             settle();
         },
         State::Active,
         "",
         {window}},
        {"the first tick", [&] { f.TimerTimer(f.Timer); }, State::Active, "Panel1", {"Panel1"}},
        {"the next ticks tell nothing",
         [&] { f.TimerTimer(f.Timer); },
         State::Active,
         "Panel1",
         {}},
        {"Tab with no panel open",
         [&] { QTest::keyClick(&f, Qt::Key_Tab); },
         State::Active,
         "Panel1",
         {}},
        {"the about panel opened", [&] { f.q2Click(f.q2); }, State::Active, "Panel2", {"Panel2"}},
        {"Tab into its text box: Qt tells the keyboard's focus",
         [&] { QTest::keyClick(&f, Qt::Key_Tab); },
         State::Active,
         "in Memo1",
         {}},
        {"Tab to X and Space: the panel closes",
         [&] {
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
             QTest::keyClick(f.ok, Qt::Key_Space);
         },
         State::Active,
         "Panel1",
         {"Panel1"}},
        {"another window activated", [&] { activate(&other); }, State::Inactive, "", {}},
        {"activated again: the window at once",
         [&] { activate(&f); },
         State::Settling,
         "Panel1",
         {window}},
        {"and the board once the activation has lasted",
         settle,
         State::Active,
         "Panel1",
         {"Panel1"}},
        {"a brief activation, as during a switch away: the board is not told",
         [&] {
             activate(&other);
             activate(&f);
             activate(&other);
         },
         State::Inactive,
         "",
         {window}},
        {"the about panel opened while inactive",
         [&] { f.q2Click(f.q2); },
         State::Inactive,
         "",
         {}},
        {"activated: the panel once it has lasted",
         [&] {
             activate(&f);
             settle();
         },
         State::Active,
         "Panel2",
         {window, "Panel2"}},
        {"closed with the mouse's X",
         [&] { QTest::mouseClick(f.ok, Qt::LeftButton); },
         State::Active,
         "Panel1",
         {"Panel1"}},
        {"minimised", [&] { f.Minimize(); }, State::Inactive, "", {}},
        {"restored",
         [&] {
             f.showNormal();
             activate(&f);
             settle();
         },
         State::Active,
         "Panel1",
         {window, "Panel1"}},
    };
    const auto describe = [](State state, const QString &focus, QStringList told) {
        told.removeAll(QString());
        const char *names[] = {"inactive", "settling", "active"};
        return QString("%1, focus: %2, told: %3")
            .arg(names[int(state)], focus.isEmpty() ? "none" : focus, told.join(' '));
    };
    for (const Step &step : steps) {
        told.clear();
        step.act();
        QCoreApplication::processEvents();
        const QString got = describe(model.Current(), focused(), told);
        const QString want = describe(step.state, step.focus, step.told);
        if (got != want) QFAIL(qPrintable(QString("%1: %2, not %3").arg(step.what, got, want)));
    }
    for (TControl *c : {f.Panel1, f.Panel2}) {
        QVERIFY(QAccessible::queryAccessibleInterface(c)->state().focusable);
        QCOMPARE(c->focusPolicy(), Qt::NoFocus);
    }
    // Opened, the about panel says its text after its name: one paragraph.
    QCOMPARE(text(f.Panel2, QAccessible::Description), f.Memo1->Lines().join(QString()));
    model.SetTeller({});
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
