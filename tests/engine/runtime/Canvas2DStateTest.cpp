/*
 * Drives the native 2D context through its script calls and checks it twice: by the values the C++
 * getters return and by the pixels read back. Drawing is recorded into a frame, and reading pixels
 * ends that frame, so many tests insert a `px(0, 0)` to prove that state survives from one frame
 * to the next. `native` turns the name of a script variable into the C++ context behind it, which
 * lets a test change state in script and inspect it in C++. Tables of cases share one context, so
 * each round first puts back the state it relies on or builds on what the last one left. Tests
 * that draw text install the renderer first and clear the font cache at the end.
 */
#include "engine/runtime/Canvas2DTestSupport.h"

#include "engine/render/canvas/CanvasRenderTarget.h"
#include "engine/render/canvas/FontCacheTextRenderer.h"
#include "engine/render/font/FontCache.h"
#include "engine/render/vector/VectorCanvas.h"

#include <cmath>
#include <vector>

namespace ostrel::test {
namespace {

TEST_F(Canvas2DTest, ANewContextStartsFromTheDefaults)
{
    // A second canvas whose size is never set, so what is read below are the defaults and not
    // values chosen by the fixture.
    eval("var plain = ostrel_native.createCanvas(false); var plainCtx = ostrel_native.getContext(plain, 0);");
    CanvasRenderingContext2D* c = native("plainCtx");
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(c, nullptr);
    const CanvasTransform& t = c->currentTransform();
    EXPECT_EQ(std::vector<float>({ t.a, t.b, t.c, t.d, t.e, t.f }), std::vector<float>({ 1, 0, 0, 1, 0, 0 }));
    EXPECT_EQ(c->globalAlpha(), 1);
    EXPECT_EQ(c->lineWidth(), 1);
    EXPECT_EQ(c->fontSize(), 10);
    EXPECT_EQ(c->textBaseline(), kBaselineAlphabetic);
    EXPECT_EQ(c->textAlign(), kAlignLeft);
    EXPECT_EQ(c->compositeOperation(), 1);
    // An unsized canvas is 300 by 150, the default size of a canvas element in HTML.
    EXPECT_EQ(c->renderTarget().width(), 300);
    EXPECT_EQ(c->renderTarget().height(), 150);
    // Creating a context and reading its state must not start recording a frame.
    EXPECT_FALSE(c->isFrameOpen());
    // The screen canvas's context follows the canvas size.
    EXPECT_EQ(native("ctx")->renderTarget().width(), 64);
}

TEST_F(Canvas2DTest, TransformsComposeAsMatrices)
{
    // A script and the six matrix values it must leave, in the order in which `setTransform` takes
    // them.
    struct Case {
        const char* script;
        std::vector<float> expected;
    };
    // Each call is applied inside the transform already set. In the second row the last translate
    // is scaled by 2, so the offsets become 5 + 2 = 7 and 7 + 2 = 9. In the fourth, the offset (1,
    // 1) passes through the first matrix: 1 + 3 + 5 = 9 and 2 + 4 + 6 = 12. The last row shows
    // that a restore with nothing saved leaves the transform alone.
    const Case cases[] = {
        { "ctx.scale(2, 3)", { 2, 0, 0, 3, 0, 0 } },
        { "ctx.translate(5, 7); ctx.scale(2, 2); ctx.translate(1, 1)", { 2, 0, 0, 2, 7, 9 } },
        { "ctx.rotate(Math.PI / 2)", { 0, 1, -1, 0, 0, 0 } },
        { "ctx.transform(1, 2, 3, 4, 5, 6); ctx.transform(2, 0, 0, 2, 1, 1)", { 2, 4, 6, 8, 9, 12 } },
        { "ctx.scale(9, 9); ctx.setTransform(1, 0, 0, 1, 3, 4)", { 1, 0, 0, 1, 3, 4 } },
        { "ctx.translate(2, 2); ctx.restore(); ctx.restore()", { 1, 0, 0, 1, 2, 2 } },
    };
    CanvasRenderingContext2D* c = native("ctx");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.script);
        // Sets the identity outright, since the rows save nothing that a restore could bring back.
        eval("ctx.setTransform(1, 0, 0, 1, 0, 0);");
        eval(row.script);
        const CanvasTransform& t = c->currentTransform();
        const float got[6] = { t.a, t.b, t.c, t.d, t.e, t.f };
        // The tolerance is for the rotation, where the cosine of a quarter turn does not come out
        // as exactly zero.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(got[i], row.expected[i], 1e-5) << "component " << i;
    }
}

