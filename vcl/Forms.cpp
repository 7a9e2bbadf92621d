#include "Forms.h"

#include "Application.h"
#include "Environment.h"
#include "FormReader.h"
#include "Platform.h"
#include "PropertyEcho.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include <cmath>
#include <utility>

namespace vcl {

namespace {

TScreen theScreen;

// The height of "0" in the window font that the layout was designed in, "MS Sans Serif", for a
// character height in pixels: 13, 16 and 19 at 96, 120 and 144 pixels per inch. A substitute
// face measures otherwise (Liberation Sans 12 where it gives 13), so it is not asked.
int designFontTextHeight(int characterHeight) {
    return characterHeight + 2;
}

} // namespace

TScreen *Screen = &theScreen;

int TScreen::Left() const {
    return Environment::PrimaryScreenGeometry().left();
}
int TScreen::Top() const {
    return Environment::PrimaryScreenGeometry().top();
}
int TScreen::Width() const {
    return Environment::PrimaryScreenGeometry().width();
}
int TScreen::Height() const {
    return Environment::PrimaryScreenGeometry().height();
}

TForm::TForm(const QString &className, const QString &resource)
    : TControl(nullptr), m_className(className), m_resource(resource),
      m_scroller(new QScrollArea(this)), m_client(new QWidget) {
    m_parentFont = false;
    m_scroller->setFrameShape(QFrame::NoFrame);
    m_scroller->setFocusPolicy(Qt::NoFocus);
    m_scroller->setWidgetResizable(true);
    m_scroller->setWidget(m_client);
    m_scroller->viewport()->setMouseTracking(true);
    m_client->setMouseTracking(true);
    m_client->installEventFilter(this);
    // Until the description gives its client size: nothing measures the window for one.
    resize(640, 480);
    // A keyboard focus that leaves the controls, such as that of a panel that closes, leaves
    // assistive technology the focus of the window's own.
    m_focusWatch =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (!now || now == this) AccessibleFocusMayMove(true);
        });
}

// The scroll area fills the window; placed by hand, as a layout would ask it for a size hint
// measured in the font, which would start the font system before the window is shown.
void TForm::resizeEvent(QResizeEvent *event) {
    m_scroller->setGeometry(rect());
    TControl::resizeEvent(event);
}

TForm::~TForm() {
    // The controls that go away with the window take the keyboard focus with them, after this
    // destructor has run.
    disconnect(m_focusWatch);
}

void TForm::Build() {
    QFile file(m_resource);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw EReadError(QStringLiteral("%1: cannot be read").arg(m_resource));
    Build(QString::fromUtf8(file.readAll()), QFileInfo(m_resource).fileName());
}

void TForm::Build(const QString &text, const QString &source) {
    Publish(m_published);
    {
        FontHold hold;
        ReadForm(*this, text, source);
    }
    // Queued, so that a window shown straight after is mapped before the fonts are loaded.
    QMetaObject::invokeMethod(
        this, [this] { BringFontsIn(); }, Qt::QueuedConnection);
}

void TForm::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("ClientWidth")) {
        resize(value.ToInt(), height());
    } else if (name == QLatin1String("ClientHeight")) {
        resize(width(), value.ToInt());
    } else if (name == QLatin1String("BorderStyle")) {
        m_borderless = value.ToEnum<bool>({{"bsNone", true}, {"bsSizeable", false}});
    } else if (name == QLatin1String("FormStyle")) {
        m_stayOnTop = value.ToEnum<bool>({{"fsStayOnTop", true}, {"fsNormal", false}});
    } else if (name == QLatin1String("PixelsPerInch")) {
        if (value.ToInt() != 96)
            throw EReadError(QStringLiteral("the layout is made at 96 pixels per inch"));
    } else if (name == QLatin1String("TextHeight")) {
        m_textHeight = value.ToInt();
    } else if (name == QLatin1String("OldCreateOrder")) {
        value.ToBool();
    } else if (name == QLatin1String("OnShow")) {
        OnShow = form.NotifyEvent(value.ToIdentifier());
    } else if (name == QLatin1String("Visible") || name == QLatin1String("OnClick") ||
               name == QLatin1String("OnMouseMove")) {
        TComponent::SetProperty(name, value, form);
    } else {
        TControl::SetProperty(name, value, form);
    }
}

