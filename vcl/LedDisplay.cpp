/*
 * Paints a caption as a row of segment characters, one Unicode code point to a cell from the left.
 * SetProperty takes the colours, cell count and spacing from the form description, CellRect
 * derives a cell's place from the last two, and paintEvent scales the segment shapes into it.
 * Characters past the last cell are not drawn.
 */
#include "LedDisplay.h"

#include "LedSegments.h"

#include <QAccessible>
#include <QPainter>
#include <QPolygonF>

namespace vcl {

TRzLEDDisplay::TRzLEDDisplay(QWidget *parent) : TControl(parent) {
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRzLEDDisplay::SetCaption(const QString &caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    repaint();
}

QRect TRzLEDDisplay::CellRect(int i) const {
    const int frame = m_lowered ? 1 : 0;
    const QRect area = rect().adjusted(frame + m_spacing, frame + m_spacing, -frame - m_spacing,
                                       -frame - m_spacing);
    // A cell and its gap take an equal share of the width inside the frame: 102 wide with frame 1,
    // spacing 2 and 4 cells gives (96 - 4) / 4 = 23, so the cells start at 3, 28, 53 and 78.
    const int cellWidth = (area.width() - m_spacing * (m_cells - 2)) / m_cells;
    return {area.left() + i * (cellWidth + m_spacing), area.top(), cellWidth, area.height()};
}

void TRzLEDDisplay::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Caption")) {
        m_caption = value.ToString();
    } else if (name == QLatin1String("DisplayCells")) {
        m_cells = value.ToInt();
        // CellRect divides by this count.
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

void TRzLEDDisplay::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), m_backColor);
    if (m_lowered)
        DrawRing(p, rect(), *ColorByName(QStringLiteral("clBtnShadow")),
                 *ColorByName(QStringLiteral("clBtnHighlight")));
    p.setPen(Qt::NoPen);
    // With both colours the same, as by default, unlit segments would not show against the fill
    // and are skipped.
    const bool drawUnlit = m_offColor != m_backColor;
    const auto &shapes = led::SegmentShapes();
    const QList<uint> characters = m_caption.toUcs4();
    for (int i = 0; i < m_cells; ++i) {
        const QRect cell = CellRect(i);
        const led::SegmentMask lit = i < characters.size() ? led::LitSegments(characters[i]) : 0;
        if (!lit && !drawUnlit) continue;
        // Scales first, then moves; setTransform replaces the previous cell's transform instead of
        // adding to it.
        p.setTransform(QTransform::fromScale(cell.width() / led::DesignWidth,
                                             cell.height() / led::DesignHeight) *
                       QTransform::fromTranslate(cell.left(), cell.top()));
        for (unsigned s = 0; s < led::SegmentCount; ++s) {
            const bool on = lit & (led::SegmentMask{1} << s);
            if (!on && !drawUnlit) continue;
            p.setBrush(on ? m_onColor : m_offColor);
            const auto &shape = shapes[s];
            p.drawPolygon(shape.data(), static_cast<int>(shape.size()));
        }
    }
}

int TRzLEDDisplay::AccessibleRole() const {
    return QAccessible::StaticText;
}

} // namespace vcl
