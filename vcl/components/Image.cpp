#include "Image.h"

#include "Picture.h"

#include <QPainter>

namespace vcl {

TImage::TImage(QWidget *parent) : TControl(parent) {}

void TImage::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Picture")) {
        // A picture compiled into the program, by its file name. Only its header is read here;
        // it is decoded when first drawn, after the window has been shown.
        const QString file = value.ToString();
        m_path = QStringLiteral(":/") + file;
        m_picture = QPixmap();
        if (!IsPicture(m_path)) throw EReadError(QStringLiteral("no picture %1").arg(file));
    } else {
        TControl::SetProperty(name, value, form);
    }
}

const QPixmap &TImage::Picture() const {
    if (m_picture.isNull() && !m_path.isEmpty())
        m_picture = QPixmap::fromImage(ReadPicture(m_path));
    return m_picture;
}

void TImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(0, 0, Picture());
}

} // namespace vcl
