/*
 * Checks the about panel on a real, shown window: where its parts lie, how its title strip is
 * painted, and what opens and closes it. Each test builds its own ShownProgram, so no state passes
 * from one to the next. The behaviour test is driven by rows of small scripts: script_data gives
 * the steps with the expected panel state and focus, and script plays them as mouse and key events
 * before comparing.
 */
#include "Program.h"

#include <QRegularExpression>
#include <QTest>

using namespace vcl;

namespace {

// Relative to the parent control, so the values for parts of Panel2 count from the panel's corner,
// not the form's.
QRect bounds(const TControl *c) {
    return {c->Left(), c->Top(), c->Width(), c->Height()};
}

} // namespace

class AboutPanelTest : public QObject {
    Q_OBJECT

private slots:
    void contents();
    void titleStrip();
    void script_data();
    void script();
};

void AboutPanelTest::contents() {
    ShownProgram p;
    TForm1 &f = p.form();
    QCOMPARE(f.Panel2->ParentControl(), &f);
    // FormShow halves the spare room in whole numbers: (1280 - 593) / 2 = 343 and (1024 - 353) / 2
    // = 335, both rounded down. The test therefore needs a screen of this size.
    QCOMPARE(bounds(f.Panel2), QRect(343, 335, 593, 353)); // centred on 1280 x 1024
    QCOMPARE(bounds(f.RzBackground1), QRect(2, 2, 589, 36));
    QCOMPARE(bounds(f.Image1), QRect(4, 4, 33, 33));
    QCOMPARE(f.Label6->Caption(), QString("Tikarol -"));
    QCOMPARE(QPoint(f.Label6->Left(), f.Label6->Top()), QPoint(48, 8));
    QCOMPARE(f.Label7->Caption(), QString("простейшая программа-напоминалка."));
    QCOMPARE(QPoint(f.Label7->Left(), f.Label7->Top()), QPoint(160, 8));
    QCOMPARE(bounds(f.Memo1), QRect(48, 64, 497, 265));
    QCOMPARE(f.Memo1->Lines().size(), 12);
    QVERIFY(f.Memo1->Text().startsWith("Эта простенькая программка предназначена для \n"));
    QVERIFY(f.Memo1->Text().endsWith("\nПриятной Вам работы!\n"));
    QCOMPARE(bounds(f.ok), QRect(544, 8, 41, 25));
    QCOMPARE(f.ok->Caption(), QString("X"));
    QVERIFY(f.ok->Default());
    QStringList order;
    for (TControl *c : f.Panel2->Controls())
        order << c->Name();
    // The list is compared in order, so adding or moving a control in the panel changes this
    // result.
    QCOMPARE(order, QStringList({"RzBackground1", "Image1", "Label6", "Label7", "Memo1", "ok"}));
    QStringList top;
    for (TControl *c : f.Controls())
        top << c->Name();
    QCOMPARE(top.last(), QString("Panel2")); // above the board and the buttons
}

// The strip's gradient under the labels and in the picture box's unpainted 33rd row and column.
void AboutPanelTest::titleStrip() {
    ShownProgram p;
    TForm1 &f = p.form();
    f.Panel2->SetVisible(true);
    const QImage panel = f.Panel2->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Whole-number steps from nearly black to mid grey over 36 rows: row 0 gives 128 / 36 = 3 and
    // row 35 gives 128. Multiplying by 0x010101 below copies the value into red, green and blue.
    auto grey = [](int row) { return 128 * (row + 1) / 36; };
    for (int row : {0, 1, 17, 34, 35})
        for (int x : {2, 40, 590}) // clear of the labels and the button; rows start at y = 2
            QCOMPARE(panel.pixel(x, 2 + row) & 0xFFFFFF, QRgb(grey(row) * 0x010101));
    // Column index 32 is the picture box's 33rd. The box starts at y = 4 and the strip at y = 2,
    // so row 10 of the box is row 12 of the strip.
    QCOMPARE(panel.pixel(4 + 32, 4 + 10) & 0xFFFFFF, QRgb(grey(12) * 0x010101));
    QCOMPARE(panel.pixel(4 + 10, 4 + 32) & 0xFFFFFF, QRgb(grey(34) * 0x010101));
    // Index 31 is the last row the picture itself paints, so here its own colour hides the
    // gradient.
    QCOMPARE(panel.pixel(4 + 10, 4 + 31) & 0xFFFFFF, qRgb(212, 208, 200) & 0xFFFFFFu);
    QCOMPARE(panel.pixel(4, 4) & 0xFFFFFF, qRgb(212, 208, 200) & 0xFFFFFFu);
}

