/*
 * Covers images embedded in attributed text and the spacing between paragraphs, both as measured
 * by TextLayout and as drawn by Label and TextView. The measuring tests lay text out without a
 * view and compare sizes with sums worked out from the line height. The drawing tests take a
 * snapshot of a window at scale 1, so one pixel is one point, and find text and image again by
 * classifying pixels as ink or red.
 */
#include "os/ui/AttributedString.h"
#include "os/ui/Label.h"
#include "os/ui/TextLayout.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

std::shared_ptr<const Image> solidImage(int width, int height, const Color& color)
{
    return Image::imageWithColor(color, {static_cast<double>(width), static_cast<double>(height)});
}

// One line with clipping rules out wrapping, so the measured width is the sum of what stands on
// the line and an attachment's share shows up as a plain difference.
TextStyle oneLine(double pointSize)
{
    TextStyle style;
    style.font = Font::systemFont(pointSize);
    style.numberOfLines = 1;
    style.lineBreakMode = LineBreakMode::Clip;
    return style;
}

Size measured(const AttributedString& text, const TextStyle& style)
{
    // The callers count on a width of 0 setting no limit: they expect the full, unwrapped width
    // back.
    return TextLayout(nullptr, text, style, 0).size();
}

// "a", the attachment, "b".
AttributedString aroundAttachment(TextAttachment attachment)
{
    AttributedString text("a");
    text.appendAttachment(std::move(attachment));
    text.append("b");
    return text;
}

// The tight thresholds leave out edge pixels blended with the white background, whose green and
// blue rise above 0.1, so a count of red pixels can fall a little short of the image's area.
bool isRed(const Color& c)
{
    return c.red > 0.9 && c.green < 0.1 && c.blue < 0.1;
}

// Asking for low red as well as low green keeps the red image from counting as ink; faint
// antialiased edges of letters are dropped too.
bool isInk(const Color& c)
{
    return c.red < 0.5 && c.green < 0.5;
}

TEST(TextAttachment, IsOneCharacterOfItsOwnThatSurvivesAppendAndSlicing)
{
    const auto image = solidImage(4, 4, Color::redColor());
    AttributedString text("x", Color::blueColor());
    text.appendAttachment({image, {}});
    text.appendAttachment({image, {}});
    text.append("y", Color::blueColor());
    // Two attachments side by side stay two characters; text never joins one.
    ASSERT_EQ(text.runs().size(), 4u);
    EXPECT_EQ(text.string(), std::string("x") + AttributedString::kAttachmentCharacter
            + AttributedString::kAttachmentCharacter + "y");

    AttributedString copy("z");
    copy.append(text);
    // "z" was made without the blue colour, so it does not merge with the "x" appended after it.
    // The runs are z, x, attachment, attachment, y, which makes index 2 the first attachment.
    ASSERT_EQ(copy.runs().size(), 5u);
    EXPECT_EQ(copy.runs()[2].attachment, (TextAttachment {image, {}}));

    // A recolouring across the attachment leaves it whole.
    copy.setColor(Color::greenColor(), {0, copy.length()});
    EXPECT_TRUE(copy.runs()[2].attachment.has_value());
    EXPECT_EQ(copy.runs()[0].color, Color::greenColor());
}