// Each row changes one part of the state between save and restore and then
// draws with the state from before the save. The canvas's picture is read
// back (which ends the frame being recorded) at no point, after the save,
// after the change or after the restore: the drawing must come out the same.
TEST_F(Canvas2DTest, RestoreBringsBackTheStateWithinAndAcrossFrames)
{
    // `change` runs between save and restore, `draw` after the restore, and `probes` reads the
    // points where a leftover of the change would show.
    struct Case {
        const char* name;
        const char* change;
        const char* draw;
        const char* probes;
        const char* expected;
    };
    // The probe points are chosen so that a surviving change is visible. With the translation
    // still set, (24, 4) would be red. A line of width 4 at y 24 covers 22 to 26, but one of width
    // 12 covers 18 to 30 and would reach (32, 20). A cap reaching past the end at x 20 by half the
    // width, 2, would cover (21, 24).
    const Case cases[] = {
        { "global alpha", "ctx.nativeSetGlobalAlpha(0.25);", "ctx.fillRect(0, 0, 8, 8);", "px(4, 4)", "255,0,0,255" },
        { "composite operation", "ctx.nativeSetComposite(7);", "ctx.fillRect(0, 0, 8, 8);", "px(4, 4)", "255,0,0,255" },
        { "translation", "ctx.translate(20, 0);", "ctx.fillRect(0, 0, 8, 8);", "pxs([[4, 4], [24, 4]])", "255,0,0,255|0,0,0,0" },
        { "transform replaced", "ctx.setTransform(2, 0, 0, 2, 30, 0);", "ctx.fillRect(0, 0, 8, 8);", "pxs([[4, 4], [34, 4]])",
            "255,0,0,255|0,0,0,0" },
        { "fill colour", "ctx.nativeSetFillStyle(0x00FF00FF);", "ctx.fillRect(0, 0, 8, 8);", "px(4, 4)", "255,0,0,255" },
        { "fill gradient", "ctx.nativeSetFillStyle(0, gradient([0, 0, 64, 0], [[0, 0x00FF00FF], [1, 0x00FF00FF]]));",
            "ctx.fillRect(0, 0, 8, 8);", "px(4, 4)", "255,0,0,255" },
        { "stroke colour", "ctx.nativeSetStrokeStyle(0x00FF00FF);",
            "ctx.beginPath(); ctx.moveTo(0, 24); ctx.lineTo(64, 24); ctx.stroke();", "px(32, 24)", "0,0,255,255" },
        { "line width", "ctx.nativeSetLineWidth(12);", "ctx.beginPath(); ctx.moveTo(0, 24); ctx.lineTo(64, 24); ctx.stroke();",
            "pxs([[32, 24], [32, 20]])", "0,0,255,255|0,0,0,0" },
        { "line cap", "ctx.nativeSetLineCap(2);", "ctx.beginPath(); ctx.moveTo(10, 24); ctx.lineTo(20, 24); ctx.stroke();",
            "pxs([[15, 24], [21, 24]])", "0,0,255,255|0,0,0,0" },
    };
    // Indexed by `at` below: 0 reads nothing back, and 1 to 3 name the step after which the frame
    // is ended.
    const char* const breaks[] = { "none", "after save", "after change", "after restore" };
    for (const Case& row : cases) {
        for (int at = 0; at < 4; ++at) {
            SCOPED_TRACE(std::string(row.name) + ", read back " + breaks[at]);
            // Gives the script that ends the frame if this step is the chosen one, and otherwise
            // nothing.
            auto readBackIf = [&](int here) { return at == here ? std::string("px(0, 0);") : std::string(); };
            // Sets up the state that the restore has to bring back. The closing read ends this
            // frame, so the save starts from a state set in an earlier one.
            eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeSetFillStyle(0xFF0000FF); ctx.nativeSetStrokeStyle(0x0000FFFF);"
                 "ctx.nativeSetLineWidth(4); ctx.nativeSetLineCap(0); px(0, 0);");
            eval("ctx.save();" + readBackIf(1) + row.change + readBackIf(2) + "ctx.restore();" + readBackIf(3) + row.draw);
            EXPECT_EQ(eval(row.probes), row.expected);
            // Save and restore must balance, or the next round would begin inside a saved state.
            EXPECT_EQ(native("ctx")->saveDepth(), 0u);
        }
    }
}

