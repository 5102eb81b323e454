// Flattening of paths: point merging, closing, sub-path orientation,
// incremental flattening and curves.
#include "engine/render/vector/VectorRecordingRenderer.h"

#include "engine/render/vector/VectorContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ostrel::test {
namespace {

// Runs a real VectorContext on a recording back end, so tests can look at the stored commands, the
// flattened points and the calls made to the renderer.
class VectorPathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = VectorContext::create(std::make_unique<VectorRecordingRenderer>(m_log));
        ASSERT_TRUE(m_context);
        m_context->beginFrame(100, 100, 1);
    }
    const VectorRecordingRenderer::Call& lastCall() const { return m_log.calls.back(); }

    // Must stay above m_context: members are destroyed in reverse order, and the renderer owned by
    // the context writes to this log from its destructor.
    VectorRecordingRenderer::Log m_log;
    std::unique_ptr<VectorContext> m_context;
};

// Twice the signed area of the points, with the sign of the orientation the
// rasteriser gives every sub-path.
float orientedArea(const std::vector<VectorPoint>& points, int first, int count)
{
    float area = 0;
    // Sums a fan of triangles around the first point, so fewer than three points give 0. The
    // square (0,0), (50,0), (50,50), (0,50) in this order gives -2500 - 2500 = -5000.
    for (int i = first + 2; i < first + count; ++i) {
        const VectorPoint& a = points[first];
        const VectorPoint& b = points[i - 1];
        const VectorPoint& c = points[i];
        area += (c.x - a.x) * (b.y - a.y) - (b.x - a.x) * (c.y - a.y);
    }
    return area;
}

TEST_F(VectorPathTest, MergesNearPointsAndDropsARepeatedClosingPoint)
{
    struct Row {
        const char* name;
        std::vector<std::pair<float, float>> points;
        int expectedCount;
        bool expectedClosed;
    };
    // The merged point lies about 0.007 from its neighbour and the kept one 0.02, so the merge
    // distance must fall between the two. In the last row the end point is 0.004 from the start:
    // it is dropped and the path counts as closed although closePath was not called.
    const Row rows[] = {
        { "distinct", { { 0, 0 }, { 10, 0 }, { 10, 10 } }, 3, false },
        { "near duplicate merged", { { 0, 0 }, { 10, 0 }, { 10.005f, 0.005f }, { 10, 10 } }, 3, false },
        { "just beyond tolerance kept", { { 0, 0 }, { 10, 0 }, { 10.02f, 0 }, { 10, 10 } }, 4, false },
        { "closing point dropped", { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0.004f, 0 } }, 3, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_context->beginPath();
        m_context->moveTo(row.points[0].first, row.points[0].second);
        for (size_t i = 1; i < row.points.size(); ++i)
            m_context->lineTo(row.points[i].first, row.points[i].second);
        // Drawing is what flattens the commands, so the path cache is read only after this.
        m_context->stroke();
        const auto& paths = m_context->pathCache().paths();
        ASSERT_EQ(paths.size(), 1u);
        EXPECT_EQ(paths[0].count, row.expectedCount);
        EXPECT_EQ(paths[0].closed != 0, row.expectedClosed);
    }
}

TEST_F(VectorPathTest, LineToOnAnEmptyPathStartsASubPath)
{
    // With no current point the first lineTo acts as a move. Two points are expected, the first at
    // x = 5, so no line from the origin is added.
    m_context->lineTo(5, 5);
    m_context->lineTo(20, 5);
    m_context->stroke();
    ASSERT_EQ(m_context->pathCache().paths().size(), 1u);
    EXPECT_EQ(m_context->pathCache().paths()[0].count, 2);
    EXPECT_EQ(m_context->pathCache().points()[0].x, 5);
}

TEST_F(VectorPathTest, EverySubPathGetsTheSameOrientation)
{
    // An outer square clockwise and an inner square the other way round: the
    // inner one must not cut a hole under the non-zero rule.
    m_context->moveTo(0, 0);
    m_context->lineTo(50, 0);
    m_context->lineTo(50, 50);
    m_context->lineTo(0, 50);
    m_context->closePath();
    m_context->moveTo(10, 10);
    m_context->lineTo(10, 40);
    m_context->lineTo(40, 40);
    m_context->lineTo(40, 10);
    m_context->closePath();
    m_context->fill();
    const auto& cache = m_context->pathCache();
    ASSERT_EQ(cache.paths().size(), 2u);
    // As given, the outer square has an area of -5000 by this formula and the inner one +1800.
    // Both must come out positive, so the outer one has to be reversed during flattening.
    const float outer = orientedArea(cache.points(), cache.paths()[0].first, cache.paths()[0].count);
    const float inner = orientedArea(cache.points(), cache.paths()[1].first, cache.paths()[1].count);
    EXPECT_GT(outer, 0);
    EXPECT_GT(inner, 0);
}

TEST_F(VectorPathTest, CommandsAddedAfterAFillExtendTheExistingPaths)
{
    m_context->moveTo(0, 0);
    m_context->lineTo(10, 0);
    m_context->stroke();
    // Continues the sub-path that was already stroked: its count grows from 2 to 3 instead of a
    // new sub-path starting at (10, 0).
    m_context->lineTo(10, 10);
    m_context->moveTo(30, 30);
    m_context->lineTo(40, 30);
    m_context->stroke();
    const auto& paths = m_context->pathCache().paths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(paths[0].count, 3);
    EXPECT_EQ(paths[1].count, 2);
    // Each stroke drew everything the path held at that moment.
    ASSERT_EQ(m_log.calls.size(), 2u);
    // The log holds copies taken during each call, so the first entry still shows one path after
    // the second stroke added another.
    EXPECT_EQ(m_log.calls[0].paths.size(), 1u);
    EXPECT_EQ(m_log.calls[1].paths.size(), 2u);
}

