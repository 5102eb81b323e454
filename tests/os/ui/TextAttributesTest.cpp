/*
 * Checks that ranges given in UTF-16 units land on the right bytes of UTF-8 text, and that links
 * and paragraph styles set through them take effect. The range and link tests work on strings
 * alone, others compare the sizes of labels and layouts with sums of line heights and spacing.
 * Alignment and indents are verified by drawing black text on white and looking for the outermost
 * dark pixels of each line.
 */
#include "os/ui/AttributedString.h"
#include "os/ui/CairoHandles.h"
#include "os/ui/Surface.h"
#include "os/ui/Label.h"
#include "os/ui/TextLayout.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <string>

namespace ui {
namespace {

TEST(TextAttributes, Utf16RangesBecomeByteRangesCutAtTheEnd)
{
    // "a" is 1 byte and 1 unit, "é" 2 bytes and 1 unit, "用" 3 bytes and 1
    // unit, "😀" 4 bytes and 2 units.
    const std::string text = "aé用😀b";
    struct Row {
        const char* name;
        size_t location;
        size_t length;
        std::optional<TextRange> expected;
    };
    // The characters start at bytes 0, 1, 3, 6 and 10 of 11, and at units 0, 1, 2, 3 and 5 of 6.
    // Units 3 to 4 are the emoji, so location 3 gives byte 6 and 4 bytes, while location 4 falls
    // inside it and moves on to "b" at byte 10. With SIZE_MAX, a plain location + length would
    // wrap round to 4, before the start, so the end has to be cut without that sum.
    const Row rows[] = {
        {"whole", 0, 6, TextRange {0, 11}},
        {"the accented letter", 1, 1, TextRange {1, 2}},
        {"the emoji's two units", 3, 2, TextRange {6, 4}},
        {"half the emoji takes all of it", 3, 1, TextRange {6, 4}},
        {"from inside the emoji starts after it", 4, 2, TextRange {10, 1}},
        {"past the end is cut", 2, 100, TextRange {3, 8}},
        {"a huge length", 5, SIZE_MAX, TextRange {10, 1}},
        {"at the end", 6, 1, std::nullopt},
        {"beyond the end", 9, 1, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AttributedString::byteRange(text, row.location, row.length), row.expected);
    }
}

TEST(TextAttributes, LinkOverAChineseCaptionCoversExactlyItsCharacters)
{
    const std::string text = "请阅读《用户协议》和《隐私政策》。";
    AttributedString attributed(text);
    // The caller counts in UTF-16 units, as the platform does: 用户协议
    // starts at unit 4.
    ASSERT_TRUE(attributed.addLink("agreement://", 4, 4));
    // The text has only 17 units, so a link at 40 is refused and must leave nothing in links().
    ASSERT_FALSE(attributed.addLink("nowhere://", 40, 2));
    ASSERT_EQ(attributed.links().size(), 1u);
    const TextRange range = attributed.links()[0].range;
    EXPECT_EQ(text.substr(range.offset, range.length), "用户协议");
    EXPECT_EQ(attributed.linkAt(range.offset)->url, "agreement://");
    // The range is half open: the byte before it belongs to 《 and the byte at end() to 》, and
    // neither may answer to the link.
    EXPECT_EQ(attributed.linkAt(range.offset - 1), nullptr);
    EXPECT_EQ(attributed.linkAt(range.end()), nullptr);

    // Erasing text before the link moves it; appending keeps it.
    attributed.erase(0, 3);
    attributed.append(AttributedString("!"));
    const TextRange moved = attributed.links()[0].range;
    EXPECT_EQ(attributed.string().substr(moved.offset, moved.length), "用户协议");
}

TEST(TextAttributes, CharacterWrappedLabelGrowsByALineAndItsSpacingPerLine)
{
    const Font font = Font::systemFont(13);
    const double lineHeight = 13 * TextLayout::kLineHeightFactor;
    // Returns the height a label 300 points wide takes after sizeToFit for the given text, wrapped
    // by character with 3 points between lines.
    const auto heightFor = [&](const std::string& text) {
        Label label(Rect(0, 0, 300, 20));
        label.setNumberOfLines(0);
        label.setFont(font);
        label.setTextAlignment(TextAlignment::Center);
        AttributedString attributed(text);
        ParagraphStyle style;
        style.lineBreakMode = LineBreakMode::CharWrap;
        style.lineSpacing = 3;
        attributed.setParagraphStyle(style);
        label.setAttributedText(attributed);
        label.sizeToFit();
        return label.frame().height();
    };
    const double one = heightFor("短");
    const double three = heightFor(std::string(200, 'x'));
    // A long word breaks inside itself rather than running off the line.
    const int lines = static_cast<int>(std::lround((three - one) / (lineHeight + 3))) + 1;
    // The line count was derived from the height itself, so the next check is what gives it
    // meaning: the growth must be a whole number of steps of lineHeight + 3, one for each line
    // after the first.
    EXPECT_GE(lines, 2);
    EXPECT_NEAR(three - one, (lines - 1) * (lineHeight + 3), 1.0);
    // The tolerance is smaller than the spacing of 3, so a single line that carried spacing would
    // fail.
    EXPECT_NEAR(one, lineHeight, 1.0);
}

TEST(TextAttributes, EachParagraphTakesItsOwnAlignmentAndLineSpacing)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 200, 80));
    window->setBackgroundColor(Color::whiteColor());
    auto label = std::make_shared<Label>(Rect(0, 0, 200, 80));
    label->setNumberOfLines(0);
    label->setFont(Font::systemFont(20));
    AttributedString text("left\nright");
    ParagraphStyle right;
    right.alignment = TextAlignment::Right;
    ParagraphStyle spaced;
    spaced.lineSpacing = 10;
    // Units 0 to 3 are "left", unit 4 is the newline and "right" starts at 5, so each style
    // touches one paragraph only.
    ASSERT_TRUE(text.setParagraphStyle(spaced, 0, 4));
    ASSERT_TRUE(text.setParagraphStyle(right, 5, 5));
    label->setAttributedText(text);
    window->addSubview(label);

    // The two paragraphs stack with the first one's spacing between them.
    const double lineHeight = 20 * TextLayout::kLineHeightFactor;
    EXPECT_EQ(label->sizeThatFits({200, 0}).height, std::ceil(2 * lineHeight + 10));

    // Ink of the first line sits at the left, of the second at the right.
    const Surface picture = window->snapshot(1);
    // Returns the first and last column with ink between two rows. Without ink it gives {200, -1},
    // which fails the checks below.
    const auto inkColumns = [&](int top, int bottom) {
        int first = 200, last = -1;
        for (int y = top; y < bottom; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (picture.pixelAt(x, y).red < 0.5) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return std::pair {first, last};
    };
    // The label centres its text vertically, so half of the height left over lies above it. With
    // 24-point lines the text is 58 tall and starts at row 11; the second line follows 24 + 10
    // rows later, at 45.
    const double top = (80 - (2 * lineHeight + 10)) / 2;
    const auto [firstLeft, firstRight] = inkColumns(static_cast<int>(top), static_cast<int>(top + lineHeight));
    const auto [secondLeft, secondRight] = inkColumns(static_cast<int>(top + lineHeight + 10), 80);
    EXPECT_LT(firstLeft, 5);
    EXPECT_LT(firstRight, 100);
    EXPECT_GT(secondLeft, 100);
    EXPECT_GT(secondRight, 190);
}

