/*
 * Builds small forms from form text and checks how the gradient strip, the button and the memo
 * look and behave, pixel by pixel and key by key. Fixture holds the whole about panel and
 * MemoFixture a lone memo; grabbed images go through the ink helpers, which find text by its
 * colour. User turns a script of words into key and mouse events sent to the window, so a fixture
 * has to be open before a User is made for it. Many expected numbers follow from the bounds in the
 * form text, so a change there has to be carried into the tests.
 */
#include "Background.h"
#include "Button.h"
#include "Forms.h"
#include "Memo.h"
#include "Panel.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QMap>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace vcl;

namespace {

// Serves both as the memo's content and as the expected text. Each line but the last ends in a
// space, and the comparisons include those spaces.
const QStringList AboutLines = {
    "Эта простенькая программка предназначена для ",
    "того, чтобы напоминать Вам, сколько дней, часов, ",
    "минут и секунд осталось до Нового Года (при ",
    "этом важно, чтобы системные часы были ",
    "настроены как можно точно!). Программа ",
    "начинает работать с 1 декабря и работает в ",
    "течение месяца. Если добавить её в папку ",
    "Автозагрузка, то программа будет запускаться ",
    "при старте Windows. Программу можно закрыть ",
    "или свернуть на Панели задач. Даже в свёрнутом ",
    "состоянии она будет продолжать подсчёт. ",
    "Приятной Вам работы!",
};

// Form text puts strings in single quotes and doubles a quote inside one: it's becomes 'it''s'.
QString quoted(const QString &s) {
    return "'" + QString(s).replace("'", "''") + "'";
}

// Gives one complete child object, closed by its own "end"; the caller closes the parent. Each arg
// fills the lowest marker left, and the text lines go in last, so a "%1" inside a line would not
// be taken for a marker.
QString memoObject(const QRect &bounds, const QStringList &lines) {
    QString strings;
    for (const QString &line : lines)
        strings += "        " + quoted(line) + "\n";
    return QString(R"(    object Memo1: TMemo
      Left = %1
      Top = %2
      Width = %3
      Height = %4
      Alignment = taCenter
      Color = clBlack
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -16
      Font.Name = 'MS Sans Serif'
      Font.Style = [fsBold]
      Lines.Strings = (
%5      )
      ParentFont = False
      ReadOnly = True
      TabOrder = 0
    end
)")
        .arg(bounds.left())
        .arg(bounds.top())
        .arg(bounds.width())
        .arg(bounds.height())
        .arg(strings);
}

// The about panel as the window holds it, hidden at first. The strip's stored bounds are off on
// purpose: its alignment has to put it in place.
QString aboutPanel() {
    // The object names and okClick have to match the strings in Fixture::Publish. The button
    // states no Height, so its 25 pixels in buttonLooks are the control's own default.
    return R"(object F: TFixture
  ClientWidth = 680
  ClientHeight = 440
  Color = clBlack
  object Panel2: TPanel
    Left = 40
    Top = 40
    Width = 593
    Height = 353
    BevelInner = bvLowered
    Color = clBlack
    Visible = False
    object RzBackground1: TRzBackground
      Left = 10
      Top = 20
      Width = 50
      Height = 36
      Active = True
      Align = alTop
      ShowGradient = True
      ShowImage = False
      ShowTexture = False
      ImageStyle = isCenter
      GradientColorStart = clBlack
      GradientColorStop = clGray
    end
)" + memoObject({48, 64, 497, 265}, AboutLines) +
           R"(    object ok: TRzButton
      Left = 544
      Top = 8
      Width = 41
      Caption = 'X'
      Cursor = crHandPoint
      Default = True
      Font.Charset = DEFAULT_CHARSET
      Font.Color = clAqua
      Font.Height = -19
      Font.Name = 'MS Sans Serif'
      Font.Style = []
      ParentFont = False
      TabOrder = 1
      OnClick = okClick
    end
  end
end
)";
}

// Its button closes the panel, as the window's handler does.
class Fixture : public TForm {
public:
    // Build runs in the constructor's body, when the fields below already have their null values
    // and a virtual call reaches this class's Publish. From the base constructor neither would
    // hold.
    Fixture() : TForm("TFixture", {}) { Build(aboutPanel(), "fixture.dfm"); }
    TPanel *Panel2 = nullptr;
    TRzBackground *RzBackground1 = nullptr;
    TMemo *Memo1 = nullptr;
    TRzButton *ok = nullptr;
    // Counted apart from the panel's visibility, so a second click on an already closed panel
    // would still show up.
    int clicks = 0;
    void okClick(TObject *) {
        ++clicks;
        Panel2->SetVisible(false);
    }

