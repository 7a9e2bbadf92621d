#include "Label.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QPainter>

namespace vcl {

TLabel::TLabel(QWidget *parent) : TControl(parent) {
    m_parentColor = true;
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLabel::SetCaption(const QString &caption) {
    if (caption == m_caption) return;
    m_caption = caption;
    adjustSize();
    update();
}

void TLabel::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Caption")) {
        m_caption = value.ToString();
    } else if (name == QLatin1String("AutoSize")) {
        m_autoSize = value.ToBool();
    } else if (name == QLatin1String("Transparent")) {
        m_transparent = value.ToBool();
        setAttribute(Qt::WA_OpaquePaintEvent, !m_transparent);
    } else {
        TControl::SetProperty(name, value, form);
    }
}

void TLabel::FontChanged() {
    m_qfont = ToQFont(Font());
    adjustSize();
    update();
}

void TLabel::adjustSize() {
    if (!m_autoSize || !FontReady()) return;
    const QFontMetrics metrics(m_qfont);
    resize(metrics.horizontalAdvance(m_caption), metrics.height());
}

void TLabel::paintEvent(QPaintEvent *) {
    QPainter p(this);
    if (!m_transparent) p.fillRect(rect(), Color());
    if (!FontReady()) return;
    p.setFont(m_qfont);
    p.setPen(Font().Color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_caption);
}

int TLabel::AccessibleRole() const {
    return QAccessible::StaticText;
}

} // namespace vcl
