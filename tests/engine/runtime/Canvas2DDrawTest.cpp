/*
 * Drives the 2D canvas context from script and compares the pixels it leaves, read back as text.
 * Most tests draw with eval and then probe a few points with px or pxs, whose results are
 * "r,g,b,a" with straight alpha, joined by "|". Colours are passed as 0xRRGGBBAA numbers. Tables
 * of DrawCase go through runCases, which separates the cases by save and restore; the other tests
 * clear the canvas themselves. Some tests also reach the native context behind the script object,
 * to check what a script cannot see: the stored premultiplied bytes and the texture.
 */
#include "engine/runtime/Canvas2DTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/canvas/CanvasRenderTarget.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/image/ImageDecoder.h"
#include "engine/storage/FileSystem.h"

#include <filesystem>
#include <span>

#include <vector>

namespace ostrel::test {
namespace {

// One drawing and its result. The script runs first and the probes after it in a separate eval, so
// the probes see the finished drawing.
struct DrawCase {
    const char* name;
    const char* script;
    const char* probes; // script expression giving the pixels to compare
    const char* expected;
};

class Canvas2DDrawTest : public Canvas2DTest {
protected:
    // Runs each case inside a save on a cleared canvas; the restore before
    // the next case brings the default state back.
    void runCases(std::span<const DrawCase> cases)
    {
        // The rows share one canvas and one context, and script globals made before the loop stay
        // visible to all of them.
        for (const DrawCase& row : cases) {
            SCOPED_TRACE(row.name);
            // The restore has to come before the clear: a clip or transform left by the last case
            // would otherwise limit or move the cleared area. After the clip case, for example,
            // only the left 32 columns would be emptied.
            eval("ctx.restore(); ctx.clearRect(0, 0, 64, 48); px(0, 0);");
            // This save is undone by the next case's restore, so a script must not leave saves or
            // restores of its own unbalanced.
            eval(std::string("ctx.save();") + row.script);
            EXPECT_EQ(eval(row.probes), row.expected);
        }
    }
};

TEST_F(Canvas2DDrawTest, DrawingCallsReachThePixelsOfTheCanvas)
{
    // Probes sit just inside and just outside the expected edges. The translated and scaled fill
    // covers x 30 to 40 and y 20 to 30, so (39, 29) is green and (41, 21) is empty. In the case
    // with two moves, a segment from the first move would colour (20, 10). Half alpha reads back
    // as 128 with the colour at full strength, because the probes give straight alpha; a pixel
    // covered twice would show a higher alpha than 128.
    const DrawCase cases[] = {
        { "fill rectangle", "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(10, 10, 20, 10);",
            "pxs([[15, 15], [9, 15], [15, 21]])", "255,0,0,255|0,0,0,0|0,0,0,0" },
        { "translated and scaled fill", "ctx.translate(30, 20); ctx.scale(2, 2); ctx.nativeSetFillStyle(0x00FF00FF); ctx.fillRect(0, 0, 5, 5);",
            "pxs([[31, 21], [39, 29], [41, 21], [29, 21]])", "0,255,0,255|0,255,0,255|0,0,0,0|0,0,0,0" },
        { "stroked line", "ctx.nativeSetStrokeStyle(0x0000FFFF); ctx.nativeSetLineWidth(4); ctx.beginPath(); ctx.moveTo(0, 24); ctx.lineTo(64, 24); ctx.stroke();",
            "pxs([[32, 24], [32, 10]])", "0,0,255,255|0,0,0,0" },
        { "filled path with arc", "ctx.nativeSetFillStyle(0xFFFF00FF); ctx.beginPath(); ctx.nativeArc(32, 24, 10, 0, 2 * Math.PI, false); ctx.fill();",
            "pxs([[32, 24], [32, 16], [32, 36]])", "255,255,0,255|255,255,0,255|0,0,0,0" },
        { "only the last of two moves starts the segment",
            "ctx.nativeSetStrokeStyle(0xFFFFFFFF); ctx.nativeSetLineWidth(2); ctx.beginPath(); ctx.moveTo(1, 10); ctx.moveTo(40, 10); ctx.lineTo(60, 10); ctx.stroke();",
            "pxs([[20, 10], [50, 10]])", "0,0,0,0|255,255,255,255" },
        { "clip limits later drawing", "ctx.beginPath(); ctx.rect(0, 0, 32, 48); ctx.clip(); ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48);",
            "pxs([[16, 24], [48, 24]])", "255,0,0,255|0,0,0,0" },
        { "clear rectangle", "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48); ctx.clearRect(0, 0, 32, 48);",
            "pxs([[16, 24], [48, 24]])", "0,0,0,0|255,0,0,255" },
        { "global alpha", "ctx.nativeSetGlobalAlpha(0.5); ctx.nativeSetFillStyle(0xFFFFFFFF); ctx.fillRect(0, 0, 64, 48);",
            "px(5, 5)", "255,255,255,128" },
        // Every pixel of a rectangle one pixel across is covered once, its
        // ends included, and nothing beside it.
        { "one pixel wide at half alpha", "ctx.nativeSetGlobalAlpha(0.5); ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(10, 10, 1, 6);",
            "pxs([[10, 10], [10, 12], [10, 15], [10, 16], [10, 9], [9, 12], [11, 12]])",
            "255,0,0,128|255,0,0,128|255,0,0,128|0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0" },
        { "one pixel high at half alpha", "ctx.nativeSetGlobalAlpha(0.5); ctx.nativeSetFillStyle(0x00FF00FF); ctx.fillRect(20, 30, 6, 1);",
            "pxs([[20, 30], [22, 30], [25, 30], [26, 30], [19, 30], [22, 29], [22, 31]])",
            "0,255,0,128|0,255,0,128|0,255,0,128|0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0" },
        { "one pixel square at half alpha", "ctx.nativeSetGlobalAlpha(0.5); ctx.nativeSetFillStyle(0x0000FFFF); ctx.fillRect(40, 40, 1, 1);",
            "pxs([[40, 40], [41, 40], [40, 41], [39, 40], [40, 39]])", "0,0,255,128|0,0,0,0|0,0,0,0|0,0,0,0|0,0,0,0" },
        { "destination-out erases", "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48); ctx.nativeSetComposite(7); ctx.fillRect(0, 0, 32, 48);",
            "pxs([[16, 24], [48, 24]])", "0,0,0,0|255,0,0,255" },
        { "styles hold in the next frame",
            "ctx.nativeSetFillStyle(0xFF0000FF); ctx.nativeSetGlobalAlpha(0.5); ctx.fillRect(0, 0, 8, 8); px(0, 0); ctx.fillRect(10, 0, 8, 8);",
            "pxs([[4, 4], [14, 4]])", "255,0,0,128|255,0,0,128" },
    };
    runCases(cases);
}

// Uses the plain Canvas2DTest fixture, so nothing is reset between the codes; the opaque red fill
// at the start of each round covers what the round before left.
TEST_F(Canvas2DTest, CompositeCodesOutsideTheTableDrawAsCopy)
{
    // The second colour has alpha 0x80 = 128, which tells the operations apart. Copy leaves
    // 0,0,255,128, while blending over the opaque red would keep the alpha at 255 and some of the
    // red.
    for (const int code : { 0, 12, 10 }) {
        SCOPED_TRACE(code);
        const std::string codeText = std::to_string(code);
        eval("ctx.nativeSetComposite(1); ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48);"
             "ctx.nativeSetComposite(" + codeText + "); ctx.nativeSetFillStyle(0x0000FF80); ctx.fillRect(0, 0, 64, 48);");
        // Copy replaces the red instead of blending over it.
        EXPECT_EQ(eval("px(5, 5)"), "0,0,255,128");
    }
}

TEST_F(Canvas2DTest, GradientsPaintAlongTheirVector)
{
    // Kind 0 takes a line as x0, y0, x1, y1, and each stop is a position with a colour. Here the
    // line runs across the full width of 64, so only x matters.
    eval("ctx.nativeSetFillStyle(0, gradient([0, 0, 64, 0], [[0, 0xFF0000FF], [1, 0x0000FFFF]])); ctx.fillRect(0, 0, 64, 48);");
    // Red fades to blue from left to right, whatever the row.
    EXPECT_EQ(eval("[[1, 5], [62, 40], [32, 24]].map(function (p) { var c = px(p[0], p[1]).split(',').map(Number);"
                   "  return c[0] > 240 && c[2] < 15 ? 'red' : c[2] > 240 && c[0] < 15 ? 'blue' : 'mixed'; }).join()"),
        "red,blue,mixed");

    // Kind 1 takes two circles as x, y, radius. Both stops are the same green, so every painted
    // point has one colour and the test depends only on the gradient being used for the stroke.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeSetStrokeStyle(1, gradient([32, 24, 0, 32, 24, 20], [[0, 0x00FF00FF], [1, 0x00FF00FF]]));"
         "ctx.nativeSetLineWidth(6); ctx.beginPath(); ctx.rect(10, 10, 44, 28); ctx.stroke();");
    // The outline is 6 wide around x = 10 and so covers columns 7 to 12; the middle of the
    // rectangle stays empty because it is only stroked.
    EXPECT_EQ(eval("pxs([[10, 24], [32, 24]])"), "0,255,0,255|0,0,0,0");

