/*
 * Renders LED displays and checks them pixel by pixel, both in images grabbed from the widget and
 * in what the window holds on the screen. The reference is outlinesFilled, which draws the same
 * caption straight from the segment tables, so a mistake in the display's own drawing shows as a
 * difference. The redraw tests need a shown and exposed window and check right after SetCaption
 * without running the event loop, since the display must paint before that call returns.
 */
#include "Forms.h"
#include "LedDisplay.h"
#include "LedSegments.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTest>

using namespace vcl;

namespace {

// The board's two kinds of display, side by side.
class Fixture : public TForm {
public:
    // Publish is virtual, but called from here it already resolves to this class's own. The two
    // pointers have their null values before the body runs, so what the reader stores in them is
    // kept.
    Fixture() : TForm("TFixture", {}) {
        Build(R"(object F: TFixture
  object Two: TRzLEDDisplay
    Left = 0
    Top = 0
    Width = 209
    Height = 217
    BorderOuter = fsNone
    Caption = '00'
    DisplayCells = 2
    SegOnColor = clAqua
  end
  object One: TRzLEDDisplay
    Left = 208
    Top = 0
    Width = 49
    Height = 217
    BorderOuter = fsNone
    Caption = ':'
    DisplayCells = 1
    SegOnColor = clAqua
  end
end)",
              "fixture.dfm");
    }
    TRzLEDDisplay *Two = nullptr;
    TRzLEDDisplay *One = nullptr;

protected:
    void Publish(Published &p) override {
        p.Field("Two", Two);
        p.Field("One", One);
    }
};

// Without alpha, in the form that at() returns.
constexpr QRgb Aqua = 0x00FFFF;

// Sets the caption before grabbing. The fixed format matters: the images are compared with those
// of outlinesFilled, which have the same one.
QImage grabOf(TRzLEDDisplay *display, const QString &caption) {
    display->SetCaption(caption);
    return display->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb at(const QImage &image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// The lit pixels' bounding box inside r; empty when nothing is lit there.
QRect litBox(const QImage &image, const QRect &r) {
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (at(image, x, y) != 0) box |= QRect(x, y, 1, 1);
    return box;
}

// Where segment s of a cell shows: the mean of its outline's corners, stretched over the cell.
QPoint segmentCentre(led::Segment s, const QRect &cell) {
    QPointF sum;
    for (const QPointF &p : led::SegmentShapes()[s])
        sum += p;
    sum /= double(led::SegmentShapes()[s].size());
    return {cell.left() + int(sum.x() * cell.width() / led::DesignWidth),
            cell.top() + int(sum.y() * cell.height() / led::DesignHeight)};
}

// The display as its segment outlines give it: each lit outline filled over its cell, straight
// from the table, with nothing kept between drawings.
QImage outlinesFilled(TRzLEDDisplay *display) {
    QImage image(display->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    // A pen would widen each figure beyond its outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Aqua));
    // Whole code points, so a character that takes two UTF-16 units still fills one cell.
    const QList<uint> characters = display->Caption().toUcs4();
    for (int i = 0; i < characters.size(); ++i) {
        const QRect cell = display->CellRect(i);
        // Cells follow one another to the right, so the first that reaches past the edge ends the
        // drawing; surplus characters are left out as on the display.
        if (cell.right() >= display->width()) break;
        // Qt applies the left factor first: the outline is scaled from design units to the cell's
        // size, then moved to the cell. The other order would scale the offset too.
        p.setTransform(QTransform::fromScale(cell.width() / led::DesignWidth,
                                             cell.height() / led::DesignHeight) *
                       QTransform::fromTranslate(cell.left(), cell.top()));
        for (unsigned s = 0; s < led::SegmentCount; ++s) {
            // Bit s of the mask stands for segment s.
            if (!(led::LitSegments(characters[i]) & (led::SegmentMask{1} << s))) continue;
            const auto &shape = led::SegmentShapes()[s];
            p.drawPolygon(shape.data(), int(shape.size()));
        }
    }
    return image;
}

// Counts a widget's paints and keeps the region of the last.
struct PaintCounter : QObject {
    int paints = 0;
    QRegion region;
    // Returning false passes the event on, so the widget still paints while it is being counted.
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            region = static_cast<QPaintEvent *>(e)->region();
        }
        return false;
    }
};

} // namespace

class LedDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void cellGeometry();
    void digitSegments_data();
    void digitSegments();
    void onlyOnAndBackColours();
    void shortCaptionIsLeftAligned();
    void colon();
    void figuresAreTheirOutlinesFilled();
    void redrawsOnlyOnChange_data();
    void redrawsOnlyOnChange();
    void changedCellsDrawnAloneMatchAWholeDrawing();
};

