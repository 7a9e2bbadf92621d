#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;

namespace vcl {

// The named colours a form description may use, with the desktop's 3D colours of the standard
// Windows scheme; an unknown name gives nothing.
std::optional<QColor> ColorByName(const QString &name);

enum FontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A font as the form description states it: Height < 0 is the character height in pixels.
struct TFont {
    QString Name = QStringLiteral("MS Sans Serif");
    int Height = -11;
    unsigned Style = 0;
    QColor Color = Qt::black;

    bool operator==(const TFont &) const = default;
};

// The font the screen shows for it: the named face where the system has it, otherwise a
// scalable sans with Cyrillic at the same character height and style.
QFont ToQFont(const TFont &font);

enum class TBevelCut { None, Lowered, Raised };

// A one-pixel ring along the edge of r: top row and left column in topLeft, bottom row and right
// column in bottomRight; the top right and bottom left corners take bottomRight.
void DrawRing(QPainter &p, const QRect &r, const QColor &topLeft, const QColor &bottomRight);

// A panel bevel of the given width inside r; returns the rectangle inside it.
QRect DrawBevel(QPainter &p, const QRect &r, TBevelCut cut, int width);

// Fills r row by row from start at the top to stop at the bottom: row y of n rows takes
// start + (stop - start) * (y + 1) / n in each channel, rounded down, so the last row is stop.
void DrawVerticalGradient(QPainter &p, const QRect &r, const QColor &start, const QColor &stop);

// Rounds value * numerator / denominator to the nearest whole number, halves away from zero.
int MulDiv(int value, int numerator, int denominator);

} // namespace vcl