    // Shown and active with the panel open and the focus on the window, as after a click on
    // the about button.
    bool open() {
        // The order matters: focus can settle only in an active window, and the window takes it
        // before the panel appears. The result then tells whether opening the panel left the focus
        // alone. Callers have to check it, since it is false when the window doesn't become
        // active.
        show();
        if (!QTest::qWaitForWindowActive(this)) return false;
        setFocus();
        Panel2->SetVisible(true);
        return QApplication::focusWidget() == this;
    }

protected:
    // Ties the names used in the form text to this object's fields and handler.
    void Publish(Published &p) override {
        p.Field("Panel2", Panel2);
        p.Field("RzBackground1", RzBackground1);
        p.Field("Memo1", Memo1);
        p.Field("ok", ok);
        p.Handler("okClick", this, &Fixture::okClick);
    }
};

// A memo alone, of any size and text.
class MemoFixture : public TForm {
public:
    // Here the memo sits directly on the form, so its bounds are in the form's own coordinates.
    // The last "end" closes the form.
    MemoFixture(const QRect &bounds, const QStringList &lines) : TForm("TFixture", {}) {
        Build("object F: TFixture\n  ClientWidth = 600\n  ClientHeight = 400\n" +
                  memoObject(bounds, lines) + "end\n",
              "fixture.dfm");
    }
    TMemo *Memo1 = nullptr;

protected:
    void Publish(Published &p) override { p.Field("Memo1", Memo1); }
};

