// State stack, transforms, paints, gradients and the rectangle fills of the
// vector context, seen through a recording back end.
#include "engine/render/vector/VectorRecordingRenderer.h"

#include "engine/render/vector/VectorContext.h"
#include "engine/render/vector/VectorTransform.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ostrel::test {
namespace {

// Drives a VectorContext whose back end writes into a log held by the fixture, so each test checks
// what was recorded instead of pixels. Drawing work (fills, clips, text) is read from the log's
// calls, while the viewport, texture, flush and destroy steps are read from its events. SetUp
// opens a 100 x 100 frame, so test bodies start with one state on the stack and may draw at once.
class VectorContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_context = VectorContext::create(std::make_unique<VectorRecordingRenderer>(m_log));
        ASSERT_TRUE(m_context);
        m_context->beginFrame(100, 100, 1);
    }
    std::vector<std::string> callKinds() const
    {
        std::vector<std::string> kinds;
        for (const auto& call : m_log.calls)
            kinds.push_back(call.kind);
        return kinds;
    }

    // Declared before the context so that it is destroyed after it: the back end still logs
    // texture deletions and its own end while the context goes away.
    VectorRecordingRenderer::Log m_log;
    std::unique_ptr<VectorContext> m_context;
};

TEST(VectorContextCreateTest, FailingBackEndGivesNoContext)
{
    VectorRecordingRenderer::Log log;
    log.failCreate = true;
    EXPECT_FALSE(VectorContext::create(std::make_unique<VectorRecordingRenderer>(log)));
    // The context owns the back end even when creation fails, so the back end is destroyed once
    // and nothing else reaches the log.
    EXPECT_EQ(log.events, std::vector<std::string> { "destroy" });
}

TEST_F(VectorContextTest, SaveStopsAtThirtyTwoStates)
{
    // Saves past the limit are dropped, not counted, and the surplus restores below stop at the
    // base state instead of emptying the stack.
    for (int i = 0; i < 40; ++i)
        m_context->save();
    EXPECT_EQ(m_context->stateDepth(), VectorContext::kMaxStates);
    for (int i = 0; i < 40; ++i)
        m_context->restore();
    EXPECT_EQ(m_context->stateDepth(), 1);
}

TEST_F(VectorContextTest, RestoreEndsTheClipsOfTheStateItLeaves)
{
    // A clip set before a save lasts through the restore of that save.
    m_context->rect(0, 0, 10, 10);
    m_context->clip();
    m_context->save();
    m_context->restore();
    // The saved state had set no clip of its own, so its restore ends none and the base state's
    // clip stays.
    EXPECT_EQ(callKinds(), (std::vector<std::string> { "clip" }));
    // Every clip set on a state ends with it; an empty path sets none.
    m_context->save();
    // The rectangle is still the current path, as clip() does not use it up. These two calls count
    // two clips; after beginPath() the third finds an empty path and records nothing, so the
    // restore ends exactly two.
    m_context->clip();
    m_context->clip();
    m_context->beginPath();
    m_context->clip();
    m_context->restore();
    EXPECT_EQ(callKinds(), (std::vector<std::string> { "clip", "clip", "clip", "popClip", "popClip" }));
    // The lone base state keeps its own clip count: its restore ends it once.
    m_context->restore();
    EXPECT_EQ(m_context->stateDepth(), 1);
    EXPECT_EQ(callKinds().size(), 6u);
    EXPECT_EQ(callKinds().back(), "popClip");
    m_context->restore();
    EXPECT_EQ(callKinds().size(), 6u) << "an ended clip is not ended again";
}

TEST_F(VectorContextTest, CompositeOperationsGiveTheirBlendFactors)
{
    struct Row {
        int op;
        int32_t src;
        int32_t dst;
    };
    // Columns are operation, source factor, destination factor; colour and alpha share the pair.
    // The last two rows, 11 and -1, give the same factors as 9.
    const Row rows[] = {
        { 0, 2, 128 }, { 1, 256, 1 }, { 2, 512, 1 }, { 3, 256, 128 }, { 4, 512, 2 }, { 5, 1, 64 }, { 6, 1, 128 },
        { 7, 512, 64 }, { 8, 2, 2 }, { 9, 2, 1 }, { 10, 512, 128 }, { 11, 2, 1 }, { -1, 2, 1 },
    };
    for (const Row& row : rows) {
        m_context->setGlobalCompositeOperation(row.op);
        const VectorCompositeState& c = m_context->state().composite;
        EXPECT_EQ(c.srcRGB, row.src) << row.op;
        EXPECT_EQ(c.srcAlpha, row.src) << row.op;
        EXPECT_EQ(c.dstRGB, row.dst) << row.op;
        EXPECT_EQ(c.dstAlpha, row.dst) << row.op;
    }
}

