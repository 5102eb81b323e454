/*
 * Checks measuring, drawing, character splitting and UTF-8 repair of the text rasterizer.
 * Measuring tests compare widths and bounds between faces, sizes and styles. Drawing tests go
 * through a helper that sizes a bitmap from the line's bounds, draws into it and then answers
 * questions about the alpha channel. Most expectations are relations or tolerances and not exact
 * pixels, because glyph shapes depend on the fonts in use.
 */
#include "os/ui/TextRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ui {
namespace {

// Sideways shift for each unit of height: a point 20 above the baseline moves by about 3.5.
constexpr double kItalicShear = 0.17632697522640228;

// A cleared RGBA bitmap with the text drawn on its baseline, 4 pixels in.
struct DrawnLine {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;

    DrawnLine(const TextRasterizer& face, const std::string& text, const TextLineStyle& style = { 0, 0, 255 })
    {
        const TextLineBounds bounds = face.lineBounds(text);
        // Rounded up, with 8 more for a margin of 4 on both sides, so edges that spill slightly
        // over the bounds still land in the bitmap.
        width = static_cast<int>(std::ceil(bounds.width)) + 8;
        height = static_cast<int>(std::ceil(bounds.height)) + 8;
        // Four bytes a pixel, all zero, so alpha above zero later means that the drawing touched
        // the pixel. The casts come before the multiplication to keep it out of int.
        pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        // An EXPECT and not an ASSERT, since a fatal assertion returns from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(face.drawLine(text, style, 4, 4 + bounds.y + bounds.height, { pixels.data(), width, height }));
    }

    // The rightmost column with ink in the rows above `row`.
    int rightmostInkAbove(int row) const
    {
        // Stays -1 when no ink is found.
        int rightmost = -1;
        for (int y = 0; y < row; ++y) {
            for (int x = 0; x < width; ++x) {
                // Byte 3 of a pixel is its alpha; asking for more than 64 of 255 ignores faint
                // smoothed edges that would blur the comparison.
                if (pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3] > 64)
                    rightmost = std::max(rightmost, x);
            }
        }
        return rightmost;
    }

    int coveredPixels() const
    {
        int count = 0;
        // Starts at the first alpha byte and steps a pixel at a time; unlike the search above, the
        // faintest ink counts.
        for (size_t i = 3; i < pixels.size(); i += 4)
            count += pixels[i] > 0;
        return count;
    }
};

TEST(TextRasterizer, WidthsGrowWithTheTextAndTheSize)
{
    const TextRasterizer face("DejaVu Sans", 20, {});
    const double one = face.textWidth("W");
    EXPECT_GT(one, 10);
    // Slightly less than double leaves room for kerning and rounding.
    EXPECT_GT(face.textWidth("WW"), 1.9 * one);
    EXPECT_NEAR(TextRasterizer("DejaVu Sans", 40, {}).textWidth("W"), 2 * one, 0.5);
    EXPECT_EQ(face.textWidth(""), 0);
    // Line breaks and tabs are spaces: the line does not break.
    EXPECT_DOUBLE_EQ(face.textWidth("a\nb\tc"), face.textWidth("a b c"));
    EXPECT_DOUBLE_EQ(face.lineBounds("a\nb").height, face.lineBounds("a b").height);
}

TEST(TextRasterizer, ChineseTextHasWidthInEveryFamily)
{
    for (const char* family : { "Songti SC", "PingFang SC", "DejaVu Sans", "", "NoSuchFamily" }) {
        const TextRasterizer face(family, 20, {});
        // Three ideographs of one em at size 20 make 60, whether or not the named family exists or
        // has such glyphs.
        EXPECT_NEAR(face.textWidth("中文字"), 60, 3) << family;
        EXPECT_GT(DrawnLine(face, "中文字").coveredPixels(), 100) << family;
    }
}