void TForm::Loaded() {
    Qt::WindowFlags flags = Qt::Window;
    if (m_borderless) flags |= Qt::FramelessWindowHint;
    if (m_stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    QPalette palette = m_client->palette();
    palette.setColor(QPalette::Window, Color());
    m_client->setPalette(palette);
    m_client->setAutoFillBackground(true);
    m_scroller->viewport()->setPalette(palette);
    SetWindowText(this, Application ? Application->Title() : QString());

    // The layout is made for TextHeight, the height of "0" in the window font as designed; on a
    // screen whose text is larger or smaller, everything grows or shrinks with that height.
    const int textHeight = designFontTextHeight(
        int(std::lround(std::abs(Font().Height) * Environment::PixelsPerInch() / 96.0)));
    if (m_textHeight > 0 && textHeight != m_textHeight) ScaleBy(textHeight, m_textHeight);
    TControl::Loaded();
}

void TForm::ScaleBy(int m, int d) {
    resize(MulDiv(width(), m, d), MulDiv(height(), m, d));
    for (TControl *child : Controls())
        child->ScaleBy(m, d);
}

void TForm::ShowFirst(TWindowState state) {
    if (state != TWindowState::wsMinimized && Environment::PrimaryScreenGeometry().isEmpty()) {
        // No monitor (switched off, a lid closed, one being plugged in): a window laid out for no
        // size would never be seen. Queued, so that Qt has taken in every change of its screens.
        if (m_waitingForScreen) return;
        m_waitingForScreen = true;
        Environment::WatchPrimaryScreen(this, [this, state] {
            QMetaObject::invokeMethod(
                this,
                [this, state] {
                    if (!m_waitingForScreen || Environment::PrimaryScreenGeometry().isEmpty())
                        return;
                    m_waitingForScreen = false;
                    ShowFirst(state);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    switch (state) {
    case TWindowState::wsMinimized:
        m_holdOnShow = true;
        platform::ShowMinimizedWithoutActivating(this);
        break;
    case TWindowState::wsMaximized:
        showMaximized();
        break;
    case TWindowState::wsNormal:
        // Where a window manager places the windows, full screen asked for before the first map
        // keeps it from fitting the window into the work area beside its panels; on Wayland,
        // where no client can keep itself above the others, it is also what covers them.
        // FormShow still sets the geometry, which is all that counts where the window manager
        // knows no full screen. Elsewhere Qt's full screen would take the bounds of its own
        // screen instead of those that FormShow was given.
        if (platform::PlacedByWindowManager()) setWindowState(windowState() | Qt::WindowFullScreen);
        show();
        break;
    }
    if (m_stayOnTop && windowHandle()) windowHandle()->installEventFilter(this);
    QuietPropertyEcho(this);
}

void TForm::Minimize() {
    if (!platform::MinimizeAsTaskbarDoes(this)) setWindowState(windowState() | Qt::WindowMinimized);
}

bool TForm::Minimized() const {
    return windowState() & Qt::WindowMinimized;
}

void TForm::runOnShow() {
    m_onShowRan = true;
    if (OnShow) Dispatch([this] { OnShow(this); });
}

void TForm::showEvent(QShowEvent *event) {
    // A restore from the taskbar comes as a spontaneous show: the window was only uncovered.
    if (event->spontaneous() || m_holdOnShow) return;
    runOnShow();
}

void TForm::changeEvent(QEvent *event) {
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) AccessibleFocusMayMove(true);
    if (event->type() == QEvent::WindowStateChange && !Minimized() && !m_onShowRan) {
        // Started minimised: the first restore is the window's first real showing.
        m_holdOnShow = false;
        setAttribute(Qt::WA_ShowWithoutActivating, false);
        runOnShow();
    }
    TControl::changeEvent(event);
}

void TForm::closeEvent(QCloseEvent *event) {
    // Every close request ends the program; the window stays until the loop has ended.
    event->ignore();
    if (Application) Application->Terminate();
}

void TForm::keyPressEvent(QKeyEvent *event) {
    // Only an Enter that the focused control left alone reaches the form.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // findChildren takes every widget for a control: each is asked what it is.
        for (QWidget *control : m_client->findChildren<QWidget *>()) {
            auto *button = dynamic_cast<IDefaultButton *>(control);
            if (button && button->Default() && control->isVisible() && control->isEnabled()) {
                event->accept();
                button->Click();
                return;
            }
        }
    }
    TControl::keyPressEvent(event);
}

bool TForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose) {
        // Back on the screen, first or after a minimise: the window manager has taken the
        // window's states again.
        const bool exposed = windowHandle()->isExposed();
        if (exposed && !m_exposed) platform::RestateAbove(this);
        m_exposed = exposed;
    } else if (watched == m_client && event->type() == QEvent::ChildAdded) {
        static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
    } else if (watched != m_client && watched->parent() == m_client) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            updateScrollRange();
            AccessibleFocusMayMove(false);
            break;
        default:
            break;
        }
    }
    return TControl::eventFilter(watched, event);
}

void TForm::updateScrollRange() {
    // Only what reaches past the right or bottom edge can be scrolled to, never what lies beyond
    // the left or top edge.
    int right = 0, bottom = 0;
    for (TControl *child : Controls()) {
        if (!child->Visible()) continue;
        right = std::max(right, child->Left() + child->Width());
        bottom = std::max(bottom, child->Top() + child->Height());
    }
    m_client->setMinimumSize(right, bottom);
}

TControl *TForm::AccessibleFocus() const {
    const QWidget *keyboard = QApplication::focusWidget();
    if (!isActiveWindow() || (keyboard && keyboard != this && isAncestorOf(keyboard)))
        return nullptr;
    // Depth first in the order of creation: a later control lies above an earlier one. Every
    // widget is a QWidget to findChildren, controls or not.
    TControl *found = nullptr;
    for (QWidget *widget : m_client->findChildren<QWidget *>()) {
        auto *control = dynamic_cast<TControl *>(widget);
        if (control && control->AccessibleFocusable() && control->isVisible()) found = control;
    }
    return found;
}

// Told once all that moved it is done: after Qt has given the keyboard focus on an activation,
// and after its own news of the window's activation, which readers speak first.
void TForm::AccessibleFocusMayMove(bool again) {
    m_tellAgain = m_tellAgain || again;
    if (m_tellPending) return;
    m_tellPending = true;
    QMetaObject::invokeMethod(
        this, [this] { tellAccessibleFocus(); }, Qt::QueuedConnection);
}

void TForm::tellAccessibleFocus() {
    m_tellPending = false;
    const bool again = std::exchange(m_tellAgain, false);
    TControl *focus = AccessibleFocus();
    if (focus == m_toldFocus && !again) return;
    m_toldFocus = focus;
    if (!focus) return;
    QAccessibleEvent event(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

int TForm::AccessibleRole() const {
    return QAccessible::Window;
}

} // namespace vcl
