/*
 * Draws bevels into small in-memory images and compares single pixels, mostly at the corners,
 * where two colours meet; MulDiv's rounding is checked from a table. No window is involved: canvas
 * makes a black image, so a pixel that is still 0 was not drawn on.
 */
#include "Graphics.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace vcl;

class GraphicsTest : public QObject {
    Q_OBJECT

private slots:
    void ringCorners();
    void panelFrame();
    void mulDiv_data();
    void mulDiv();
};

namespace {

QImage canvas(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Drops the alpha byte, which is 0xFF in this format, so that colours compare as plain 0xRRGGBB.
QRgb at(const QImage &image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

} // namespace

void GraphicsTest::ringCorners() {
    QImage image = canvas(6, 5);
    {
        // The block ends the painter before any pixel is read.
        QPainter p(&image);
        DrawRing(p, image.rect(), Qt::red, Qt::blue);
    }
    const QRgb red = 0xFF0000, blue = 0x0000FF;
    QCOMPARE(at(image, 0, 0), red);
    QCOMPARE(at(image, 4, 0), red);
    QCOMPARE(at(image, 5, 0), blue); // top right takes the bottom and right colour
    QCOMPARE(at(image, 0, 3), red);
    QCOMPARE(at(image, 0, 4), blue); // bottom left too
    QCOMPARE(at(image, 5, 4), blue);
    QCOMPARE(at(image, 3, 4), blue);
    QCOMPARE(at(image, 5, 2), blue);
    QCOMPARE(at(image, 1, 1), QRgb(0)); // the inside is untouched
    QCOMPARE(at(image, 4, 3), QRgb(0));
}

// A raised outer and a lowered inner ring, as the board draws them.
void GraphicsTest::panelFrame() {
    QImage image = canvas(10, 8);
    QRect inside;
    {
        QPainter p(&image);
        // The inner call runs first and returns what its ring leaves free, which is where the
        // second ring goes: 10 x 8 shrinks to 8 x 6 at (1,1), then to 6 x 4 at (2,2).
        inside =
            DrawBevel(p, DrawBevel(p, image.rect(), TBevelCut::Raised, 1), TBevelCut::Lowered, 1);
    }
    QCOMPARE(inside, QRect(2, 2, 6, 4));
    const QRgb white = 0xFFFFFF, grey = 0x808080;
    struct Expect {
        int x, y;
        QRgb rgb;
    } expected[] = {
        {0, 0, white}, {5, 0, white}, {0, 6, white}, {9, 0, grey}, {9, 7, grey},
        {4, 7, grey},  {0, 7, grey},  {1, 1, grey},  {5, 1, grey}, {1, 5, grey},
        {8, 1, white}, {8, 6, white}, {1, 6, white}, {2, 2, 0},    {7, 5, 0},
    };
    for (const Expect &e : expected)
        QVERIFY2(at(image, e.x, e.y) == e.rgb,
                 qPrintable(QString("pixel %1,%2").arg(e.x).arg(e.y)));
}

// The result is the nearest integer: 1009 * 16 / 13 is 1241.8 and gives 1242. Halves move away
// from zero on both sides: 19.5 gives 20 and -19.5 gives -20.
void GraphicsTest::mulDiv_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::addColumn<int>("result");
    QTest::newRow("exact") << 1009 << 16 << 13 << 1242;
    QTest::newRow("half rounds up") << 13 << 3 << 2 << 20;
    QTest::newRow("negative half rounds away from zero") << -13 << 3 << 2 << -20;
    QTest::newRow("negative") << -8 << 16 << 13 << -10;
    QTest::newRow("unchanged") << 297 << 13 << 13 << 297;
}

void GraphicsTest::mulDiv() {
    QFETCH(int, value);
    QFETCH(int, m);
    QFETCH(int, d);
    QFETCH(int, result);
    QCOMPARE(MulDiv(value, m, d), result);
}

QTEST_MAIN(GraphicsTest)
#include "tst_graphics.moc"
