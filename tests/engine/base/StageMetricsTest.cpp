/*
 * Checks the shared record that relates a canvas's design size, its CSS style box and the view's
 * size in points and pixels. Setters store the inputs, and the readers give the scale, offset and
 * picture rectangle that follow from them. All of this is process-wide, so each test, and each row
 * of a table, starts from a reset. Numbers out of range, a view without a size and rotating
 * transforms have cases of their own.
 */
#include "engine/base/StageMetrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace ostrel {
namespace {

class StageMetricsTest : public ::testing::Test {
protected:
    void SetUp() override { resetStageMetrics(nullptr); }
    void TearDown() override
    {
        // A test's handler refers to its local variables, so it must not stay installed after the
        // test.
        setRotatedStageHandler({});
        resetStageMetrics(nullptr);
    }
};

TEST_F(StageMetricsTest, ResetGivesTheInitialRecordAndTheContext)
{
    setViewSize(100, 50, 2);
    setStyleWidth(10);
    // Just a distinct non-null address to compare with later; the test never uses it as a context.
    auto* context = reinterpret_cast<NativeContext*>(this);
    resetStageMetrics(context);
    const StageMetrics& m = stageMetrics();
    EXPECT_EQ(m.viewPixelWidth, 0);
    EXPECT_EQ(m.designWidth, 1);
    EXPECT_EQ(m.styleWidth, 0);
    EXPECT_EQ(m.styleA, 1.0f);
    EXPECT_EQ(m.stageScaleX, 1.0f);
    EXPECT_EQ(m.stageOffsetY, 0.0f);
    EXPECT_FALSE(m.transformActive);
    EXPECT_EQ(stageContext(), context);
}

TEST_F(StageMetricsTest, ViewSizeTruncatesPixelsAndDerivesPointsBack)
{
    // 375.5 points at ratio 3 are 1126.5 pixels, cut to 1126. The width in points is then derived
    // back from the pixels: 1126 / 3 is 375.3, cut to 375.
    setViewSize(375.5f, 667, 3);
    EXPECT_EQ(stageViewPixelWidth(), 1126);
    EXPECT_EQ(stageViewPixelHeight(), 2001);
    EXPECT_EQ(stageViewWidth(), 375);
    EXPECT_EQ(stageViewHeight(), 667);
    EXPECT_EQ(stageDevicePixelRatio(), 3.0f);
}

TEST_F(StageMetricsTest, StyleSizeFollowsTheDesignSizeUntilSetItself)
{
    setDesignWidth(640);
    setDesignHeight(1136);
    EXPECT_EQ(stageStyleWidth(), 640);
    EXPECT_EQ(stageStyleHeight(), 1136);
    // A canvas resized before any style size was given is shown at its new
    // size, not stretched from its first one.
    setDesignWidth(64);
    setDesignHeight(48);
    EXPECT_EQ(stageStyleWidth(), 64);
    EXPECT_EQ(stageStyleHeight(), 48);
    setStyleWidth(-200); // the absolute value is kept
    setStyleHeight(300);
    EXPECT_EQ(stageStyleWidth(), 200);
    setDesignWidth(320);
    EXPECT_EQ(stageStyleWidth(), 200) << "a set style width stays";
    EXPECT_EQ(stageDesignWidth(), 320);
}

// Design pixels map to view pixels: scale = (view pixels / design) * style /
// view points; offset = (translation + style origin) / points * pixels.
TEST_F(StageMetricsTest, StageTransformMapsDesignPixelsToViewPixels)
{
    struct Row {
        float viewWidth, viewHeight, ratio;
        int designWidth, designHeight, styleWidth, styleHeight, left, top;
        float scaleX, scaleY, offsetX, offsetY;
    };
    // In the third row the view is 640 pixels wide, so the horizontal scale is 640 / 640 * 160 /
    // 320 = 0.5, and the offset is 80 / 320 * 640 = 160 pixels.
    const std::vector<Row> rows = {
        { 320, 480, 2, 320, 480, 320, 480, 0, 0, 2, 2, 0, 0 },
        { 320, 480, 2, 640, 960, 320, 480, 0, 0, 1, 1, 0, 0 },
        { 320, 480, 2, 640, 960, 160, 240, 80, 120, 0.5f, 0.5f, 160, 240 },
        { 400, 300, 1, 800, 600, 400, 300, 10, 0, 0.5f, 0.5f, 10, 0 },
    };
    for (const Row& row : rows) {
        resetStageMetrics(nullptr);
        setViewSize(row.viewWidth, row.viewHeight, row.ratio);
        setDesignWidth(row.designWidth);
        setDesignHeight(row.designHeight);
        setStyleWidth(row.styleWidth);
        setStyleHeight(row.styleHeight);
        setStyleLeft(row.left);
        setStyleTop(row.top);
        SCOPED_TRACE(::testing::Message() << row.viewWidth << "x" << row.viewHeight << "@" << row.ratio << " design " << row.designWidth << " style " << row.styleWidth);
        EXPECT_FLOAT_EQ(stageScaleX(), row.scaleX);
        EXPECT_FLOAT_EQ(stageScaleY(), row.scaleY);
        EXPECT_FLOAT_EQ(stageOffsetX(), row.offsetX);
        EXPECT_FLOAT_EQ(stageOffsetY(), row.offsetY);
    }
}

TEST_F(StageMetricsTest, ViewWithoutASizeGivesNumbersNotNaN)
{
    setDesignWidth(640);
    setDesignHeight(960);
    // With no view size the formulas would divide by zero; the scale falls back to 1 and the
    // offsets must still be numbers.
    setStyleLeft(5);
    EXPECT_EQ(stageScaleX(), 1.0f);
    EXPECT_EQ(stageScaleY(), 1.0f);
    EXPECT_FALSE(std::isnan(stageOffsetX()));
    EXPECT_FALSE(std::isnan(stageOffsetY()));
}

TEST_F(StageMetricsTest, ScaleTransformSizesTheStyleBoxAndTranslates)
{
    setViewSize(200, 100, 1);
    setDesignWidth(100);
    setDesignHeight(50);
    // The arguments are a, b, c, d and the x and y translation. The style box becomes the design
    // size times the factors: 100 * 1.5 = 150 and 50 * 2 = 100.
    setStyleTransform(1.5f, 0, 0, 2, 10, 4);
    EXPECT_TRUE(stageMetrics().transformActive);
    EXPECT_EQ(stageStyleWidth(), 150);
    EXPECT_EQ(stageStyleHeight(), 100);
    EXPECT_FLOAT_EQ(stageOffsetX(), 10);
    EXPECT_FLOAT_EQ(stageOffsetY(), 4);
    EXPECT_FLOAT_EQ(stageScaleX(), 1.5f);
    // With the transform active the style box follows later design sizes.
    setDesignWidth(60);
    // 60 * 1.5 = 90, so a later design size is put through the stored factor again.
    EXPECT_EQ(stageStyleWidth(), 90);
}

TEST_F(StageMetricsTest, RotatingTransformStoresNothingAndAsksToFitTheView)
{
    setViewSize(320, 480, 2);
    std::vector<std::pair<int, int>> requests;
    setRotatedStageHandler([&](int32_t width, int32_t height) { requests.emplace_back(width, height); });
    // A quarter turn: b and c are non-zero, which marks the transform as more than scaling. None
    // of it is stored, and the handler is called once instead.
    setStyleTransform(0, 1, -1, 0, 0, 0);
    EXPECT_FALSE(stageMetrics().transformActive);
    EXPECT_EQ(stageMetrics().styleB, 0.0f);
    ASSERT_EQ(requests.size(), 1u);
    // The requested size is in points, 320 x 480, and not in the view's 640 x 960 pixels.
    EXPECT_EQ(requests[0], std::make_pair(320, 480));
}

// Scripts set the style box with any 32-bit integer and any transform; sizes
// out of the integer range stop at its ends instead of wrapping round.
TEST_F(StageMetricsTest, StyleSizesFromExtremeScriptValuesStopAtTheIntegerRange)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // The absolute value of the smallest integer does not fit in 32 bits, so it stops at the
    // largest. One above the smallest has exactly the largest as its absolute value.
    setStyleWidth(kMin);
    setStyleHeight(kMin + 1);
    EXPECT_EQ(stageStyleWidth(), kMax);
    EXPECT_EQ(stageStyleHeight(), kMax);

