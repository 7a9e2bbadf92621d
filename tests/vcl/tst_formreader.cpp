/*
 * Builds forms from text and checks what reaches the objects: values, events, parents and stacking
 * order; for faulty texts it checks the whole message with its file name and line. Fixture
 * publishes one panel field and two handlers of different signatures, against which the reader
 * matches the names in the text. withBox wraps the lines under test in a valid form, which fixes
 * the line numbers the messages name.
 */
#include "Forms.h"
#include "Label.h"
#include "Panel.h"

#include <QTest>

using namespace vcl;

namespace {

// A form with one panel field and one handler of each kind.
class Fixture : public TForm {
public:
    Fixture() : TForm("TFixture", {}) {}
    TPanel *Box = nullptr;
    int shows = 0;
    // Counts its calls, so that a test can tell that the event really leads to this object.
    void FormShow(TObject *) { ++shows; }
    // Its parameters differ from FormShow's, so each handler fits one event and not the other.
    void BoxMove(TObject *, TShiftState, int, int) {}

protected:
    void Publish(Published &p) override {
        p.Field("Box", Box);
        p.Handler("FormShow", this, &Fixture::FormShow);
        p.Handler("BoxMove", this, &Fixture::BoxMove);
    }
};

QString withBox(const QString &formLines, const QString &boxLines, const QString &more = {}) {
    return "object F: TFixture\n" + formLines + "  object Box: TPanel\n" + boxLines + "  end\n" +
           more + "end\n";
}

} // namespace

class FormReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsValues();
    void stacksPanelsAboveOtherControls();
    void faults_data();
    void faults();
};

void FormReaderTest::readsValues() {
    Fixture f;
    // The caption tests every way to write a string: a doubled quote is one quote, #1044 is the
    // character code of "Д", and "+" carries on over the line break, which gives "It's Дay".
    f.Build(withBox("  OnShow = FormShow\n",
                    "    Left = -8\n    Top = $10\n    Width = 30\n    Height = 20\n"
                    "    Color = clAqua\n    Visible = False\n    OnMouseMove = BoxMove\n",
                    "  object L: TLabel\n    Caption = 'It''s '#1044'a'\n"
                    "      + 'y'\n    Font.Style = [fsBold, fsItalic]\n    Font.Height = -19\n"
                    "    ParentFont = False\n  end\n"),
            "fixture.dfm");
    QVERIFY(f.Box);
    // "$10" is hexadecimal, hence the 16.
    QCOMPARE(QRect(f.Box->Left(), f.Box->Top(), f.Box->Width(), f.Box->Height()),
             QRect(-8, 16, 30, 20));
    QCOMPARE(f.Box->Color(), QColor(0, 255, 255));
    QVERIFY(!f.Box->Visible());
    QVERIFY(f.Box->OnMouseMove);
    QVERIFY(f.OnShow);
    f.OnShow(&f);
    QCOMPARE(f.shows, 1);
    // No field is published for the label, so it can be reached only by searching the client area.
    auto *label = f.Client()->findChild<TLabel *>();
    QVERIFY(label);
    QCOMPARE(label->Name(), QString("L"));
    QCOMPARE(label->Caption(), QString("It's Дay"));
    QCOMPARE(label->Font().Style, unsigned(fsBold | fsItalic));
    QCOMPARE(label->Font().Height, -19);
    // The logical parent is the form, even though the label is found beneath Client().
    QCOMPARE(label->ParentControl(), &f);
}

void FormReaderTest::stacksPanelsAboveOtherControls() {
    Fixture f;
    f.Build(withBox("  object Before: TLabel\n  end\n", "", "  object After: TLabel\n  end\n"),
            "fixture.dfm");
    // Qt keeps child widgets in stacking order, the lowest first. Box is read between the two
    // labels but must come last; children that are not controls are passed over.
    QList<QString> order;
    for (QObject *child : f.Client()->children())
        if (auto *c = dynamic_cast<TControl *>(child)) order << c->Name();
    QCOMPARE(order, (QList<QString>{"Before", "After", "Box"})); // bottom to top
}

void FormReaderTest::faults_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown class")
        << "object F: TFixture\n  object Box: TPanel\n  end\n  object X: TWidget\n  end\nend\n"
        << "fixture.dfm:4: unknown class TWidget";
    QTest::newRow("unknown property") << withBox("", "    Colour = clBlack\n")
                                      << "fixture.dfm:3: Colour: unknown property 'Colour'";
    QTest::newRow("unknown value") << withBox("", "    BevelInner = bvSunken\n")
                                   << "fixture.dfm:3: BevelInner: unknown value 'bvSunken'";
    QTest::newRow("unknown colour")
        << withBox("", "    Color = clPink\n") << "fixture.dfm:3: Color: unknown colour 'clPink'";
    QTest::newRow("unknown handler") << withBox("  OnShow = FormHide\n", "")
                                     << "fixture.dfm:2: OnShow: unknown handler 'FormHide'";
    QTest::newRow("handler of another event")
        << withBox("", "    OnMouseMove = FormShow\n")
        << "fixture.dfm:3: OnMouseMove: handler FormShow does not take this event";
    QTest::newRow("wrong kind of value")
        << withBox("", "    Left = 'ten'\n") << "fixture.dfm:3: Left: integer expected";
    QTest::newRow("field of another class")
        << "object F: TFixture\n  object Box: TLabel\n  end\nend\n"
        << "fixture.dfm:2: Box: field Box does not hold this class";
    // The lack is noticed only when the form closes, so the message names the line of its "end".
    QTest::newRow("field without object") << "object F: TFixture\nend\n"
                                          << "fixture.dfm:2: no object for field Box";
    QTest::newRow("name twice") << withBox("", "", "  object Box: TPanel\n  end\n")
                                << "fixture.dfm:4: a second object named Box";
    QTest::newRow("another form class")
        << "object F: TOther\nend\n"
        << "fixture.dfm:1: the form is of class TFixture, not TOther";
    QTest::newRow("missing end") << "object F: TFixture\n  object Box: TPanel\n"
                                 << "fixture.dfm:3: 'end' expected";
    QTest::newRow("missing picture")
        << withBox("", "", "  object Pic: TImage\n    Picture = 'nothere.xpm'\n  end\n")
        << "fixture.dfm:5: Picture: no picture nothere.xpm";
    QTest::newRow("unterminated string")
        << withBox("", "    Caption = 'open\n") << "fixture.dfm:3: unterminated string";
}

void FormReaderTest::faults() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    // A new form for each row, so nothing of a partly read one carries over.
    Fixture f;
    try {
        f.Build(text, "fixture.dfm");
        QFAIL("read without an error");
    } catch (const EReadError &e) {
        // Only EReadError is accepted; any other exception leaves this function and fails the row.
        QCOMPARE(e.Message(), message);
    }
}

QTEST_MAIN(FormReaderTest)
#include "tst_formreader.moc"
