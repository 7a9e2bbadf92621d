#pragma once

#include "Control.h"

namespace vcl {

// A strip filled with a gradient from top to bottom, optionally laid along the top of its
// parent's inside.
class TRzBackground : public TControl {
public:
    explicit TRzBackground(QWidget *parent);

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;
    void Loaded() override;
    void ScaleBy(int m, int d) override;
    // Decoration only.
    bool AccessibleShown() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void align();

    bool m_alignTop = false;
    bool m_active = true;
    bool m_showGradient = true;
    QColor m_start = Qt::black;
    QColor m_stop = Qt::black;
};

} // namespace vcl
