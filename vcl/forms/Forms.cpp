#include "Forms.h"

#include "Accessibility.h"
#include "Button.h"
#include "Dispatch.h"
#include "Environment.h"
#include "FormClient.h"
#include "FormReader.h"
#include "WindowText.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>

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
    : TControl(nullptr), m_className(className), m_resource(resource), m_accessibleFocus(nullptr),
      m_client(new FormClient(this, [this] { AccessibleFocusMayMove(); })),
      m_placement(new WindowPlacement(this, [this] {
          // Laid out as at the first show: from the left edge of what may scroll.
          m_client->ScrollHome();
          if (OnShow) Dispatch([this] { OnShow(this); });
      })) {
    m_parentFont = false;
    m_accessibleFocus = new AccessibleFocusModel(this, m_client->Widget());
    // Until the description gives its client size: nothing measures the window for one.
    resize(640, 480);
}

TForm::~TForm() {
    // As the window goes it hides its controls and the keyboard focus leaves them, which the
    // form, no longer there, must not hear of: what watches them for it goes first. The client
    // area's widgets stay until the window takes them with it.
    delete std::exchange(m_placement, nullptr);
    delete std::exchange(m_client, nullptr);
    delete std::exchange(m_accessibleFocus, nullptr);
}

QWidget *TForm::Client() {
    return m_client ? m_client->Widget() : this;
}

void TForm::resizeEvent(QResizeEvent *event) {
    if (m_client) m_client->Fit();
    TControl::resizeEvent(event);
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
        DeferFonts deferred;
        ReadForm(*this, text, source);
    }
    // Queued, so that a window shown straight after is mapped before the fonts are loaded.
    QMetaObject::invokeMethod(
        this, [this] { ApplyDeferredFonts(); }, Qt::QueuedConnection);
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
    m_client->SetColor(Color());
    SetWindowText(this, m_owner ? m_owner->Title() : QString());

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
    m_placement->ShowFirst(state, m_stayOnTop);
}

void TForm::Minimize() {
    m_placement->Minimize();
}

bool TForm::Minimized() const {
    return windowState() & Qt::WindowMinimized;
}

void TForm::closeEvent(QCloseEvent *event) {
    // Every close request ends the program; the window stays until the loop has ended.
    event->ignore();
    if (m_owner) m_owner->Terminate();
}

void TForm::keyPressEvent(QKeyEvent *event) {
    // Only an Enter that the focused control left alone reaches the form.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // findChildren takes every widget for a control: each is asked what it is.
        for (QWidget *control : Client()->findChildren<QWidget *>()) {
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

QWidget *TForm::AccessibleFocus() const {
    return m_accessibleFocus ? m_accessibleFocus->Focus() : nullptr;
}

void TForm::AccessibleFocusMayMove() {
    if (m_accessibleFocus) m_accessibleFocus->MayMove();
}

int TForm::AccessibleRole() const {
    return QAccessible::Window;
}

} // namespace vcl
