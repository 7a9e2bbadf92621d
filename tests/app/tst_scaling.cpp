#include "Program.h"

#include <QFontMetrics>
#include <QScreen>
#include <QTest>

#include <vector>

using namespace vcl;

// The layout follows the screen's text size once, at creation; argv[1] gives the pixels per inch
// that the program is to scale for on the screen under test.
class ScalingTest : public QObject {
    Q_OBJECT

public:
    explicit ScalingTest(int dpi) : m_dpi(dpi) {}

private slots:
    void layoutScalesWithTheText();

private:
    int m_dpi;
};

void ScalingTest::layoutScalesWithTheText() {
    Program p;
    QFont font = ToQFont(TFont{});
    const int design = QFontMetrics(font).height();
    font.setPixelSize(qRound(11.0 * m_dpi / 96));
    const int screen = QFontMetrics(font).height();
    if (m_dpi != 96) QVERIFY2(screen != design, "this screen must scale the layout");

    auto scaled = [&](int v) { return MulDiv(v, screen, design); };
    QCOMPARE(Form1->size(), QSize(scaled(1020), scaled(662)));
    QCOMPARE(Form1->Panel1->geometry(), QRect(scaled(-8), scaled(264), scaled(1009), scaled(297)));
    QCOMPARE(Form1->Seconds->geometry(), QRect(scaled(784), scaled(24), scaled(209), scaled(217)));
    QCOMPARE(Form1->ButPan->geometry(), QRect(scaled(808), scaled(8), scaled(177), scaled(65)));
    QCOMPARE(Form1->Label1->Font().Height, scaled(-19));
    QCOMPARE(Form1->Label1->Top(), scaled(256));
}

int main(int argc, char *argv[]) {
    QApplication qt(argc, argv);
    const int dpi = argc > 1 ? QString(argv[1]).toInt() : 96;
    ScalingTest test(dpi);
    // The test runner's own options follow the resolution.
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + std::min(argc, 2), argv + argc);
    return QTest::qExec(&test, static_cast<int>(args.size()), args.data());
}
#include "tst_scaling.moc"
