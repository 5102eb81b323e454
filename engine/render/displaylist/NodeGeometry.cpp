/*
 * Does the display list's float arithmetic on matrices and rectangles: chaining and inverting
 * transforms, mapping points, and computing bounds. transformBounds builds on NodeMatrix::map, so
 * both must keep the same convention for the matrix fields.
 */
#include "engine/render/displaylist/NodeGeometry.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

// Order matters: translate(10, 0) followed by a scale of 2 gives tx = 10 * 2 = 20, so x = 3 maps
// to 26. The other way round tx stays 10 and x = 3 maps to 16.
NodeMatrix NodeMatrix::then(const NodeMatrix& next) const
{
    return {
        a * next.a + b * next.c,
        a * next.b + b * next.d,
        c * next.a + d * next.c,
        c * next.b + d * next.d,
        tx * next.a + ty * next.c + next.tx,
        tx * next.b + ty * next.d + next.ty,
    };
}

NodeMatrix NodeMatrix::inverted() const
{
    if (b != 0 || c != 0) {
        const float det = a * d - b * c;
        if (det == 0)
            return {};
        NodeMatrix out { d / det, -b / det, -c / det, a / det, 0, 0 };
        // Chosen so that the inverse sends (tx, ty) back to the origin. It uses the inverted a to
        // d, which must therefore be set first.
        out.tx = -(tx * out.a + ty * out.c);
        out.ty = -(tx * out.b + ty * out.d);
        return out;
    }
    if (a == 0 || d == 0)
        return { 0, 0, 0, 0, 0, 0 };
    // Without skew each axis inverts alone: a = 2 and tx = 10 give 0.5 and −5, so x = 16 maps back
    // to 3.
    return { 1 / a, 0, 0, 1 / d, -tx / a, -ty / d };
}

void NodeMatrix::map(float x, float y, float& outX, float& outY) const
{
    outX = a * x + c * y + tx;
    outY = b * x + d * y + ty;
}

NodeRect transformBounds(const NodeRect& rect, const NodeMatrix& matrix)
{
    const float xs[] = { rect.x, rect.x + rect.width };
    const float ys[] = { rect.y, rect.y + rect.height };
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The first corner sets the limits. Starting from the zeros would pull the origin into every
    // result.
    bool first = true;
    for (float x : xs) {
        for (float y : ys) {
            float mx = 0, my = 0;
            matrix.map(x, y, mx, my);
            minX = first ? mx : std::min(minX, mx);
            maxX = first ? mx : std::max(maxX, mx);
            minY = first ? my : std::min(minY, my);
            maxY = first ? my : std::max(maxY, my);
            first = false;
        }
    }
    NodeRect out;
    out.x = std::floor(minX);
    out.y = std::floor(minY);
    // Measured from the floored corner, not from minX, so the far edge stays covered: 0.5 to 2.2
    // gives x = 0 and width = 3.
    out.width = std::ceil(maxX - out.x);
    out.height = std::ceil(maxY - out.y);
    return out;
}

NodeRect unionRect(const NodeRect& first, const NodeRect& second)
{
    // Empty rectangles are not skipped: joining (0, 0, 0, 0) with (10, 10, 5, 5) gives (0, 0, 15,
    // 15).
    const float minX = std::min(first.x, second.x);
    const float minY = std::min(first.y, second.y);
    const float maxX = std::max(first.x + first.width, second.x + second.width);
    const float maxY = std::max(first.y + first.height, second.y + second.height);
    return { minX, minY, maxX - minX, maxY - minY };
}

} // namespace ostrel
