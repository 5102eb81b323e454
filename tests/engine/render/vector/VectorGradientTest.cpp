// The colour ramp of gradients, their paints and the canvas's gradient
// description.
#include "engine/render/vector/VectorGradient.h"
#include "engine/render/vector/VectorTransform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace ostrel::test {
namespace {

// Widens the four bytes to int, so that a failed comparison prints numbers instead of characters.
std::array<int, 4> texel(const std::vector<uint8_t>& row, int i)
{
    const uint8_t* t = row.data() + static_cast<size_t>(i) * 4;
    return { t[0], t[1], t[2], t[3] };
}

TEST(VectorGradientTest, RowHoldsTheEndColoursBeyondTheStopsAndInterpolatesBetween)
{
    // On a row of 1024 texels the stops fall on texel 256 (0.25) and texel 768 (0.75).
    const VectorGradientStop stops[] = {
        { 0.25f, { 1, 0, 0, 1 } },
        { 0.75f, { 0, 0, 1, 0 } },
    };
    const std::vector<uint8_t> row = vectorGradientRow(stops);
    ASSERT_EQ(row.size(), 4096u);
    struct Row {
        int index;
        std::array<int, 4> expected;
    };
    // Values are truncated, not rounded. Texel 512 is halfway, (512 - 256) / 512 = 0.5, so 127.5
    // becomes 127. Texel 767 is at 511 / 512, so blue 254.5 becomes 254 and red 0.5 becomes 0. The
    // last stop keeps blue 255 at alpha 0, so the row is not premultiplied.
    const Row rows[] = {
        { 0, { 255, 0, 0, 255 } },
        { 255, { 255, 0, 0, 255 } },
        { 256, { 255, 0, 0, 255 } },
        { 512, { 127, 0, 127, 127 } },
        { 767, { 0, 0, 254, 0 } },
        { 768, { 0, 0, 255, 0 } },
        { 1023, { 0, 0, 255, 0 } },
    };
    for (const Row& r : rows)
        EXPECT_EQ(texel(row, r.index), r.expected) << "texel " << r.index;
}

TEST(VectorGradientTest, DegenerateStopListsStayInBounds)
{
    // No stops still give a row of full size, transparent throughout.
    EXPECT_EQ(vectorGradientRow({}), std::vector<uint8_t>(4096, 0));
    // Out of order, out of range and NaN offsets touch no texel outside the
    // row and divide by nothing; a NaN offset counts as 0, so the last stop
    // covers the whole row.
    const VectorGradientStop odd[] = {
        { 0.8f, { 1, 1, 1, 1 } },
        { 0.2f, { 0, 0, 0, 1 } },
        { 0.2f, { 0, 1, 0, 1 } },
        { 7.0f, { 0, 0, 1, 1 } },
        { std::numeric_limits<float>::quiet_NaN(), { 1, 0, 0, 1 } },
    };
    const std::vector<uint8_t> row = vectorGradientRow(odd);
    EXPECT_EQ(texel(row, 0), (std::array<int, 4> { 255, 0, 0, 255 }));
    EXPECT_EQ(texel(row, 1023), (std::array<int, 4> { 255, 0, 0, 255 }));
}

TEST(VectorGradientTest, LinearPaintMapsTheGradientVectorOntoTheRamp)
{
    struct Row {
        float x0, y0, x1, y1;
    };
    // Horizontal, vertical, slanted (a 3-4-5 triangle of length 50) and right-to-left vectors, so
    // that a mapping that only works along one axis or in one direction fails.
    const Row rows[] = { { 10, 0, 90, 0 }, { 5, 10, 5, 60 }, { 0, 0, 30, 40 }, { 90, 5, 10, 5 } };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x0 << "," << r.y0 << " -> " << r.x1 << "," << r.y1);
        const VectorPaint paint = vectorLinearGradientPaint(3, r.x0, r.y0, r.x1, r.y1);
        VectorTransform inverse;
        ASSERT_TRUE(vectorTransformInverse(inverse, paint.transform));
        for (float t : { 0.0f, 0.3f, 1.0f }) {
            float px = 0, py = 0;
            // Takes a point at fraction t of the vector back into the paint's own space, where x
            // over the extent must be t again. For the first row and t = 0.3 that is the point
            // (34, 0). Only x matters, as the ramp runs along that axis.
            vectorTransformPoint(px, py, inverse, r.x0 + (r.x1 - r.x0) * t, r.y0 + (r.y1 - r.y0) * t);
            EXPECT_NEAR(px / paint.extent[0], t, 1e-5);
        }
        EXPECT_EQ(paint.innerColor.a, 1);
    }
    // Start and end coincide, so there is no direction to map. The paint comes back with alpha 0.
    EXPECT_EQ(vectorLinearGradientPaint(3, 4, 4, 4, 4).innerColor.a, 0) << "no vector, no paint";
}

TEST(VectorGradientTest, RadialPaintScalesByTheOuterRadius)
{
    const VectorPaint paint = vectorRadialGradientPaint(2, 50, 40, 20);
    // Scale by the radius 20, then move to the centre (50, 40): a point on the outer circle lies
    // at distance 1 in the paint's space, whatever the radius.
    EXPECT_EQ(paint.transform, (VectorTransform { 20, 0, 0, 20, 50, 40 }));
    EXPECT_EQ(paint.kind, VectorPaintKind::Radial);
    EXPECT_EQ(paint.radius, 0.5f);
    EXPECT_EQ(vectorRadialGradientPaint(2, 50, 40, 0).innerColor.a, 0);
}

TEST(VectorGradientTest, DescriptionReadsCoordinatesAndStops)
{
    // Six floats for the radial coordinates, then two stops of 8 bytes each: a float offset and a
    // 32-bit colour.
    std::vector<uint8_t> bytes(24 + 16);
    const float coords[] = { 1, 2, 3, 4, 5, 6 };
    std::memcpy(bytes.data(), coords, 24);
    const float offset0 = 0, offset1 = 1;
    // Red sits in the highest byte and alpha in the lowest, so the 0x80 of the second colour is
    // alpha 128 / 255.
    const uint32_t red = 0xFF0000FF, half = 0x00FF0080;
    std::memcpy(bytes.data() + 24, &offset0, 4);
    std::memcpy(bytes.data() + 28, &red, 4);
    std::memcpy(bytes.data() + 32, &offset1, 4);
    std::memcpy(bytes.data() + 36, &half, 4);

    const auto radial = GradientDescription::parse(true, bytes.data(), bytes.size());
    ASSERT_TRUE(radial);
    EXPECT_EQ(radial->r0, 3);
    EXPECT_EQ(radial->r1, 6);
    ASSERT_EQ(radial->stops.size(), 2u);
    EXPECT_EQ(radial->stops[0].color.r, 1);
    EXPECT_NEAR(radial->stops[1].color.a, 128 / 255.0, 1e-6);

    // The same 40 bytes read as linear: four coordinates take 16 bytes and the other 24 make three
    // stops. The first of these is made of the floats 5 and 6, so only the count is checked.
    const auto linear = GradientDescription::parse(false, bytes.data(), bytes.size());
    ASSERT_TRUE(linear);
    EXPECT_EQ(linear->x1, 3);
    EXPECT_EQ(linear->stops.size(), 3u);

    // 20 bytes are fewer than the 24 that radial coordinates take. A null pointer is refused
    // whatever the size says.
    EXPECT_FALSE(GradientDescription::parse(true, bytes.data(), 20));
    EXPECT_FALSE(GradientDescription::parse(false, nullptr, 40));
}

} // namespace
} // namespace ostrel::test