// Paints the widget with its children into an image of one fixed format, so the pixel tests don't
// depend on the screen's format.
QImage grabOf(QWidget *w) {
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Drops the alpha byte, so that a colour can be compared with a plain 0xRRGGBB number.
QRgb at(const QImage &image, int x, int y) {
    return image.pixel(x, y) & 0xFFFFFF;
}

// qRgb sets the alpha byte to 255, which has to go here too: grey(3) is 0x030303.
QRgb grey(int level) {
    return qRgb(level, level, level) & 0xFFFFFF;
}

// Aqua text on black, smoothed edges included; not the white focus dots.
bool isInk(QRgb c) {
    return qRed(c) == 0 && qBlue(c) > 64;
}

// Smallest rectangle around the ink within r, or a null one if there is none. It grows by union
// from a null rectangle, which adds nothing itself. Both loops include the last row and column, as
// QRect's bottom and right lie inside it.
QRect inkBox(const QImage &image, const QRect &r) {
    QRect box;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (isInk(image.pixel(x, y))) box |= QRect(x, y, 1, 1);
    return box;
}

// The ink of each text line, top to bottom: rows of ink parted by rows without.
QList<QRect> inkLines(const QImage &image) {
    // A blank row closes the current line and the next inked row starts a new one. Rows are judged
    // over the full width, so a mark above a letter joins its line as long as no fully blank row
    // parts them.
    QList<QRect> lines;
    bool inLine = false;
    for (int y = 0; y < image.height(); ++y) {
        const QRect row = inkBox(image, QRect(0, y, image.width(), 1));
        if (row.isEmpty()) {
            inLine = false;
            continue;
        }
        if (inLine)
            lines.last() |= row;
        else
            lines << row;
        inLine = true;
    }
    return lines;
}

// Drives the fixture like the user, through its window: keys go where the focus is, and the
// mouse to whatever lies under the pointer.
class User {
public:
    // The window handle exists only once the form has a native window, so Fixture::open comes
    // first.
    explicit User(Fixture &f) : m_f(f), m_window(f.windowHandle()) {}
    // Lets go of a button still held, away from the button.
    ~User() {
        // Releasing outside the button keeps this from counting as a click, and keeps a held
        // button from reaching into the next row's test. It needs the fixture alive, so a User is
        // declared after its Fixture and destroyed before it.
        for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
            if (m_held & b) QTest::mouseRelease(m_window, b, {}, outside());
    }

    void run(const QString &script) {
        // Steps are parted by spaces, which is why their names use hyphens. An empty script does
        // nothing.
        for (const QString &step : script.split(' ', Qt::SkipEmptyParts))
            perform(step);
    }

private:
    // Events go to the window, so a point on the button is first mapped to the form's coordinates.
    QPoint onButton(const QPoint &p) const { return m_f.ok->mapTo(&m_f, p); }
    // The button starts at (584, 48) in the form, so this is (554, 60). That is (514, 20) on the
    // panel, left of the button and on the strip rather than on the memo.
    QPoint outside() const { return onButton({-30, 12}); }

    void perform(const QString &step) {
        // Steps that type one key, with the modifiers held for it.
        static const QMap<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
            {"tab", {Qt::Key_Tab, {}}},
            {"backtab", {Qt::Key_Backtab, Qt::ShiftModifier}},
            {"enter", {Qt::Key_Return, {}}},
            {"keypad-enter", {Qt::Key_Enter, Qt::KeypadModifier}},
            {"shift-enter", {Qt::Key_Return, Qt::ShiftModifier}},
            {"ctrl-enter", {Qt::Key_Return, Qt::ControlModifier}},
            {"alt-enter", {Qt::Key_Return, Qt::AltModifier}},
            {"escape", {Qt::Key_Escape, {}}},
            {"space", {Qt::Key_Space, {}}},
            {"shift-space", {Qt::Key_Space, Qt::ShiftModifier}},
            {"ctrl-space", {Qt::Key_Space, Qt::ControlModifier}},
            {"alt-space", {Qt::Key_Space, Qt::AltModifier}},
        };
        // These steps press and release at once. Holding Space across other steps takes the
        // separate space-down and space-up.
        if (const auto typed = keys.find(step); typed != keys.end()) {
            QTest::keyClick(m_window, typed->first, typed->second);
        } else if (step == "space-down") {
            QTest::keyPress(m_window, Qt::Key_Space);
        } else if (step == "space-up") {
            QTest::keyRelease(m_window, Qt::Key_Space);
        } else if (step == "hide") {
            m_f.Panel2->SetVisible(false);
        } else if (step == "show") {
            m_f.Panel2->SetVisible(true);
        } else if (step == "press" || step == "right-press") {
            const Qt::MouseButton b = step == "press" ? Qt::LeftButton : Qt::RightButton;
            // The middle of the 41 by 25 button. The position is kept because a later release
            // happens wherever the pointer was last.
            m_pointer = onButton({20, 12});
            QTest::mousePress(m_window, b, {}, m_pointer);
            // Remembered for the destructor: no step releases the right button, and a script may
            // also end with the left one down.
            m_held |= b;
        } else if (step == "out" || step == "in") {
            // Coming back in lands on another point of the button than the press did, so a click
            // must not depend on returning to the same pixel.
            m_pointer = step == "out" ? outside() : onButton({30, 15});
            QTest::mouseMove(m_window, m_pointer);
        } else if (step == "release") {
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, m_pointer);
            m_held &= ~Qt::LeftButton;
        } else if (step == "right-click" || step == "middle-click") {
            // A whole click, down and up, so nothing is added to the held buttons.
            const Qt::MouseButton b = step == "right-click" ? Qt::RightButton : Qt::MiddleButton;
            QTest::mouseClick(m_window, b, {}, onButton({20, 12}));
        } else if (step == "memo-click") {
            QTest::mouseClick(m_window, Qt::LeftButton, {},
                              m_f.Memo1->mapTo(&m_f, QPoint(248, 30)));
        } else {
            // QFAIL returns from this method only. The test is marked as failed, but run goes on
            // with the next step.
            QFAIL(qPrintable("unknown step " + step));
        }
    }

    Fixture &m_f;
    QWindow *m_window;
    Qt::MouseButtons m_held;
    QPoint m_pointer;
};

// Names the focus in the words of the expected column. Any other widget gives its class name, so a
// failed comparison shows where the focus went.
QString focusName(Fixture &f) {
    QWidget *focus = QApplication::focusWidget();
    if (focus == &f) return "form";
    if (f.Memo1->hasFocus()) return "memo";
    if (f.ok->hasFocus()) return "ok";
    return focus ? focus->metaObject()->className() : "nothing";
}

} // namespace

class AboutControlsTest : public QObject {
    Q_OBJECT

private slots:
    void gradient_data();
    void gradient();
    void strip();
    void buttonLooks_data();
    void buttonLooks();
    void memoText();
    void memoIsReadOnlyButCopyable();
    void memoCentresEveryLine();
    void memoWrapsAtSpaces();
    void memoEdgeAndCursor();
    void keyboardAndMouse_data();
    void keyboardAndMouse();
    void firTree();
};

