#pragma once

#include <cstdint>
#include <vector>

namespace ostrel {

// Path command codes as they sit in a path's float list, each followed by
// its points.
enum GraphicsPathCommand : int32_t {
    kPathMoveTo = 1, // x, y
    kPathLineTo = 2, // x, y
    kPathQuadTo = 3, // control x, y, x, y
    kPathCubicTo = 4, // control 1 x, y, control 2 x, y, x, y
};

// One fill or stroke of a GraphicsNode with the commands drawn into it.
// Main thread only.
struct GraphicsPath {
    enum Kind : int32_t { kSolidFill = 1, kGradientFill = 2, kStroke = 3 };

    explicit GraphicsPath(Kind pathKind) : kind(pathKind) { }

    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadTo(float cx, float cy, float x, float y);
    void cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    // Appends the elliptic arc around (cx, cy) from angle `start` to `end`
    // (radians) as at most four cubic segments, with a moveTo first when the
    // arc does not start at the current point. The end angle must already be
    // on the side the direction reaches.
    void arcTo(float cx, float cy, float rx, float ry, float start, float end, bool anticlockwise);

    Kind kind;
    // The point an arc continues from; only arcs read and move it.
    float currentX = 0;
    float currentY = 0;
    std::vector<float> commands;
    // Solid fills and strokes: 0xRRGGBBAA.
    int32_t color = 0;
    // Gradient fills: 0 linear, 1 radial; the box matrix (six floats) then
    // the stops as {ratio float, colour 0xRRGGBBAA} words.
    int32_t gradientType = 0;
    std::vector<uint32_t> gradientData;
    // Strokes.
    int32_t thickness = 0;
};

} // namespace ostrel