TEST(TextAttachment, WidensItsLineByItsWidthAndGrowsATooShortLine)
{
    const TextStyle style = oneLine(20);
    const Size plain = measured(AttributedString("ab"), style);
    const double lineHeight = 20 * TextLayout::kLineHeightFactor;
    ASSERT_NEAR(plain.height, lineHeight, 0.01);

    struct Case {
        const char* name;
        TextAttachment attachment;
        double extraWidth;
        // A height of -1 marks a row whose exact line height is not pinned down; such a row must
        // only reach 50, the height of its image.
        double height;
    };
    // The extra width is the x offset plus the image's width: bounds of {6, 0, 10, 10} add 6 + 10
    // = 16. With empty bounds the 16 × 16 image adds its own 16.
    const std::vector<Case> cases = {
        {"bounds size", {solidImage(8, 8, Color::redColor()), {0, 0, 30, 10}}, 30, lineHeight},
        {"own size when the bounds have none", {solidImage(16, 16, Color::redColor()), {}}, 16, lineHeight},
        {"x before the image", {solidImage(8, 8, Color::redColor()), {6, 0, 10, 10}}, 16, lineHeight},
        // 50 points up from 5 below the baseline: taller than the line.
        {"taller than the line", {solidImage(8, 8, Color::redColor()), {0, -5, 20, 50}}, 20, -1},
    };
    for (const Case& row : cases) {
        const Size size = measured(aroundAttachment(row.attachment), style);
        EXPECT_NEAR(size.width, plain.width + row.extraWidth, 0.01) << row.name;
        if (row.height > 0)
            EXPECT_NEAR(size.height, row.height, 0.01) << row.name;
        else
            EXPECT_GE(size.height, 50) << row.name;
    }

    // Wrapping counts the attachment's width as well: the line wraps once
    // it is narrower than the text with the attachment.
    TextStyle wrapping = style;
    wrapping.numberOfLines = 0;
    wrapping.lineBreakMode = LineBreakMode::CharWrap;
    const AttributedString wide = aroundAttachment({solidImage(8, 8, Color::redColor()), {0, 0, 60, 10}});
    // The whole text is plain.width + 60 wide. One point more keeps it on one line, while
    // plain.width + 50 is 10 points short and pushes the end onto a second line.
    EXPECT_EQ(TextLayout(nullptr, wide, wrapping, plain.width + 61).lineCount(), 1);
    EXPECT_EQ(TextLayout(nullptr, wide, wrapping, plain.width + 50).lineCount(), 2);
}

TEST(TextAttachment, ImageIsDrawnOnTheBaselineLiftedByTheBoundsY)
{
    test::ScreenScope screen {{200, 60}, 1};
    for (const double y : {0.0, -6.0, 4.0}) {
        auto window = std::make_shared<Window>(Rect(0, 0, 200, 60));
        window->setBackgroundColor(Color::whiteColor());
        auto label = std::make_shared<Label>(Rect(0, 0, 200, 60));
        label->setFont(Font::systemFont(24));
        label->setAttributedText(aroundAttachment({solidImage(20, 20, Color::redColor()), {0, y, 20, 20}}));
        window->addSubview(label);
        const Surface picture = window->snapshot(1);

        // The starting values lie outside what a hit can give: minima start at the picture's
        // width, maxima at -1. A picture without red therefore fails the count below instead of
        // passing by chance.
        int redCount = 0, redLeft = 200, redBottom = -1, aRight = -1, aBottom = -1;
        for (int py = 0; py < 60; ++py) {
            for (int px = 0; px < 200; ++px) {
                if (isRed(picture.pixelAt(px, py))) {
                    ++redCount;
                    redLeft = std::min(redLeft, px);
                    redBottom = std::max(redBottom, py);
                }
            }
        }
        // This needs the final redLeft, hence a second pass. Stopping at that column keeps the "b"
        // to the right of the image out of the search, so the ink found belongs to the "a".
        for (int py = 0; py < 60; ++py) {
            for (int px = 0; px < redLeft; ++px) {
                if (isInk(picture.pixelAt(px, py))) {
                    aRight = std::max(aRight, px);
                    aBottom = std::max(aBottom, py);
                }
            }
        }
        // A 20 × 20 image (edges may blend), right after the "a", its bottom
        // where the "a" (no descender) sits on the baseline, moved by y.
        EXPECT_GE(redCount, 19 * 19) << y;
        EXPECT_LE(redCount, 20 * 20) << y;
        EXPECT_GT(redLeft, aRight) << y;
        // The bounds' y points up while pixel rows count down, hence the minus: y = 4 puts the
        // image's last row 4 rows above the bottom of the "a", y = -6 puts it 6 rows below. The
        // 1.5 allows for blended edges.
        EXPECT_NEAR(redBottom, aBottom - y, 1.5) << y;
    }
}