// Row i of n has the colour start + (stop - start) * (i + 1) / n for each channel, rounded down.
// From 0 to 128 over 36 rows, row 0 is 3.6 and gives 3, and row 35 is exactly 128. The start
// colour itself therefore does not appear in these rows.
void AboutControlsTest::gradient_data() {
    QTest::addColumn<QColor>("start");
    QTest::addColumn<QColor>("stop");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<QPair<int, QColor>>>("expected"); // row and its colour
    using Rows = QList<QPair<int, QColor>>;
    const QColor black(0, 0, 0), gray(128, 128, 128);
    QTest::newRow("black to grey")
        << black << gray << 36
        << Rows{{0, QColor(3, 3, 3)},    {1, QColor(7, 7, 7)},        {2, QColor(10, 10, 10)},
                {3, QColor(14, 14, 14)}, {34, QColor(124, 124, 124)}, {35, gray}};
    // The final value is rounded, not the step: 128 - 3.6 = 124.4 gives 124, where a step cut to 3
    // would give 125.
    QTest::newRow("grey to black rounds down too") << gray << black << 36
                                                   << Rows{{0, QColor(124, 124, 124)},
                                                           {1, QColor(120, 120, 120)},
                                                           {34, QColor(3, 3, 3)},
                                                           {35, black}};
    // Each channel runs by itself: in row 0 red rises to 10 + 240 / 3 = 90 while green falls from
    // 200 to 133.
    QTest::newRow("channels apart")
        << QColor(10, 200, 0) << QColor(250, 0, 100) << 3
        << Rows{{0, QColor(90, 133, 33)}, {1, QColor(170, 66, 66)}, {2, QColor(250, 0, 100)}};
    QTest::newRow("one row is the stop colour") << black << gray << 1 << Rows{{0, gray}};
}

void AboutControlsTest::gradient() {
    QFETCH(QColor, start);
    QFETCH(QColor, stop);
    QFETCH(int, rows);
    using Rows = QList<QPair<int, QColor>>;
    QFETCH(Rows, expected);
    // Larger than the rectangle on all four sides, so that painting past an edge would show on the
    // white.
    QImage image(12, rows + 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRect r(3, 2, 5, rows);
    {
        // The block ends the painter before the image is read.
        QPainter p(&image);
        DrawVerticalGradient(p, r, start, stop);
    }
    for (const auto &[row, color] : expected)
        for (int x = r.left(); x <= r.right(); ++x)
            QCOMPARE(QColor(image.pixel(x, r.top() + row)), color);
    // Nothing outside the rectangle.
    for (int x = 0; x < image.width(); ++x) {
        // The rows just above and below are checked over the image's whole width, corners
        // included.
        QCOMPARE(at(image, x, r.top() - 1), 0xFFFFFFu);
        QCOMPARE(at(image, x, r.bottom() + 1), 0xFFFFFFu);
    }
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QCOMPARE(at(image, r.left() - 1, y), 0xFFFFFFu);
        QCOMPARE(at(image, r.right() + 1, y), 0xFFFFFFu);
    }
}

void AboutControlsTest::strip() {
    Fixture f;
    f.Panel2->SetVisible(true);
    // The panel is 593 wide and its rings take 2 pixels on each side, which leaves 589. Of the
    // stored bounds only the height of 36 survives the alignment.
    QCOMPARE(f.RzBackground1->geometry(), QRect(2, 2, 589, 36));
    const QImage strip = grabOf(f.RzBackground1);
    for (int y = 0; y < 36; ++y) {
        // The same formula as in gradient_data: y = 0 gives 3 and y = 35 gives 128.
        const QRgb level = grey(128 * (y + 1) / 36);
        for (int x = 0; x < 589; ++x)
            if (at(strip, x, y) != level)
                QFAIL(qPrintable(QString("row %1, column %2").arg(y).arg(x)));
    }
    // On the panel, within its rings, beside and under the button.
    const QImage panel = grabOf(f.Panel2);
    // The strip's first and last pixels on the panel: it begins at (2, 2) and ends at (2 + 588, 2
    // + 35).
    QCOMPARE(at(panel, 2, 2), grey(3));
    QCOMPARE(at(panel, 590, 37), grey(128));
    // The button covers rows 8 to 32 of the panel, so row 36 below it shows the strip's row 34,
    // which is 124.
    QCOMPARE(at(panel, 564, 36), grey(124));
    // The first row below the strip is the panel's own black; the next two points are the inner
    // ring to the left and right of the strip.
    QCOMPARE(at(panel, 2, 38), 0u);
    QCOMPARE(at(panel, 1, 2), 0x808080u);
    QCOMPARE(at(panel, 591, 2), 0xFFFFFFu);

    // Scaled with its panel, it still fills the inside's width.
    f.Panel2->ScaleBy(5, 4);
    // 593 * 5 / 4 = 741.25 and 353 * 5 / 4 = 441.25, both rounded down.
    QCOMPARE(f.Panel2->size(), QSize(741, 441));
    // The rings don't scale, so the width is 741 - 4 = 737, not the 736 that scaling 589 would
    // give. The height is 36 * 5 / 4 = 45.
    QCOMPARE(f.RzBackground1->geometry(), QRect(2, 2, 737, 45));
}