// Event scripts on the real window: "about" (the mouse onto the about button and a click),
// "click ok", "click memo", "press ok; leave; release", key names, "minimise; restore".
void AboutPanelTest::script_data() {
    // Steps are separated by semicolons and run from left to right on a freshly shown window with
    // the panel closed.
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("focus"); // Memo1, ok, or the window

    QTest::newRow("the about button opens it") << "about" << true << "window";
    QTest::newRow("a second click changes nothing") << "about; about" << true << "window";
    QTest::newRow("ok closes it") << "about; click ok" << false << "window";
    QTest::newRow("Enter closes it") << "about; Return" << false << "window";
    QTest::newRow("keypad Enter closes it") << "about; Enter" << false << "window";
    QTest::newRow("Enter in the text box does not")
        << "about; click memo; Return" << true << "Memo1";
    QTest::newRow("Shift+Enter does not") << "about; shift+Return" << true << "window";
    QTest::newRow("Escape does not") << "about; Escape" << true << "window";
    QTest::newRow("Enter while closed does nothing") << "Return" << false << "window";
    QTest::newRow("Tab goes to the text box") << "about; Tab" << true << "Memo1";
    QTest::newRow("and on to the button") << "about; Tab; Tab" << true << "ok";
    QTest::newRow("Space on the button closes it") << "about; Tab; Tab; Space" << false << "window";
    QTest::newRow("Tab while closed goes nowhere") << "about; click ok; Tab" << false << "window";
    // The press alone moves the focus to the button; a release outside it is no click, so the
    // panel stays open.
    QTest::newRow("leaving with the button held")
        << "about; press ok; leave; release" << true << "ok";
    QTest::newRow("and coming back before the release")
        << "about; press ok; leave; back; release" << false << "window";
    QTest::newRow("minimised and back, still open")
        << "about; minimise; restore" << true << "window";
}

void AboutPanelTest::script() {
    QFETCH(QString, script);
    QFETCH(bool, open);
    QFETCH(QString, focus);
    ShownProgram p;
    TForm1 &f = p.form();
    QWindow *window = f.windowHandle();
    // Events are sent to the top-level window, so a point within a control must first be turned
    // into form coordinates.
    auto inside = [&](TControl *c, QPoint at) { return c->mapTo(&f, at); };
    const QPoint okCentre = inside(f.ok, QPoint(20, 12));
    // Where the last step on the ok button left the mouse. A release must happen there, or "leave"
    // would have no effect on the outcome.
    QPoint pointer;
    for (const QString &step : script.split(';', Qt::SkipEmptyParts)) {
        const QString s = step.trimmed();
        if (s == "about") {
            // The move hides the grey q1, so that the click that follows lands on q2 beneath it,
            // which has the click handler.
            QTest::mouseMove(window, inside(f.q1, QPoint(10, 10)));
            QTest::mouseClick(window, Qt::LeftButton, {}, inside(f.q2, QPoint(11, 11)));
        } else if (s == "click ok") {
            QTest::mouseClick(window, Qt::LeftButton, {}, pointer = okCentre);
        } else if (s == "click memo") {
            QTest::mouseClick(window, Qt::LeftButton, {}, inside(f.Memo1, QPoint(200, 100)));
        } else if (s == "press ok") {
            QTest::mousePress(window, Qt::LeftButton, {}, pointer = okCentre);
        } else if (s == "leave") {
            // The button is 41 x 25, so (80, 60) lies outside it.
            QTest::mouseMove(window, pointer = inside(f.ok, QPoint(80, 60)));
        } else if (s == "back") {
            QTest::mouseMove(window, pointer = okCentre);
        } else if (s == "release") {
            QTest::mouseRelease(window, Qt::LeftButton, {}, pointer);
        } else if (s == "minimise") {
            p.app.Minimize();
            // The window state may change only after some events have run, so this waits before
            // the next step.
            QTRY_VERIFY(f.Minimized());
        } else if (s == "restore") {
            p.app.Restore();
            QTRY_VERIFY(!f.Minimized());
        } else {
            // Any step not matched above is read as a key name, a misspelt one included. "Return"
            // is the main key and "Enter" the keypad's.
            const QKeySequence key(s == "shift+Return" ? QString("Shift+Return") : s);
            QTest::keyClick(window, Qt::Key(key[0].key()), key[0].keyboardModifiers());
        }
    }
    QCOMPARE(f.Panel2->Visible(), open);
    QWidget *focused = QApplication::focusWidget();
    // The text box may give the focus to a widget inside it, so its descendants count as Memo1
    // too. Any focus other than these two is reported as "window".
    const QString where = f.Memo1->isAncestorOf(focused) || focused == f.Memo1 ? "Memo1"
                          : focused == f.ok                                    ? "ok"
                                                                               : "window";
    QCOMPARE(where, focus);
    // The about button stays lit through opening and closing.
    if (script.startsWith("about")) QVERIFY(!f.q1->Visible());
}

QTEST_MAIN(AboutPanelTest)
#include "tst_aboutpanel.moc"