// A clip cuts everything drawn until the restore that leaves the state it was
// set on, also when the picture is read back (which ends the frame being
// recorded) between any two steps. Each row clips to the left half, fills the
// top half red, ends the clip and fills the bottom half blue.
TEST_F(Canvas2DTest, AClipLastsUntilTheRestoreOfItsStateWithinAndAcrossFrames)
{
    // The steps are kept apart so that a read can be inserted after each of them.
    struct Case {
        const char* name;
        std::vector<std::string> steps;
    };
    const std::string clipLeft = "ctx.beginPath(); ctx.rect(0, 0, 32, 48); ctx.clip();";
    const std::string fillTop = "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 24);";
    const std::string fillBottom = "ctx.nativeSetFillStyle(0x0000FFFF); ctx.fillRect(0, 24, 64, 24);";
    const Case cases[] = {
        { "set on a saved state, through an inner save and restore",
            { "ctx.save();" + clipLeft, "ctx.save(); ctx.translate(1, 0);", "ctx.restore();", fillTop, "ctx.restore();", fillBottom } },
        { "two clips on one state end together", { "ctx.save(); ctx.beginPath(); ctx.rect(0, 0, 16, 48); ctx.clip();" + clipLeft,
                                                       fillTop, "ctx.restore();", fillBottom } },
        { "set on the base state, ended by a restore with nothing saved", { clipLeft, fillTop, "ctx.restore();", fillBottom } },
    };
    for (const Case& row : cases) {
        // Goes one past the last step on purpose: in that round no index matches and the whole
        // sequence stays in one frame. Six steps therefore make seven rounds.
        for (size_t at = 0; at <= row.steps.size(); ++at) {
            SCOPED_TRACE(std::string(row.name) + (at < row.steps.size() ? ", read back after step " + std::to_string(at) : ""));
            // Clears in a frame of its own, so that nothing from the previous round is left under
            // the probes.
            eval("ctx.clearRect(0, 0, 64, 48); px(0, 0);");
            std::string script;
            for (size_t i = 0; i < row.steps.size(); ++i)
                script += row.steps[i] + (i == at ? "px(0, 0);" : "");
            eval(script);
            // The top right point must stay transparent because the clip cut the red fill there.
            // Both bottom points must be blue, which shows that the clip had ended before the
            // second fill.
            EXPECT_EQ(eval("pxs([[16, 12], [48, 12], [16, 36], [48, 36]])"), "255,0,0,255|0,0,0,0|0,0,255,255|0,0,255,255");
            EXPECT_EQ(native("ctx")->saveDepth(), 0u);
        }
    }
}

// The rasteriser holds 32 states; a script may save more, also across a
// frame's end. Each restore draws a column where its translation puts it.
TEST_F(Canvas2DTest, SaveStacksDeeperThanTheRasteriserHoldsRestoreInOrder)
{
    // The first read ends the frame while 40 states are open, and the fill after it lands in
    // column 40. After the first restore the translation is 39 and after the last it is 0, so the
    // restores paint columns 39 down to 0, one each. The read at i = 20 ends another frame halfway
    // through the unwinding.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeSetFillStyle(0xFF0000FF);"
         "for (var i = 0; i < 40; ++i) { ctx.save(); ctx.translate(1, 0); }"
         "px(0, 0); ctx.fillRect(0, 10, 1, 4);"
         "for (var i = 0; i < 40; ++i) { ctx.restore(); if (i === 20) px(0, 0); ctx.fillRect(0, 0, 1, 4); }");
    // Row 2 crosses only the columns painted during the restores, at rows 0 to 3. A state lost or
    // restored twice would leave a gap among the 40 red columns.
    EXPECT_EQ(eval("var row = new Uint8Array(64 * 4); ctx.nativeGetImageData(0, 2, 64, 1, row); var red = '';"
                   "for (var x = 0; x < 64; ++x) red += row[x * 4] === 255 && row[x * 4 + 3] === 255 ? 'r' : '.'; red"),
        std::string(40, 'r') + std::string(24, '.'));
    // Column 40 was painted at rows 10 to 13, right after the frame ended with all states open, so
    // it proves that the full depth was carried over.
    EXPECT_EQ(eval("px(40, 12)"), "255,0,0,255");
    EXPECT_EQ(native("ctx")->saveDepth(), 0u);
    const CanvasTransform& t = native("ctx")->currentTransform();
    EXPECT_EQ(t.e, 0);
}

