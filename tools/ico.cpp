// Writes a Windows icon file holding one image, 24-bit colour with a 1-bit transparency mask, made
// from a picture Qt can read. The build makes MAINICON.ico from resources/MAINICON.xpm this way,
// so the Windows icon always has the window icon's pixels.
//
//     tikarol_ico PICTURE ICON

#include <QByteArray>
#include <QImage>
#include <QSaveFile>
#include <QString>

#include <cstdint>
#include <cstdio>

namespace {

void put8(QByteArray &out, unsigned value) {
    out.append(static_cast<char>(value & 0xFF));
}

void put16(QByteArray &out, unsigned value) {
    put8(out, value);
    put8(out, value >> 8);
}

void put32(QByteArray &out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Bitmap rows are padded to whole 32-bit words.
int rowBytes(int width, int bitsPerPixel) {
    return (width * bitsPerPixel + 31) / 32 * 4;
}

// The image as an icon directory entry points to it: a BITMAPINFOHEADER, the colour rows and
// then the mask rows, both bottom-up. Transparent pixels are black with their mask bit set.
QByteArray iconImage(const QImage &image) {
    const int width = image.width();
    const int height = image.height();
    const int colourRow = rowBytes(width, 24);
    const int maskRow = rowBytes(width, 1);
    QByteArray colours(colourRow * height, '\0');
    QByteArray mask(maskRow * height, '\0');
    for (int y = 0; y < height; ++y) {
        const int row = height - 1 - y;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) == 0) {
                char *bits = mask.data() + row * maskRow + x / 8;
                *bits = static_cast<char>(*bits | (0x80 >> (x % 8)));
                continue;
            }
            char *colour = colours.data() + row * colourRow + x * 3;
            colour[0] = static_cast<char>(qBlue(pixel));
            colour[1] = static_cast<char>(qGreen(pixel));
            colour[2] = static_cast<char>(qRed(pixel));
        }
    }

    QByteArray out;
    put32(out, 40); // biSize
    put32(out, width);
    put32(out, 2 * height); // colour bitmap and mask together
    put16(out, 1);          // biPlanes
    put16(out, 24);         // biBitCount
    put32(out, 0);          // BI_RGB
    put32(out, colours.size() + mask.size());
    for (int unused = 0; unused < 4; ++unused) // resolution and palette: none
        put32(out, 0);
    return out + colours + mask;
}

QByteArray iconFile(const QImage &image) {
    const QByteArray bitmap = iconImage(image);
    const int directorySize = 6 + 16;
    QByteArray out;
    put16(out, 0);             // reserved
    put16(out, 1);             // an icon, not a cursor
    put16(out, 1);             // one image
    put8(out, image.width());  // 256 is written as 0
    put8(out, image.height()); // likewise
    put8(out, 0);              // no palette
    put8(out, 0);              // reserved
    put16(out, 1);             // planes
    put16(out, 24);            // bits per pixel
    put32(out, bitmap.size());
    put32(out, directorySize);
    return out + bitmap;
}

int fail(const char *message, const char *name) {
    std::fprintf(stderr, "tikarol_ico: %s: %s\n", name, message);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tikarol_ico PICTURE ICON\n");
        return 2;
    }
    const QImage picture(QString::fromLocal8Bit(argv[1]));
    if (picture.isNull()) return fail("cannot read the picture", argv[1]);
    if (picture.width() > 256 || picture.height() > 256)
        return fail("an icon image is at most 256 x 256", argv[1]);
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const int alpha = qAlpha(image.pixel(x, y)); alpha != 0 && alpha != 255)
                return fail("a 1-bit mask cannot hold a partly transparent pixel", argv[1]);

    // Written whole or not at all, so a failed run leaves no icon that looks up to date.
    QSaveFile file(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = iconFile(image);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return fail("cannot write the icon", argv[2]);
    return 0;
}
