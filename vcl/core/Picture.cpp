#include "Picture.h"

#include <QFile>

#include <cstdio>
#include <vector>

namespace vcl {

namespace {

// The quoted strings of an XPM text in order, at most limit of them, as Qt's reader of XPM files
// takes them: whatever stands between two double quotes.
std::vector<QByteArray> QuotedStrings(const QByteArray &source, qsizetype limit = -1) {
    std::vector<QByteArray> strings;
    qsizetype open = source.indexOf('"');
    while (open >= 0 && qsizetype(strings.size()) != limit) {
        const qsizetype close = source.indexOf('"', open + 1);
        if (close < 0) break;
        strings.push_back(source.mid(open + 1, close - open - 1));
        open = source.indexOf('"', close + 1);
    }
    return strings;
}

// How many strings the header's values ask for: itself, the colours and the rows; 0 when it is
// no XPM header.
qsizetype StringsNeeded(const std::vector<QByteArray> &strings) {
    int width = 0, height = 0, colours = 0, charsPerPixel = 0;
    if (strings.empty() || std::sscanf(strings.front().constData(), "%d %d %d %d", &width, &height,
                                       &colours, &charsPerPixel) != 4)
        return 0;
    if (width <= 0 || height <= 0 || colours <= 0 || charsPerPixel <= 0) return 0;
    return 1 + qsizetype(colours) + height;
}

QByteArray Contents(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsXpmText(const QByteArray &source) {
    return source.trimmed().startsWith("/* XPM */");
}

} // namespace

QImage ReadXpm(const QByteArray &source) {
    if (!IsXpmText(source)) return {};
    const std::vector<QByteArray> strings = QuotedStrings(source);
    const qsizetype needed = StringsNeeded(strings);
    // Qt's reader of an array reads as many strings as the header names, unchecked.
    if (needed == 0 || qsizetype(strings.size()) < needed) return {};
    std::vector<const char *> lines;
    lines.reserve(strings.size());
    for (const QByteArray &line : strings)
        lines.push_back(line.constData());
    return QImage(lines.data());
}

QImage ReadPicture(const QString &path) {
    return ReadXpm(Contents(path));
}

bool IsPicture(const QString &path) {
    const QByteArray source = Contents(path);
    return IsXpmText(source) && StringsNeeded(QuotedStrings(source, 1)) > 0;
}

} // namespace vcl
