#include "engine/render/displaylist/GraphicsPath.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// Arcs are flattened a quarter turn at a time.
constexpr float kArcPiece = 1.5707964f;

} // namespace

void GraphicsPath::moveTo(float x, float y)
{
    commands.insert(commands.end(), { static_cast<float>(kPathMoveTo), x, y });
}

void GraphicsPath::lineTo(float x, float y)
{
    commands.insert(commands.end(), { static_cast<float>(kPathLineTo), x, y });
}

void GraphicsPath::quadTo(float cx, float cy, float x, float y)
{
    commands.insert(commands.end(), { static_cast<float>(kPathQuadTo), cx, cy, x, y });
}

void GraphicsPath::cubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y)
{
    commands.insert(commands.end(), { static_cast<float>(kPathCubicTo), c1x, c1y, c2x, c2y, x, y });
}

// Each segment spans at most a quarter turn, except the first one of an
// anticlockwise arc, which runs to the second quarter boundary below the
// start; the segments' control points follow the usual 4/3·tan(θ/4) rule.
void GraphicsPath::arcTo(float cx, float cy, float rx, float ry, float start, float end, bool anticlockwise)
{
    float h = std::fmod(start, kArcPiece);
    if (kArcPiece - h < 0.001f)
        h -= kArcPiece;
    float from = start;
    float to = anticlockwise ? std::max(start - kArcPiece - h, end) : std::min(start + kArcPiece - h, end);
    float px = cx + rx * std::cos(start);
    float py = cy + ry * std::sin(start);
    if (px != currentX || py != currentY)
        moveTo(px, py);
    for (int segment = 0; segment < 4; ++segment) {
        const float k = std::tan((to - from) / 4) * 4 / 3;
        const float qx = cx + rx * std::cos(to);
        const float qy = cy + ry * std::sin(to);
        cubicTo(px - rx * std::sin(from) * k, py + ry * std::cos(from) * k, qx + rx * std::sin(to) * k,
            qy - ry * std::cos(to) * k, qx, qy);
        px = qx;
        py = qy;
        if (to == end)
            break;
        from = to;
        to = anticlockwise ? std::max(to - kArcPiece, end) : std::min(to + kArcPiece, end);
    }
    currentX = px;
    currentY = py;
}

} // namespace ostrel
