#pragma once

#include "Forms.h"

#include <QIcon>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace vcl {

namespace platform {
class EndRequests;
}

// The initial title: the executable's file name without folders, cut at its first ".", every
// character after the first in lower case.
QString InitialTitle(const QString &executablePath);

// The one application object: it owns the main window, shows it, runs the message loop, and
// holds the title that the window's taskbar entry shows. Needs a QApplication.
class TApplication : public QObject, public IFormOwner {
public:
    TApplication();
    ~TApplication() override;

    // Runs the program's start-up and loop; a failure before the loop runs is shown in the
    // start-up error box and gives exit code 1.
    int Execute(const std::function<void()> &program);

    void Initialize() {}
    // Creates the main window into form: form refers to it while its description is read.
    template <class T> void CreateForm(T *&form) {
        auto created = std::make_unique<T>();
        form = created.get();
        created->SetOwner(this);
        try {
            created->Build();
        } catch (...) {
            form = nullptr;
            throw;
        }
        m_forms.push_back(std::move(created));
    }
    // Shows the main window as the launcher asked, then handles messages until terminated.
    void Run();

    // Asks the message loop to end and returns; a second request changes nothing.
    void Terminate() override;
    bool Terminated() const { return m_terminating; }
    // The desktop ends the session: the loop stops at once.
    void EndSession();
    void Minimize();
    void Restore();

    QString Title() const override { return m_title; }
    void SetTitle(const QString &title);
    QIcon Icon() const { return m_icon; }
    // The first window created.
    TForm *MainForm() const { return m_forms.empty() ? nullptr : m_forms.front().get(); }

    // The default error handling: shows the error over the main window; the program goes on.
    void HandleException(std::exception_ptr error);

private:
    void postQuit();

    std::vector<std::unique_ptr<TForm>> m_forms;
    QString m_title;
    QIcon m_icon;
    bool m_terminating = false;
    int m_exitCode = 0;
    std::unique_ptr<platform::EndRequests> m_endRequests;
};

extern TApplication *Application;

// An icon of the picture at its own size and at whole multiples of it, enlarged without blurring.
QIcon EnlargedIcon(const QPixmap &picture);

// The message of an error.
QString ErrorMessage(std::exception_ptr error);
// The text the error box shows for an error: its message with a "." added where it does not end
// in one or in a character before it.
QString ErrorText(std::exception_ptr error);

} // namespace vcl