    const struct {
        float a, d;
        int32_t width, height;
    } rows[] = {
        { 1e30f, -1e30f, kMax, kMin },
        { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), kMax, kMin },
        { std::numeric_limits<float>::quiet_NaN(), 2, 0, 200 },
        { 2, 3, 200, 300 },
    };
    for (const auto& row : rows) {
        resetStageMetrics(nullptr);
        setDesignWidth(100);
        setDesignHeight(100);
        setStyleTransform(row.a, 0, 0, row.d, 0, 0);
        EXPECT_EQ(stageStyleWidth(), row.width) << row.a;
        EXPECT_EQ(stageStyleHeight(), row.height) << row.d;
        // The design size goes through the same transform.
        setDesignWidth(100);
        EXPECT_EQ(stageStyleWidth(), row.width) << row.a;
    }
}

// On the shipped screen (812 x 375 points at scale 2), a 400 x 200 canvas.
TEST_F(StageMetricsTest, ThePictureFillsTheViewExceptAlongAnAxisWithACssSize)
{
    const struct {
        const char* what;
        int32_t left, top, width, height; // the style's; 0 for a size never set
        StagePictureRect expected;
        float scale = 0, moveX = 0; // a scaling transform's factor and x offset; none for 0
    } rows[] = {
        { "no CSS size", 0, 0, 0, 0, { 0, 0, 1624, 750 } },
        { "the view's size", 0, 0, 812, 375, { 0, 0, 1624, 750 } },
        { "another size", 0, 0, 600, 300, { 0, 0, 1200, 600 } },
        { "fitted and centred", 31, 0, 750, 375, { 62, 0, 1500, 750 } },
        { "only a width, placed", 10, 20, 500, 0, { 20, 40, 1000, 670 } },
        { "letterboxed by its offset alone", 31, 0, 0, 0, { 62, 0, 1500, 750 } },
        // A scaling transform shows the design size scaled, wherever it moves it.
        { "fitted by a scaling transform", 0, 0, 0, 0, { 62, 0, 1500, 750 }, 1.875f, 31 },
        { "halved in the top left", 0, 0, 0, 0, { 0, 0, 400, 200 }, 0.5f, 0 },
        { "halved, moved and with a CSS size", 0, 10, 600, 300, { 200, 20, 400, 200 }, 0.5f, 100 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        resetStageMetrics(nullptr);
        setViewSize(812, 375, 2);
        setDesignWidth(400);
        setDesignHeight(200);
        setStyleLeft(row.left);
        setStyleTop(row.top);
        // A zero skips the call, so that axis keeps its "never set" state, which is what the row
        // is about.
        if (row.width)
            setStyleWidth(row.width);
        if (row.height)
            setStyleHeight(row.height);
        // Applied last, after any CSS size, so the rows show the transform winning over a size
        // that was already set.
        if (row.scale != 0)
            setStyleTransform(row.scale, 0, 0, row.scale, row.moveX, 0);
        const StagePictureRect rect = stagePictureRect();
        EXPECT_EQ(rect.x, row.expected.x);
        EXPECT_EQ(rect.y, row.expected.y);
        EXPECT_EQ(rect.width, row.expected.width);
        EXPECT_EQ(rect.height, row.expected.height);
    }
}

TEST_F(StageMetricsTest, CanvasScaleIsStoredPerAxis)
{
    // Different values on the two axes, so mixing them up would show.
    setCanvasScaleX(2);
    setCanvasScaleY(0.5f);
    EXPECT_EQ(stageCanvasScaleX(), 2.0f);
    EXPECT_EQ(stageCanvasScaleY(), 0.5f);
}

} // namespace
} // namespace ostrel
