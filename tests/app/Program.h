#pragma once

#include "Application.h"
#include "Unit1.h"

#include <QTest>

// The main window as start-up builds it, with an application object of its own.
struct Program {
    vcl::TApplication app;
    Program() {
        app.CreateForm(Form1);
        QCoreApplication::sendPostedEvents(); // as the event loop does first: the fonts come in
    }
    TForm1 &form() { return *Form1; }
    void show(vcl::TWindowState state = vcl::TWindowState::wsNormal) {
        form().ShowFirst(state);
        if (state != vcl::TWindowState::wsMinimized) QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }
};

// The same, shown, with the pointer resting away from the buttons, so that the first move of a
// test is a move.
struct ShownProgram : Program {
    ShownProgram() {
        show();
        QTest::mouseMove(form().windowHandle(), QPoint(1, form().height() - 1));
    }
};
