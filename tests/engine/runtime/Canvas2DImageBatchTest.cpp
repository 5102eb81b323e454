// Runs of pictures drawn through the 2D context, which the vector back end
// merges into single draws: each picture keeps its own transform, alpha,
// place in the drawing order and clip.

#include "engine/runtime/Canvas2DTestSupport.h"

#include "engine/base/Base64.h"

#include <vector>

namespace ostrel::test {
namespace {

class Canvas2DImageBatchTest : public Canvas2DTest {
protected:
    void SetUp() override
    {
        Canvas2DTest::SetUp();
        // 4 x 4 in quarters of 2 x 2: red top left, green top right, blue
        // bottom left, white bottom right. Drawn 8 x 8, pixels 0..2 and 5..7
        // of each side sample one quarter alone.
        const uint8_t quarters[4][4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 255, 255, 255, 255 } };
        std::vector<uint8_t> rgba;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                rgba.insert(rgba.end(), quarters[(y / 2) * 2 + x / 2], quarters[(y / 2) * 2 + x / 2] + 4);
        }
        const std::string png = makeRgbaPng(4, 4, rgba);
        eval("var loaded = false; var image = new ostrel_native.Image(); image.onload = function () { loaded = true; };"
             "image.loadByBase64('data:image/png;base64," + base64Encode(png.data(), png.size()) + "')");
        ASSERT_TRUE(pumpUntil([&] { return eval("loaded") == "true"; }));
    }
};