void AboutControlsTest::buttonLooks_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("focused");
    QTest::newRow("normal") << "" << false << false;
    // The first Tab goes to the memo and the second to the button.
    QTest::newRow("focused") << "tab tab" << false << true;
    QTest::newRow("held by the mouse") << "press" << true << true;
    // With the pointer outside, the button looks released although the mouse still holds it; the
    // focus it got from the press stays.
    QTest::newRow("held, pointer out") << "press out" << false << true;
    QTest::newRow("held, pointer back in") << "press out in" << true << true;
    QTest::newRow("Space held") << "tab tab space-down" << true << true;
    QTest::newRow("right button held") << "right-press" << false << false;
}

void AboutControlsTest::buttonLooks() {
    QFETCH(QString, script);
    QFETCH(bool, pressed);
    QFETCH(bool, focused);
    Fixture f;
    QVERIFY(f.open());
    // Taken before the script runs, as the unpressed look that the caption's place is compared
    // with.
    const QImage normal = grabOf(f.ok);
    User user(f);
    user.run(script);
    QCOMPARE(f.ok->hasFocus(), focused);
    const QImage image = grabOf(f.ok);
    QCOMPARE(image.size(), QSize(41, 25));

    // Each ring by its corners and the middles of its sides.
    const QRgb dark = 0;
    // The outer ring is black in each state. The two inside it have lit top and left sides, 106
    // and 42, which turn black when pressed.
    const QRgb light[] = {dark, pressed ? dark : grey(106), pressed ? dark : grey(42)};
    for (int i = 0; i < 3; ++i) {
        // Ring i lies i pixels inside the 41 by 25 button: ring 1 runs from (1, 1) to (39, 23).
        const int l = i, t = i, r = 40 - i, b = 24 - i;
        // The top right and bottom left corners belong to the dark sides, so the light ends one
        // pixel short of them: in ring 1 at (38, 1) and (1, 22).
        const struct {
            int x, y;
            QRgb color;
        } points[] = {{l, t, light[i]},     {20, t, light[i]},   {l, 12, light[i]}, {r, t, dark},
                      {l, b, dark},         {20, b, dark},       {r, 12, dark},     {r, b, dark},
                      {r - 1, t, light[i]}, {l, b - 1, light[i]}};
        for (const auto &p : points)
            QVERIFY2(at(image, p.x, p.y) == p.color,
                     qPrintable(QString("ring %1 at (%2, %3)").arg(i).arg(p.x).arg(p.y)));
    }

    // The caption is centred on the area five pixels inside, and moves when pressed.
    const QRect caption = inkBox(image, image.rect());
    const QRect normalCaption = inkBox(normal, normal.rect());
    // Ink is measured, not the text's full line height, so the vertical centre gets a little more
    // room than the horizontal one.
    QVERIFY(qAbs(normalCaption.center().x() - 20) <= 1);
    QVERIFY(qAbs(normalCaption.center().y() - 12) <= 2);
    // Pressing moves the caption one pixel right and down, without changing its size.
    QCOMPARE(caption, pressed ? normalCaption.translated(1, 1) : normalCaption);

    // The dotted focus rectangle, four pixels inside.
    const QRect focusRect(4, 4, 33, 17);
    for (int y = 3; y <= 21; ++y) {
        for (int x = 3; x <= 37; ++x) {
            const bool onOutline =
                focusRect.contains(x, y) && !focusRect.adjusted(1, 1, -1, -1).contains(x, y);
            // Every second pixel of the outline is white, counted by x + y: (4, 4) is a dot and
            // (5, 4) is not. White anywhere else in this area fails too, as does a dot without the
            // focus.
            const bool dot = focused && onOutline && (x + y) % 2 == 0;
            QVERIFY2((at(image, x, y) == 0xFFFFFF) == dot,
                     qPrintable(QString("focus dot at (%1, %2)").arg(x).arg(y)));
        }
    }
}

void AboutControlsTest::memoText() {
    Fixture f;
    QCOMPARE(f.Memo1->Lines(), AboutLines);
    // Text ends each line with a newline, the last one included, while join puts them only between
    // lines.
    QCOMPARE(f.Memo1->Text(), AboutLines.join('\n') + '\n');
}

