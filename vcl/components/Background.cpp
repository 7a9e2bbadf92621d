#include "Background.h"

#include <QPainter>

namespace vcl {

TRzBackground::TRzBackground(QWidget *parent) : TControl(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TRzBackground::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Align")) {
        m_alignTop = value.ToEnum<bool>({{"alNone", false}, {"alTop", true}});
    } else if (name == QLatin1String("Active")) {
        m_active = value.ToBool();
    } else if (name == QLatin1String("ShowGradient")) {
        m_showGradient = value.ToBool();
    } else if (name == QLatin1String("ShowImage") || name == QLatin1String("ShowTexture")) {
        // Only the gradient is drawn; a description asking for more must not pass unnoticed.
        if (value.ToBool()) throw EReadError(QStringLiteral("a strip shows no picture or texture"));
    } else if (name == QLatin1String("ImageStyle")) {
        value.ToEnum<int>({{"isCenter", 0}});
    } else if (name == QLatin1String("GradientColorStart")) {
        m_start = ToColor(value);
    } else if (name == QLatin1String("GradientColorStop")) {
        m_stop = ToColor(value);
    } else {
        TControl::SetProperty(name, value, form);
    }
}

void TRzBackground::Loaded() {
    align();
    TControl::Loaded();
}

void TRzBackground::ScaleBy(int m, int d) {
    TControl::ScaleBy(m, d);
    // The parent has been scaled first; its inside need not be the scaled own width.
    align();
}

void TRzBackground::align() {
    const TControl *parent = ParentControl();
    if (!m_alignTop || !parent) return;
    const QRect inside = parent->InsideRect();
    SetBounds(inside.left(), inside.top(), inside.width(), Height());
}

void TRzBackground::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (m_active && m_showGradient)
        DrawVerticalGradient(p, rect(), m_start, m_stop);
    else
        p.fillRect(rect(), Color());
}

} // namespace vcl
