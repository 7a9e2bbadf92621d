/*
 * Checks the three buttons of ButPan, each a grey picture lying over a green one, as stored
 * images, as painted pixels and under scripted mouse input. The expected pixels come from small
 * drawing rules, so no reference images are needed. A button counts as lit when its grey picture
 * is hidden and the green one shows through. The mouse table feeds a small interpreter that turns
 * the steps into window events, in order, and then compares which grey pictures are visible and
 * what the clicks did. Each test builds its own ShownProgram, so every row starts from a newly
 * built program.
 */
#include "Program.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSpontaneKeyEvent>
#include <QTest>

using namespace vcl;

namespace {

// The pictures' opaque pixels by their drawing rules.
bool frame(int x, int y) {
    // The outermost ring of a 32 by 32 picture, 4 * 32 - 4 = 124 pixels as the corners count once.
    return x == 0 || x == 31 || y == 0 || y == 31;
}
// Two diagonal strokes, five pixels wide, clipped to columns 2..29. In row 15 the falling stroke
// covers 13..17 and the rising one 14..18, six pixels together. Each stroke has 134 pixels and
// they share 12 around the middle, which leaves 256.
bool cross(int x, int y) {
    // The clipping of x does not keep rows out: without this check row 1 would still give columns
    // 2..3 of the falling stroke.
    if (y < 2 || y > 29) return false;
    return (x >= std::max(2, y - 2) && x <= std::min(29, y + 2)) ||
           (x >= std::max(2, 29 - y) && x <= std::min(29, 33 - y));
}
// 28 columns by 3 rows, 84 pixels.
bool bar(int x, int y) {
    return y >= 27 && y <= 29 && x >= 2 && x <= 29;
}
// Each row maps to its runs of columns, both ends included; rows 8 to 11 have two runs or, in row
// 12 and below, one. The runs add up to 118 pixels.
bool questionMark(int x, int y) {
    // Static, since the function is asked about nearly every pixel of a picture and the map need
    // be built just once.
    static const QMap<int, QList<QPair<int, int>>> rows = {
        {5, {{13, 18}}},           {6, {{11, 20}}},          {7, {{10, 21}}},
        {8, {{9, 13}, {18, 22}}},  {9, {{9, 12}, {19, 22}}}, {10, {{8, 11}, {20, 23}}},
        {11, {{8, 11}, {20, 23}}}, {12, {{20, 23}}},         {13, {{20, 23}}},
        {14, {{19, 22}}},          {15, {{18, 22}}},         {16, {{17, 21}}},
        {17, {{16, 20}}},          {18, {{15, 19}}},         {19, {{15, 18}}},
        {20, {{14, 17}}},          {21, {{14, 17}}},         {25, {{14, 17}}},
        {26, {{14, 17}}},          {27, {{14, 17}}}};
    // A row that is not in the map, such as 22 to 24 above the dot, gives an empty list, so the
    // loop does not run and the pixel counts as transparent.
    for (const auto &[from, to] : rows.value(y))
        if (x >= from && x <= to) return true;
    return false;
}

// An event as the window system's own, as Qt delivers an enter or a leave of the window.
void sendFromWindowSystem(QWindow *window, QEvent *event) {
    // Events made by a program are not spontaneous, and a receiver can tell by spontaneous(). This
    // QtTest class is able to set the flag.
    QSpontaneKeyEvent::setSpontaneous(event);
    // QCoreApplication::sendEvent() would clear the flag again before delivery, so the event goes
    // straight to notify().
    qApp->notify(window, event);
}

} // namespace

// Qt Test runs the private slots in their order here. A slot whose name ends in _data is no test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class WindowButtonsTest : public QObject {
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void buttonsLookGreyThenGreen();
    void mouse_data();
    void mouse();
    void cursors();
};

// The opaque counts are the ring's 124 pixels plus the glyph's: 124 + 256 = 380, 124 + 84 = 208
// and 124 + 118 = 242. A change to a drawing rule must change its count too.
void WindowButtonsTest::pictures_data() {
    QTest::addColumn<QString>("grey");
    QTest::addColumn<QString>("green");
    QTest::addColumn<int>("opaque");
    QTest::newRow("close") << "x1"
                           << "x2" << 380;
    QTest::newRow("minimise") << "m1"
                              << "m2" << 208;
    QTest::newRow("about") << "q1"
                           << "q2" << 242;
}

