#include "LedSegments.h"

#include <utility>

namespace vcl::led {

namespace {

constexpr double Half = 1.5; // half the thickness of a bar or a side

// A bar with bevelled ends, its tips at (left, y) and (right, y).
std::vector<QPointF> bar(double left, double right, double y) {
    return {{left, y},  {left + Half, y - Half},  {right - Half, y - Half},
            {right, y}, {right - Half, y + Half}, {left + Half, y + Half}};
}

// A side with bevelled ends, its tips at (x, top) and (x, bottom).
std::vector<QPointF> side(double x, double top, double bottom) {
    return {{x, top},    {x + Half, top + Half},    {x + Half, bottom - Half},
            {x, bottom}, {x - Half, bottom - Half}, {x - Half, top + Half}};
}

std::vector<QPointF> rect(double left, double top, double right, double bottom) {
    return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

// The other diagonals are this one mirrored about the figure's centre lines.
std::vector<QPointF> diagonalUpperRight() {
    return {{20, 24}, {20, 21.13}, {30.75, 3.5}, {32.5, 3.5}, {32.5, 6.37}, {21.75, 24}};
}

std::vector<QPointF> mirrored(std::vector<QPointF> points, bool horizontally, bool vertically) {
    for (QPointF &p : points) {
        if (horizontally) p.setX(DesignWidth - p.x());
        if (vertically) p.setY(DesignHeight - p.y());
    }
    return points;
}

constexpr SegmentMask bit(Segment s) {
    return SegmentMask{1} << s;
}

constexpr SegmentMask Top = bit(TopLeft) | bit(TopRight);
constexpr SegmentMask Middle = bit(MiddleLeft) | bit(MiddleRight);
constexpr SegmentMask Bottom = bit(BottomLeft) | bit(BottomRight);
constexpr SegmentMask Sides = bit(UpperLeft) | bit(UpperRight) | bit(LowerLeft) | bit(LowerRight);

} // namespace

const std::array<std::vector<QPointF>, SegmentCount> &SegmentShapes() {
    // Bars lie on y = 1.5, 26 and 50.5, sides on x = 1.5 and 34.5, split and parted at x = 18,
    // y = 26; neighbours keep half a unit apart.
    static const std::array<std::vector<QPointF>, SegmentCount> shapes = {
        bar(2, 17.5, 1.5),
        bar(18.5, 34, 1.5),
        side(1.5, 2, 25.5),
        side(34.5, 2, 25.5),
        bar(2, 17.5, 26),
        bar(18.5, 34, 26),
        side(1.5, 26.5, 50),
        side(34.5, 26.5, 50),
        bar(2, 17.5, 50.5),
        bar(18.5, 34, 50.5),
        diagonalUpperRight(),
        mirrored(diagonalUpperRight(), true, true),
        rect(16.5, 8.4, 19.5, 12.4),
        rect(16.5, 37, 19.5, 41),
        side(18, 3.5, 24),
        side(18, 28, 48.5),
        mirrored(diagonalUpperRight(), true, false),
        mirrored(diagonalUpperRight(), false, true),
    };
    return shapes;
}

SegmentMask LitSegments(char32_t character) {
    static constexpr std::pair<char32_t, SegmentMask> table[] = {
        {'0', Top | Sides | Bottom | bit(DiagonalUpperRight) | bit(DiagonalLowerLeft)},
        {'1', bit(UpperRight) | bit(LowerRight)},
        {'2', Top | bit(UpperRight) | Middle | bit(LowerLeft) | Bottom},
        {'3', Top | bit(UpperRight) | bit(LowerRight) | Middle | Bottom},
        {'4', bit(UpperLeft) | bit(UpperRight) | bit(LowerRight) | Middle},
        {'5', Top | bit(UpperLeft) | Middle | bit(LowerRight) | Bottom},
        {'6', Top | bit(UpperLeft) | bit(LowerLeft) | Middle | bit(LowerRight) | Bottom},
        {'7', Top | bit(UpperRight) | bit(LowerRight)},
        {'8', Top | Sides | Bottom | Middle},
        {'9', Top | bit(UpperLeft) | bit(UpperRight) | bit(LowerRight) | Middle | Bottom},
        {':', bit(DotUpper) | bit(DotLower)},
    };
    for (const auto &[c, mask] : table)
        if (c == character) return mask;
    return 0;
}

} // namespace vcl::led
