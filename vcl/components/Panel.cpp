/*
 * Draws a filled rectangle with up to two nested bevels and reports the area left inside them. The
 * bevel properties read from the form feed both InsideRect and paintEvent, so a change to how
 * rings are measured has to be made in both.
 */
#include "Panel.h"

#include <QAccessible>
#include <QPainter>

namespace vcl {

namespace {

TBevelCut bevelCut(const DfmValue &value) {
    return value.ToEnum<TBevelCut>({{"bvNone", TBevelCut::None},
                                    {"bvLowered", TBevelCut::Lowered},
                                    {"bvRaised", TBevelCut::Raised}});
}

} // namespace

TPanel::TPanel(QWidget *parent) : TControl(parent) {
    // Qt then clears nothing beforehand, so paintEvent has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPanel::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("BevelOuter")) {
        m_bevelOuter = bevelCut(value);
    } else if (name == QLatin1String("BevelInner")) {
        m_bevelInner = bevelCut(value);
    } else if (name == QLatin1String("BevelWidth")) {
        m_bevelWidth = value.ToInt();
    } else {
        TControl::SetProperty(name, value, form);
    }
}

QRect TPanel::InsideRect() const {
    const int rings = (m_bevelOuter != TBevelCut::None) + (m_bevelInner != TBevelCut::None);
    // With both bevels on and a width of 2 the frame is 4, and a 100 x 50 panel leaves 92 x 42.
    const int frame = rings * m_bevelWidth;
    return rect().adjusted(frame, frame, -frame, -frame);
}

void TPanel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), Color());
    DrawBevel(p, DrawBevel(p, rect(), m_bevelOuter, m_bevelWidth), m_bevelInner, m_bevelWidth);
}

int TPanel::AccessibleRole() const {
    return OnClick ? TControl::AccessibleRole() : QAccessible::Grouping;
}

} // namespace vcl