TEST_F(Canvas2DTest, RestoreBringsBackTheTextSettings)
{
    CanvasRenderingContext2D* c = native("ctx");
    // Starts from values that differ from the defaults, so a restore that merely reset the
    // settings would fail.
    eval("ctx.nativeSetFontInfo(12, false, true); ctx.nativeSetFontPath('Serif'); ctx.nativeSetTextAlign('right');"
         "ctx.nativeSetFillStyle(0x112233FF);");
    // Kept as a copy, because the font description changes with the calls below.
    const std::string font = c->font();
    eval("ctx.save(); ctx.nativeSetFontInfo(30, true, false); ctx.nativeSetFontPath('Mono');"
         "ctx.nativeSetTextAlign('center'); ctx.nativeSetTextBaseline('top'); ctx.nativeSetFillStyle(0x445566FF);");
    EXPECT_EQ(c->fontSize(), 30);
    EXPECT_NE(c->font(), font);
    eval("ctx.restore()");
    EXPECT_EQ(c->fontSize(), 12);
    EXPECT_FALSE(c->isBold());
    EXPECT_TRUE(c->isItalic());
    EXPECT_EQ(c->font(), font);
    EXPECT_EQ(c->textAlign(), kAlignRight);
    // The baseline was not set before the save, so the restore must bring back the default over
    // 'top'.
    EXPECT_EQ(c->textBaseline(), kBaselineAlphabetic);
    EXPECT_EQ(c->fillColor(), 0x112233FFu);
}

TEST_F(Canvas2DTest, TextSettingsMapNamesToCodes)
{
    // The same name goes to both setters, so each row holds the code expected from each.
    struct Case {
        const char* name;
        int32_t baseline;
        int32_t align;
    };
    // A name that a setter does not know selects a fixed code and does not keep the previous one:
    // baseline falls back to middle and alignment to left. The row order shows this: 'center'
    // follows 'bottom' and still gives the middle baseline, and 'foo' follows 'right' and still
    // gives left.
    const Case cases[] = {
        { "alphabetic", kBaselineAlphabetic, kAlignLeft }, { "top", kBaselineTop, kAlignLeft },
        { "hanging", kBaselineHanging, kAlignLeft }, { "middle", kBaselineMiddle, kAlignLeft },
        { "ideographic", kBaselineIdeographic, kAlignLeft }, { "bottom", kBaselineBottom, kAlignLeft },
        { "center", kBaselineMiddle, kAlignCenter }, { "right", kBaselineMiddle, kAlignRight },
        { "foo", kBaselineMiddle, kAlignLeft },
    };
    CanvasRenderingContext2D* c = native("ctx");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        eval(std::string("ctx.nativeSetTextBaseline('") + row.name + "'); ctx.nativeSetTextAlign('" + row.name + "');");
        EXPECT_EQ(c->textBaseline(), row.baseline);
        EXPECT_EQ(c->textAlign(), row.align);
    }
    eval("ctx.nativeSetFontInfo(24, true, false)");
    EXPECT_EQ(c->fontSize(), 24);
    EXPECT_TRUE(c->isBold());
    EXPECT_FALSE(c->isItalic());
}

