#include "Unit1.h"

#include "Application.h"
#include "Countdown.h"
#include "Environment.h"
#include "Spoken.h"

#include <algorithm>
#include <array>

TForm1 *Form1 = nullptr;

TForm1::TForm1() : TForm(QStringLiteral("TForm1"), QStringLiteral(":/Unit1.dfm")) {}

void TForm1::Publish(vcl::Published &p) {
    p.Field("Timer", Timer);
    p.Field("Panel1", Panel1);
    p.Field("Days", Days);
    p.Field("RzLEDDisplay1", RzLEDDisplay1);
    p.Field("Hours", Hours);
    p.Field("RzLEDDisplay2", RzLEDDisplay2);
    p.Field("Minutes", Minutes);
    p.Field("RzLEDDisplay3", RzLEDDisplay3);
    p.Field("Seconds", Seconds);
    p.Field("Label1", Label1);
    p.Field("Label2", Label2);
    p.Field("Label3", Label3);
    p.Field("Label4", Label4);
    p.Field("ButPan", ButPan);
    p.Field("x1", x1);
    p.Field("x2", x2);
    p.Field("m2", m2);
    p.Field("m1", m1);
    p.Field("Label5", Label5);
    p.Field("Panel2", Panel2);
    p.Field("Image1", Image1);
    p.Field("Label6", Label6);
    p.Field("Label7", Label7);
    p.Field("Memo1", Memo1);
    p.Field("q2", q2);
    p.Field("q1", q1);
    p.Field("ok", ok);
    p.Field("RzBackground1", RzBackground1);

    p.Handler("FormShow", this, &TForm1::FormShow);
    p.Handler("TimerTimer", this, &TForm1::TimerTimer);
    p.Handler("x1MouseMove", this, &TForm1::x1MouseMove);
    p.Handler("x2Click", this, &TForm1::x2Click);
    p.Handler("ButPanMouseMove", this, &TForm1::ButPanMouseMove);
    p.Handler("m1MouseMove", this, &TForm1::m1MouseMove);
    p.Handler("m2Click", this, &TForm1::m2Click);
    p.Handler("q1MouseMove", this, &TForm1::q1MouseMove);
    p.Handler("q2Click", this, &TForm1::q2Click);
    p.Handler("okClick", this, &TForm1::okClick);
}

void TForm1::Loaded() {
    TForm::Loaded();
    // The board reads as the headline and the time left in words, worked out only when a screen
    // reader asks, so it is not told of every second. Its displays, read one by one, would give
    // bare digits and colons that may come from two different seconds, so they are left out.
    for (vcl::TRzLEDDisplay *display :
         {Days, RzLEDDisplay1, Hours, RzLEDDisplay2, Minutes, RzLEDDisplay3, Seconds})
        display->Accessible.LeftOut = true;
    // The counts of the last tick, each over its display. Until the first tick, which makes the
    // board what a screen reader takes for the focus, there is no count of the time left: the
    // board says nothing rather than "0 дней 0 часов ...". Each takes the room of its longest
    // form, so that the words keep their places as they count.
    std::array<int, 4> longest{};
    for (unsigned n = 0; n < 60; ++n) {
        const auto counts = SpokenCounts(n, n, n, n);
        for (std::size_t i = 0; i < counts.size(); ++i)
            longest[i] = std::max(longest[i], int(QString::fromStdString(counts[i]).size()));
    }
    Panel1->Accessible.Name = Label5->Caption();
    Panel1->Accessible.Value = [this, longest]() -> QList<vcl::AccessibleData::Piece> {
        if (!m_left) return {};
        const auto counts =
            SpokenCounts(m_left->Days, m_left->Hours, m_left->Minutes, m_left->Seconds);
        return {{QString::fromStdString(counts[0]), Days, longest[0]},
                {QString::fromStdString(counts[1]), Hours, longest[1]},
                {QString::fromStdString(counts[2]), Minutes, longest[2]},
                {QString::fromStdString(counts[3]), Seconds, longest[3]}};
    };
    // Opened, the about panel is what a screen reader takes for the focus: it says its name and
    // then its text, one paragraph whose lines end in spaces.
    Panel2->Accessible.Description = [this] { return Memo1->Lines().join(QString()); };
    Panel2->SetAccessibleFocusable(true);
}

// At the first show, and again whenever the primary screen changes its size or place under the
// window.
void TForm1::FormShow(vcl::TObject *) {
    SetBounds(vcl::Screen->Left(), vcl::Screen->Top(), vcl::Screen->Width(), vcl::Screen->Height());
    Panel1->SetLeft((Width() - Panel1->Width()) / 2);
    Panel1->SetTop((Height() - Panel1->Height()) / 2);
    Panel2->SetLeft((Width() - Panel2->Width()) / 2);
    Panel2->SetTop((Height() - Panel2->Height()) / 2);
    ButPan->SetLeft(Width() - ButPan->Width() - 10);
}

void TForm1::TimerTimer(vcl::TObject *) {
    const vcl::LocalTime now = vcl::LocalNow();
    const TCountdownTexts texts =
        ComputeCountdown(now.month, now.day, now.hour, now.minute, now.second);
    if (texts.BeforeDecember) vcl::Application->Terminate();
    Days->SetCaption(QString::fromStdString(texts.DaysText));
    Hours->SetCaption(QString::fromStdString(texts.HoursText));
    Minutes->SetCaption(QString::fromStdString(texts.MinutesText));
    Seconds->SetCaption(QString::fromStdString(texts.SecondsText));
    vcl::Application->SetTitle(Days->Caption() + "d:" + Hours->Caption() +
                               "h:" + Minutes->Caption() + "m:" + Seconds->Caption() + "s");
    m_left = texts.Counts;
    // From the first count on, a screen reader hears the board as the window's focus: when the
    // window is activated, it says the time left.
    Panel1->SetAccessibleFocusable(true);
}

// The window buttons: a grey picture over a green one; hiding the grey one lights the button.

void TForm1::x1MouseMove(vcl::TObject *, vcl::TShiftState, int, int) {
    x1->SetVisible(false);
}

void TForm1::x2Click(vcl::TObject *) {
    vcl::Application->Terminate();
}

void TForm1::ButPanMouseMove(vcl::TObject *, vcl::TShiftState, int, int) {
    x1->SetVisible(true);
    m1->SetVisible(true);
    q1->SetVisible(true);
}

void TForm1::m1MouseMove(vcl::TObject *, vcl::TShiftState, int, int) {
    m1->SetVisible(false);
}

void TForm1::m2Click(vcl::TObject *) {
    m1->SetVisible(true);
    vcl::Application->Minimize();
}

void TForm1::q1MouseMove(vcl::TObject *, vcl::TShiftState, int, int) {
    q1->SetVisible(false);
}

// The about panel.

void TForm1::q2Click(vcl::TObject *) {
    Panel2->SetVisible(true);
}

void TForm1::okClick(vcl::TObject *) {
    Panel2->SetVisible(false);
}