void AboutControlsTest::memoIsReadOnlyButCopyable() {
    Fixture f;
    QVERIFY(f.open());
    User(f).run("tab");
    QVERIFY(f.Memo1->hasFocus());
    const QString text = f.Memo1->Text();
    // A known text for the paste attempt, and a marker that shows later whether Ctrl+X changed the
    // clipboard.
    QGuiApplication::clipboard()->setText("pasted");
    QWindow *window = f.windowHandle();
    for (Qt::Key k : {Qt::Key_T, Qt::Key_Y, Qt::Key_P, Qt::Key_E})
        QTest::keyClick(window, k);
    for (Qt::Key k : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return})
        QTest::keyClick(window, k);
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    // With everything selected, the cut and the delete that follow would empty the memo if it took
    // edits. The selection also has to outlast them, as Ctrl+C below copies the whole text.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_Delete);
    QCOMPARE(f.Memo1->Text(), text);
    // Cutting took nothing, so what is there next comes from copying.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("pasted"));
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    // A drag across the first line, from beyond its ends, selects it whole.
    const auto inMemo = [&](int x, int y) { return f.Memo1->mapTo(&f, QPoint(x, y)); };
    // Height 12 lies in the first line. The columns 10 and 490 of the 497 pixel wide memo are
    // beyond the centred text, so the drag covers all of it.
    QTest::mousePress(window, Qt::LeftButton, {}, inMemo(10, 12));
    QTest::mouseMove(window, inMemo(250, 12));
    QTest::mouseMove(window, inMemo(490, 12));
    QTest::mouseRelease(window, Qt::LeftButton, {}, inMemo(490, 12));
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    // The copied line keeps its trailing space but has no newline.
    QCOMPARE(QGuiApplication::clipboard()->text(), AboutLines[0]);
}

void AboutControlsTest::memoCentresEveryLine() {
    Fixture f;
    QVERIFY(f.open());
    const QImage image = grabOf(f.Memo1);
    // Cuts off the 2 pixel edge on each side, 497 - 4 by 265 - 4, so the coordinates below count
    // from the inner area.
    const QList<QRect> lines = inkLines(image.copy(2, 2, 493, 261));
    // A text line too wide for the box would wrap into several, so more lines of ink than lines of
    // text are accepted.
    QVERIFY2(lines.size() >= AboutLines.size(), qPrintable(QString::number(lines.size())));
    for (const QRect &line : lines) {
        // Both halves of the inner width, 493 pixels, around the ink.
        const int left = line.left(), right = 492 - line.right();
        QVERIFY2(qAbs(left - right) <= 3,
                 qPrintable(QString("line at %1: %2 | %3").arg(line.top()).arg(left).arg(right)));
    }
    for (const QScrollBar *bar : f.Memo1->findChildren<QScrollBar *>())
        QVERIFY(!bar->isVisible());
}

// Each word alone fits the box, no two words together do: every piece is one whole word,
// centred.
void AboutControlsTest::memoWrapsAtSpaces() {
    const QStringList words = {"Приятной", "Вам", "работы!"};
    // The same name, height and style as in memoObject, so the widths measured here hold for the
    // memo. The colour has no effect on them.
    QFont font = ToQFont({"MS Sans Serif", -16, fsBold, Qt::black});
    const QFontMetrics metrics(font);
    int widest = 0, narrowestPair = INT_MAX;
    for (int i = 0; i < words.size(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(words[i]));
        if (i > 0)
            narrowestPair =
                std::min(narrowestPair, metrics.horizontalAdvance(words[i - 1] + " " + words[i]));
    }
    const int width = widest + 20; // room for the edge and a margin
    // The test means something only if no pair of neighbouring words fits, so this is checked
    // before the memo is built.
    QVERIFY(width < narrowestPair);
    // The space after the last word must not push that word off centre. The "x" is a text line of
    // its own and accounts for the one extra line of ink expected below.
    MemoFixture f({0, 0, width, 120}, {words.join(' ') + ' ', "x"});
    f.show();
    // Being exposed is enough here, as the test sends no keys and needs no focus.
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QImage image = grabOf(f.Memo1);
    const QList<QRect> lines = inkLines(image.copy(2, 2, width - 4, 116));
    QCOMPARE(lines.size(), words.size() + 1);
    for (int i = 0; i < words.size(); ++i) {
        // Ink about as wide as one word's advance shows that the piece is the whole word and not a
        // part of it.
        QVERIFY2(qAbs(lines[i].width() - metrics.horizontalAdvance(words[i])) <= 3,
                 qPrintable(words[i]));
        // The inner area is width - 4 wide, so its last column is width - 5.
        const int left = lines[i].left(), right = width - 5 - lines[i].right();
        QVERIFY2(qAbs(left - right) <= 3, qPrintable(words[i]));
    }
}

