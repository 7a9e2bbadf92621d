#pragma once

#include <QPointF>

#include <array>
#include <cstdint>
#include <vector>

namespace vcl::led {

// The figure of one LED cell is drawn in this design space and stretched over the cell.
constexpr double DesignWidth = 36;
constexpr double DesignHeight = 52;

enum Segment : unsigned {
    TopLeft,            // the top bar's left half
    TopRight,           // the top bar's right half
    UpperLeft,          // the left side above the middle
    UpperRight,         // the right side above the middle
    MiddleLeft,         // the middle bar's left half
    MiddleRight,        // the middle bar's right half
    LowerLeft,          // the left side below the middle
    LowerRight,         // the right side below the middle
    BottomLeft,         // the bottom bar's left half
    BottomRight,        // the bottom bar's right half
    DiagonalUpperRight, // from the centre to the top right corner
    DiagonalLowerLeft,  // from the centre to the bottom left corner
    DotUpper,           // the colon's upper dot
    DotLower,           // the colon's lower dot
    CentreUpper,        // the centre upright above the middle
    CentreLower,        // the centre upright below the middle
    DiagonalUpperLeft,  // from the centre to the top left corner
    DiagonalLowerRight, // from the centre to the bottom right corner
    SegmentCount
};

using SegmentMask = std::uint32_t;

// The outline of each segment in design units, indexed by Segment.
const std::array<std::vector<QPointF>, SegmentCount> &SegmentShapes();

// The segments a character lights; none for a character the display does not know.
SegmentMask LitSegments(char32_t character);

} // namespace vcl::led