TEST(TextRasterizer, BoldIsWiderAndShearSlantsWithoutChangingTheWidth)
{
    const TextRasterizer regular("DejaVu Sans", 24, {});
    const TextRasterizer bold("DejaVu Sans", 24, { true, 0 });
    const TextRasterizer italic("DejaVu Sans", 24, { false, kItalicShear });
    EXPECT_GT(bold.textWidth("Hello"), regular.textWidth("Hello") + 1);
    // The shear slants the shapes but not the advances, so the widths must be identical.
    EXPECT_DOUBLE_EQ(italic.textWidth("Hello"), regular.textWidth("Hello"));

    const DrawnLine upright(regular, "llll");
    const DrawnLine slanted(italic, "llll");
    // Stops the test if the sizes differ, since columns and rows of the two bitmaps could not then
    // be compared.
    ASSERT_EQ(upright.pixels.size(), slanted.pixels.size());
    // The tops of the stems lean right by about tan 10° of their height.
    const int tops = upright.height / 2;
    EXPECT_GT(slanted.rightmostInkAbove(tops), upright.rightmostInkAbove(tops) + 1);
    EXPECT_GT(DrawnLine(bold, "llll").coveredPixels(), upright.coveredPixels());
}

TEST(TextRasterizer, DrawsTheColourPremultipliedInRgbaOrder)
{
    const TextRasterizer face("DejaVu Sans", 30, {});
    const DrawnLine line(face, "█", { 255, 128, 0 });
    int solid = 0;
    for (size_t i = 0; i < line.pixels.size(); i += 4) {
        const uint8_t* p = &line.pixels[i];
        // With premultiplied colour no channel exceeds alpha: at alpha 128 the full red is stored
        // as about 128 and the green as about 64.
        EXPECT_LE(p[0], p[3]);
        EXPECT_EQ(p[2], 0);
        if (p[3] == 255) {
            ++solid;
            EXPECT_EQ(p[0], 255);
            EXPECT_NEAR(p[1], 128, 1);
        }
    }
    // Makes sure that the checks on opaque pixels really ran.
    EXPECT_GT(solid, 100);
}

TEST(TextRasterizer, StrokedGlyphsCoverOnlyTheirOutline)
{
    const TextRasterizer face("DejaVu Sans", 40, {});
    const int filled = DrawnLine(face, "█").coveredPixels();
    const int stroked = DrawnLine(face, "█", { 0, 0, 255, true, 1 }).coveredPixels();
    EXPECT_GT(stroked, 0);
    EXPECT_LT(stroked, filled / 2);
}

TEST(TextRasterizer, SizesThatAreNotPositiveLayOutNothing)
{
    // NaN needs its own case because it compares false with everything, so a plain test for "zero
    // or less" lets it through.
    for (double size : { 0.0, -12.0, std::nan("") }) {
        const TextRasterizer face("DejaVu Sans", size, {});
        EXPECT_EQ(face.textWidth("abc"), 0) << size;
        EXPECT_EQ(face.ascent(), 0) << size;
        EXPECT_FALSE(face.lineBounds("abc").hasGlyphs) << size;
    }
    EXPECT_GT(TextRasterizer("DejaVu Sans", 1e12, {}).ascent(), 0) << "a huge size is limited, not dropped";
}

TEST(TextRasterizer, CharacterStartsKeepComposedCharactersWhole)
{
    const TextRasterizer face("DejaVu Sans", 12, {});
    const struct {
        std::string text;
        // Byte offsets, not character counts, with the end of the text as last entry; that is why
        // an empty text gives a single 0. In the third row "e" takes one byte and the accent two,
        // so "x" starts at 3 and the text ends at 4.
        std::vector<size_t> starts;
    } rows[] = {
        { "", { 0 } },
        { "ab", { 0, 1, 2 } },
        { "e\xCC\x81x", { 0, 3, 4 } },          // e + combining acute, x
        { "\xF0\x9F\x98\x80" "a", { 0, 4, 5 } }, // an emoji outside the BMP
        { "中文", { 0, 3, 6 } },
    };
    for (const auto& row : rows)
        EXPECT_EQ(face.characterStarts(row.text), row.starts) << row.text;
}

TEST(TextRasterizer, InvalidUtf8IsRepaired)
{
    EXPECT_EQ(TextRasterizer::validUtf8("ok"), "ok");
    // The literal is split before "b" because a hex escape would take that letter as another
    // digit. The three bytes expected in place of the bad one are U+FFFD in UTF-8.
    EXPECT_EQ(TextRasterizer::validUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    // Measuring accepts the broken text directly, without a call to validUtf8 first.
    EXPECT_GT(TextRasterizer("DejaVu Sans", 12, {}).textWidth("a\xFF" "b"), 0);
}

} // namespace
} // namespace ui
