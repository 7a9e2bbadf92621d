/*
 * Translates a form description's colours and fonts into Qt's and paints bevels and gradients in
 * whole pixels. DrawBevel nests the rings of DrawRing and takes its two colours from the table in
 * ColorByName. The gradient and MulDiv do their own rounding, because C++ integer division cuts
 * toward zero. The list of font families and the check for missing fonts are made once and kept
 * for the rest of the run.
 */
#include "Graphics.h"

#include "Faces.h"
#include "Report.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>

#include <cstdlib>
#include <utility>

namespace vcl {

std::optional<QColor> ColorByName(const QString &name) {
    static const std::pair<const char *, QRgb> colors[] = {
        {"clBlack", qRgb(0, 0, 0)},           {"clMaroon", qRgb(128, 0, 0)},
        {"clGreen", qRgb(0, 128, 0)},         {"clOlive", qRgb(128, 128, 0)},
        {"clNavy", qRgb(0, 0, 128)},          {"clPurple", qRgb(128, 0, 128)},
        {"clTeal", qRgb(0, 128, 128)},        {"clGray", qRgb(128, 128, 128)},
        {"clSilver", qRgb(192, 192, 192)},    {"clRed", qRgb(255, 0, 0)},
        {"clLime", qRgb(0, 255, 0)},          {"clYellow", qRgb(255, 255, 0)},
        {"clBlue", qRgb(0, 0, 255)},          {"clFuchsia", qRgb(255, 0, 255)},
        {"clAqua", qRgb(0, 255, 255)},        {"clWhite", qRgb(255, 255, 255)},
        {"clBtnFace", qRgb(212, 208, 200)},   {"clBtnHighlight", qRgb(255, 255, 255)},
        {"clBtnShadow", qRgb(128, 128, 128)}, {"cl3DDkShadow", qRgb(64, 64, 64)},
        {"cl3DLight", qRgb(212, 208, 200)},   {"clWindowFrame", qRgb(0, 0, 0)},
        {"clWindowText", qRgb(0, 0, 0)},      {"clWindow", qRgb(255, 255, 255)},
    };
    for (const auto &[colorName, rgb] : colors)
        if (name == QLatin1String(colorName)) return QColor(rgb);
    return std::nullopt;
}

namespace {

QString substituteFamily(const QString &family) {
    // Read on the first call only, so a family added later is not found here.
    static const QStringList available = QFontDatabase::families();
    // A face kept only as bitmaps at one size cannot give the layout's heights.
    if (available.contains(family, Qt::CaseInsensitive) &&
        QFontDatabase::isSmoothlyScalable(family))
        return family;
    for (const QString &candidate : platform::SubstituteFaces())
        if (available.contains(candidate, Qt::CaseInsensitive)) return candidate;
    return QStringLiteral("Sans Serif");
}

} // namespace

QFont ToQFont(const TFont &font) {
    QFont f(substituteFamily(font.Name));
    // The sign is dropped, so -11 and 11 both give 11 pixels; a height of 0 becomes 1, as Qt takes
    // no pixel size below that.
    f.setPixelSize(std::max(1, std::abs(font.Height)));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    f.setKerning(false);
    // Without a single face the system still lists its generic families, but a font resolves to
    // none of them. Asked of the first font only, which is drawn next anyway.
    static bool checked = false;
    if (!checked) {
        checked = true;
        if (QFontInfo(f).family().isEmpty())
            ReportProblem(QStringLiteral("шрифты не найдены: все надписи видны как пустые "
                                         "квадраты; установите шрифт, например Liberation Sans "
                                         "(в Debian: fonts-liberation)"));
    }
    return f;
}

void DrawRing(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight) {
    if (r.width() <= 0 || r.height() <= 0) return;
    // The first two fills stop one pixel short, which leaves the shared corners to the last two.
    // In a rectangle of one pixel they are empty, and it takes bottomRight.
    p.fillRect(r.left(), r.top(), r.width() - 1, 1, topLeft);
    p.fillRect(r.left(), r.top(), 1, r.height() - 1, topLeft);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
    p.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
}

QRect DrawBevel(QPainter &p, const QRect &r, TBevelCut cut, int width) {
    if (cut == TBevelCut::None) return r;
    // Dereferenced unchecked: both names have to stay in the table of ColorByName.
    const QColor highlight = *ColorByName(QStringLiteral("clBtnHighlight"));
    const QColor shadow = *ColorByName(QStringLiteral("clBtnShadow"));
    const bool raised = cut == TBevelCut::Raised;
    QRect inner = r;
    // Each ring takes two pixels off both dimensions: width 2 in a 10 by 10 rectangle returns 6 by
    // 6. Where the bevel is wider than the room, DrawRing paints nothing more but the rectangle
    // goes on shrinking, so the result can have a negative size.
    for (int i = 0; i < width; ++i) {
        DrawRing(p, inner, raised ? highlight : shadow, raised ? shadow : highlight);
        inner.adjust(1, 1, -1, -1);
    }
    return inner;
}

namespace {

// Takes one off the truncated quotient when there is a remainder and the signs differ: -7 / 2
// gives -3 in C++ and -4 here, while -6 / 2 stays -3.
int floorDiv(int a, int b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

} // namespace

void DrawVerticalGradient(QPainter &p, const QRect &r, const QColor &start, const QColor &stop) {
    const int n = r.height();
    // From 255 to 0 over two rows, the first gets 255 + floor(-255 / 2) = 255 - 128 = 127 and the
    // second 0. The first row is thus already one step away from start, and a single row is stop.
    // An empty rectangle never gets to the division, as the loop does not run.
    const auto channel = [n](int from, int to, int y) {
        return from + floorDiv((to - from) * (y + 1), n);
    };
    for (int y = 0; y < n; ++y) {
        const QColor c(channel(start.red(), stop.red(), y), channel(start.green(), stop.green(), y),
                       channel(start.blue(), stop.blue(), y));
        p.fillRect(r.left(), r.top() + y, r.width(), 1, c);
    }
}

int MulDiv(int value, int numerator, int denominator) {
    // Widened before multiplying, as the product may not fit an int.
    const long long product = static_cast<long long>(value) * numerator;
    // Half the denominator is added away from zero before the division truncates: -11 * 120 / 96
    // becomes (-1320 - 48) / 96 = -14, for an exact -13.75. This holds for a positive denominator
    // only.
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

} // namespace vcl