// Setting the canvas's width, also to the value it has, clears the picture
// and gives every part of the state the value a new context has, whether
// the drawing before it is still being recorded or was read back already.
// The display list's own resizes keep the state (see ResizeClamps... below).
TEST_F(Canvas2DTest, SettingTheCanvasSizeStartsTheContextFromTheDefaults)
{
    // A context that is never drawn on or changed serves as the reference, so most defaults need
    // not be spelled out again here.
    eval("var plain = ostrel_native.createCanvas(false); var plainCtx = ostrel_native.getContext(plain, 0);");
    const CanvasRenderingContext2D* fresh = native("plainCtx");
    CanvasRenderingContext2D* c = native("ctx");
    ASSERT_NE(fresh, nullptr);
    // The second pass ends the frame before the size is set, so the reset is tried both with
    // drawing still being recorded and with it already carried out.
    for (const char* before : { "", "px(0, 0);" }) {
        SCOPED_TRACE(*before ? "read back before the size is set" : "recording when the size is set");
        // Moves the state away from its defaults and also leaves a save open, a clip set and a
        // path begun, because a reset has to drop those as well.
        eval("ctx.nativeSetFillStyle(0x00FF00FF); ctx.fillRect(0, 0, 64, 48); ctx.scale(2, 3); ctx.translate(4, 5);"
             "ctx.save(); ctx.nativeSetGlobalAlpha(0.5); ctx.nativeSetComposite(7); ctx.nativeSetFillStyle(0xFF0000FF);"
             "ctx.nativeSetStrokeStyle(0x00FF00FF); ctx.nativeSetLineWidth(12); ctx.nativeSetLineCap(2);"
             "ctx.nativeSetFontInfo(30, true, true); ctx.nativeSetFontPath('serif'); ctx.nativeSetTextBaseline('top');"
             "ctx.nativeSetTextAlign('right'); ctx.beginPath(); ctx.rect(0, 0, 4, 4); ctx.clip(); ctx.moveTo(3, 3);");
        // Assigns the width the canvas already has; a shortcut for equal sizes would leave both
        // the picture and the state in place.
        eval(std::string(before) + "canvas.width = 64;");
        EXPECT_EQ(eval("pxs([[2, 2], [40, 40]])"), "0,0,0,0|0,0,0,0");
        const CanvasTransform& t = c->currentTransform();
        EXPECT_EQ(std::vector<float>({ t.a, t.b, t.c, t.d, t.e, t.f }), std::vector<float>({ 1, 0, 0, 1, 0, 0 }));
        // The save left open above is discarded, so a later restore cannot bring the old state
        // back.
        EXPECT_EQ(c->saveDepth(), 0u);
        EXPECT_EQ(c->globalAlpha(), fresh->globalAlpha());
        EXPECT_EQ(c->compositeOperation(), fresh->compositeOperation());
        EXPECT_EQ(c->fillColor(), fresh->fillColor());
        EXPECT_EQ(c->strokeColor(), fresh->strokeColor());
        EXPECT_EQ(c->lineWidth(), fresh->lineWidth());
        EXPECT_EQ(c->fontSize(), fresh->fontSize());
        EXPECT_EQ(c->isBold(), fresh->isBold());
        EXPECT_EQ(c->isItalic(), fresh->isItalic());
        EXPECT_EQ(c->font(), fresh->font());
        EXPECT_EQ(c->textBaseline(), fresh->textBaseline());
        EXPECT_EQ(c->textAlign(), fresh->textAlign());
        EXPECT_EQ(c->renderTarget().width(), 64);
        // The default fill covers the whole canvas (no clip); the default
        // stroke is black, one pixel wide, with butt caps; the pending move
        // is gone, so a lineTo alone starts the path.
        eval("ctx.fillRect(0, 30, 64, 18); ctx.beginPath(); ctx.moveTo(10, 24.5); ctx.lineTo(20, 24.5); ctx.stroke();"
             "ctx.lineTo(40, 10.5); ctx.lineTo(50, 10.5); ctx.stroke();");
        // The fill reaches both sides, so the 4 by 4 clip is gone. The line at y 24.5 with width 1
        // covers exactly row 24. With the old width of 12 it would also cover (15, 21), and caps
        // longer than the line would reach (23, 24).
        EXPECT_EQ(eval("pxs([[2, 40], [60, 40], [15, 24], [15, 21], [23, 24], [45, 10], [35, 10]])"),
            "255,255,255,255|255,255,255,255|0,0,0,255|0,0,0,0|0,0,0,0|0,0,0,255|0,0,0,0");
        // Leaves an empty canvas for the second pass.
        eval("ctx.clearRect(0, 0, 64, 48)");
    }
}

