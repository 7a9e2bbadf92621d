#pragma once

#include "Control.h"

#include "LedSegments.h"

#include <QRect>

#include <array>
#include <vector>

namespace vcl {

// A row of LED character cells; only lit segments show.
class TRzLEDDisplay : public TControl {
public:
    explicit TRzLEDDisplay(QWidget *parent);

    QString Caption() const { return m_caption; }
    // A new text redraws the cells whose character changed before the call returns; the text it
    // holds changes nothing.
    void SetCaption(const QString &caption);

    // The rectangle of cell i within the display.
    QRect CellRect(int i) const;

    int AccessibleRole() const override;
    QString AccessibleCaption() const override { return m_caption; }

    void SetProperty(const QString &name, const DfmValue &value, const Published &form) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The pixels segment s covers in a cell of the given size in pixels of the screen, as
    // rectangles from the cell's top left corner. Filling the outline anew on every tick was two
    // thirds of a tick's work; it is filled once for each size, and the same pixels are then filled
    // as rectangles.
    const std::vector<QRect> &SegmentRects(led::Segment s, const QSize &cell);

    QSize m_segmentCell;
    std::array<std::vector<QRect>, led::SegmentCount> m_segmentRects;
    std::array<bool, led::SegmentCount> m_segmentRectsMade{};
    QString m_caption;
    int m_cells = 1;
    int m_spacing = 2;
    bool m_lowered = true;
    QColor m_onColor = Qt::green;
    QColor m_offColor = Qt::black;
    QColor m_backColor = Qt::black;
};

} // namespace vcl
