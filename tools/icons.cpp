// Writes the program icon as PNGs for the desktop's icon theme: at its own size and enlarged
// without blurring, so that every size shows the pixels of the one XPM.
//
// Usage: tikarol_icons INPUT.xpm OUTPUT SIZE...
// OUTPUT is a path in which every "%1" stands for the size, e.g. "hicolor/%1x%1/apps/tikarol.png".

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

int fail(const QString &message) {
    std::fprintf(stderr, "tikarol_icons: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc < 4) return fail(QStringLiteral("usage: tikarol_icons INPUT.xpm OUTPUT SIZE..."));

    const QString input = QString::fromLocal8Bit(argv[1]);
    QImage source(input);
    if (source.isNull()) return fail(QStringLiteral("cannot read %1").arg(input));
    // XPM gives an indexed image; 32-bit pixels keep colour and transparency exact in the PNG.
    source = source.convertToFormat(QImage::Format_ARGB32);

    const QString output = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&ok);
        // Making it smaller would drop pixels of the drawing.
        if (!ok || size < source.width() || size < source.height())
            return fail(QStringLiteral("bad size %1: at least %2 x %3 wanted")
                            .arg(QString::fromLocal8Bit(argv[i]))
                            .arg(source.width())
                            .arg(source.height()));

        // Nearest neighbour: every pixel of the result is one pixel of the source, no blending.
        const QImage icon =
            source.size() == QSize(size, size)
                ? source
                : source.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const QString path = output.arg(size);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail(QStringLiteral("cannot make the folder of %1").arg(path));
        if (!icon.save(path, "PNG")) return fail(QStringLiteral("cannot write %1").arg(path));
    }
    return 0;
}
