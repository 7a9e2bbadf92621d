#include "Program.h"

#include <QTest>

using namespace vcl;

namespace {

// Whether every aligned 2 x 2 block of device pixels is one colour, as in a picture enlarged
// twice without blurring, or in a low-resolution drawing blown up.
bool blocksUniform(const QImage &image) {
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (image.pixel(x + 1, y) != p || image.pixel(x, y + 1) != p ||
                image.pixel(x + 1, y + 1) != p)
                return false;
        }
    return true;
}

QImage deviceGrab(QWidget *w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Run on a screen with twice as many device pixels as logical ones (QT_SCALE_FACTOR=2).
class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void segmentsAtDeviceResolution();
    void picturesEnlargedWithoutBlurring();
    void iconEnlargedWithoutBlurring();
};

void HighDpiTest::segmentsAtDeviceResolution() {
    Program p;
    QCOMPARE(Form1->devicePixelRatioF(), 2.0);
    QCOMPARE(Form1->Seconds->size(), QSize(209, 217)); // logical sizes stay
    Form1->Seconds->SetCaption("07");
    const QImage image = deviceGrab(Form1->Seconds);
    QCOMPARE(image.size(), QSize(418, 434));
    QVERIFY(!blocksUniform(image)); // the bevels and the slash step by single device pixels
}

void HighDpiTest::picturesEnlargedWithoutBlurring() {
    Program p;
    for (TImage *picture : {Form1->x1, Form1->m2}) {
        const QImage image = deviceGrab(picture);
        QCOMPARE(image.size(), QSize(66, 66));
        QVERIFY(blocksUniform(image));
        const QRgb glyph = picture == Form1->x1 ? 0xC0C0C0 : 0x00FF00;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY((image.pixel(x, y) & 0xFFFFFF) == glyph ||
                        (image.pixel(x, y) & 0xFFFFFF) == 0);
    }
}

void HighDpiTest::iconEnlargedWithoutBlurring() {
    Program p;
    const QImage small = p.app.Icon().pixmap(QSize(32, 32), 1.0).toImage();
    for (int size : {64, 128, 256}) {
        const QImage large = p.app.Icon().pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(large.size(), QSize(size, size));
        QCOMPARE(large.convertToFormat(QImage::Format_ARGB32),
                 small.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_ARGB32));
    }
}

QTEST_MAIN(HighDpiTest)
#include "tst_highdpi.moc"