TEST(ParagraphSpacing, SpacesParagraphsApartButNotTheTextsEnds)
{
    // Lines of 10-point text are 12 points tall.
    struct Case {
        const char* name;
        std::string text;
        ParagraphStyle style;
        // The UTF-16 range the style covers; the whole text when empty.
        size_t location = 0;
        size_t length = 0;
        int numberOfLines = 0;
        double height;
    };
    ParagraphStyle after;
    after.paragraphSpacing = 10;
    ParagraphStyle before;
    before.paragraphSpacingBefore = 6;
    ParagraphStyle both = after;
    both.paragraphSpacingBefore = 6;
    ParagraphStyle withLines = after;
    withLines.lineSpacing = 4;
    // Each height is 12 per line plus the gaps between paragraphs: 12 + 10 + 12 = 34 for "after",
    // 12 + (10 + 6) + 12 = 40 for both, 3 × 12 + 2 × 10 = 56 with the empty paragraph. Styling
    // only "a" of three gives 36 + 10 = 46, and lineSpacing adds its 4 to the gap for 38. Cut to
    // two lines, the text ends after "b", whose own spacing no longer counts.
    const std::vector<Case> cases = {
        {"after", "a\nb", after, 0, 0, 0, 34},
        {"before", "a\nb", before, 0, 0, 0, 30},
        {"after and before add up", "a\nb", both, 0, 0, 0, 40},
        {"one paragraph has no spacing", "a", both, 0, 0, 0, 12},
        {"an empty paragraph is a spaced line", "a\n\nb", after, 0, 0, 0, 56},
        {"only the styled paragraph", "a\nb\nc", after, 0, 1, 0, 46},
        {"line spacing between paragraphs too", "a\nb", withLines, 0, 0, 0, 38},
        {"lines cut after the second paragraph", "a\nb\nc", after, 0, 0, 2, 34},
    };
    for (const Case& row : cases) {
        AttributedString text(row.text);
        // A length of 0 picks the overload that styles the whole text; only the ranged call is
        // asserted, since a range could miss the text.
        if (row.length)
            ASSERT_TRUE(text.setParagraphStyle(row.style, row.location, row.length)) << row.name;
        else
            text.setParagraphStyle(row.style);
        TextStyle style;
        style.font = Font::systemFont(10);
        style.numberOfLines = row.numberOfLines;
        style.lineBreakMode = LineBreakMode::WordWrap;
        EXPECT_NEAR(TextLayout(nullptr, text, style, 0).size().height, row.height, 0.01) << row.name;
    }
}

TEST(ParagraphSpacing, TextViewKeepsItUnderItsLinks)
{
    // A text view draws its links recoloured; the copy it draws must keep
    // the paragraph styles, or the second paragraph moves up.
    test::ScreenScope screen {{200, 120}, 1};
    // Draws the two paragraphs and returns the pixel rows that hold ink, from top to bottom. The
    // break enters a row once, so front() is the top of the first paragraph and back() the bottom
    // of the second.
    const auto inkRows = [](bool spaced, bool linked) {
        auto window = std::make_shared<Window>(Rect(0, 0, 200, 120));
        window->setBackgroundColor(Color::whiteColor());
        auto view = std::make_shared<TextView>(Rect(0, 0, 200, 120));
        view->setEditable(false);
        view->setFont(Font::systemFont(16));
        // Black links pass isInk like the rest of the text, so linked and unlinked drawings can be
        // compared row by row.
        view->setLinkTextColor(Color::blackColor());
        AttributedString text("Agree\nTerms");
        ParagraphStyle style;
        style.paragraphSpacing = spaced ? 30 : 0;
        text.setParagraphStyle(style);
        // "Terms" starts at unit 6, after "Agree" and the newline, so the link covers the whole
        // second paragraph.
        if (linked)
            text.addLink("terms://", 6, 5);
        view->setAttributedText(text);
        window->addSubview(view);
        const Surface picture = window->snapshot(1);
        std::vector<int> rows;
        for (int y = 0; y < 120; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (isInk(picture.pixelAt(x, y))) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    };
    const std::vector<int> plain = inkRows(false, true);
    ASSERT_FALSE(plain.empty());
    // The unlinked pass shows that the spacing works at all; the linked one shows that it survives
    // the recolouring. In both the first paragraph must stay put and only the last ink row move
    // down, by the 30 points of spacing.
    for (const bool linked : {false, true}) {
        const std::vector<int> spaced = inkRows(true, linked);
        ASSERT_FALSE(spaced.empty());
        EXPECT_EQ(spaced.front(), plain.front()) << linked;
        EXPECT_NEAR(spaced.back() - plain.back(), 30, 1) << linked;
    }
}

} // namespace
} // namespace ui