TEST_F(Canvas2DImageBatchTest, PicturesInARunKeepTheirTransformAlphaOrderAndClip)
{
    struct Case {
        const char* name;
        const char* script;
        const char* probes;
        const char* expected;
    };
    const Case cases[] = {
        { "transforms change between pictures",
            "ctx.nativeDrawImage(image, 0, 0, 8, 8);"
            // Mirrored into x 20..28.
            "ctx.save(); ctx.translate(28, 0); ctx.scale(-1, 1); ctx.nativeDrawImage(image, 0, 0, 8, 8); ctx.restore();"
            // A quarter turn: (x, y) goes to (40 - y, x).
            "ctx.save(); ctx.translate(40, 0); ctx.rotate(Math.PI / 2); ctx.nativeDrawImage(image, 0, 0, 8, 8); ctx.restore();",
            "pxs([[1, 1], [6, 6], [21, 1], [26, 1], [38, 1], [38, 6], [33, 1], [33, 6]])",
            "255,0,0,255|255,255,255,255|0,255,0,255|255,0,0,255|255,0,0,255|0,255,0,255|0,0,255,255|255,255,255,255" },
        { "global alpha changes between pictures",
            "ctx.nativeDrawImage(image, 0, 0, 8, 8); ctx.nativeSetGlobalAlpha(0.5); ctx.nativeDrawImage(image, 10, 0, 8, 8);"
            "ctx.nativeSetGlobalAlpha(1); ctx.nativeDrawImage(image, 20, 0, 8, 8);",
            "pxs([[1, 1], [11, 1], [21, 1]])", "255,0,0,255|255,0,0,128|255,0,0,255" },
        { "a fill between pictures",
            "ctx.nativeDrawImage(image, 0, 0, 8, 8); ctx.nativeSetFillStyle(0x0000FFFF); ctx.fillRect(4, 0, 8, 8);"
            "ctx.nativeDrawImage(image, 8, 0, 8, 8);",
            "pxs([[1, 1], [6, 1], [9, 1], [14, 1]])", "255,0,0,255|0,0,255,255|255,0,0,255|0,255,0,255" },
        { "a clip around the middle picture",
            "ctx.nativeDrawImage(image, 0, 20, 8, 8);"
            "ctx.save(); ctx.beginPath(); ctx.rect(12, 20, 4, 8); ctx.clip(); ctx.nativeDrawImage(image, 10, 20, 8, 8); ctx.restore();"
            "ctx.nativeDrawImage(image, 20, 20, 8, 8);",
            "pxs([[1, 21], [11, 21], [12, 21], [17, 21], [21, 21]])", "255,0,0,255|0,0,0,0|255,0,0,255|0,0,0,0|255,0,0,255" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        eval("ctx.clearRect(0, 0, 64, 48); px(0, 0);");
        eval(std::string("ctx.save();") + row.script + "ctx.restore();");
        EXPECT_EQ(eval(row.probes), row.expected);
    }
}

// A picture drawn at its own size on whole pixels shows its texels as they
// are, and a later frame drawing it scaled, on another canvas or this one, still
// filters between texels.
TEST_F(Canvas2DImageBatchTest, PicturesOnWholePixelsKeepTheImageFilteredForLaterFrames)
{
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeDrawImage(image, 2, 3);");
    EXPECT_EQ(eval("pxs([[2, 3], [3, 4], [4, 3], [5, 4], [2, 5], [5, 6]])"),
        "255,0,0,255|255,0,0,255|0,255,0,255|0,255,0,255|0,0,255,255|255,255,255,255");
    eval("var other = ostrel_native.createCanvas(false); other.width = 16; other.height = 16;"
         "var otherCtx = ostrel_native.getContext(other, 0);");
    for (const char* context : { "otherCtx", "ctx" }) {
        SCOPED_TRACE(context);
        // 16 wide: pixel 7 samples between the second and third texel
        // columns.
        eval(std::string(context) + ".nativeDrawImage(image, 0, 0, 16, 16);");
        const std::string between = eval(std::string("px(7, 1, ") + context + ")");
        EXPECT_NE(between, "255,0,0,255");
        EXPECT_NE(between, "0,255,0,255");
    }
}

// A source rectangle reaching past the image samples its edge texels, and
// the back end's stroke mask leaves the part far past both edges undrawn.
TEST_F(Canvas2DImageBatchTest, PicturesSampledFarPastTheImageLeaveTheFarCornerUndrawn)
{
    eval("ctx.clearRect(0, 0, 64, 48); ctx.nativeDrawImage(image, 0, 0, 8, 8, 0, 0, 16, 16);");
    EXPECT_EQ(eval("pxs([[15, 0], [0, 15], [8, 8], [12, 12], [15, 15]])"),
        "0,255,0,255|0,0,255,255|255,255,255,255|0,0,0,0|0,0,0,0");
}

// A frame of many pictures of one image under changing transforms is one
// draw, however many there are.
TEST_F(Canvas2DImageBatchTest, ARunOfOneImageIsOneDraw)
{
    eval("ctx.clearRect(0, 0, 64, 48); px(0, 0);");
    const uint32_t before = drawCallCount();
    eval("for (var i = 0; i < 100; ++i) {"
         "  ctx.save(); ctx.translate(i % 8 * 8, Math.floor(i / 8) * 4); ctx.rotate(i * 0.1);"
         "  ctx.nativeDrawImage(image, 0, 0, 8, 8); ctx.restore();"
         "}"
         "px(0, 0);");
    EXPECT_EQ(drawCallCount() - before, 1u);
}

// Frames of more pictures than the context sends to GL in one batch: the
// batches drawn during the frame and the rest drawn at its end make one
// picture, also when the context is resized in the middle of the frame (as
// the display list resizes its own) and its picture is made anew, and when
// a clip follows batches that were drawn without the stencil buffer. A page
// that sets the canvas's width in the middle of the frame clears what the
// frame drew before, the batches already drawn included.
TEST_F(Canvas2DImageBatchTest, LongFramesKeepEveryPictureAlsoWhenTheCanvasIsResizedMidFrame)
{
    struct Case {
        const char* name;
        const char* midFrame;
        bool resizeContext;
        const char* expected;
    };
    const Case cases[] = {
        { "nothing changes", "", false, "255,0,0,255|255,0,0,255|255,0,0,255|0,0,0,0|0,0,0,0" },
        { "a resize of the context", "", true, "255,0,0,255|255,0,0,255|255,0,0,255|0,0,0,0|0,0,0,0" },
        { "a width set by the page", "canvas.width = 60;", false, "0,0,0,0|0,0,0,0|255,0,0,255|0,0,0,0|0,0,0,0" },
        { "a clip",
            "ctx.save(); ctx.beginPath(); ctx.rect(40, 0, 4, 48); ctx.clip(); ctx.nativeSetFillStyle(0x0000FFFF);"
            "ctx.fillRect(30, 0, 30, 48); ctx.restore();",
            false, "255,0,0,255|255,0,0,255|255,0,0,255|0,0,255,255|0,0,0,0" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        eval("canvas.width = 64; ctx.clearRect(0, 0, 64, 48); px(0, 0);");
        // One picture that only the first batch draws, 2,000 beside it, the
        // change, then 2,000 below.
        eval("ctx.nativeDrawImage(image, 0, 0, 8, 8); for (var i = 0; i < 2000; i++) ctx.nativeDrawImage(image, 20, 0, 8, 8);");
        if (row.resizeContext)
            native("ctx")->resize(60, 48);
        eval(std::string(row.midFrame) + "for (var i = 0; i < 2000; i++) ctx.nativeDrawImage(image, 0, 30, 8, 8);");
        EXPECT_EQ(eval("pxs([[1, 1], [21, 1], [1, 31], [41, 20], [35, 20]])"), row.expected);
        // Back to the canvas's size, which the context's own resize left.
        native("ctx")->resize(64, 48);
    }
}

} // namespace
} // namespace ostrel::test
