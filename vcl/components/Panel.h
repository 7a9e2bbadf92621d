#pragma once

#include "Control.h"

namespace vcl {

// A filled rectangle with an optional two-ring bevel; its children do not move for the frame.
class TPanel : public TControl {
public:
    explicit TPanel(QWidget *parent);

    bool IsWindowed() const override { return true; }
    QRect InsideRect() const override;
    int AccessibleRole() const override;
    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TBevelCut m_bevelOuter = TBevelCut::Raised;
    TBevelCut m_bevelInner = TBevelCut::None;
    int m_bevelWidth = 1;
};

} // namespace vcl