    // An unknown kind or a description too short changes nothing.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeSetFillStyle(0xFF0000FF); ctx.nativeSetFillStyle(5, gradient([0, 0, 1, 1], []));"
         "ctx.nativeSetFillStyle(0, new ArrayBuffer(8)); ctx.fillRect(0, 0, 4, 4);");
    EXPECT_EQ(eval("px(1, 1)"), "255,0,0,255");
}

TEST_F(Canvas2DTest, ImagesDrawWholeScaledAndFromASourceRectangle)
{
    // 4 x 1: red, green, blue, white.
    const std::vector<uint8_t> rgba = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    const std::string png = makeRgbaPng(4, 1, rgba);
    // The picture arrives through onload some time after the call, so the test has to pump until
    // the flag is set. Drawing straight away could use an image that has no pixels yet.
    eval("var loaded = false; var image = new ostrel_native.Image(); image.onload = function () { loaded = true; };"
         "image.loadByBase64('data:image/png;base64," + base64Encode(png.data(), png.size()) + "')");
    ASSERT_TRUE(pumpUntil([&] { return eval("loaded") == "true"; }));

    eval("ctx.nativeDrawImage(image, 0, 0);");
    EXPECT_EQ(eval("pxs([[0, 0], [3, 0], [0, 1]])"), "255,0,0,255|255,255,255,255|0,0,0,0");

    // The 4 columns are stretched to 10 pixels each. The probes at x 2 and 37 lie well inside the
    // red and the white column, away from places where neighbours may mix.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeDrawImage(image, 0, 10, 40, 10);");
    EXPECT_EQ(eval("pxs([[2, 15], [37, 15]])"), "255,0,0,255|255,255,255,255");

    // A negative source width from x 4 takes columns 2..4 without mirroring.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeDrawImage(image, 4, 0, -2, 1, 0, 20, 2, 1);");
    // Blue before white is the order of columns 2 and 3 in the picture; a mirrored draw would put
    // white first.
    EXPECT_EQ(eval("pxs([[0, 20], [1, 20]])"), "0,0,255,255|255,255,255,255");

    // Sizes below one unit draw as large as the transform makes them: half a
    // unit wide and a quarter high under a scale of 20 is 10 x 5 pixels.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.setTransform(20, 0, 0, 20, 0, 0); ctx.nativeDrawImage(image, 0, 0, 0.5, 0.25);"
         "ctx.setTransform(1, 0, 0, 1, 0, 0);");
    // (9, 4) is the last pixel inside the 10 x 5 area, while (10, 2) and (0, 5) are the first ones
    // outside it. A size cut to whole units before the transform would draw nothing at all.
    EXPECT_EQ(eval("pxs([[0, 2], [9, 4], [10, 2], [0, 5]])"), "255,0,0,255|255,255,255,255|0,0,0,0|0,0,0,0");

    // Sizes of 0 and wrong argument counts draw nothing.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeDrawImage(image, 0, 0, 0, 10); ctx.nativeDrawImage(image, 0, 0, 4, 1, 0, 0, 0, 10);"
         "ctx.nativeDrawImage(image, 0, 0, 0, 1, 0, 0, 10, 10); ctx.nativeDrawImage(image, 0, 0, 5);");
    // The four calls are a target width of 0 in the short form, the same in the long form, a
    // source width of 0, and a call with four arguments. Each would touch (0, 0) if it drew.
    EXPECT_EQ(eval("px(0, 0)"), "0,0,0,0");

    eval("ctx.nativeDrawImage(null, 0, 0)");
    EXPECT_TRUE(log.contains("nativeDrawImage: image is null"));
}

