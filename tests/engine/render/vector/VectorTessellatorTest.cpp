// Geometry the rasteriser hands its back end: fill insets and fringes,
// stroke joins, caps and widths, clip ranges.
#include "engine/render/vector/VectorRecordingRenderer.h"

#include "engine/render/vector/VectorContext.h"
#include "engine/render/vector/VectorPathCache.h"
#include "engine/render/vector/VectorTessellator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace ostrel::test {
namespace {

// Draws rects, lines and clips through a VectorContext whose renderer writes each call into m_log,
// then checks the vertices, flags and bounds of the newest call. SetUp opens a frame before each
// fixture test, so the bodies only build a path and end it with fill, stroke or clip. The join
// test at the end needs no context: it fills a path cache by hand and runs the tessellator's join
// step on it.
class VectorTessellatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = VectorContext::create(std::make_unique<VectorRecordingRenderer>(m_log));
        // A fatal failure in SetUp keeps the test body from running, so no test uses a null
        // context.
        ASSERT_TRUE(m_context);
        m_context->beginFrame(200, 200, 1);
    }
    // Needs at least one recorded call, since back() on an empty container is undefined.
    const VectorRecordingRenderer::Call& lastCall() const { return m_log.calls.back(); }

    // Declared before m_context and so destroyed after it, because the renderer inside the context
    // writes to this log.
    VectorRecordingRenderer::Log m_log;
    std::unique_ptr<VectorContext> m_context;
};

// Ignores vertex order, so a test can name a corner without knowing where the strip starts; x, y
// and u must each match within 0.001.
bool hasVertexNear(const std::vector<VectorVertex>& vertices, float x, float y, float u)
{
    return std::any_of(vertices.begin(), vertices.end(), [&](const VectorVertex& v) {
        return std::fabs(v.x - x) < 1e-3f && std::fabs(v.y - y) < 1e-3f && std::fabs(v.u - u) < 1e-3f;
    });
}

TEST_F(VectorTessellatorTest, ConvexFillIsInsetByHalfAFringeWithItsFringeAcrossTheEdge)
{
    m_context->rect(10, 10, 20, 20);
    m_context->fill();
    const auto& path = lastCall().paths.at(0);
    EXPECT_EQ(path.convex, 1);
    ASSERT_EQ(path.fill.size(), 4u);
    for (const VectorVertex& v : path.fill) {
        // Exact comparison works here because 10.5 and 29.5 have exact float values.
        EXPECT_TRUE(v.x == 10.5f || v.x == 29.5f) << v.x;
        EXPECT_TRUE(v.y == 10.5f || v.y == 29.5f) << v.y;
        EXPECT_EQ(v.u, 0.5f);
    }
    // Fringe pairs: on the fill edge (u 0.5) and half a unit outside (u 1),
    // closed by repeating the first pair.
    ASSERT_EQ(path.stroke.size(), 10u);
    EXPECT_TRUE(hasVertexNear(path.stroke, 10.5f, 10.5f, 0.5f));
    EXPECT_TRUE(hasVertexNear(path.stroke, 9.5f, 9.5f, 1));
    EXPECT_TRUE(hasVertexNear(path.stroke, 30.5f, 30.5f, 1));
    // The bounds are those of the path itself, without the half unit of fringe that reaches 9.5
    // and 30.5.
    EXPECT_EQ(lastCall().bounds, (VectorBounds { 10, 10, 30, 30 }));
}

TEST_F(VectorTessellatorTest, ConcaveFillsAndSeveralPathsAreNotConvex)
{
    m_context->moveTo(0, 0);
    m_context->lineTo(40, 0);
    // This point dents the right side: the outline turns the other way here than at its
    // neighbours, which makes it concave.
    m_context->lineTo(20, 10);
    m_context->lineTo(40, 40);
    m_context->lineTo(0, 40);
    m_context->fill();
    EXPECT_EQ(lastCall().paths.at(0).convex, 0);

    // Drops the concave outline, so that the next fill holds just the two rects.
    m_context->beginPath();
    m_context->rect(0, 0, 10, 10);
    // Each rect is convex alone; it is having two in one fill that rules out the convex route.
    m_context->rect(20, 0, 10, 10);
    m_context->fill();
    ASSERT_EQ(lastCall().paths.size(), 2u);
    // Fringe of a path that needs the stencil: from 1.5 inside (u 0) to
    // 0.5 outside (u 1).
    EXPECT_TRUE(hasVertexNear(lastCall().paths[0].stroke, 1.5f, 1.5f, 0));
    EXPECT_TRUE(hasVertexNear(lastCall().paths[0].stroke, -0.5f, -0.5f, 1));
}

TEST_F(VectorTessellatorTest, RightAngleStrokeGetsAMiterJoin)
{
    m_context->setStrokeWidth(9);
    m_context->moveTo(10, 10);
    m_context->lineTo(50, 10);
    m_context->lineTo(50, 50);
    m_context->stroke();
    // Half width 9/2 + 1/2 = 5: the miter corners lie at (45, 15) and
    // (55, 5).
    const auto& stroke = lastCall().paths.at(0).stroke;
    // Either edge value of u passes, so the test fixes where the corner lies but not on which side
    // of the strip.
    EXPECT_TRUE(hasVertexNear(stroke, 55, 5, 0) || hasVertexNear(stroke, 55, 5, 1));
    EXPECT_TRUE(hasVertexNear(stroke, 45, 15, 0) || hasVertexNear(stroke, 45, 15, 1));
    // The recorded width is the one that was set, without the fringe that widens the geometry to
    // 10.
    EXPECT_EQ(lastCall().strokeWidth, 9);
}