TEST_F(VectorPathTest, BeginPathForgetsEverything)
{
    m_context->rect(0, 0, 10, 10);
    m_context->fill();
    m_context->beginPath();
    EXPECT_TRUE(m_context->commands().empty());
    m_context->moveTo(1, 1);
    m_context->lineTo(2, 5);
    m_context->stroke();
    // Were the flattened rectangle still cached, there would be two paths here.
    EXPECT_EQ(m_context->pathCache().paths().size(), 1u);
}

TEST_F(VectorPathTest, CurvesFlattenOntoTheCurveAndEndExactly)
{
    m_context->moveTo(0, 0);
    // At t = 0.5 the two control points weigh 3/8 each, which gives y = 0.75 * 100 = 75.
    m_context->bezierTo(0, 100, 100, 100, 100, 0);
    m_context->stroke();
    const auto& points = m_context->pathCache().points();
    ASSERT_GT(points.size(), 8u);
    // The curve is symmetric: its top is (50, 75) at t = 0.5.
    float maxY = 0;
    for (const VectorPoint& p : points)
        maxY = std::max(maxY, p.y);
    // Flattened points need not include the exact top, hence the loose tolerance. The end point
    // must be met exactly, or a following segment would start slightly off.
    EXPECT_NEAR(maxY, 75, 0.5);
    EXPECT_FLOAT_EQ(points.back().x, 100);
    EXPECT_FLOAT_EQ(points.back().y, 0);
}

TEST_F(VectorPathTest, QuadraticCurvesAreRaisedToCubics)
{
    m_context->moveTo(0, 0);
    m_context->quadTo(30, 60, 60, 0);
    const auto& commands = m_context->commands();
    // Commands lie in one float array: a move takes 3 values (0, x, y) and a cubic 7 (2, two
    // control points, end point).
    ASSERT_EQ(commands.size(), 3u + 7u);
    // Each cubic control point lies two thirds of the way from an end point to the quadratic one.
    // From (0, 0) towards (30, 60) that is (20, 40), and from (60, 0) it is (40, 40).
    const std::vector<float> expected { 2, 20, 40, 40, 40, 60, 0 };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(commands[3 + i], expected[i], 1e-4) << i;
}

TEST_F(VectorPathTest, FullCirclesUseAtMostFiveCurvesInTheRequestedDirection)
{
    struct Row {
        float a0;
        float a1;
        VectorArcDirection dir;
        float expectedSweepSign;
    };
    const float pi = std::numbers::pi_v<float>;
    // The 7 * pi row must be cut down to one turn, or it would need more than five curves. The
    // last row asks for pi / 2 the other way round, which has to become a sweep of -3/2 * pi.
    const Row rows[] = {
        { 0, 2 * pi, VectorArcDirection::Clockwise, 1 },
        { 0, 7 * pi, VectorArcDirection::Clockwise, 1 },
        { 0, 2 * pi, VectorArcDirection::CounterClockwise, -1 },
        { 0, pi / 2, VectorArcDirection::CounterClockwise, -1 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a1 << " dir " << int(row.dir));
        m_context->beginPath();
        m_context->arc(50, 50, 20, row.a0, row.a1, row.dir);
        const auto& commands = m_context->commands();
        EXPECT_EQ(commands[0], 0) << "starts with a move on an empty path";
        // Leaves out the 3 values of the opening move and divides the rest by the 7 values of a
        // cubic.
        const size_t curves = (commands.size() - 3) / 7;
        EXPECT_GE(curves, 1u);
        EXPECT_LE(curves, 5u);
        // The first curve's end point tells the direction of travel (angles
        // grow clockwise on a y-down canvas).
        const float endX = commands[3 + 5] - 50, endY = commands[3 + 6] - 50;
        // The arc starts at angle 0, so the sign of the end angle is the direction, as long as the
        // first curve turns by less than half a circle.
        EXPECT_GT(std::atan2(endY, endX) * row.expectedSweepSign, 0);
        m_context->stroke();
        for (const VectorPoint& p : m_context->pathCache().points())
            EXPECT_NEAR(std::hypot(p.x - 50, p.y - 50), 20, 0.1);
    }
}

TEST_F(VectorPathTest, ArcAfterOtherCommandsJoinsWithALine)
{
    m_context->moveTo(0, 0);
    m_context->arc(50, 50, 10, 0, 1, VectorArcDirection::Clockwise);
    // Index 3 follows the three values of the move, and 1 is the tag of a line. A second move
    // there would split the path in two.
    EXPECT_EQ(m_context->commands()[3], 1);
}

TEST_F(VectorPathTest, CommandsAreStoredInDeviceSpace)
{
    // The point becomes (1 * 2 + 10, 1 * 2 + 20) = (12, 22). The other order would give (22, 42).
    m_context->translate(10, 20);
    m_context->scale(2, 2);
    m_context->moveTo(1, 1);
    // Scale applies first, then the translation.
    EXPECT_FLOAT_EQ(m_context->commands()[1], 12);
    EXPECT_FLOAT_EQ(m_context->commands()[2], 22);
}

} // namespace
} // namespace ostrel::test
