#pragma once

#include "Control.h"

namespace vcl {

// A row of LED character cells; only lit segments show.
class TRzLEDDisplay : public TControl {
public:
    explicit TRzLEDDisplay(QWidget *parent);

    QString Caption() const { return m_caption; }
    // A new text redraws the display before the call returns; the text it holds changes nothing.
    void SetCaption(const QString &caption);

    // The rectangle of cell i within the display.
    QRect CellRect(int i) const;

    int AccessibleRole() const override;
    QString AccessibleCaption() const override { return m_caption; }

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    int m_cells = 1;
    int m_spacing = 2;
    bool m_lowered = true;
    QColor m_onColor = Qt::green;
    QColor m_offColor = Qt::black;
    QColor m_backColor = Qt::black;
};

} // namespace vcl
