#include "Application.h"

#include "Accessibility.h"
#include "Dialogs.h"
#include "Dispatch.h"
#include "EndRequests.h"
#include "Environment.h"
#include "MouseCapture.h"
#include "Picture.h"
#include "WindowText.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>

namespace vcl {

TApplication *Application = nullptr;

QString InitialTitle(const QString &executablePath) {
    const qsizetype slash =
        std::max(executablePath.lastIndexOf('/'), executablePath.lastIndexOf('\\'));
    QString name = executablePath.mid(slash + 1);
    const qsizetype dot = name.indexOf('.');
    if (dot >= 0) name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

namespace {

// Enlarges its picture pixel by pixel, and only when a size is asked for: the window manager is
// offered the one drawn size, and start-up makes no copies.
class EnlargingIconEngine : public QIconEngine {
public:
    explicit EnlargingIconEngine(const QPixmap &picture) : m_picture(picture) {}
    QIconEngine *clone() const override { return new EnlargingIconEngine(m_picture); }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {m_picture.size()}; }
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override {
        return size == m_picture.size()
                   ? m_picture
                   : m_picture.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

private:
    QPixmap m_picture;
};

} // namespace

QIcon EnlargedIcon(const QPixmap &picture) {
    return QIcon(new EnlargingIconEngine(picture));
}

QString ErrorMessage(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString ErrorText(std::exception_ptr error) {
    QString text = ErrorMessage(error);
    if (!text.isEmpty() && text.back() > QChar('.')) text += '.';
    return text;
}

TApplication::TApplication()
    : m_title(InitialTitle(QCoreApplication::applicationFilePath())),
      m_icon(EnlargedIcon(QPixmap::fromImage(ReadPicture(QStringLiteral(":/MAINICON.xpm"))))) {
    Application = this;
    SetErrorHandler([this](std::exception_ptr error) { HandleException(error); });
    QGuiApplication::setWindowIcon(m_icon);
    InstallAccessibility();
    // Only a termination request ends the loop, never the last window going away.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    m_endRequests =
        std::make_unique<platform::EndRequests>([this] { Terminate(); }, [this] { EndSession(); });
}

TApplication::~TApplication() {
    m_forms.clear();
    m_endRequests.reset();
    if (Application == this) {
        Application = nullptr;
        SetErrorHandler({});
    }
}

int TApplication::Execute(const std::function<void()> &program) {
    try {
        program();
    } catch (...) {
        m_forms.clear();
        ErrorBox::Show(nullptr, QStringLiteral("Application Error"),
                       ErrorMessage(std::current_exception()));
        return 1;
    }
    return m_exitCode;
}

void TApplication::Run() {
    TForm *form = MainForm();
    if (!form) return;
    switch (Environment::LaunchRequest()) {
    case ShowCommand::MinimizedNoActive:
        form->ShowFirst(TWindowState::wsMinimized);
        break;
    case ShowCommand::Maximized:
        form->ShowFirst(TWindowState::wsMaximized);
        break;
    default:
        form->ShowFirst(TWindowState::wsNormal);
        break;
    }
    // A quit request fetched by a loop of a handler's own before this loop runs, such as that of
    // an error box shown by FormShow, ended only that loop: this one fetches it again.
    if (m_terminating) postQuit();
    m_exitCode = QCoreApplication::exec();
    m_forms.clear();
}

void TApplication::Terminate() {
    if (m_terminating) return;
    m_terminating = true;
    postQuit();
}

void TApplication::postQuit() {
    // Posted, so that the handler that asked runs to its end first. It ends every loop running
    // when it is fetched.
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TApplication::EndSession() {
    // The desktop may end the process once told that the session ends: no quit request is
    // queued behind other messages, the loop stops at its next pass. Told again, as every
    // window of the program is, it stops it again, which changes nothing.
    m_terminating = true;
    QCoreApplication::exit(0);
}

void TApplication::Minimize() {
    TForm *form = MainForm();
    if (!form || form->Minimized()) return;
    form->Minimize();
}

void TApplication::Restore() {
    TForm *form = MainForm();
    if (!form || !form->Minimized()) return;
    form->setWindowState(form->windowState() & ~Qt::WindowMinimized);
    form->raise();
    form->activateWindow();
}

void TApplication::SetTitle(const QString &title) {
    if (title == m_title) return;
    m_title = title;
    if (TForm *form = MainForm()) SetWindowText(form, title);
}

void TApplication::HandleException(std::exception_ptr error) {
    MouseCapture::instance().end();
    if (QWidget *grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
    ErrorBox::Show(MainForm(), m_title, ErrorText(error));
}

} // namespace vcl