// A rule under its heading (the policy card's text): the indented paragraph
// starts its first line at firstLineHeadIndent and its wrapped lines at
// headIndent, wraps that much narrower, and leaves the heading at the edge.
TEST(TextAttributes, IndentedParagraphStandsInUnderItsHeading)
{
    struct Row {
        double first;
        double head;
    };
    // The second row has the first line further in than the rest, so swapping the two indents
    // would be noticed; equal values alone would hide that.
    for (const Row row : { Row { 25, 25 }, Row { 40, 10 } }) {
        SCOPED_TRACE(testing::Message() << row.first << " / " << row.head);
        const std::string heading = "Heading";
        AttributedString text(heading + "\nmmmm mmmm mmmm mmmm mmmm mmmm mmmm");
        ParagraphStyle rule;
        rule.firstLineHeadIndent = row.first;
        rule.headIndent = row.head;
        // The rule begins after the heading's newline and is 34 units long: seven words of four
        // letters and six spaces. The text is ASCII, so heading.size() in bytes is also its length
        // in units.
        ASSERT_TRUE(text.setParagraphStyle(rule, heading.size() + 1, 34));
        TextStyle style;
        style.font = Font::systemFont(16);
        style.numberOfLines = 0;
        style.lineBreakMode = LineBreakMode::WordWrap;
        const TextLayout layout(nullptr, text, style, 200);
        ASSERT_GE(layout.lineCount(), 3);
        EXPECT_LE(layout.size().width, 200);

        Surface picture(200, static_cast<int>(std::ceil(layout.size().height)));
        {
            // The context lives only in this block, so it is released before pixels are read. The
            // white paint gives the dark-pixel test a known background.
            CairoPtr cr = picture.createContext();
            cairo_set_source_rgb(cr.get(), 1, 1, 1);
            cairo_paint(cr.get());
            layout.draw(cr.get(), { 0, 0 }, 200);
        }
        const double lineHeight = 16 * TextLayout::kLineHeightFactor;
        // The leftmost ink of each line.
        const auto inkLeft = [&](int line) {
            int left = 200;
            // Two rows are skipped at the top and bottom of the line, so that ink reaching over
            // from a neighbouring line does not count.
            for (int y = static_cast<int>(line * lineHeight) + 2; y < static_cast<int>((line + 1) * lineHeight) - 2; ++y) {
                for (int x = 0; x < 200; ++x) {
                    if (picture.pixelAt(x, y).red < 0.5)
                        left = std::min(left, x);
                }
            }
            return left;
        };
        EXPECT_LT(inkLeft(0), 3) << "the heading";
        // The 3 points leave room for the blank margin a glyph has on its left.
        EXPECT_NEAR(inkLeft(1), row.first, 3) << "the rule's first line";
        EXPECT_NEAR(inkLeft(2), row.head, 3) << "the rule's next line";
    }
}

} // namespace
} // namespace ui
