#pragma once

namespace ostrel {

// Nodes take their angles in degrees.
inline constexpr float kRadiansPerDegree = 0.017453292f;

// A 2D affine matrix of the display list. It maps a point (x, y) to
// (a·x + c·y + tx, b·x + d·y + ty). All arithmetic is in floats, as the
// renderer and the script adapter expect.
struct NodeMatrix {
    float a = 1;
    float b = 0;
    float c = 0;
    float d = 1;
    float tx = 0;
    float ty = 0;

    static NodeMatrix translate(float x, float y) { return { 1, 0, 0, 1, x, y }; }

    // The matrix that applies this one first and `next` after it.
    [[nodiscard]] NodeMatrix then(const NodeMatrix& next) const;
    // The inverse. A singular matrix with a rotation or skew part inverts to
    // the identity; a singular scale-only matrix to all zeros, so that every
    // point maps to (0, 0).
    [[nodiscard]] NodeMatrix inverted() const;
    void map(float x, float y, float& outX, float& outY) const;
    bool operator==(const NodeMatrix&) const = default;
};

struct NodeRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    bool isEmpty() const { return !(width > 0) || !(height > 0); }
    // Whether either side is positive: a rectangle that can still draw or
    // clip something (a line's bounds are flat).
    bool hasPositiveSide() const { return width > 0 || height > 0; }
    bool operator==(const NodeRect&) const = default;
};

// The rectangle's four corners mapped by `matrix`, rounded outward to whole
// units: the least corner is floored, the size ceiled.
[[nodiscard]] NodeRect transformBounds(const NodeRect& rect, const NodeMatrix& matrix);

// The smallest rectangle holding both.
[[nodiscard]] NodeRect unionRect(const NodeRect& first, const NodeRect& second);

} // namespace ostrel