TEST_F(VectorContextTest, PaintTransformIsCombinedWhenUsedAndAlphaApplied)
{
    VectorPaint paint = vectorColorPaint({ 1, 0, 0, 1 });
    paint.transform = vectorTranslate(5, 0);
    m_context->setFillPaint(paint);
    m_context->scale(2, 2);
    m_context->setGlobalAlpha(0.5f);
    EXPECT_EQ(m_context->state().fill.transform, vectorTranslate(5, 0)) << "stored as given";
    m_context->rect(0, 0, 1, 1);
    m_context->fill();
    const VectorPaint& used = m_log.calls.back().paint;
    // Paint transform first, then the state's scale.
    EXPECT_EQ(used.transform, (VectorTransform { 2, 0, 0, 2, 10, 0 }));
    EXPECT_FLOAT_EQ(used.innerColor.a, 0.5f);
}

TEST_F(VectorContextTest, RectFillsLeaveThePendingPathAlone)
{
    m_context->moveTo(10, 10);
    m_context->lineTo(50, 10);
    m_context->setFillColor({ 0, 1, 0, 1 });
    m_context->fillRect(0, 0, 5, 5);
    m_context->clearRect(5, 5, 5, 5);
    m_context->lineTo(50, 50);
    m_context->fill();
    // The two rectangles and the path give three calls, in order.
    ASSERT_EQ(m_log.calls.size(), 3u);
    const auto& clear = m_log.calls[1];
    // One and zero make the transparent colour replace what is there; blended normally, alpha 0
    // would change nothing.
    EXPECT_EQ(clear.composite.srcRGB, kVectorOne);
    EXPECT_EQ(clear.composite.dstRGB, kVectorZero);
    EXPECT_EQ(clear.paint.innerColor.a, 0);
    const auto& pathFill = m_log.calls[2];
    ASSERT_EQ(pathFill.paths.size(), 1u);
    // The points 10,10, 50,10 and 50,50 only, with no corner from either rectangle.
    EXPECT_EQ(pathFill.paths[0].count, 3);
    EXPECT_EQ(pathFill.bounds, (VectorBounds { 10, 10, 50, 50 }));
}

TEST_F(VectorContextTest, FillRectFollowsTheTransform)
{
    m_context->translate(20, 30);
    m_context->fillRect(0, 0, 10, 10);
    EXPECT_EQ(m_log.calls.back().bounds, (VectorBounds { 20, 30, 30, 40 }));
}

TEST_F(VectorContextTest, ReplacedGradientTextureLivesUntilTheFrameIsDrawn)
{
    const VectorGradientStop stops[] = { { 0, { 1, 0, 0, 1 } }, { 1, { 0, 0, 1, 1 } } };
    const VectorPaint first = m_context->linearGradient(stops, 0, 0, 10, 0);
    // The context keeps one gradient texture, so this replaces the first. Fills already recorded
    // may still name the old one, which is why its deletion must come after the flush.
    const VectorPaint second = m_context->radialGradient(stops, 5, 5, 0, 5, 5, 5);
    EXPECT_NE(first.image, second.image);
    EXPECT_EQ(m_context->gradientTexture(), second.image);
    m_context->endFrame(0);
    const std::vector<std::string> expected { "viewport 100x100", "createTexture 1 1024x1 flags 32", "createTexture 2 1024x1 flags 32",
        "flush 0", "deleteTexture 1" };
    EXPECT_EQ(m_log.events, expected);

    m_context.reset();
    const std::vector<std::string> tail(m_log.events.end() - 2, m_log.events.end());
    EXPECT_EQ(tail, (std::vector<std::string> { "deleteTexture 2", "destroy" })) << "textures go before the back end";
}

TEST_F(VectorContextTest, TextAndImageUseTheStoredFillPaintWithAlpha)
{
    struct Text : CanvasTextCommand {
        void draw(int, int, int) override { }
    };
    VectorPaint paint = vectorColorPaint({ 1, 1, 1, 0.8f });
    paint.transform = vectorTranslate(3, 3);
    m_context->setFillPaint(paint);
    m_context->scale(4, 4);
    m_context->setGlobalAlpha(0.5f);
    m_context->drawText(std::make_unique<Text>());
    ASSERT_EQ(m_log.calls.back().kind, "text");
    // Unlike a fill, text gets the paint's own transform without the state's scale; only alpha is
    // applied, 0.8 x 0.5 = 0.4.
    EXPECT_EQ(m_log.calls.back().paint.transform, vectorTranslate(3, 3));
    EXPECT_FLOAT_EQ(m_log.calls.back().paint.innerColor.a, 0.4f);
}

TEST_F(VectorContextTest, BeginFrameResetsTheStateAndDropsClipsSilently)
{
    m_context->setStrokeWidth(7);
    m_context->rect(0, 0, 5, 5);
    m_context->clip();
    m_context->save();
    // The frame ends with a save and a clip still open.
    m_context->endFrame(0);
    m_context->beginFrame(50, 60, 1);
    EXPECT_EQ(m_context->stateDepth(), 1);
    EXPECT_EQ(m_context->strokeWidth(), 1);
    EXPECT_EQ(m_context->state().clip, 0);
    // The log runs on across frames, so a popClip from either endFrame or beginFrame would show
    // here.
    EXPECT_EQ(callKinds(), std::vector<std::string> { "clip" });
    EXPECT_EQ(m_log.events.back(), "viewport 50x60");
}

} // namespace
} // namespace ostrel::test
