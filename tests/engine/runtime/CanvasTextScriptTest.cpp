/*
 * Drives canvas text calls from script and judges them by numbers. The fixture installs the text
 * renderer, starts the canvas, then loads a script helper that reads back 64 by 48 pixels and
 * reduces them to a bounding box, a pixel count and peak colours. The drawing tests parse that
 * summary with sscanf and compare it with the anchor and colour they used. The width test needs no
 * pixels and compares measurements inside the script.
 */
#include "engine/runtime/Canvas2DTestSupport.h"

#include "engine/render/canvas/FontCacheTextRenderer.h"
#include "engine/render/font/FontCache.h"

namespace ostrel::test {
namespace {

// An untouched canvas leaves the start values, so the result is "1000,1000,-1,-1,0 0,0". The
// closing `void 0` makes eval return "undefined", which SetUp asserts to prove that the script
// ran.
constexpr const char* kInkHelpers = R"JS(
// The box of the pixels with alpha above 128 as "minX,minY,maxX,maxY,count",
// and the strongest red and green of them as "r,g".
function ink() {
    var out = new Uint8Array(64 * 48 * 4);
    ctx.nativeGetImageData(0, 0, 64, 48, out);
    var box = [1000, 1000, -1, -1, 0], red = 0, green = 0;
    for (var y = 0; y < 48; ++y) {
        for (var x = 0; x < 64; ++x) {
            var i = (y * 64 + x) * 4;
            if (out[i + 3] <= 128)
                continue;
            box = [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y), box[4] + 1];
            red = Math.max(red, out[i]);
            green = Math.max(green, out[i + 1]);
        }
    }
    return box.join(',') + ' ' + red + ',' + green;
}
void 0;
)JS";

// The 2D context of a started runtime, measuring and drawing with the font
// cache's text renderer.
class CanvasTextScriptTest : public Canvas2DTest {
protected:
    // The renderer goes in before the base SetUp, while the helpers need the script context that
    // the base SetUp provides.
    void SetUp() override
    {
        installCanvasTextRenderer();
        Canvas2DTest::SetUp();
        ASSERT_EQ(eval(kInkHelpers), "undefined");
    }

    // The cache and the renderer are dropped before the base TearDown, the reverse of the order in
    // SetUp.
    void TearDown() override
    {
        // The text texture goes with the runtime's GL contexts.
        clearFontCache();
        CanvasRenderingContext2D::setTextRenderer({});
        Canvas2DTest::TearDown();
    }
};

TEST_F(CanvasTextScriptTest, MeasuredWidthsGrowWithTheText)
{
    eval("ctx.nativeSetFontPath('DejaVu Sans'); ctx.nativeSetFontInfo(20, false, false);");
    // The last text adds a space and a full-width character at size 20, so it must gain more than
    // 15, while the Latin steps only have to grow.
    EXPECT_EQ(eval("var w = ['a', 'ab', 'abc', 'abc 中'].map(function (t) { return ctx.nativeGetTextWidth(t); });"
                   "w[0] > 5 && w[1] > w[0] && w[2] > w[1] && w[3] > w[2] + 15"),
        "true");
    // Narrow letters add up to their exact widths, not to whole pixels.
    EXPECT_EQ(eval("var i = ctx.nativeGetTextWidth('i'), line = ctx.nativeGetTextWidth(new Array(31).join('i'));"
                   "i % 1 !== 0 && Math.abs(line - 30 * i) < 0.01"),
        "true");
    EXPECT_EQ(eval("ctx.nativeGetTextWidth('')"), "0");
    EXPECT_EQ(eval("ctx.nativeSetFontInfo(0, false, false); ctx.nativeGetTextWidth('abc')"), "0");
}

TEST_F(CanvasTextScriptTest, FilledTextShowsWhereItIsDrawn)
{
    EXPECT_EQ(eval("ink()"), "1000,1000,-1,-1,0 0,0");
    eval("ctx.nativeSetFontPath('DejaVu Sans'); ctx.nativeSetFontInfo(20, false, false);"
         "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillText('Hi', 10, 30);");
    const std::string found = eval("ink()");
    int minX = 0, minY = 0, maxX = 0, maxY = 0, count = 0, red = 0, green = 0;
    ASSERT_EQ(std::sscanf(found.c_str(), "%d,%d,%d,%d,%d %d,%d", &minX, &minY, &maxX, &maxY, &count, &red, &green), 7) << found;
    // The text starts at x 10 on a baseline at y 30, and neither letter descends, so no ink may
    // lie left of 10 or below 30.
    EXPECT_GE(minX, 10) << found;
    EXPECT_LE(maxX, 36) << found;
    EXPECT_GE(minY, 12) << found;
    EXPECT_LE(maxY, 30) << found;
    EXPECT_GT(count, 40) << found;
    EXPECT_EQ(red, 255) << found;
    EXPECT_EQ(green, 0) << found;
}

TEST_F(CanvasTextScriptTest, StrokedAndCentredChineseTextIsDrawnAroundItsAnchor)
{
    eval("ctx.nativeSetFontPath('宋体'); ctx.nativeSetFontInfo(20, false, false); ctx.nativeSetTextAlign('center');"
         "ctx.nativeSetTextBaseline('middle'); ctx.nativeSetStrokeStyle(0x00FF00FF); ctx.nativeSetLineWidth(2);"
         "ctx.strokeText('中文', 32, 24);");
    const std::string found = eval("ink()");
    int minX = 0, minY = 0, maxX = 0, maxY = 0, count = 0, red = 0, green = 0;
    ASSERT_EQ(std::sscanf(found.c_str(), "%d,%d,%d,%d,%d %d,%d", &minX, &minY, &maxX, &maxY, &count, &red, &green), 7) << found;
    // With centre and middle alignment, the middle of the ink box should fall near the anchor (32,
    // 24). The tolerance is there because glyph ink does not fill its cell evenly.
    EXPECT_NEAR((minX + maxX) / 2.0, 32, 3) << found;
    EXPECT_NEAR((minY + maxY) / 2.0, 24, 4) << found;
    // Two characters of size 20 span about 40 pixels, so a box wider than 30 cannot come from one
    // of them alone.
    EXPECT_GT(maxX - minX, 30) << found;
    EXPECT_EQ(red, 0) << found;
    EXPECT_GT(green, 200) << found;
}

} // namespace
} // namespace ostrel::test
