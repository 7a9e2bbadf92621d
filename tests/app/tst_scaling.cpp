#include "Program.h"

#include <QScrollArea>
#include <QScrollBar>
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
    // The height of "0" in the designer's "MS Sans Serif" of 11 pixels at 96 pixels per inch,
    // against which the layout was made, at this resolution; never the substitute face's.
    const QMap<int, int> textHeight = {{96, 13}, {120, 16}, {144, 19}};
    QVERIFY(textHeight.contains(m_dpi));
    const auto scaled = [&](int v) { return MulDiv(v, textHeight[m_dpi], 13); };
    Program p;
    QCOMPARE(Form1->size(), QSize(scaled(1020), scaled(662)));
    QCOMPARE(Form1->Panel1->geometry(), QRect(scaled(-8), scaled(264), scaled(1009), scaled(297)));
    QCOMPARE(Form1->Seconds->geometry(), QRect(scaled(784), scaled(24), scaled(209), scaled(217)));
    QCOMPARE(Form1->ButPan->geometry(), QRect(scaled(808), scaled(8), scaled(177), scaled(65)));
    QCOMPARE(Form1->Label1->Font().Height, scaled(-19));
    QCOMPARE(Form1->Label1->Top(), scaled(256));

    // Centred, and scrolled only when wider than the screen (as at 144 pixels per inch).
    p.show();
    const int width = Screen->Width(), height = Screen->Height();
    const QRect board((width - scaled(1009)) / 2, (height - scaled(297)) / 2, scaled(1009),
                      scaled(297));
    QCOMPARE(Form1->Panel1->geometry(), board);
    if (m_dpi == 120 && width == 1280 && height == 1024) QCOMPARE(board, QRect(19, 329, 1242, 366));
    const auto *scroller = Form1->findChild<QScrollArea *>();
    QVERIFY(scroller);
    QCOMPARE(scroller->horizontalScrollBar()->isVisible(), board.right() >= width);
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
