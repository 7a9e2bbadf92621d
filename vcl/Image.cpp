/*
 * Loads a picture named in the form description from the Qt resources, throwing EReadError where
 * that fails, and paints it unscaled from the top-left corner; other properties go on to TControl.
 */
#include "Image.h"

#include <QPainter>

namespace vcl {

TImage::TImage(QWidget *parent) : TControl(parent) {}

void TImage::SetProperty(const QString &name, const DfmValue &value, const Published &form) {
    if (name == QLatin1String("Picture")) {
        // A picture compiled into the program, by its file name.
        const QString file = value.ToString();
        if (!m_picture.load(QStringLiteral(":/") + file))
            throw EReadError(QStringLiteral("no picture %1").arg(file));
    } else {
        TControl::SetProperty(name, value, form);
    }
}

void TImage::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.drawPixmap(0, 0, m_picture);
}

} // namespace vcl