// Grey and RGB pictures may name one colour transparent; they draw
// transparent wherever that colour is.
TEST_F(Canvas2DTest, PicturesWithATransparentColourDrawTransparentThere)
{
    struct Case {
        const char* name;
        PngFixture png;
        const char* expected; // pixels (0, 0) and (1, 0)
    };
    // The last braces give the transparent colour, one value per channel. The RGB picture names
    // red, its first pixel, and the grey one names 200, its second, so each case has one pixel
    // that vanishes and one that stays opaque.
    const Case cases[] = {
        { "rgb", { 2, 1, PNG_COLOR_TYPE_RGB, 8, { 255, 0, 0, 0, 0, 255 }, {}, { 255, 0, 0 } }, "0,0,0,0|0,0,255,255" },
        { "grey", { 2, 1, PNG_COLOR_TYPE_GRAY, 8, { 0, 200 }, {}, { 200 } }, "0,0,0,255|0,0,0,0" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string png = makePng(row.png);
        // Sets loaded back to false for each picture; otherwise the wait below would end at once
        // on the flag of the picture before.
        eval("var loaded = false; var image = new ostrel_native.Image(); image.onload = function () { loaded = true; };"
             "image.loadByBase64('data:image/png;base64," + base64Encode(png.data(), png.size()) + "')");
        ASSERT_TRUE(pumpUntil([&] { return eval("loaded") == "true"; }));
        eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeDrawImage(image, 0, 0);");
        EXPECT_EQ(eval("pxs([[0, 0], [1, 0]])"), row.expected);
    }
}

// Pictures show at the global alpha; the fill colour's alpha is for fills
// and text. A put picture shows as it is.
TEST_F(Canvas2DDrawTest, PicturesDrawAtTheGlobalAlphaAlone)
{
    const std::vector<uint8_t> red = { 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 };
    const std::string png = makeRgbaPng(2, 2, red);
    // Prepares one source for each way of showing a picture: an image, a 4 x 4 canvas filled with
    // green, and 64 bytes that make 16 opaque blue pixels. They are script globals, so the cases
    // below can name them.
    eval("var loaded = false; var image = new ostrel_native.Image(); image.onload = function () { loaded = true; };"
         "image.loadByBase64('data:image/png;base64," + base64Encode(png.data(), png.size()) + "');"
         "var green = ostrel_native.createCanvas(false); green.width = 4; green.height = 4;"
         "var greenCtx = ostrel_native.getContext(green, 0); greenCtx.nativeSetFillStyle(0x00FF00FF); greenCtx.fillRect(0, 0, 4, 4);"
         "var blue = new Uint8Array(64); for (var i = 0; i < 16; ++i) blue.set([0, 0, 255, 255], i * 4);");
    // The wait has to come before runCases, because the scripts there draw the image at once.
    ASSERT_TRUE(pumpUntil([&] { return eval("loaded") == "true"; }));

    // The faint fill colour has alpha 0x33 = 51. If it counted for pictures, the first two cases
    // would read back 51 instead of 255. In the last case either alpha would lower the 255 of the
    // put picture.
    const DrawCase cases[] = {
        { "image under a faint fill colour", "ctx.nativeSetFillStyle(0x00000033); ctx.nativeDrawImage(image, 0, 0, 8, 8);", "px(4, 4)",
            "255,0,0,255" },
        { "canvas under a faint fill colour", "ctx.nativeSetFillStyle(0x00000033); ctx.nativeDrawCanvas(green, 0, 0, 8, 8);", "px(4, 4)",
            "0,255,0,255" },
        { "image at half global alpha", "ctx.nativeSetFillStyle(0x00000033); ctx.nativeSetGlobalAlpha(0.5); ctx.nativeDrawImage(image, 0, 0, 8, 8);",
            "px(4, 4)", "255,0,0,128" },
        { "canvas at half global alpha", "ctx.nativeSetGlobalAlpha(0.5); ctx.nativeDrawCanvas(green, 0, 0, 8, 8);", "px(4, 4)",
            "0,255,0,128" },
        { "put picture ignores both alphas",
            "ctx.nativeSetFillStyle(0x00000033); ctx.nativeSetGlobalAlpha(0.5); ctx.nativePutImageData(blue, 4, 4, 0, 0, 0, 0, 4, 4);",
            "px(2, 2)", "0,0,255,255" },
    };
    runCases(cases);
}

// Put pixels replace the canvas's own at their place in canvas pixels,
// transparent ones too, whatever the transform, composite operation or clip;
// drawing before and after the put keeps its order, and the path goes on.
TEST_F(Canvas2DDrawTest, PutImageDataReplacesCanvasPixelsWhateverTheDrawingState)
{
    // A new Uint8Array is all zeros, so clear is 16 fully transparent pixels. halfBlue is a single
    // pixel.
    eval("var blue = new Uint8Array(64); for (var i = 0; i < 16; ++i) blue.set([0, 0, 255, 255], i * 4);"
         "var clear = new Uint8Array(64); var halfBlue = new Uint8Array([0, 0, 255, 128]);");
    // Under the transform the picture would land at x 20 to 28 and y 10 to 18, so the empty (24,
    // 14) shows that it was not moved. In the path case the segment started at (34, 40) before the
    // put is finished after it, and (32, 40) lies in the gap between the segments. At the edges, a
    // 4 x 4 picture at (62, 46) keeps only 2 x 2 pixels on the 64 x 48 canvas, and one at (-2, -2)
    // keeps those up to (1, 1).
    const DrawCase cases[] = {
        { "under a transform", "ctx.translate(20, 10); ctx.scale(2, 2); ctx.nativePutImageData(blue, 4, 4, 0, 0, 0, 0, 4, 4);",
            "pxs([[2, 2], [24, 14]])", "0,0,255,255|0,0,0,0" },
        { "with destination-out", "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48); ctx.nativeSetComposite(7);"
                                  "ctx.nativePutImageData(blue, 4, 4, 0, 0, 0, 0, 4, 4);",
            "pxs([[2, 2], [10, 10]])", "0,0,255,255|255,0,0,255" },
        { "outside the clip", "ctx.beginPath(); ctx.rect(32, 0, 32, 48); ctx.clip(); ctx.nativePutImageData(blue, 4, 4, 0, 0, 0, 0, 4, 4);",
            "px(2, 2)", "0,0,255,255" },
        { "transparent pixels", "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48); ctx.nativePutImageData(clear, 4, 4, 0, 0, 0, 0, 4, 4);",
            "pxs([[2, 2], [10, 10]])", "0,0,0,0|255,0,0,255" },
        { "half transparent pixel", "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48); ctx.nativePutImageData(halfBlue, 1, 1, 5, 5, 0, 0, 1, 1);",
            "px(5, 5)", "0,0,255,128" },
        { "between draws", "ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 8, 8); ctx.nativePutImageData(blue, 4, 4, 0, 0, 0, 0, 4, 4);"
                           "ctx.nativeSetFillStyle(0x00FF00FF); ctx.fillRect(3, 3, 2, 2);",
            "pxs([[1, 1], [3, 3], [6, 6]])", "0,0,255,255|0,255,0,255|255,0,0,255" },
        { "path built before the put", "ctx.nativeSetStrokeStyle(0xFFFFFFFF); ctx.nativeSetLineWidth(2); ctx.beginPath(); ctx.moveTo(0, 40);"
                                       "ctx.lineTo(30, 40); ctx.moveTo(34, 40); ctx.nativePutImageData(blue, 4, 4, 0, 0, 0, 0, 4, 4);"
                                       "ctx.lineTo(64, 40); ctx.stroke();",
            "pxs([[10, 40], [50, 40], [32, 40], [2, 2]])", "255,255,255,255|255,255,255,255|0,0,0,0|0,0,255,255" },
        { "across the canvas's edges", "ctx.nativePutImageData(blue, 4, 4, 62, 46, 0, 0, 4, 4); ctx.nativePutImageData(blue, 4, 4, -2, -2, 0, 0, 4, 4);",
            "pxs([[63, 47], [61, 47], [1, 1], [2, 2]])", "0,0,255,255|0,0,0,0|0,0,255,255|0,0,0,0" },
    };
    runCases(cases);
}

TEST_F(Canvas2DTest, CanvasesDrawTheirPictureAsItWasWhenRecorded)
{
    // The same source canvas is drawn twice and repainted in between. The first draw has to keep
    // the green it saw, even though the pixels are not read until everything has been recorded.
    eval("var other = ostrel_native.createCanvas(false); other.width = 8; other.height = 8;"
         "var otherCtx = ostrel_native.getContext(other, 0);"
         "otherCtx.nativeSetFillStyle(0x00FF00FF); otherCtx.fillRect(0, 0, 8, 8);"
         "ctx.nativeDrawCanvas(other, 10, 10);"
         "otherCtx.nativeSetFillStyle(0xFF0000FF); otherCtx.fillRect(0, 0, 8, 8);"
         "ctx.nativeDrawCanvas(other, 0, 0, 8, 8, 30, 10, 16, 16);");
    // (14, 14) lies in the first copy at 10 to 18. (38, 18) lies in the second, which is scaled
    // from 8 to 16 pixels and covers x 30 to 46.
    EXPECT_EQ(eval("pxs([[14, 14], [9, 14], [38, 18]])"), "0,255,0,255|0,0,0,0|255,0,0,255");

    // A canvas without a context clears the destination instead.
    eval("ctx.nativeSetFillStyle(0xFFFFFFFF); ctx.fillRect(0, 30, 64, 18); var bare = ostrel_native.createCanvas(false);"
         "ctx.nativeDrawCanvas(bare, 0, 30, 10, 10);");
    // Only the 10 x 10 target is emptied: (5, 35) lies in it, while (20, 35) keeps the white.
    EXPECT_EQ(eval("pxs([[5, 35], [20, 35]])"), "0,0,0,0|255,255,255,255");

    // Numbers past any integer's range stop at its ends (and NaN draws
    // nothing) instead of overflowing the conversion.
    eval("ctx.nativeDrawCanvas(bare, -1e30, 40, 3e38, 1e30); ctx.nativeDrawCanvas(bare, 0, 0, NaN, 10);"
         "ctx.nativeDrawCanvas(other, 0, 0, 8, 8, 1e38, -1e38, 1e38, 1e38);");
    // The probes are the white strip above y = 40 and the green copy from the start of the test.
    // Both have to survive all three calls.
    EXPECT_EQ(eval("pxs([[20, 35], [14, 14]])"), "255,255,255,255|0,255,0,255");
}

TEST_F(Canvas2DTest, TakenTexturesKeepThePictureAndTheTargetStartsAfresh)
{
    CanvasRenderingContext2D* c = native("ctx");
    eval("ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48);");
    // From here on the test holds the texture through its own reference, and the context must not
    // treat it as its target any more.
    ObjectRef<WebGLTexture> taken = c->takeTexture(nullptr);
    ASSERT_TRUE(taken);
    EXPECT_NE(taken->name(), 0u);
    // No new target is made by the taking itself: the id stays 0 until the canvas is used again,
    // which the px call further down does.
    EXPECT_EQ(c->textureId(), 0u);

    // The picture went with the texture: it reads back red through a
    // framebuffer of its own, while the canvas starts transparent.
    c->makeCurrent();
    // The picture is read through a separate framebuffer because the canvas no longer has this
    // texture attached. The calls act on the current context, so makeCurrent has to come first.
    const GLuint framebuffer = cachedGenFramebuffer();
    cachedBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, taken->name(), 0);
    uint8_t pixel[4] = {};
    cachedReadPixels(5, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // Binding 0 again before the delete leaves no binding to the temporary framebuffer for the
    // canvas calls that follow.
    cachedBindFramebuffer(GL_FRAMEBUFFER, 0);
    cachedDeleteFramebuffer(framebuffer);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), std::vector<int>({ 255, 0, 0, 255 }));
    EXPECT_EQ(eval("px(5, 5)"), "0,0,0,0");
    // The px call has given the canvas a new target. The taken texture is still alive, so GL
    // cannot have handed out its name again, and the two names have to differ.
    EXPECT_NE(c->textureId(), taken->name());
}

