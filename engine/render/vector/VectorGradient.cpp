/*
 * Turns colour stops into a row of RGBA texels and builds the paints that place this ramp along a
 * line or around a centre. GradientDescription::parse decodes raw bytes into coordinates and stops
 * without checking the offsets; vectorGradientRow later clamps them when it picks texels. The ramp
 * and the paint meet only through the texture id passed to the paint functions, so the row knows
 * nothing of the geometry. Degenerate geometry still yields a paint, with its colours reset by
 * paintNothing.
 */
#include "engine/render/vector/VectorGradient.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ostrel {

namespace {

float clampOffset(float offset)
{
    // A NaN offset counts as 0 so that it cannot reach an index.
    if (!(offset >= 0))
        return 0;
    return std::min(offset, 1.0f);
}

uint8_t channelByte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f);
}

// Fills texels from `begin` up to but not including `end`, so neighbouring spans never overlap:
// stops at 0.25 and 0.5 fill texels 256 to 511. Equal or descending offsets fill nothing, which
// makes two stops at one offset a hard edge.
void fillSpan(std::vector<uint8_t>& row, float oa, float ob, const VectorColor& ca, const VectorColor& cb)
{
    const int begin = static_cast<int>(clampOffset(oa) * kVectorGradientWidth);
    const int end = static_cast<int>(clampOffset(ob) * kVectorGradientWidth);
    for (int i = begin; i < end; ++i) {
        // Uses the unclamped offsets, so a span that starts outside the ramp keeps its slope: from
        // -1 to 1, texel 0 gets t = 0.5.
        float t = (static_cast<float>(i) / kVectorGradientWidth - oa) / (ob - oa);
        // A NaN or negative infinite `oa` makes t NaN; it then takes the first colour.
        t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
        uint8_t* texel = row.data() + static_cast<size_t>(i) * 4;
        texel[0] = channelByte(ca.r + (cb.r - ca.r) * t);
        texel[1] = channelByte(ca.g + (cb.g - ca.g) * t);
        texel[2] = channelByte(ca.b + (cb.b - ca.b) * t);
        texel[3] = channelByte(ca.a + (cb.a - ca.a) * t);
    }
}

VectorPaint gradientPaintBase(int32_t texture)
{
    VectorPaint paint;
    paint.innerColor = { 1, 1, 1, 1 };
    paint.outerColor = { 1, 1, 1, 1 };
    paint.image = texture;
    return paint;
}

VectorPaint paintNothing(VectorPaint paint)
{
    paint.innerColor = {};
    paint.outerColor = {};
    return paint;
}

} // namespace

std::vector<uint8_t> vectorGradientRow(std::span<const VectorGradientStop> stops)
{
    std::vector<uint8_t> row(static_cast<size_t>(kVectorGradientWidth) * 4, 0);
    if (stops.empty())
        return row;
    fillSpan(row, 0, stops.front().offset, stops.front().color, stops.front().color);
    for (size_t j = 0; j + 1 < stops.size(); ++j)
        fillSpan(row, stops[j].offset, stops[j + 1].offset, stops[j].color, stops[j + 1].color);
    // Runs last and overwrites, so with stops at 0.8 then 0.2 the last colour holds from 0.2 on.
    fillSpan(row, stops.back().offset, 1, stops.back().color, stops.back().color);
    return row;
}

VectorPaint vectorLinearGradientPaint(int32_t texture, float x0, float y0, float x1, float y1)
{
    VectorPaint paint = gradientPaintBase(texture);
    paint.feather = 0;
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    const float len = std::sqrt(dx * dx + dy * dy);
    // The negated test also catches NaN, and the second one a length that overflowed to infinity.
    if (!(len > 0) || !std::isfinite(len))
        return paintNothing(paint);
    // Paint space: x runs along the gradient vector from (x0, y0), in user
    // units; the shader divides by the extent, so x / len is the ramp
    // position. The transform is a pure rotation, so it always inverts.
    const float cs = dx / len;
    const float sn = dy / len;
    // For (10, 20) to (10, 70), len is 50, cs 0 and sn 1; the user point (10, 45) is x = 25 in
    // paint space, ramp position 0.5.
    paint.transform = { cs, sn, -sn, cs, x0, y0 };
    paint.extent = { len, 1 };
    return paint;
}

VectorPaint vectorRadialGradientPaint(int32_t texture, float x0, float y0, float r1)
{
    VectorPaint paint = gradientPaintBase(texture);
    // The paint transform scales by r1; below this its inverse is not kept.
    if (!(r1 * r1 >= 1e-6f) || !std::isfinite(r1))
        return paintNothing(paint);
    // A point r1 away from the centre lies at distance 1 in paint space.
    paint.transform = { r1, 0, 0, r1, x0, y0 };
    paint.extent = { 0.5f, 0.5f };
    paint.radius = 0.5f;
    paint.feather = 1;
    paint.kind = VectorPaintKind::Radial;
    return paint;
}

std::optional<GradientDescription> GradientDescription::parse(bool radial, const void* data, size_t byteLength)
{
    const size_t header = radial ? 24 : 16;
    if (!data || byteLength < header)
        return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(data);
    float coords[6] = {};
    // Copied rather than cast, since the data may not be aligned for floats; `header` is at most
    // the 24 bytes of `coords`.
    std::memcpy(coords, bytes, header);
    GradientDescription description;
    description.radial = radial;
    description.x0 = coords[0];
    description.y0 = coords[1];
    if (radial) {
        description.r0 = coords[2];
        description.x1 = coords[3];
        description.y1 = coords[4];
        description.r1 = coords[5];
    } else {
        description.x1 = coords[2];
        description.y1 = coords[3];
    }
    // A trailing partial stop is ignored: 45 linear bytes leave 29 after the header, giving 3
    // stops. Zero stops is still a valid result.
    const size_t count = (byteLength - header) / 8;
    description.stops.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        float offset = 0;
        uint32_t word = 0;
        std::memcpy(&offset, bytes + header + i * 8, 4);
        std::memcpy(&word, bytes + header + i * 8 + 4, 4);
        description.stops.push_back({ offset, vectorColorFromWord(word) });
    }
    return description;
}

} // namespace ostrel