void LedDisplayTest::cellGeometry() {
    Fixture f;
    // The corner points are inclusive: each cell of Two is 102 wide, with columns 104 and 105 free
    // between them.
    QCOMPARE(f.Two->CellRect(0), QRect(QPoint(2, 2), QPoint(103, 214)));
    QCOMPARE(f.Two->CellRect(1), QRect(QPoint(106, 2), QPoint(207, 214)));
    QCOMPARE(f.One->CellRect(0), QRect(QPoint(2, 2), QPoint(48, 214)));
    // "8" lights the whole outline: the figure fills its cell and nothing lies outside.
    const QImage image = grabOf(f.Two, "88");
    QCOMPARE(litBox(image, image.rect()), QRect(QPoint(2, 2), QPoint(207, 214)));
    // The two columns between the cells must stay dark, and so must the two rows above them.
    QCOMPARE(litBox(image, QRect(104, 0, 2, 217)), QRect());
    QCOMPARE(litBox(image, QRect(0, 0, 209, 2)), QRect());
}

void LedDisplayTest::digitSegments_data() {
    QTest::addColumn<QString>("digit");
    QTest::addColumn<QList<int>>("lit");
    using namespace led;
    using S = QList<int>;
    // Lists of segment numbers that "+" joins, so a digit is put together from whole bars and
    // single uprights.
    const S top{TopLeft, TopRight}, middle{MiddleLeft, MiddleRight},
        bottom{BottomLeft, BottomRight};
    // The only digit here that lights the two diagonals.
    QTest::newRow("0") << "0"
                       << top + bottom + S{UpperLeft,  UpperRight,         LowerLeft,
                                           LowerRight, DiagonalUpperRight, DiagonalLowerLeft};
    QTest::newRow("1") << "1" << S{UpperRight, LowerRight};
    QTest::newRow("2") << "2" << top + middle + bottom + S{UpperRight, LowerLeft};
    QTest::newRow("3") << "3" << top + middle + bottom + S{UpperRight, LowerRight};
    QTest::newRow("4") << "4" << middle + S{UpperLeft, UpperRight, LowerRight};
    QTest::newRow("5") << "5" << top + middle + bottom + S{UpperLeft, LowerRight};
    QTest::newRow("6") << "6" << top + middle + bottom + S{UpperLeft, LowerLeft, LowerRight};
    QTest::newRow("7") << "7" << top + S{UpperRight, LowerRight};
    QTest::newRow("8") << "8"
                       << top + middle + bottom + S{UpperLeft, UpperRight, LowerLeft, LowerRight};
    QTest::newRow("9") << "9" << top + middle + bottom + S{UpperLeft, UpperRight, LowerRight};
}

void LedDisplayTest::digitSegments() {
    QFETCH(QString, digit);
    QFETCH(QList<int>, lit);
    Fixture f;
    // Tests the digit in both cells with an "8" in the other, so a mix-up of cells or characters
    // would show.
    for (int cell = 0; cell < 2; ++cell) {
        const QString caption = cell == 0 ? digit + "8" : "8" + digit;
        const QImage image = grabOf(f.Two, caption);
        // Goes through all segments, not just the lit ones, so one that is wrongly lit fails too.
        for (int s = 0; s < int(led::SegmentCount); ++s) {
            const QPoint p = segmentCentre(led::Segment(s), f.Two->CellRect(cell));
            const bool on = at(image, p.x(), p.y()) == Aqua;
            QVERIFY2(
                on == lit.contains(s),
                qPrintable(
                    QString("cell %1, segment %2 %3").arg(cell).arg(s).arg(on ? "lit" : "dark")));
        }
    }
}

// Unlit segments have the background's colour, and edges are not blended.
void LedDisplayTest::onlyOnAndBackColours() {
    Fixture f;
    for (const QString caption : {"00", "47", "29"}) {
        const QImage image = grabOf(f.Two, caption);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY(at(image, x, y) == 0 || at(image, x, y) == Aqua);
    }
}

void LedDisplayTest::shortCaptionIsLeftAligned() {
    Fixture f;
    const QImage nine = grabOf(f.Two, "9");
    QVERIFY(!litBox(nine, f.Two->CellRect(0)).isEmpty());
    QCOMPARE(litBox(nine, f.Two->CellRect(1)), QRect());
    // An empty caption must leave the whole display dark; the other image only lends its size.
    QCOMPARE(litBox(grabOf(f.Two, ""), nine.rect()), QRect());
    // Characters beyond the cells are not shown.
    QCOMPARE(grabOf(f.Two, "123"), grabOf(f.Two, "12"));
}