TEST_F(Canvas2DTest, ImageDataReadsAndPutsTheDirtyRectangleAtItsPlace)
{
    // A 4 x 4 picture: left half red, right half blue.
    eval("var data = new Uint8Array(64); for (var i = 0; i < 16; ++i) {"
         "  var blue = (i % 4) >= 2; data.set(blue ? [0, 0, 255, 255] : [255, 0, 0, 255], i * 4); }");
    // The numbers after the data are the picture's width and height, the place on the canvas, and
    // then the dirty rectangle as x, y, width, height. Here the rectangle is the whole picture.
    eval("ctx.nativePutImageData(data, 4, 4, 0, 0, 0, 0, 4, 4);");
    EXPECT_EQ(eval("pxs([[0, 0], [3, 3], [4, 0]])"), "255,0,0,255|0,0,255,255|0,0,0,0");

    // The dirty rectangle's content shows at (dx + dirtyX, dy + dirtyY).
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativePutImageData(data, 4, 4, 10, 20, 2, 0, 2, 4);");
    // Columns 2 and 3 of the picture, both blue, land at x = 10 + 2 and 10 + 3. (11, 20) would be
    // red column 1 and stays empty because it is outside the dirty rectangle.
    EXPECT_EQ(eval("pxs([[12, 20], [13, 23], [11, 20], [14, 20]])"), "0,0,255,255|0,0,255,255|0,0,0,0|0,0,0,0");

    // A short pixel array is refused; so is a short output array.
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativePutImageData(new Uint8Array(60), 4, 4, 0, 0, 0, 0, 4, 4);");
    // 4 x 4 pixels need 64 bytes and the array has 60. The whole put is refused, not just the last
    // pixel.
    EXPECT_EQ(eval("px(0, 0)"), "0,0,0,0");
    // This red serves the last check too: a put that is wrongly accepted there would change it.
    eval("ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48);");
    // One pixel needs 4 bytes and the array has 3, so it has to keep its 7s. In the next check
    // 65536 x 65536 pixels take 2^34 bytes, which is 0 in 32 bits; a wrapped count would let the
    // 16-byte array through.
    EXPECT_EQ(eval("var short = new Uint8Array([7, 7, 7]); ctx.nativeGetImageData(0, 0, 1, 1, short); Array.prototype.join.call(short)"),
        "7,7,7");
    // Sizes whose byte count overflows 32 bits are refused, not wrapped.
    EXPECT_EQ(eval("ctx.nativePutImageData(new Uint8Array(16), 65536, 65536, 0, 0, 0, 0, 4, 4); px(0, 0)"), "255,0,0,255");
}

