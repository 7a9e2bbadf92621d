#include "LedDisplay.h"

#include <QAccessible>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>

namespace vcl {

TRzLEDDisplay::TRzLEDDisplay(QWidget *parent) : TControl(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRzLEDDisplay::SetCaption(const QString &caption) {
    if (caption == m_caption) return;
    // Only the cells whose character changed: in nine ticks of ten one cell of Seconds.
    const QList<uint> before = m_caption.toUcs4(), after = caption.toUcs4();
    QRect changed;
    for (int i = 0; i < m_cells; ++i) {
        const uint was = i < before.size() ? before[i] : 0, is = i < after.size() ? after[i] : 0;
        if (was != is) changed |= CellRect(i);
    }
    m_caption = caption;
    if (!changed.isEmpty()) repaint(changed);
}

QRect TRzLEDDisplay::CellRect(int i) const {
    const int frame = m_lowered ? 1 : 0;
    const QRect area = rect().adjusted(frame + m_spacing, frame + m_spacing, -frame - m_spacing,
                                       -frame - m_spacing);
    // cells - 2, not the cells - 1 gaps between them, is the display's own measure: the last
    // cell runs through the right margin to the display's edge (short of it by the remainder),
    // leaving black on the left, top and bottom only. A two-cell display of 209 x 217 has its
    // cells over columns 2-103 and 106-207; with cells - 1 they would be 2-102 and 105-205.
    const int cellWidth = (area.width() - m_spacing * (m_cells - 2)) / m_cells;
    return {area.left() + i * (cellWidth + m_spacing), area.top(), cellWidth, area.height()};
}

void TRzLEDDisplay::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Caption")) {
        m_caption = value.ToString();
    } else if (name == QLatin1String("DisplayCells")) {
        m_cells = value.ToInt();
        if (m_cells < 1) throw EReadError(QStringLiteral("a display needs at least one cell"));
    } else if (name == QLatin1String("SegSpacing")) {
        m_spacing = value.ToInt();
    } else if (name == QLatin1String("SegOnColor")) {
        m_onColor = ToColor(value);
    } else if (name == QLatin1String("SegOffColor")) {
        m_offColor = ToColor(value);
    } else if (name == QLatin1String("BackColor")) {
        m_backColor = ToColor(value);
    } else if (name == QLatin1String("BorderOuter")) {
        m_lowered = value.ToEnum<bool>({{"fsNone", false}, {"fsLowered", true}});
    } else {
        TControl::SetProperty(name, value, form);
    }
}

namespace {

// The pixels a mask covers, as rectangles: the runs of each row, a run that continues one of the
// row above the same width taking that rectangle one row further down.
std::vector<QRect> CoveredRects(const QImage &mask) {
    std::vector<QRect> rects;
    std::vector<size_t> above; // the rectangles that ended on the row above, left to right
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *row = mask.constScanLine(y);
        std::vector<size_t> here;
        size_t next = 0; // the first rectangle of the row above that may continue here
        for (int x = 0; x < mask.width();) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < mask.width() && row[x])
                ++x;
            while (next < above.size() && rects[above[next]].left() < left)
                ++next;
            if (next < above.size() && rects[above[next]].left() == left &&
                rects[above[next]].right() == x - 1) {
                rects[above[next]].setBottom(y);
                here.push_back(above[next++]);
            } else {
                here.push_back(rects.size());
                rects.emplace_back(left, y, x - left, 1);
            }
        }
        above = std::move(here);
    }
    return rects;
}

} // namespace

const std::vector<QRect> &TRzLEDDisplay::SegmentRects(led::Segment s, const QSize &cell) {
    if (cell != m_segmentCell) {
        m_segmentCell = cell;
        m_segmentRectsMade.fill(false);
    }
    if (!m_segmentRectsMade[s]) {
        // Filled within its bounding box only, a pixel wider on each side.
        const QTransform scale = QTransform::fromScale(cell.width() / led::DesignWidth,
                                                       cell.height() / led::DesignHeight);
        const auto &shape = led::SegmentShapes()[s];
        const QPolygonF outline(QList<QPointF>(shape.begin(), shape.end()));
        const QRect box = scale.map(outline).boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1) &
                          QRect(QPoint(), cell);
        QImage mask(box.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter p(&mask);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.setTransform(scale * QTransform::fromTranslate(-box.left(), -box.top()));
        p.drawPolygon(outline);
        p.end();
        m_segmentRects[s] = CoveredRects(mask);
        for (QRect &r : m_segmentRects[s])
            r.translate(box.topLeft());
        m_segmentRects[s].shrink_to_fit();
        m_segmentRectsMade[s] = true;
    }
    return m_segmentRects[s];
}

void TRzLEDDisplay::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    p.fillRect(event->rect(), m_backColor);
    if (m_lowered)
        DrawRing(p, rect(), *ColorByName(QStringLiteral("clBtnShadow")),
                 *ColorByName(QStringLiteral("clBtnHighlight")));
    p.setPen(Qt::NoPen);
    const bool drawUnlit = m_offColor != m_backColor;
    const QList<uint> characters = m_caption.toUcs4();
    const qreal ratio = p.device()->devicePixelRatio();
    for (int i = 0; i < m_cells; ++i) {
        const QRect cell = CellRect(i);
        if (!event->rect().intersects(cell)) continue;
        const led::SegmentMask lit = i < characters.size() ? led::LitSegments(characters[i]) : 0;
        if (!lit && !drawUnlit) continue;
        // The segments' pixels are the screen's, which on a high-resolution screen are smaller
        // than the layout's.
        const QSize pixels(qRound(cell.width() * ratio), qRound(cell.height() * ratio));
        p.setTransform(QTransform::fromTranslate(cell.left(), cell.top()));
        if (ratio != 1) p.scale(1 / ratio, 1 / ratio);
        for (unsigned s = 0; s < led::SegmentCount; ++s) {
            const bool on = lit & (led::SegmentMask{1} << s);
            if (!on && !drawUnlit) continue;
            p.setBrush(on ? m_onColor : m_offColor);
            const std::vector<QRect> &rects = SegmentRects(led::Segment(s), pixels);
            p.drawRects(rects.data(), static_cast<int>(rects.size()));
        }
    }
}

int TRzLEDDisplay::AccessibleRole() const {
    return QAccessible::StaticText;
}

} // namespace vcl