TEST_F(Canvas2DTest, ResizeClampsToTheDeviceAndIgnoresNegativeSizes)
{
    CanvasRenderingContext2D* c = native("ctx");
    // The cap depends on the device the test runs on, so the expectations are built from it and
    // not from fixed numbers.
    const int32_t limit = c->maxTextureSize();
    ASSERT_GT(limit, 0);
    struct Case {
        int32_t width, height, expectedWidth, expectedHeight;
    };
    // The order of the rows matters. The zero size is raised to 1 by 1, and the negative one is
    // ignored, so it still shows the 1 by 1 of the row before. In the last row only the width is
    // over the cap and only the width is cut.
    const Case cases[] = {
        { 0, 0, 1, 1 }, { -1, 10, 1, 1 }, { 20, 10, 20, 10 }, { limit + 5, 10, limit, 10 },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        // Calls the context directly, without going through the canvas's width and height
        // properties.
        c->resize(row.width, row.height);
        EXPECT_EQ(c->renderTarget().width(), row.expectedWidth);
        EXPECT_EQ(c->renderTarget().height(), row.expectedHeight);
    }
    // The message gives the size that was asked for, not the one it was cut to.
    EXPECT_TRUE(log.contains("CanvasResize(" + std::to_string(limit + 5) + ", 10) exceeds the limitted size"));
}

TEST_F(Canvas2DTest, ResizeOverThePixelLimitIsRefusedAndKeepsThePicture)
{
    CanvasRenderingContext2D* c = native("ctx");
    const int32_t limit = c->maxTextureSize();
    ASSERT_GT(limit, 0);
    eval("ctx.fillRect(0, 0, 64, 64); px(0, 0);"); // white, the default fill
    // Remembered because a refused resize must leave the target as it is, not merely at some valid
    // size.
    const int32_t width = c->renderTarget().width();
    const int32_t height = c->renderTarget().height();

    // The limit counts the size left after the device cap.
    setOption("canvas.maxPixels", std::to_string(int64_t { limit } * 2));
    // The width is first cut to the cap, and the cap times 3 is still more than the allowed cap
    // times 2, so the whole call is refused. Neither side changes, not even the height, which
    // would fit.
    c->resize(limit + 5, 3);
    EXPECT_TRUE(log.contains("CanvasResize(" + std::to_string(limit + 5) + ", 3) refused: " + std::to_string(limit) +
        " x 3 pixels exceed the limit canvas.maxPixels (" + std::to_string(int64_t { limit } * 2) + ")."));
    // Asks for ten billion pixels, more than a 32-bit count can hold; this must be refused too,
    // not wrap round to a small number.
    c->resize(100000, 100000);
    EXPECT_EQ(c->renderTarget().width(), width);
    EXPECT_EQ(c->renderTarget().height(), height);
    // The white drawn before the refused calls is still there, so they did not clear the picture
    // either.
    EXPECT_EQ(eval("px(0, 0)"), "255,255,255,255");

    // After the cut this is exactly the cap times 2. A count equal to the limit is accepted; only
    // a greater one is refused.
    c->resize(limit + 5, 2);
    EXPECT_EQ(c->renderTarget().width(), limit);
    EXPECT_EQ(c->renderTarget().height(), 2);
    setOption("canvas.maxPixels", "");
}

TEST_F(Canvas2DTest, DrawsOutsideTheTargetRecordNothing)
{
    CanvasRenderingContext2D* c = native("ctx");
    // The read ends any open frame first, so an open one afterwards could only come from these
    // three calls. The first rectangle ends at -5, the second starts at x 64, just past the right
    // edge, and the third has no width.
    eval("px(0, 0); ctx.fillRect(-10, -10, 5, 5); ctx.fillRect(64, 0, 5, 5); ctx.clearRect(0, 0, 0, 10);");
    EXPECT_FALSE(c->isFrameOpen());
    // Reaches from -10 to 10 and so overlaps the canvas by 10 by 10 pixels, which is enough to
    // open a frame.
    eval("ctx.fillRect(-10, -10, 20, 20);");
    EXPECT_TRUE(c->isFrameOpen());
    // A negative width moves the rectangle left, into view.
    eval("px(0, 0); ctx.fillRect(70, 0, -10, 5);");
    // The rectangle spans x 60 to 70, of which 60 to 63 are on the canvas.
    EXPECT_TRUE(c->isFrameOpen());
}

