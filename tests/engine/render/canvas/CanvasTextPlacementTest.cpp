/*
 * Checks where a line of canvas text lands and how large its bitmap becomes, from the computed
 * vertices and without drawing to a target. Each test starts from request(), changes the fields it
 * is about and has CanvasTextDrawCommand::create turn the result into a command. The command's
 * face, text and colour then go to CanvasTextDrawer::renderTextBitmap, and the command's quad()
 * places the resulting bitmap; place() wraps these two steps. Quads are in device units, so tests
 * with a scale divide by it before comparing with canvas units. Expected positions come from the
 * face's own metrics, not from fixed numbers.
 */
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/CanvasTextDrawCommand.h"
#include "engine/render/font/CanvasTextDrawer.h"
#include "engine/render/font/FontCache.h"
#include "engine/render/font/FontFace.h"
#include "engine/render/font/FontKey.h"
#include "engine/render/font/GlyphBitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace ostrel {
namespace {

// The quad of a command as left, top, width and height in device units.
struct PlacedQuad {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    // Distance from the quad's top down to the alphabetic baseline, also in device units.
    float baselineFromTop = 0;
};

CanvasTextRequest request(const std::string& text, float x = 10, float y = 50)
{
    CanvasTextRequest made;
    made.font = "DejaVu Sans";
    made.fontSize = 20;
    made.strokeWidth = 1;
    made.color = 0xFF0000FF;
    made.x = x;
    made.y = y;
    made.text = text;
    return made;
}

// Gives an all-zero quad when the command has none for the bitmap, so a caller that needs real
// text should check the width first.
PlacedQuad place(const CanvasTextDrawCommand& command, int32_t maxSize = 4096)
{
    const GlyphBitmap& bitmap = CanvasTextDrawer::renderTextBitmap(command.face(), command.text(), command.colour(), false, maxSize);
    const auto vertices = command.quad(bitmap);
    if (!vertices)
        return {};
    // Each corner takes four floats, x and y first: v[4] and v[5] are the left top, v[12] is the
    // right edge and v[1] the bottom.
    const auto& v = *vertices;
    // Corners: (left, bottom), (left, top), (right, bottom), (right, top).
    return { v[4], v[5], v[12] - v[4], v[1] - v[5], bitmap.baselineFromTop };
}

TEST(CanvasTextPlacement, EmptyTextOrSizeZeroMakesNoCommand)
{
    EXPECT_FALSE(CanvasTextDrawCommand::create(request("")));
    CanvasTextRequest zero = request("abc");
    zero.fontSize = 0;
    EXPECT_FALSE(CanvasTextDrawCommand::create(zero));
    zero.fontSize = -12;
    EXPECT_TRUE(CanvasTextDrawCommand::create(zero)) << "only a size of about 0 is refused";
}

TEST(CanvasTextPlacement, TheCommandKeepsTheColourWithoutItsAlpha)
{
    CanvasTextRequest made = request("abc");
    made.color = 0x12345678;
    // The lowest byte, 0x78, is the alpha; dropping it leaves 0x123456.
    EXPECT_EQ(CanvasTextDrawCommand::create(made)->colour(), 0x123456u);
}

TEST(CanvasTextPlacement, BaselinesPlaceTheLineByTheFontsAscentAndDescent)
{
    for (float scale : { 1.0f, 2.0f }) {
        // Positive offsets put the baseline below y. With an ascent of 18 and a descent of 4,
        // baseline 3 gives 50 + 7 = 57 and baseline 4 gives 50 - 4 = 46.
        const struct {
            int32_t baseline;
            // Where the alphabetic baseline lands relative to y, from the
            // face's ascent A and descent D.
            float (*expected)(float a, float d);
        } rows[] = {
            { 0, [](float, float) { return 0.0f; } },
            { 1, [](float a, float) { return a; } },
            { 2, [](float a, float) { return a; } },
            { 3, [](float a, float d) { return (a - d) / 2; } },
            { 4, [](float, float d) { return -d; } },
            { 5, [](float, float d) { return -d; } },
        };
        for (const auto& row : rows) {
            CanvasTextRequest made = request("Hxg", 10, 50);
            made.baseline = row.baseline;
            made.transform = { scale, 0, 0, scale, 0, 0 };
            const auto command = CanvasTextDrawCommand::create(made);
            const PlacedQuad quad = place(*command);
            // At scale 2 the face is rasterised at twice the size, so its metrics must be halved
            // to be canvas units.
            const float a = command->face().ascent() / scale;
            const float d = command->face().descent() / scale;
            // Back to canvas units, then the baseline's canvas y.
            const float baseline = quad.top / scale + quad.baselineFromTop / scale;
            EXPECT_NEAR(baseline, 50 + row.expected(a, d), 0.01) << "baseline " << row.baseline << " at scale " << scale;
        }
    }
}

TEST(CanvasTextPlacement, AlignmentMovesTheLineByItsWidth)
{
    const struct {
        int32_t align;
        // The part of the line's width that lies left of x; the unlisted value 7 behaves like 0.
        float share;
    } rows[] = { { 0, 0 }, { 1, 0.5f }, { 2, 1 }, { 7, 0 } };
    for (const auto& row : rows) {
        CanvasTextRequest made = request("Aligned", 60, 50);
        made.align = row.align;
        const auto command = CanvasTextDrawCommand::create(made);
        const PlacedQuad quad = place(*command);
        ASSERT_GT(quad.width, 40) << row.align;
        // The line's exact width with its outline, not the bitmap's whole
        // pixels.
        const float lineWidth = command->face().textWidth("Aligned") + command->face().outline();
        EXPECT_NE(lineWidth, quad.width);
        EXPECT_NEAR(quad.width, lineWidth, 1) << "align " << row.align;
        EXPECT_FLOAT_EQ(quad.left, 60 - row.share * lineWidth) << "align " << row.align;
    }
}

TEST(CanvasTextPlacement, ScaledTextIsRasterisedAtDeviceScaleAndKeepsItsCanvasSize)
{
    const auto plain = CanvasTextDrawCommand::create(request("Scaled"));
    CanvasTextRequest doubled = request("Scaled");
    doubled.transform = { 2, 0, 0, 2, 0, 0 };
    const auto scaled = CanvasTextDrawCommand::create(doubled);
    EXPECT_EQ(scaled->scale(), 2);
    // Size 20 and outline 1 are both multiplied by the scale of 2, so the glyphs are rasterised
    // larger instead of being stretched.
    EXPECT_EQ(scaled->face().size(), 40);
    EXPECT_EQ(scaled->face().outline(), 2);

    const PlacedQuad small = place(*plain);
    const PlacedQuad large = place(*scaled);
    // The device quad is the canvas quad through the transform.
    EXPECT_NEAR(large.width / 2, small.width, 1);
    // Each bitmap is rounded to whole pixels on its own, hence the tolerance of 1; the left edge
    // follows x, not the bitmap, and is held to 0.01.
    EXPECT_NEAR(large.height / 2, small.height, 1);
    EXPECT_NEAR(large.left, 2 * small.left, 0.01);

    // A mirrored or shrunk transform draws at scale 1.
    CanvasTextRequest mirrored = request("Scaled");
    mirrored.transform = { -3, 0, 0, 0.5f, 0, 0 };
    EXPECT_EQ(CanvasTextDrawCommand::create(mirrored)->scale(), 1);
}

TEST(CanvasTextPlacement, ABitmapIsCutAtTheLargestTextureSize)
{
    const std::string text(200, 'W');
    CanvasTextRequest made = request(text, 500, 50);
    made.align = 2;
    const auto command = CanvasTextDrawCommand::create(made);
    const float lineWidth = command->face().textWidth(text);
    ASSERT_GT(lineWidth, 1000);

    const GlyphBitmap& bitmap = CanvasTextDrawer::renderTextBitmap(command->face(), text, 0xFF0000, false, 256);
    EXPECT_EQ(bitmap.width, 256);
    EXPECT_LE(bitmap.height, 256);
    // The bitmap is cut to 256 pixels but still reports the uncut line's width, which right
    // alignment needs.
    EXPECT_GE(bitmap.lineWidth, lineWidth);
    EXPECT_GE(bitmap.pixels.size(), 256u * static_cast<size_t>(bitmap.height) * 4);
    // The part that fits stays where the whole right-aligned line puts it.
    const auto vertices = command->quad(bitmap);
    ASSERT_TRUE(vertices);
    EXPECT_FLOAT_EQ((*vertices)[4], 500 - bitmap.lineWidth);
    EXPECT_FLOAT_EQ((*vertices)[12] - (*vertices)[4], 256);

    CanvasTextRequest huge = request("W");
    // Large enough for a single letter to exceed the limit both ways, which the wide line above
    // does not test for height.
    huge.fontSize = 3000;
    const auto tall = CanvasTextDrawCommand::create(huge);
    const GlyphBitmap& capped = CanvasTextDrawer::renderTextBitmap(tall->face(), "W", 0, false, 512);
    EXPECT_EQ(capped.width, 512);
    EXPECT_EQ(capped.height, 512);
}

TEST(CanvasTextPlacement, ALineWithoutGlyphsLeavesAnEmptyBitmap)
{
    // The command is made from "x" because create() refuses empty text; the empty string goes
    // straight to the drawer.
    const auto command = CanvasTextDrawCommand::create(request("x"));
    const GlyphBitmap& empty = CanvasTextDrawer::renderTextBitmap(command->face(), "", 0, false, 256);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    // An empty bitmap still counts as valid; it is the missing quad that tells there is nothing to
    // draw.
    EXPECT_TRUE(empty.valid);
    EXPECT_FALSE(command->quad(empty));
}

} // namespace
} // namespace ostrel
