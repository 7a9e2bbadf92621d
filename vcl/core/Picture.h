#pragma once

#include <QImage>
#include <QString>

namespace vcl {

// The pictures are XPM files compiled into the program. They are read by Qt's own XPM reader
// straight from their text: asked to read a file, Qt first offers it to every image format
// plugin installed, which loads each plugin and the libraries it links (libjpeg among them).

// The picture in the XPM text source; a null image when the text is no XPM picture.
QImage ReadXpm(const QByteArray &source);

// The picture in a compiled-in (or any) file; a null image when it is missing or no XPM picture.
QImage ReadPicture(const QString &path);

// Whether the file holds an XPM picture, judged from its header without decoding the pixels.
bool IsPicture(const QString &path);

} // namespace vcl