TEST_F(Canvas2DTest, ImageDataHoldsStraightAlphaBothWays)
{
    // The canvas keeps colours premultiplied; image data has them straight.
    eval("ctx.nativeSetFillStyle(0x0000FF80); ctx.fillRect(0, 0, 4, 4);");
    EXPECT_EQ(eval("pxs([[1, 1], [8, 8]])"), "0,0,255,128|0,0,0,0");

    // Puts two pixels side by side with different alphas, so that a factor taken from the wrong
    // pixel would show in the values below.
    eval("ctx.clearRect(0, 0, 64, 48);"
         "ctx.nativePutImageData(new Uint8Array([0, 0, 255, 128, 255, 255, 255, 64]), 2, 1, 10, 10, 0, 0, 2, 1);");
    EXPECT_EQ(eval("pxs([[10, 10], [11, 10]])"), "0,0,255,128|255,255,255,64");
    std::vector<uint8_t> kept(8);
    // The native call gives the bytes as the canvas stores them, without the division by alpha
    // that the script's image data goes through.
    native("ctx")->readPixels(10, 10, 2, 1, kept.data(), kept.size());
    // Blue 255 at alpha 128 is stored as 128, and white at alpha 64 as 64 in every channel. The
    // script above still reads 255 for both.
    EXPECT_EQ(kept, (std::vector<uint8_t> { 0, 0, 128, 128, 64, 64, 64, 64 }));
}

