#pragma once

#include "Control.h"

namespace vcl {

// A button that the form clicks on Enter while it is the default button and shown.
class IDefaultButton {
public:
    virtual ~IDefaultButton() = default;
    virtual bool Default() const = 0;
    virtual void Click() = 0;
};

// A push button drawn on its parent's colour: a left click released inside it, or Space on it
// while it has the focus, raises OnClick; as the default button it also takes the form's Enter.
class TRzButton : public TControl, public IDefaultButton {
public:
    explicit TRzButton(QWidget *parent);

    bool IsWindowed() const override { return true; }

    QString Caption() const { return m_caption; }
    bool Default() const override { return m_default; }
    // Raises OnClick.
    void Click() override;

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;

protected:
    void FontChanged() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool pressed() const { return (m_mouseDown && m_mouseInside) || m_spaceDown; }

    QString m_caption;
    QFont m_qfont;
    bool m_default = false;
    bool m_mouseDown = false;
    bool m_mouseInside = false;
    bool m_spaceDown = false;
};

} // namespace vcl
