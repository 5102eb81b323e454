// Fills, strokes and gradients rendered offscreen and checked at chosen
// pixels.
#include "engine/render/vector/VectorGLTestTarget.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace ostrel::test {
namespace {

using VectorRenderTest = VectorGLTestTarget;

// Builds the bytes that the gradient setters read: all coordinates first, then an offset and a
// colour for each stop. Four coordinates and two stops give 16 + 16 = 32 bytes.
std::vector<uint8_t> gradientDescription(std::initializer_list<float> coords, std::initializer_list<std::pair<float, uint32_t>> stops)
{
    std::vector<uint8_t> bytes;
    auto append = [&](const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    for (float c : coords)
        append(&c, 4);
    for (const auto& [offset, colour] : stops) {
        append(&offset, 4);
        append(&colour, 4);
    }
    return bytes;
}

TEST_F(VectorRenderTest, ConvexFillCoversItsPixelsWithCrispAlignedEdges)
{
    m_canvas->setFillColor(0xFF0000FF);
    // Covers x 10 to 39 and y 20 to 59. All edges lie on pixel borders, so the last pixel inside
    // is fully red and the next one is empty.
    m_canvas->rect(10, 20, 30, 40);
    m_canvas->fill();
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(60.5f, 20, 20, 20);
    render();
    EXPECT_TRUE(pixelNear(25, 40, kRed));
    EXPECT_TRUE(pixelNear(10, 20, kRed));
    EXPECT_TRUE(pixelNear(39, 59, kRed));
    EXPECT_TRUE(pixelNear(9, 40, kClear));
    EXPECT_TRUE(pixelNear(40, 40, kClear));
    EXPECT_TRUE(pixelNear(25, 60, kClear));
    // An edge through the middle of a pixel covers half of it.
    EXPECT_TRUE(pixelNear(60, 30, { 0, 0, 128, 128 }, 12));
    EXPECT_TRUE(pixelNear(61, 30, kBlue));
}

TEST_F(VectorRenderTest, ConcaveFillLeavesItsNotchEmpty)
{
    // The corner at (50, 50) points inwards and leaves a notch open to the right. In row 50 it
    // reaches from about x 50 to 90, so (80, 50) is empty although it lies within the bounds of
    // the shape.
    m_canvas->setFillColor(0x00FF00FF);
    m_canvas->moveTo(10, 10);
    m_canvas->lineTo(90, 10);
    m_canvas->lineTo(50, 50);
    m_canvas->lineTo(90, 90);
    m_canvas->lineTo(10, 90);
    m_canvas->closePath();
    m_canvas->fill();
    render();
    EXPECT_TRUE(pixelNear(20, 50, kGreen));
    EXPECT_TRUE(pixelNear(80, 15, kGreen));
    EXPECT_TRUE(pixelNear(80, 50, kClear));
    EXPECT_TRUE(pixelNear(95, 50, kClear));
}

TEST_F(VectorRenderTest, InnerSubPathInTheOppositeDirectionCutsNoHole)
{
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->moveTo(10, 10);
    m_canvas->lineTo(90, 10);
    m_canvas->lineTo(90, 90);
    m_canvas->lineTo(10, 90);
    m_canvas->closePath();
    // Runs the other way round from the outer square. With both turned alike the winding number in
    // the middle is 2. Left as given it would be 0, and the non-zero rule would leave a hole.
    m_canvas->moveTo(30, 30);
    m_canvas->lineTo(30, 70);
    m_canvas->lineTo(70, 70);
    m_canvas->lineTo(70, 30);
    m_canvas->closePath();
    m_canvas->fill();
    render();
    EXPECT_TRUE(pixelNear(50, 50, kRed));
    EXPECT_TRUE(pixelNear(20, 50, kRed));
}

TEST_F(VectorRenderTest, ArcFillsADisc)
{
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->arc(50, 50, 30, 0, 2 * std::numbers::pi_v<float>, false);
    m_canvas->fill();
    render();
    EXPECT_TRUE(pixelNear(50, 50, kBlue));
    // The pixel's centre is 28.5 below the middle, inside the radius of 30. For row 82 it is 32.5,
    // and for (75, 75) about 36.
    EXPECT_TRUE(pixelNear(50, 78, kBlue));
    EXPECT_TRUE(pixelNear(50, 82, kClear));
    EXPECT_TRUE(pixelNear(75, 75, kClear)) << "outside the disc, inside its bounds";
}

TEST_F(VectorRenderTest, StrokeCapsEndWhereTheirKindSays)
{
    struct Row {
        int cap;
        int firstFilledX;  // the line starts at x 20, width 6
        int lastEmptyX;
    };
    // Cap 0 stops at the end point, cap 2 goes on by half the width to 20 - 3 = 17. Cap 1 curves,
    // so pixel 17 is only partly covered and is left out of the checks in the loop. It stands last
    // because the check after the loop reads the pixels its render left behind.
    const Row rows[] = { { 0, 20, 19 }, { 2, 17, 16 }, { 1, 18, 16 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cap);
        // render() ended the frame before, so each row opens its own.
        m_canvas->beginFrame(kWidth, kHeight);
        // The framebuffer keeps its contents between frames. Without this a longer cap would still
        // show under a shorter one.
        m_canvas->clearRect(0, 0, kWidth, kHeight);
        m_canvas->setStrokeColor(0xFF0000FF);
        m_canvas->setLineWidth(6);
        m_canvas->setLineCap(row.cap);
        m_canvas->moveTo(20, 20);
        m_canvas->lineTo(80, 20);
        m_canvas->stroke();
        render();
        EXPECT_TRUE(pixelNear(row.firstFilledX, 20, kRed));
        EXPECT_TRUE(pixelNear(row.lastEmptyX, 20, kClear));
        // The line is 6 wide around y = 20 and covers rows 17 to 22, so 16 and 23 are the first
        // empty rows.
        EXPECT_TRUE(pixelNear(50, 17, kRed));
        EXPECT_TRUE(pixelNear(50, 22, kRed));
        EXPECT_TRUE(pixelNear(50, 16, kClear));
        EXPECT_TRUE(pixelNear(50, 23, kClear));
    }
    // A round cap is round: the corner of the square it replaces stays empty.
    EXPECT_TRUE(pixelNear(17, 17, kClear, 40));
}

TEST_F(VectorRenderTest, StrokeCornerIsMitred)
{
    m_canvas->setStrokeColor(0x00FF00FF);
    m_canvas->setLineWidth(6);
    m_canvas->moveTo(20, 20);
    m_canvas->lineTo(60, 20);
    m_canvas->lineTo(60, 60);
    m_canvas->stroke();
    render();
    // The outer corner is at (63, 17). A bevel would run from (60, 17) to (63, 20), and the centre
    // of this pixel, (62.5, 17.5), lies beyond that line.
    EXPECT_TRUE(pixelNear(62, 17, kGreen)) << "a bevel would cut this corner";
    EXPECT_TRUE(pixelNear(60, 40, kGreen));
    EXPECT_TRUE(pixelNear(55, 30, kClear));
}

TEST_F(VectorRenderTest, OverlappingStrokeIsBlendedOnce)
{
    m_canvas->setStrokeColor(0xFF000080);
    m_canvas->setLineWidth(8);
    m_canvas->moveTo(10, 10);
    m_canvas->lineTo(90, 90);
    m_canvas->moveTo(90, 10);
    m_canvas->lineTo(10, 90);
    m_canvas->stroke();
    render();
    // The lines cross here. Blended twice, alpha 128 would grow to about 192, so the crossing must
    // look the same as the single line at (30, 30).
    EXPECT_TRUE(pixelNear(50, 50, { 128, 0, 0, 128 }));
    EXPECT_TRUE(pixelNear(30, 30, { 128, 0, 0, 128 }));
}

TEST_F(VectorRenderTest, HairlineIsFadedByItsWidth)
{
    m_canvas->setStrokeColor(0xFFFFFFFF);
    m_canvas->setLineWidth(0.5f);
    // The line runs through the centre of pixel row 20, so its colour is not split between two
    // rows.
    m_canvas->moveTo(10, 20.5f);
    m_canvas->lineTo(90, 20.5f);
    m_canvas->stroke();
    render();
    // 64 is a quarter of 255, the square of the width 0.5. This is less than the half that the
    // line covers of the pixel's area.
    EXPECT_TRUE(pixelNear(50, 20, { 64, 64, 64, 64 }, 4));
    EXPECT_TRUE(pixelNear(50, 22, kClear));
}

TEST_F(VectorRenderTest, CompositeOperationsBlendAsNamed)
{
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(10, 10, 80, 80);
    // An opaque source leaves 1 - 1 = 0 of what is below, so the fill's own colour does not matter
    // and the square becomes clear.
    m_canvas->setGlobalCompositeOperation(7); // destination-out
    m_canvas->fillRect(40, 40, 20, 20);
    m_canvas->setGlobalCompositeOperation(1); // source-over
    // Blue at half alpha over opaque red keeps half of the red, which gives { 128, 0, 128 }, while
    // alpha adds up to 255 again.
    m_canvas->setGlobalAlpha(0.5f);
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(10, 70, 10, 10);
    render();
    EXPECT_TRUE(pixelNear(50, 50, kClear));
    EXPECT_TRUE(pixelNear(30, 30, kRed));
    EXPECT_TRUE(pixelNear(15, 75, { 128, 0, 128, 255 }, 4));
}

TEST_F(VectorRenderTest, LinearGradientsFollowTheirVector)
{
    struct Row {
        const char* name;
        std::initializer_list<float> coords;
        int x;
        int y;
        float t; // position along the vector of the pixel's centre
    };
    // t is the pixel's centre projected onto the vector: 10.5 / 100 = 0.105 for x = 10. On the
    // diagonal it is (10.5 + 30.5) / 200 = 0.205. Past the end it stays at 1.
    const Row rows[] = {
        { "horizontal", { 0, 0, 100, 0 }, 10, 50, 0.105f },
        { "horizontal", { 0, 0, 100, 0 }, 90, 5, 0.905f },
        { "vertical", { 0, 0, 0, 100 }, 50, 10, 0.105f },
        { "vertical upwards", { 0, 100, 0, 0 }, 50, 10, 0.895f },
        { "diagonal", { 0, 0, 100, 100 }, 10, 30, 0.205f },
        { "beyond the end", { 20, 0, 40, 0 }, 80, 50, 1.0f },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.name << " at " << row.x << "," << row.y);
        m_canvas->beginFrame(kWidth, kHeight);
        const auto description = gradientDescription(row.coords, { { 0, 0xFF0000FF }, { 1, 0x0000FFFF } });
        ASSERT_TRUE(m_canvas->setFillGradient(VectorGradientKind::Linear, description.data(), description.size()));
        // Covers the whole target with opaque colour, so nothing of the row before shows and no
        // clear is needed.
        m_canvas->fillRect(0, 0, kWidth, kHeight);
        render();
        // Repeats the steps of the 1024-texel ramp: 0.105 * 1024 = 107.52 becomes texel 107, so
        // red is 228 and blue 26. The limit 0.9999 keeps t = 1 on texel 1023 instead of one past
        // the end.
        const float texelT = std::floor(std::min(row.t, 0.9999f) * 1024) / 1024;
        const int red = static_cast<int>((1 - texelT) * 255);
        const int blue = static_cast<int>(texelT * 255);
        EXPECT_TRUE(pixelNear(row.x, row.y, { red, 0, blue, 255 }, 3));
    }
}

TEST_F(VectorRenderTest, RadialGradientRunsOutFromTheCentre)
{
    // Both circles share the centre (50, 50), with radii 0 and 40, so t is the distance from the
    // centre divided by 40.
    const auto description = gradientDescription({ 50, 50, 0, 50, 50, 40 }, { { 0, 0xFF0000FF }, { 1, 0x0000FFFF } });
    ASSERT_TRUE(m_canvas->setFillGradient(VectorGradientKind::Radial, description.data(), description.size()));
    m_canvas->fillRect(0, 0, kWidth, kHeight);
    render();
    // Not pure red: the pixel's centre is about 0.7 from the middle, so t is about 0.018 and a
    // little blue is mixed in.
    EXPECT_TRUE(pixelNear(50, 50, { 250, 0, 4, 255 }, 4));
    // Pixel centre (70.5, 50.5) lies 20.5 from the centre: t = 0.51.
    EXPECT_TRUE(pixelNear(70, 50, { 124, 0, 130, 255 }, 4));
    EXPECT_TRUE(pixelNear(50, 29, { 124, 0, 130, 255 }, 4));
    // 45.5 from the centre is beyond the outer radius, where the last colour goes on.
    EXPECT_TRUE(pixelNear(95, 50, kBlue));
}

TEST_F(VectorRenderTest, TwoGradientsInOneFrameBothDraw)
{
    // Both stops have the same colour, so a pixel tells only which gradient it was drawn with,
    // whatever its position.
    const auto left = gradientDescription({ 0, 0, 50, 0 }, { { 0, 0xFF0000FF }, { 1, 0xFF0000FF } });
    const auto right = gradientDescription({ 50, 0, 100, 0 }, { { 0, 0x00FF00FF }, { 1, 0x00FF00FF } });
    ASSERT_TRUE(m_canvas->setFillGradient(VectorGradientKind::Linear, left.data(), left.size()));
    m_canvas->fillRect(0, 0, 50, kHeight);
    // Set while the first gradient's rectangle is still part of the open frame, so the new ramp
    // must not replace the one that rectangle uses.
    ASSERT_TRUE(m_canvas->setFillGradient(VectorGradientKind::Linear, right.data(), right.size()));
    m_canvas->fillRect(50, 0, 50, kHeight);
    render();
    EXPECT_TRUE(pixelNear(25, 50, kRed));
    EXPECT_TRUE(pixelNear(75, 50, kGreen));
}

TEST_F(VectorRenderTest, GradientStrokeUsesTheStrokePaint)
{
    const auto description = gradientDescription({ 0, 0, 100, 0 }, { { 0, 0x00FF00FF }, { 1, 0x00FF00FF } });
    ASSERT_TRUE(m_canvas->setStrokeGradient(VectorGradientKind::Linear, description.data(), description.size()));
    // 12 bytes do not even hold the four coordinates, so the call is refused. The green line below
    // shows that the gradient set before stays in use.
    EXPECT_FALSE(m_canvas->setStrokeGradient(VectorGradientKind::Linear, description.data(), 12));
    m_canvas->setLineWidth(4);
    m_canvas->moveTo(10, 50);
    m_canvas->lineTo(90, 50);
    m_canvas->stroke();
    render();
    EXPECT_TRUE(pixelNear(50, 50, kGreen));
}

TEST_F(VectorRenderTest, FlippedFrameDrawsDeviceTopAtTheTop)
{
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, kWidth, 10);
    // A shape with a notch between its two lower points, so it goes through the stencil and not
    // through the simple convex fill.
    m_canvas->moveTo(10, 20);
    m_canvas->lineTo(90, 20);
    m_canvas->lineTo(50, 60);
    m_canvas->lineTo(50, 30);
    m_canvas->lineTo(10, 60);
    m_canvas->closePath();
    m_canvas->fill();
    render(1);
    // Flipping sends device row y to framebuffer row 99 - y. Row 95 is device row 4, inside the
    // bar, and row 5 is device row 94, which is empty.
    EXPECT_TRUE(pixelNear(50, kHeight - 5, kRed));
    EXPECT_TRUE(pixelNear(50, 5, kClear));
    EXPECT_TRUE(pixelNear(20, kHeight - 1 - 30, kRed)) << "stencil fills work flipped";
    // Device row 55 at x = 35 lies in the notch, below the edge from (50, 30) to (10, 60).
    EXPECT_TRUE(pixelNear(35, kHeight - 1 - 55, kClear));
}

} // namespace
} // namespace ostrel::test