TEST_F(VectorTessellatorTest, SharpTurnPastTheMiterLimitIsBevelled)
{
    m_context->setStrokeWidth(9);
    m_context->moveTo(10, 10);
    m_context->lineTo(100, 10);
    m_context->lineTo(10, 12);
    m_context->stroke();
    const auto& points = m_context->pathCache().points();
    ASSERT_EQ(points.size(), 3u);
    // Point 1 is the turn at (100, 10). The flag shows the decision, the loop below its effect:
    // the limit of 106 leaves room for the half width of 5.
    EXPECT_TRUE(points[1].flags & kVectorPointBevel);
    // No vertex strays far beyond the turning point: a miter there would be
    // about 450 units long.
    for (const VectorVertex& v : lastCall().paths.at(0).stroke)
        EXPECT_LT(v.x, 106) << v.x << "," << v.y;
}

TEST_F(VectorTessellatorTest, CapsExtendAsTheirKindSays)
{
    struct Row {
        VectorLineCap cap;
        // Half a unit of fringe comes on top of each cap: butt gives 20 - 0.5 = 19.5, square and
        // round 20 - 5 - 0.5 = 14.5.
        float expectedMinX; // the stroke runs from x 20 to 80, width 10
        float tolerance; // a round cap's rim is a polygon
    };
    const Row rows[] = {
        { VectorLineCap::Butt, 19.5f, 0.01f },
        { VectorLineCap::Square, 14.5f, 0.01f },
        { VectorLineCap::Round, 14.5f, 0.3f },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.cap));
        m_context->beginPath();
        m_context->setStrokeWidth(10);
        m_context->setLineCap(row.cap);
        m_context->moveTo(20, 50);
        m_context->lineTo(80, 50);
        m_context->stroke();
        float minX = 1e9f, maxX = -1e9f;
        for (const VectorVertex& v : lastCall().paths.at(0).stroke) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
        }
        EXPECT_NEAR(minX, row.expectedMinX, row.tolerance);
        // The ends 20 and 80 lie symmetrically about 50, so the right limit mirrors the left: 100
        // - 14.5 = 85.5.
        EXPECT_NEAR(maxX, 100 - row.expectedMinX, row.tolerance);
        EXPECT_EQ(lastCall().paths[0].stroke.size() % 2, 0u) << "strips come in pairs";
    }
}

TEST_F(VectorTessellatorTest, StrokeWidthIsScaledAndClamped)
{
    struct Row {
        float width;
        float scale;
        float expectedWidth;
        // A scaled width below 1 is drawn 1 wide and faded by its square: 0.25 x 2 = 0.5 gives
        // alpha 0.25. At the other end, 150 x 2 = 300 is cut to 200 with alpha unchanged.
        float expectedAlpha;
    };
    const Row rows[] = {
        { 4, 1, 4, 1 },
        { 2, 3, 6, 1 },
        { 0.5f, 1, 1, 0.25f },
        { 0.25f, 2, 1, 0.25f },
        { 150, 2, 200, 1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << " x" << row.scale);
        // Scales multiply, so each row needs its own saved state; otherwise the factor 3 of the
        // second row would turn the third row's 0.5 into 1.5.
        m_context->save();
        m_context->scale(row.scale, row.scale);
        m_context->setStrokeWidth(row.width);
        m_context->beginPath();
        m_context->moveTo(1, 1);
        m_context->lineTo(5, 5);
        m_context->stroke();
        EXPECT_FLOAT_EQ(lastCall().strokeWidth, row.expectedWidth);
        EXPECT_FLOAT_EQ(lastCall().paint.innerColor.a, row.expectedAlpha);
        m_context->restore();
    }
}

TEST_F(VectorTessellatorTest, ClipHandsOverOneVertexPerPoint)
{
    m_context->moveTo(0, 0);
    m_context->lineTo(30, 0);
    m_context->lineTo(15, 20);
    m_context->clip();
    ASSERT_EQ(lastCall().kind, "clip");
    const auto& path = lastCall().paths.at(0);
    // One vertex for each of the three corners, with no repeated closing point and no fringe.
    ASSERT_EQ(path.clip.size(), 3u);
    EXPECT_TRUE(path.fill.empty());
    EXPECT_TRUE(path.stroke.empty());
    EXPECT_EQ(path.clip[0].u, 0.5f);
}

TEST(VectorTessellatorJoinsTest, ConvexityAndTurnsFollowTheOrientation)
{
    VectorPathCache cache;
    cache.addPath();
    for (auto [x, y] : { std::pair { 0.f, 0.f }, { 10.f, 0.f }, { 10.f, 10.f }, { 0.f, 10.f } })
        cache.addPoint(x, y, kVectorPointCorner, 0.01f);
    cache.finishPaths(0.01f);
    VectorTessellator::calculateJoins(cache, 1, 2.4f);
    EXPECT_EQ(cache.paths()[0].convex, 1);
    for (const VectorPoint& p : cache.points()) {
        // The corners run round the square in one direction, so all four turn the same way, as a
        // convex path requires.
        EXPECT_TRUE(p.flags & kVectorPointLeft);
        // The extrusion vector of a square's corner points inside, at the
        // miter length.
        EXPECT_NEAR(std::hypot(p.dmx, p.dmy), std::sqrt(2.0f), 1e-4);
        // The centre is at x 5, so a step inward must shorten the distance to it: from the corner
        // at x 0, a dmx of 1 takes it from 5 to 4.
        EXPECT_LT(std::fabs(p.x + p.dmx - 5), std::fabs(p.x - 5));
    }
}

} // namespace
} // namespace ostrel::test