void WindowButtonsTest::pictures() {
    QFETCH(QString, grey);
    QFETCH(QString, green);
    QFETCH(int, opaque);
    ShownProgram p;
    // The first letter of the picture's name picks the rule, so a new button needs a letter and a
    // branch here, or it is compared with the question mark.
    bool (*glyph)(int, int) = grey[0] == 'x' ? cross : grey[0] == 'm' ? bar : questionMark;
    for (const auto &[name, rgb] :
         {qMakePair(grey, QRgb(0xC0C0C0)), qMakePair(green, QRgb(0x00FF00))}) {
        auto *image = p.form().findChild<TImage *>(name);
        QVERIFY(image);
        // The control is one pixel larger each way than its picture, which leaves its last row and
        // column unpainted but still part of the mouse target.
        QCOMPARE(image->size(), QSize(33, 33));
        const QImage picture = image->Picture().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.size(), QSize(32, 32));
        int count = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb pixel = picture.pixel(x, y);
                const bool expected = frame(x, y) || glyph(x, y);
                // Alpha must be exactly 255 where the rules paint and, by the check below, exactly
                // 0 elsewhere, so a softened edge fails.
                QVERIFY2((qAlpha(pixel) == 255) == expected,
                         qPrintable(QString("%1 %2,%3").arg(name).arg(x).arg(y)));
                if (expected)
                    QCOMPARE(pixel & 0xFFFFFF, rgb);
                else
                    QCOMPARE(qAlpha(pixel), 0);
                count += expected;
            }
        // The loop compares the picture with the rules; this total also holds the rules to a
        // number that was not computed from them.
        QCOMPARE(count, opaque);
    }
}

