#pragma once

#include "engine/render/vector/VectorTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ostrel {

// Gradients are drawn from a 1024x1 RGBA texture holding the colour ramp;
// the paint maps each point to a position along the ramp. Any thread (pure).

constexpr int kVectorGradientWidth = 1024;

struct VectorGradientStop {
    float offset = 0;
    VectorColor color;
};

// The colour ramp of the stops, taken in the order given: 1024 RGBA texels
// (straight alpha). Before the first stop the first colour holds, after the
// last stop the last colour; no stops give a row of zeros.
std::vector<uint8_t> vectorGradientRow(std::span<const VectorGradientStop> stops);

// The paint of a linear gradient along the vector (x0, y0) -> (x1, y1),
// sampling `texture`: the ramp position is the projection on that vector, so
// horizontal, vertical and slanted gradients all follow it. A vector of no
// length paints nothing (transparent).
VectorPaint vectorLinearGradientPaint(int32_t texture, float x0, float y0, float x1, float y1);

// The paint of a radial gradient around (x0, y0) that reaches the last stop at
// radius r1. A radius too small to measure paints nothing.
VectorPaint vectorRadialGradientPaint(int32_t texture, float x0, float y0, float r1);

// A gradient as the canvas writes it: 32-bit floats x0, y0, x1, y1 (linear)
// or x0, y0, r0, x1, y1, r1 (radial), then stops of 8 bytes each (32-bit
// float offset, 32-bit 0xRRGGBBAA colour word), in native byte order.
struct GradientDescription {
    bool radial = false;
    float x0 = 0;
    float y0 = 0;
    float r0 = 0;
    float x1 = 0;
    float y1 = 0;
    float r1 = 0;
    std::vector<VectorGradientStop> stops;

    // Nothing when the data is null or shorter than the coordinates.
    static std::optional<GradientDescription> parse(bool radial, const void* data, size_t byteLength);
};

} // namespace ostrel
