/*
 * Fills the screen with a board counting down to the New Year. Publish ties the pointers and
 * handlers to their names, which Loaded relies on when it prepares the screen reader's text. Each
 * timer tick writes the counts to the displays and title, then keeps them in m_left for the spoken
 * words.
 */
#pragma once

#include "Background.h"
#include "Button.h"
#include "Countdown.h"
#include "Forms.h"
#include "Image.h"
#include "Label.h"
#include "LedDisplay.h"
#include "Memo.h"
#include "Panel.h"
#include "Timer.h"

#include <optional>

// The program's one window: the headline, the countdown board, the window buttons and the
// about panel, all declared in Unit1.dfm.
class TForm1 : public vcl::TForm {
public:
    TForm1();

    vcl::TTimer *Timer = nullptr;
    vcl::TPanel *Panel1 = nullptr;
    vcl::TRzLEDDisplay *Days = nullptr;
    vcl::TRzLEDDisplay *RzLEDDisplay1 = nullptr;
    vcl::TRzLEDDisplay *Hours = nullptr;
    vcl::TRzLEDDisplay *RzLEDDisplay2 = nullptr;
    vcl::TRzLEDDisplay *Minutes = nullptr;
    vcl::TRzLEDDisplay *RzLEDDisplay3 = nullptr;
    vcl::TRzLEDDisplay *Seconds = nullptr;
    vcl::TLabel *Label1 = nullptr;
    vcl::TLabel *Label2 = nullptr;
    vcl::TLabel *Label3 = nullptr;
    vcl::TLabel *Label4 = nullptr;
    vcl::TPanel *ButPan = nullptr;
    vcl::TImage *x1 = nullptr;
    vcl::TImage *x2 = nullptr;
    vcl::TImage *m2 = nullptr;
    vcl::TImage *m1 = nullptr;
    vcl::TLabel *Label5 = nullptr;
    vcl::TPanel *Panel2 = nullptr;
    vcl::TImage *Image1 = nullptr;
    vcl::TLabel *Label6 = nullptr;
    vcl::TLabel *Label7 = nullptr;
    vcl::TMemo *Memo1 = nullptr;
    vcl::TImage *q2 = nullptr;
    vcl::TImage *q1 = nullptr;
    vcl::TRzButton *ok = nullptr;
    vcl::TRzBackground *RzBackground1 = nullptr;

    // Takes the screen's bounds first, because centring the panels uses the resulting Width and
    // Height.
    void FormShow(vcl::TObject *Sender);
    // Recomputes from the local clock, so a late tick adds no drift: 5 December 14:07:09 gives 26
    // days 09:52:51.
    void TimerTimer(vcl::TObject *Sender);
    void x1MouseMove(vcl::TObject *Sender, vcl::TShiftState Shift, int X, int Y);
    void x2Click(vcl::TObject *Sender);
    void ButPanMouseMove(vcl::TObject *Sender, vcl::TShiftState Shift, int X, int Y);
    void m1MouseMove(vcl::TObject *Sender, vcl::TShiftState Shift, int X, int Y);
    // Shows m1 again before minimising, so that it is not still hidden when the window returns.
    void m2Click(vcl::TObject *Sender);
    void q1MouseMove(vcl::TObject *Sender, vcl::TShiftState Shift, int X, int Y);
    void q2Click(vcl::TObject *Sender);
    void okClick(vcl::TObject *Sender);

    // Dereferences the displays, Label5 and both panels, so their pointers must already be set.
    void Loaded() override;

protected:
    void Publish(vcl::Published &published) override;

private:
    // The time left at the last tick, which the board's words read.
    std::optional<TCountdownCounts> m_left;
};

// Null until CreateForm is given it.
extern TForm1 *Form1;