TEST_F(Canvas2DTest, TempFilesHoldTheScaledPictureAndRefuseEmptyOrNegativeRectangles)
{
    // The pictures are written below FileSystem's temp root, so the roots have to exist before the
    // first call.
    FileSystem::initRoots();
    ASSERT_TRUE(FileSystem::hasRoots());
    eval("ctx.nativeSetFillStyle(0xFF0000FF); ctx.fillRect(0, 0, 64, 48);");
    struct Case {
        const char* call;
        const char* extension;
    };
    // After the source rectangle come the size of the saved picture, 8 x 6, the choice of JPEG
    // over PNG, and the quality.
    const Case cases[] = {
        { "ctx.toTempFilePathSync(0, 0, 64, 48, 8, 6, false, 1)", ".png" },
        { "ctx.toTempFilePathSync(0, 0, 64, 48, 8, 6, true, 0.5)", ".jpg" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.call);
        const std::string path = eval(row.call);
        // rfind from position 0 can match only at the start, so this tests for a prefix. It is an
        // ASSERT because the code below cuts that prefix off.
        ASSERT_EQ(path.rfind("user://tmp/tmp_", 0), 0u) << path;
        EXPECT_EQ(path.substr(path.size() - 4), row.extension);
        std::string reason;
        const auto info = readImageInfoFromFile(FileSystem::tempRoot() + path.substr(std::string("user://tmp/").size()), reason);
        ASSERT_TRUE(info.has_value()) << reason;
        EXPECT_EQ(info->width, 8);
        EXPECT_EQ(info->height, 6);
    }
    // Counted after the good calls, so the two files made above are included and any further file
    // comes from the refused calls.
    const auto filesBefore = std::distance(std::filesystem::directory_iterator(FileSystem::tempRoot()), {});

    EXPECT_EQ(eval("ctx.toTempFilePathSync(0, 0, -4, 4, 4, 4, false, 1)"), "");
    EXPECT_EQ(eval("ctx.toTempFilePathSync(0, 0, 4, 0, 4, 4, true, 0.5)"), "");
    // An empty path alone would not show that nothing was written; the count must not have grown
    // either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FileSystem::tempRoot()), {}), filesBefore);
    // The roots are set through static calls and outlive the test object, so they are cleared here
    // for the tests that follow.
    FileSystem::clearRoots();
}

TEST_F(Canvas2DTest, ContextsAreMadeOnlyByCanvases)
{
    EXPECT_EQ(eval("try { new ostrel_native.CanvasRenderingContext2D(); 'made' } catch (e) { String(e) }"),
        "TypeError: function is not a constructor");
    // Asking again for the context of the same canvas gives the very same object, not a second
    // wrapper for it.
    EXPECT_EQ(eval("ostrel_native.getContext(canvas, 0) === ctx"), "true");
    // Functions called on another object do nothing.
    EXPECT_EQ(eval("ctx.fillRect.call({}, 0, 0, 10, 10); ctx.nativeGetTextWidth.call(image = {}, 'x')"), "undefined");
}

} // namespace
} // namespace ostrel::test