TEST_F(Canvas2DTest, TextIsDrawnWhereAskedInItsColour)
{
    // Counts the pixels of a rectangle that are not transparent, and whether
    // all of them are red.
    eval("function inked(x, y, w, h) { var out = new Uint8Array(w * h * 4); ctx.nativeGetImageData(x, y, w, h, out);"
         "  var count = 0, red = true; for (var i = 0; i < out.length; i += 4) { if (out[i + 3]) { ++count;"
         "  if (out[i + 1] > out[i] / 4 || out[i + 2] > out[i] / 4) red = false; } } return count + (red ? ' red' : ' other'); }");
    // Installed before the first text call, as both drawing and measuring below go through it.
    installCanvasTextRenderer();
    eval("ctx.nativeSetFontInfo(20, false, false); ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillText('HH', 4, 30);");
    // The result is a count followed by a word, such as '57 red'. `stoi` reads the number and
    // stops at the space, and the word is checked separately.
    const std::string drawn = eval("inked(0, 0, 32, 34)");
    // A loose lower bound, since the number of covered pixels depends on the font in use.
    EXPECT_GT(std::stoi(drawn), 20) << drawn;
    EXPECT_NE(drawn.find(" red"), std::string::npos) << drawn;
    // Nothing may be drawn far to the right of the text. With a count of 0 no pixel contradicts
    // the colour, so the word is still red.
    EXPECT_EQ(eval("inked(40, 0, 24, 48)"), "0 red");
    EXPECT_GT(std::stof(eval("ctx.nativeGetTextWidth('HH')")), 10);

    // Size 0 and empty text measure 0 and draw nothing.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.fillText('', 4, 30); ctx.nativeSetFontInfo(0, false, false); ctx.fillText('HH', 4, 30);");
    EXPECT_EQ(eval("inked(0, 0, 64, 48)"), "0 red");
    EXPECT_EQ(eval("ctx.nativeGetTextWidth('HH')"), "0");
    // The text texture lives in this runtime's GL sharegroup; the player
    // clears the font cache when it stops a game, and so does the test.
    context->screenContext()->makeCurrent();
    clearFontCache();
}

// Filled text takes its alpha from the fill colour and stroked text from the
// stroke colour, whatever the other one is.
TEST_F(Canvas2DTest, TextShowsInTheAlphaOfItsOwnColour)
{
    // A way to draw text, with the two colours set to clearly different alphas.
    struct Case {
        const char* name;
        const char* draw;
    };
    // The colour that should count has alpha 0x80 = 128 and the other 0x10 = 16, so taking the
    // wrong one would be far outside the tolerance.
    const Case cases[] = {
        { "filled", "ctx.nativeSetFillStyle(0xFF000080); ctx.nativeSetStrokeStyle(0x0000FF10); ctx.fillText('HH', 4, 30);" },
        { "stroked", "ctx.nativeSetFillStyle(0xFF000010); ctx.nativeSetStrokeStyle(0x0000FF80); ctx.strokeText('HH', 4, 30);" },
    };
    installCanvasTextRenderer();
    // The wide stroke makes sure that some pixels are fully covered and reach the whole alpha of
    // the colour.
    eval("ctx.nativeSetFontInfo(20, false, false); ctx.nativeSetLineWidth(3);");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        eval(std::string("ctx.clearRect(0, 0, 64, 48);") + row.draw);
        // Looks at every fourth byte from index 3, the alphas, and keeps the highest, because
        // pixels on the edge of a glyph are only partly covered and read lower.
        const int strongest = std::stoi(eval("var out = new Uint8Array(64 * 48 * 4); ctx.nativeGetImageData(0, 0, 64, 48, out);"
                                             "var most = 0; for (var i = 3; i < out.length; i += 4) most = Math.max(most, out[i]); most"));
        EXPECT_NEAR(strongest, 128, 3);
    }
    context->screenContext()->makeCurrent();
    clearFontCache();
}

} // namespace
} // namespace ostrel::test