void LedDisplayTest::colon() {
    Fixture f;
    // The caption ":" comes from the form text, so nothing is set before the grab.
    const QImage image = f.One->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect cell = f.One->CellRect(0);
    // The cell is 213 high and half of that is 106, so the halves are rows 2 to 108 and 108 to
    // 214.
    const QRect upper = litBox(image, cell.adjusted(0, 0, 0, -cell.height() / 2));
    const QRect lower = litBox(image, cell.adjusted(0, cell.height() / 2, 0, 0));
    for (const QRect &dot : {upper, lower}) {
        QVERIFY(!dot.isEmpty());
        QVERIFY(dot.height() > dot.width()); // upright
        QVERIFY(qAbs(dot.center().x() - cell.center().x()) <= 1);
    }
    // The expected centres are 2 + 213 / 5 = 44 and 2 + 639 / 4 = 161, each with 3 rows of
    // tolerance.
    QVERIFY(qAbs(upper.center().y() - (cell.top() + cell.height() / 5)) <= 3);
    QVERIFY(qAbs(lower.center().y() - (cell.top() + cell.height() * 3 / 4)) <= 3);
    // Nothing is lit outside the box that spans the two dots.
    QCOMPARE(litBox(image, image.rect()), upper | lower);
}

// Every character in every cell, on both kinds of display, pixel for pixel.
void LedDisplayTest::figuresAreTheirOutlinesFilled() {
    Fixture f;
    // Between them the ten captions put each digit once in the left cell and once in the right.
    for (const char *caption : {"01", "23", "45", "67", "89", "98", "76", "54", "32", "10"}) {
        const QImage drawn = grabOf(f.Two, caption); // sets the caption first
        QCOMPARE(drawn, outlinesFilled(f.Two));
    }
    const QImage colon = grabOf(f.One, ":");
    QCOMPARE(colon, outlinesFilled(f.One));
}

void LedDisplayTest::redrawsOnlyOnChange_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QList<int>>("cells"); // the cells drawn again; none: no paint at all
    QTest::newRow("the same text") << "00"
                                   << "00" << QList<int>{};
    QTest::newRow("the units") << "00"
                               << "01" << QList<int>{1};
    QTest::newRow("the tens") << "01"
                              << "11" << QList<int>{0};
    QTest::newRow("both") << "01"
                          << "10" << QList<int>{0, 1};
    // The cell that loses its character has to be drawn again as well, or the old figure would
    // stay.
    QTest::newRow("a cell left empty") << "10"
                                       << "1" << QList<int>{1};
    QTest::newRow("a cell filled") << "9"
                                   << "90" << QList<int>{1};
}

void LedDisplayTest::redrawsOnlyOnChange() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QList<int>, cells);
    Fixture f;
    // Set before the window shows, and the counter is installed only after exposure, so the first
    // full paint is not counted.
    f.Two->SetCaption(before);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    PaintCounter counter;
    f.Two->installEventFilter(&counter);
    f.Two->SetCaption(after);
    // At once, before the write returns.
    QCOMPARE(counter.paints, cells.isEmpty() ? 0 : 1);
    QRegion expected;
    for (int cell : cells)
        expected += f.Two->CellRect(cell);
    // Only the bounding boxes are compared: when both cells change, the gap between them may
    // belong to the painted region or not.
    if (!cells.isEmpty()) QCOMPARE(counter.region.boundingRect(), expected.boundingRect());
    QCOMPARE(f.Two->Caption(), after);
}

// On the screen a changed cell is drawn over what the display showed: through every kind of
// change the window's pixels stay those of the display drawn whole.
void LedDisplayTest::changedCellsDrawnAloneMatchAWholeDrawing() {
    Fixture f;
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // The steps change the units only, the tens only or both, empty one cell or all, and fill
    // empty cells, each over what the step before left.
    for (const char *caption : {"59", "58", "50", "49", "00", "9", "", "8", "88", "09", "10"}) {
        f.Two->SetCaption(caption);
        // What the window holds, not a fresh drawing of the widget as grab() would make.
        const QPoint at = f.Two->mapTo(f.Two->window(), QPoint());
        // grabWindow takes its position relative to the window, hence the mapping of the display's
        // corner.
        const QImage onScreen = f.screen()
                                    ->grabWindow(f.Two->window()->winId(), at.x(), at.y(),
                                                 f.Two->width(), f.Two->height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(onScreen, outlinesFilled(f.Two));
    }
}

QTEST_MAIN(LedDisplayTest)
#include "tst_leddisplay.moc"