// Grey on black; lit, the green picture shows; the 33rd row and column are never painted.
void WindowButtonsTest::buttonsLookGreyThenGreen() {
    ShownProgram p;
    TForm1 &f = p.form();
    // grab() paints the panel with its children into a pixmap, so the shot shows which picture
    // lies on top without reading the screen.
    auto shot = [&] { return f.ButPan->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage grey = shot();
    // Hiding the grey picture is all that lighting takes, as the green one already lies beneath
    // it.
    f.x1->SetVisible(false);
    const QImage lit = shot();
    // The close box starts at 128,8, so these are picture pixels 0,0 and 31,31 on the ring and 2,2
    // on the cross.
    for (const auto &[x, y] : {qMakePair(128, 8), qMakePair(130, 10), qMakePair(159, 39)}) {
        QCOMPARE(grey.pixel(x, y) & 0xFFFFFF, 0xC0C0C0u);
        QCOMPARE(lit.pixel(x, y) & 0xFFFFFF, 0x00FF00u);
    }
    // In turn: picture pixel 1,12 between ring and cross, the 33rd column, the 33rd row, and the
    // bare panel.
    for (const auto &[x, y] :
         {qMakePair(129, 20), qMakePair(160, 20), qMakePair(140, 40), qMakePair(5, 5)}) {
        QCOMPARE(grey.pixel(x, y) & 0xFFFFFF, 0u);
        QCOMPARE(lit.pixel(x, y) & 0xFFFFFF, 0u);
    }
    QCOMPARE(lit.pixel(72, 8) & 0xFFFFFF, 0xC0C0C0u); // the other buttons stay grey
}

// Mouse scripts in the button panel's coordinates, as the window system delivers them:
// "move x,y", "press x,y [right|middle]", "release x,y [right|middle]", "restore".
// Boxes: about 16..48, minimise 72..104, close 128..160, all at y 8..40.
void WindowButtonsTest::mouse_data() {
    QTest::addColumn<QString>("script");
    // A minus means that the grey picture is hidden, so "-++" is a lit close button.
    QTest::addColumn<QString>("grey");   // x1 m1 q1 visible afterwards: + or -
    QTest::addColumn<QString>("effect"); // what the clicks did

    QTest::newRow("entering over the background changes nothing") << "move 4,30"
                                                                  << "+++"
                                                                  << "";
    QTest::newRow("a move in the close box lights it") << "move 4,30; move 140,20"
                                                       << "-++"
                                                       << "";
    QTest::newRow("more moves in the box keep it lit") << "move 140,20; move 150,30; move 135,12"
                                                       << "-++"
                                                       << "";
    QTest::newRow("the background turns it grey") << "move 140,20; move 115,20"
                                                  << "+++"
                                                  << "";
    QTest::newRow("right to left, one lit at a time")
        << "move 170,20; move 140,20; move 115,20; move 90,20; move 60,20; move 30,20"
        << "++-"
        << "";
    // No move reaches the panel's background here, and that is what would turn the picture grey.
    QTest::newRow("a jump out of the panel leaves it lit") << "move 140,20; move 140,-20"
                                                           << "-++"
                                                           << "";
    QTest::newRow("a jump up across the top strip") << "move 140,20; move 140,-1"
                                                    << "-++"
                                                    << "";
    QTest::newRow("then a move on the background") << "move 140,20; move 140,-5; move 100,60"
                                                   << "+++"
                                                   << "";
    // The pointer lands in the next box without touching the background between, so nothing
    // restores the first. The following row shows that one background move restores all of them,
    // not just the last one lit.
    QTest::newRow("a jump across the gap: two lit") << "move 140,20; move 90,20"
                                                    << "--+"
                                                    << "";
    QTest::newRow("three lit, one move restores all")
        << "move 140,20; move 90,20; move 30,20; move 5,5"
        << "+++"
        << "";
    // The box spans 33 pixels, 128..160, so column 160 lights it although nothing is painted
    // there; 161 is already background.
    QTest::newRow("the 33rd column lights") << "move 160,20"
                                            << "-++"
                                            << "";
    QTest::newRow("the 33rd row lights") << "move 90,40"
                                         << "+-+"
                                         << "";
    QTest::newRow("just past the box is background") << "move 160,20; move 161,20"
                                                     << "+++"
                                                     << "";
    QTest::newRow("click on lit close") << "move 140,20; press 140,20; release 140,20"
                                        << "-++"
                                        << "terminate";
    // Minimising also leaves the picture grey, unlike the clicks on close and about, which stay
    // lit.
    QTest::newRow("click on lit minimise") << "move 90,20; press 90,20; release 90,20"
                                           << "+++"
                                           << "minimise";
    QTest::newRow("click on lit about") << "move 30,20; press 30,20; release 30,20"
                                        << "++-"
                                        << "about";
    QTest::newRow("press lit, release outside")
        << "move 140,20; press 140,20; move 170,50; release 170,50"
        << "-++"
        << "";
    // The left press keeps the mouse with the close picture, so the moves at 115,20 and 4,30 do
    // not reach the background and cannot turn it grey. The release outside the box is no click.
    QTest::newRow("moves while held go to the pressed picture")
        << "move 140,20; press 140,20; move 115,20; move 4,30; release 4,30"
        << "-++"
        << "";
    QTest::newRow("held, out and back in: click")
        << "move 140,20; press 140,20; move 115,20; move 140,20; release 140,20"
        << "-++"
        << "terminate";
    QTest::newRow("right click on lit close")
        << "move 140,20; press 140,20 right; release 140,20 right"
        << "-++"
        << "";
    QTest::newRow("middle click on lit about")
        << "move 30,20; press 30,20 middle; release 30,20 middle"
        << "++-"
        << "";
    // Only the left button holds the mouse: with the others held, moves go where they are.
    QTest::newRow("right held: the background turns lit close grey")
        << "move 140,20; press 140,20 right; move 115,20; release 115,20 right"
        << "+++"
        << "";
    QTest::newRow("middle held: a move in a grey box lights it")
        << "move 4,30; press 4,30 middle; move 140,20; release 140,20 middle"
        << "-++"
        << "";
    QTest::newRow("right held along the row, one lit at a time")
        << "move 170,20; press 170,20 right; move 140,20; move 115,20; move 90,20; "
           "release 90,20 right"
        << "+-+"
        << "";
    QTest::newRow("right held, then a left click on lit about")
        << "move 4,30; press 4,30 right; move 30,20; press 30,20; release 30,20; "
           "release 30,20 right"
        << "++-"
        << "about";
    // After minimise and restore the pointer rests on the grey picture: a press with no move
    // first belongs to it, and so do the moves and the release that follow.
    QTest::newRow("press on grey, then release")
        << "move 90,20; press 90,20; release 90,20; restore; press 90,20; release 90,20"
        << "+++"
        << "minimise";
    // The first click minimises and leaves the picture grey. The second press has no move before
    // it, the move to 92,22 lights the picture, and the held button keeps 60,20 from the
    // background. The release outside adds no second minimise.
    QTest::newRow("press on grey, move, release")
        << "move 90,20; press 90,20; release 90,20; restore; press 90,20; move 92,22; move 60,20; "
           "release 60,20"
        << "+-+"
        << "minimise";
    // The window system reports the pointer's return to the point where it last moved only as its
    // arrival in the window, there or elsewhere, as after Orca's click (always in the button's
    // middle) and a restore: that is a move there.
    QTest::newRow("back where it moved last after a restore elsewhere: a click")
        << "move 90,20; press 90,20; release 90,20; restore; leave; enter 4,300; press 90,20; "
           "release 90,20"
        << "+++"
        << "minimise minimise";
    QTest::newRow("restored under the resting pointer: lit")
        << "move 90,20; press 90,20; release 90,20; restore; enter 90,20"
        << "+-+"
        << "minimise";
    QTest::newRow("and a click there")
        << "move 90,20; press 90,20; release 90,20; restore; enter 90,20; press 90,20; "
           "release 90,20"
        << "+++"
        << "minimise minimise";
    QTest::newRow("restored under another point: grey")
        << "move 90,20; press 90,20; release 90,20; restore; leave; enter 4,300"
        << "+++"
        << "minimise";
}

// Plays one script against the shown form. Restore, leave and enter steps are handled first and
// skip the rest of the loop; the mouse steps share the mapping of the point and the count of
// minimisations.
void WindowButtonsTest::mouse() {
    QFETCH(QString, script);
    QFETCH(QString, grey);
    QFETCH(QString, effect);
    ShownProgram p;
    TForm1 &f = p.form();
    QWindow *window = f.windowHandle();
    Qt::MouseButtons held;
    int minimisations = 0;
    for (const QString &step : script.split(';', Qt::SkipEmptyParts)) {
        // "press 140,20 right" becomes press, 140, 20, right; trimming first keeps the blank after
        // a semicolon from making an empty first word.
        const QStringList words = step.trimmed().split(QRegularExpression("[ ,]"));
        if (words[0] == "restore") {
            p.app.Restore();
            // Keeps events running until the form has left its minimised state, as later steps
            // need it restored.
            QTRY_VERIFY(!f.Minimized());
            continue;
        }
        if (words[0] == "leave") {
            QEvent leave(QEvent::Leave);
            sendFromWindowSystem(window, &leave);
            continue;
        }
        // The scripts use the panel's coordinates, but the events go to the form's window.
        const QPoint at = f.ButPan->mapTo(&f, QPoint(words[1].toInt(), words[2].toInt()));
        if (words[0] == "enter") {
            QEnterEvent enter(at, at, window->mapToGlobal(at));
            sendFromWindowSystem(window, &enter);
            continue;
        }
        // value() gives an empty string when the step names no button, which falls through to the
        // left one.
        const Qt::MouseButton button = words.value(3) == "right"    ? Qt::RightButton
                                       : words.value(3) == "middle" ? Qt::MiddleButton
                                                                    : Qt::LeftButton;
        const bool wasMinimised = f.Minimized();
        if (words[0] == "move") {
            QTest::mouseMove(window, at); // with the buttons that are held
        } else if (words[0] == "press") {
            QTest::mousePress(window, button, {}, at);
            held |= button;
        } else {
            QTest::mouseRelease(window, button, {}, at);
            held &= ~button;
        }
        // Counts changes into the minimised state. The state at the end would not do, since a
        // restore step clears it and some rows expect two.
        minimisations += !wasMinimised && f.Minimized();
    }
    const QString visible = QString(f.x1->Visible() ? "+" : "-") + (f.m1->Visible() ? "+" : "-") +
                            (f.q1->Visible() ? "+" : "-");
    QCOMPARE(visible, grey);
    // The order is fixed, terminate, minimise, about, and not the order of the clicks, so a row
    // that expects several effects must list them this way.
    QStringList effects;
    if (p.app.Terminated()) effects << "terminate";
    for (int i = 0; i < minimisations; ++i)
        effects << "minimise";
    if (f.Panel2->Visible()) effects << "about";
    QCOMPARE(effects.join(' '), effect);
}

void WindowButtonsTest::cursors() {
    ShownProgram p;
    TForm1 &f = p.form();
    // The green pictures are included because they lie under the pointer once the grey ones are
    // hidden.
    for (TImage *image : {f.x1, f.x2, f.m1, f.m2, f.q1, f.q2}) {
        QCOMPARE(image->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(image->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(f.ButPan->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(f.ButPan->focusPolicy(), Qt::NoFocus);
}

// Creates the QApplication, which must exist before any widget, and then runs the slots.
QTEST_MAIN(WindowButtonsTest)
#include "tst_windowbuttons.moc"