void AboutControlsTest::memoEdgeAndCursor() {
    Fixture f;
    QVERIFY(f.open());
    const QImage image = grabOf(f.Memo1);
    // The last column and row of the 497 by 265 memo.
    const int r = 496, b = 264;
    // Two rings, each with a darker top and left and a lighter bottom and right: shadow and
    // highlight outside, dark and light inside. The top right and bottom left corners take the
    // lighter colour, as (r, 0) and (0, b) show. The black starts at (2, 2).
    const QRgb shadow = 0x808080, highlight = 0xFFFFFF, dark = 0x404040, light = 0xD4D0C8;
    const struct {
        int x, y;
        QRgb color;
    } points[] = {
        {0, 0, shadow},    {200, 0, shadow},  {0, 100, shadow},    {r - 1, 0, shadow},
        {r, 0, highlight}, {0, b, highlight}, {200, b, highlight}, {r, 100, highlight},
        {r, b, highlight}, {1, 1, dark},      {200, 1, dark},      {1, 100, dark},
        {r - 1, 1, light}, {1, b - 1, light}, {200, b - 1, light}, {r - 1, 100, light},
        {2, 2, 0},         {r - 2, b - 2, 0},
    };
    for (const auto &p : points)
        QVERIFY2(at(image, p.x, p.y) == p.color, qPrintable(QString("(%1, %2)").arg(p.x).arg(p.y)));

    // The points lie on the outer ring, on the inner ring, in the text and near the far corner.
    // childAt gives null where no child lies, and there the memo's own cursor counts.
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 100), QPoint(248, 30), QPoint(480, 250)}) {
        QWidget *under = f.Memo1->childAt(p);
        QCOMPARE((under ? under : f.Memo1)->cursor().shape(), Qt::IBeamCursor);
    }
    QCOMPARE(f.ok->cursor().shape(), Qt::PointingHandCursor);
}

// Each row gives a script and the state it leaves: handler calls, focus and whether the panel is
// open. A click closes the panel, and the focus then goes back to the form, so one click pairs
// with "form" and false.
void AboutControlsTest::keyboardAndMouse_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("open");
    // Enter goes to the default button unless the memo has the focus.
    QTest::newRow("Enter, focus on the window") << "enter" << 1 << "form" << false;
    QTest::newRow("Enter on the button") << "tab tab enter" << 1 << "form" << false;
    QTest::newRow("keypad Enter") << "tab tab keypad-enter" << 1 << "form" << false;
    QTest::newRow("Enter in the memo") << "tab enter" << 0 << "memo" << true;
    QTest::newRow("Enter after a click into the memo") << "memo-click enter" << 0 << "memo" << true;
    QTest::newRow("Enter with Shift, Ctrl or Alt")
        << "shift-enter ctrl-enter alt-enter" << 0 << "form" << true;
    QTest::newRow("Enter with the panel hidden") << "hide enter" << 0 << "form" << false;
    // The first Enter hides the panel, and a hidden default button doesn't take the second, so the
    // count stays at 1.
    QTest::newRow("Enter again after closing") << "enter enter" << 1 << "form" << false;
    // Tried with the focus on the window and then on the button; it neither clicks nor closes the
    // panel.
    QTest::newRow("Escape") << "escape tab tab escape" << 0 << "ok" << true;
    // Space clicks only the focused button, on its release.
    QTest::newRow("Space on the button") << "tab tab space" << 1 << "form" << false;
    // Tab moves the focus on from the button to the memo, so the key comes up there and the button
    // must drop its half-finished click.
    QTest::newRow("Space held while Tab moves on")
        << "tab tab space-down tab space-up" << 0 << "memo" << true;
    QTest::newRow("Space in the memo") << "tab space" << 0 << "memo" << true;
    QTest::newRow("Space on the window") << "space" << 0 << "form" << true;
    QTest::newRow("Shift+Space on the button") << "tab tab shift-space" << 1 << "form" << false;
    QTest::newRow("Ctrl+Space on the button") << "tab tab ctrl-space" << 1 << "form" << false;
    // Alt+Space is the window menu's.
    QTest::newRow("Alt+Space on the button") << "tab tab alt-space" << 0 << "ok" << true;
    // The mouse clicks on a release inside after a left press inside.
    QTest::newRow("click") << "press release" << 1 << "form" << false;
    // The press alone moves the focus to the button, and the click waits for the release.
    QTest::newRow("press gives the focus") << "press" << 0 << "ok" << true;
    QTest::newRow("press, leave, release outside") << "press out release" << 0 << "ok" << true;
    QTest::newRow("press, leave, come back, release")
        << "press out in release" << 1 << "form" << false;
    // The other buttons do nothing: the focus stays where it was, so Enter stays the memo's.
    QTest::newRow("right and middle clicks")
        << "tab right-click middle-click enter" << 0 << "memo" << true;
    QTest::newRow("right and middle clicks from the window")
        << "right-click middle-click" << 0 << "form" << true;
    // Tab reaches only the memo and the button, and only while they are shown.
    QTest::newRow("Tab cycles") << "tab tab tab" << 0 << "memo" << true;
    QTest::newRow("Shift+Tab from the window") << "backtab" << 0 << "ok" << true;
    QTest::newRow("Shift+Tab cycles") << "tab backtab" << 0 << "ok" << true;
    QTest::newRow("closing takes the focus back") << "tab hide" << 0 << "form" << false;
    QTest::newRow("Tab with the panel hidden")
        << "tab tab hide tab backtab" << 0 << "form" << false;
    // After closing and reopening, the Tab order starts again at the memo.
    QTest::newRow("Tab after reopening") << "hide show tab" << 0 << "memo" << true;
}

