/*
 * Shows an error through the presenter that was set or, where there is none, in a Qt message box
 * that blocks until it is closed.
 */
#include "Dialogs.h"

#include "WindowText.h"

#include <QMessageBox>

namespace vcl {

namespace {

ErrorBox::Presenter &presenter() {
    static ErrorBox::Presenter p;
    return p;
}

} // namespace

void ErrorBox::Show(QWidget *owner, const QString &caption, const QString &text) {
    if (presenter()) {
        presenter()(owner, caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, owner);
    SetWindowText(&box, caption);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// An empty presenter brings the message box back.
void ErrorBox::SetPresenter(Presenter p) {
    presenter() = std::move(p);
}

} // namespace vcl