void AboutControlsTest::keyboardAndMouse() {
    QFETCH(QString, script);
    QFETCH(int, clicks);
    QFETCH(QString, focus);
    QFETCH(bool, open);
    Fixture f;
    QVERIFY(f.open());
    // Declared after the fixture, so that it is destroyed first and can still release a held
    // button, even when a comparison below returns early.
    User user(f);
    user.run(script);
    QCOMPARE(f.clicks, clicks);
    QCOMPARE(f.Panel2->Visible(), open);
    QCOMPARE(focusName(f), focus);
}

// Checks the icon by a few fixed points, its free margin, its colours and its outline, rather than
// against a stored copy.
void AboutControlsTest::firTree() {
    const QImage image = QImage(":/FirTree.xpm").convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(32, 32));
    const QRgb ground = 0xD4D0C8;
    QSet<QRgb> treeColours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // No pixel may be transparent, as the background is part of the picture.
            QCOMPARE(qAlpha(image.pixel(x, y)), 255);
            const QRgb c = at(image, x, y);
            // The parts that must stay background: the two bottom rows, column 0, and above row 23
            // also columns 1 and 31.
            if (y >= 30 || x == 0 || (y < 23 && (x < 2 || x > 30)))
                QVERIFY2(c == ground, qPrintable(QString("(%1, %2)").arg(x).arg(y)));
            // The star's centre in row 2 lies outside these rows, so the yellow expected below has
            // to come from the tree itself.
            if (y >= 5 && y <= 23) treeColours << c;
        }
    }
    QCOMPARE(at(image, 16, 2), 0xFFFF00u); // the star's heart
    QCOMPARE(at(image, 0, 0), ground);
    for (QRgb bauble : {0xFF0000u, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu})
        QVERIFY(treeColours.contains(bauble));
    // The tree widens downwards: its green spans about 3 pixels at the top, 25 at the bottom.
    const auto greenWidth = [&](int y) {
        // A row without green gives -1 - 32 + 1 = -32, which fails the lower bounds below.
        int first = 32, last = -1;
        for (int x = 0; x < 32; ++x) {
            const QRgb c = at(image, x, y);
            // Green has to exceed twice the red and twice the blue by more than 20. A pure (0,
            // 128, 0) passes; yellow and cyan don't, as 255 is less than 530. Only the outermost
            // green pixels count, so a bauble between them doesn't narrow the row.
            if (qGreen(c) > 2 * qRed(c) + 20 && qGreen(c) > 2 * qBlue(c) + 20) {
                first = std::min(first, x);
                last = x;
            }
        }
        return last - first + 1;
    };
    QVERIFY(greenWidth(5) >= 2 && greenWidth(5) <= 4);
    QVERIFY(greenWidth(23) >= 23 && greenWidth(23) <= 27);
}

// Makes a main with a QApplication, which widgets, focus and the clipboard need.
QTEST_MAIN(AboutControlsTest)
#include "tst_aboutcontrols.moc"
