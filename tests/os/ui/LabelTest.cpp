#include "os/ui/AttributedString.h"
#include "os/ui/Font.h"
#include "os/ui/Label.h"
#include "os/ui/TextView.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

TEST(Label, SizeToFitGrowsWithTheText)
{
    Label label(Rect{5, 6, 1, 1});
    label.setFont(Font::systemFont(17));
    label.setText("Hi");
    label.sizeToFit();
    const Rect shortFrame = label.frame();
    label.setText("Hi there, a longer line");
    label.sizeToFit();
    const Rect longFrame = label.frame();

    EXPECT_EQ(longFrame.origin, (Point{5, 6}));
    EXPECT_GT(shortFrame.width(), 0);
    EXPECT_GT(longFrame.width(), 3 * shortFrame.width());
    EXPECT_EQ(longFrame.height(), shortFrame.height()) << "still one line";
    // A line is about as tall as the font's line height, in whole points.
    EXPECT_EQ(longFrame.height(), std::ceil(label.font().lineHeight()));

    label.setFont(Font::systemFont(34));
    EXPECT_GT(label.sizeThatFits({}).height, 1.8 * longFrame.height());
}

TEST(Label, ChineseTextMeasuresWithTheCjkFont)
{
    Label label;
    label.setFont(Font::systemFont(20));
    label.setText("你好世界");
    const Size size = label.sizeThatFits({});
    // CJK ideographs are one em wide each; a missing font would draw boxes
    // of another width.
    EXPECT_NEAR(size.width, 80, 1.0);
    EXPECT_GT(size.height, 20);
}

TEST(Label, EmptyTextHasNoSize)
{
    Label label(Rect{0, 0, 50, 50});
    EXPECT_EQ(label.sizeThatFits({100, 100}), Size{});
    label.setText("");
    label.sizeToFit();
    EXPECT_EQ(label.frame(), Rect(0, 0, 0, 0));
}

TEST(Label, MultipleLinesWrapAtTheGivenWidthUpToTheLineLimit)
{
    Label label;
    label.setFont(Font::systemFont(14));
    label.setText("one two three four five six seven eight nine ten eleven twelve");
    const Size oneLine = label.sizeThatFits({80, 0});
    EXPECT_GT(oneLine.width, 80) << "a one-line label ignores the width";

    label.setNumberOfLines(0);
    const Size wrapped = label.sizeThatFits({80, 0});
    EXPECT_LE(wrapped.width, 80);
    EXPECT_GE(wrapped.height, 4 * oneLine.height - 4);

    label.setNumberOfLines(2);
    const Size twoLines = label.sizeThatFits({80, 0});
    EXPECT_LE(twoLines.width, 80);
    EXPECT_NEAR(twoLines.height, 2 * oneLine.height, 2);

    label.setNumberOfLines(-3); // counts as no limit
    EXPECT_EQ(label.numberOfLines(), 0);
}

TEST(Label, LineBreaksInTheTextStartNewLines)
{
    Label label;
    label.setNumberOfLines(2);
    label.setFont(Font::systemFont(12));
    label.setText("FPS: 60\nDraw: 12");
    const Size two = label.sizeThatFits({});
    // Two 12-point lines fit a 30-point row pair, as the UI font's spacing
    // allows; a font's own taller spacing must not leak into the layout.
    EXPECT_LE(two.height, 30);
    label.setText("FPS: 60");
    EXPECT_NEAR(two.height, 2 * label.sizeThatFits({}).height, 2);
}

TEST(Label, InvalidUtf8IsShownNotRefused)
{
    Label label;
    label.setText(std::string("ok\xff\xfe", 4));
    EXPECT_GT(label.sizeThatFits({}).width, 0);
}

// The leftmost and topmost columns and rows with ink other than white, or -1.
Point firstInk(const Surface& surface)
{
    Point first{-1, -1};
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (test::colorNear(surface.pixelAt(x, y), Color::whiteColor(), 0.3))
                continue;
            first.x = first.x < 0 ? x : std::min<double>(first.x, x);
            first.y = first.y < 0 ? y : first.y;
        }
    }
    return first;
}

// An emoji in a text is drawn in its own colours from the colour emoji
// font, whatever the text's colour, not as an empty box in that colour.
TEST(Label, EmojiDrawInColour)
{
    test::ScreenScope screen{{80, 60}, 1};
    auto label = std::make_shared<Label>(Rect{0, 0, 80, 60});
    label->setText("\xF0\x9F\x98\x80");
    label->setFont(Font::systemFont(32));
    label->setTextColor(Color::blackColor());
    auto window = std::make_shared<Window>(Rect{0, 0, 80, 60});
    window->setBackgroundColor(Color::whiteColor());
    window->addSubview(label);
    const Surface picture = window->snapshot(1);
    int yellow = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Color c = picture.pixelAt(x, y);
            yellow += c.red > 0.8 && c.green > 0.6 && c.blue < 0.4;
        }
    }
    EXPECT_GT(yellow, 100) << "the grinning face is not drawn in colour";
}

TEST(Label, EdgeInsetsShiftTheTextAndGrowTheFittingSize)
{
    test::ScreenScope screen{{120, 60}, 1};
    auto label = std::make_shared<Label>(Rect{0, 0, 120, 60});
    label->setText("Hi");
    label->setTextAlignment(TextAlignment::Left);
    label->setNumberOfLines(0);
    const Size plain = label->sizeThatFits({120, 0});
    auto window = std::make_shared<Window>(Rect{0, 0, 120, 60});
    window->setBackgroundColor(Color::whiteColor());
    window->addSubview(label);
    const Point plainInk = firstInk(window->snapshot(1));

    label->setEdgeInsets({4, 30, 2, 8});
    const Size inset = label->sizeThatFits({120, 0});
    const Point insetInk = firstInk(window->snapshot(1));

    EXPECT_EQ(inset, (Size{plain.width + 38, plain.height + 6}));
    ASSERT_GE(plainInk.x, 0);
    EXPECT_NEAR(insetInk.x - plainInk.x, 30, 1) << "the text moves right by the left inset";
    // Centred in what is left: the top inset outweighs the bottom one by 2,
    // so the text moves down by 1.
    EXPECT_NEAR(insetInk.y - plainInk.y, 1, 1);

    // A narrow width wraps the text inside the insets, not at the bounds.
    label->setText("Hi there again");
    const Size wrapped = label->sizeThatFits({plain.width + 38, 0});
    EXPECT_GT(wrapped.height, inset.height);
}

// For each line of a drawn text, top to bottom (a band of rows with ink),
// the longest horizontal run of ink in it, in pixels.
std::vector<int> longestInkRunPerLine(const Surface& surface)
{
    std::vector<int> lines;
    bool inLine = false;
    for (int y = 0; y < surface.height(); ++y) {
        int longest = 0;
        for (int x = 0, run = 0; x < surface.width(); ++x) {
            run = test::colorNear(surface.pixelAt(x, y), Color::whiteColor(), 0.5) ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        if (longest > 0 && !inLine)
            lines.push_back(0);
        if (longest > 0)
            lines.back() = std::max(lines.back(), longest);
        inLine = longest > 0;
    }
    return lines;
}

// A word too long for its line breaks between two characters with nothing
// added, in a label as in editable text: a word of "l"s (strokes with no
// bar, 5 pixels wide here) wraps over several lines, and no line holds a
// bar as long as a hyphen (10 pixels here).
TEST(Label, AWordTooLongForItsLineBreaksWithNoHyphen)
{
    test::ScreenScope screen{{160, 240}, 2};
    const std::string word(100, 'l');
    auto label = std::make_shared<Label>(Rect{0, 0, 160, 240});
    label->setNumberOfLines(0);
    label->setFont(Font::systemFont(20));
    label->setText(word);
    label->setTextColor(Color::blackColor());
    auto editable = std::make_shared<TextView>(Rect{0, 0, 160, 240});
    editable->setFont(Font::systemFont(20));
    editable->setText(word);
    ASSERT_TRUE(editable->isEditable());
    for (const std::shared_ptr<View>& view : {std::shared_ptr<View>(label), std::shared_ptr<View>(editable)}) {
        auto window = std::make_shared<Window>(Rect{0, 0, 160, 240});
        window->setBackgroundColor(Color::whiteColor());
        window->addSubview(view);
        const std::vector<int> lines = longestInkRunPerLine(window->snapshot(2));
        EXPECT_GE(lines.size(), 3u) << (view == label ? "label" : "editable text");
        for (size_t line = 0; line < lines.size(); ++line)
            EXPECT_LT(lines[line], 8) << (view == label ? "label" : "editable text") << " line " << line;
    }
}

TEST(AttributedString, AppendMergesEqualRunsAndEraseCutsAcrossRuns)
{
    AttributedString text("red ", Color::redColor());
    text.append("more", Color::redColor());
    text.append("yellow", Color::yellowColor());
    text.append("");
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.string(), "red moreyellow");
    EXPECT_EQ(text.length(), 14u);

    text.erase(0, 8); // exactly the first run
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0], (TextRun{"yellow", Color::yellowColor(), std::nullopt}));

    text.append(" white");
    text.erase(4, 4); // across the boundary
    EXPECT_EQ(text.string(), "yellhite");
    EXPECT_EQ(text.runs().size(), 2u);

    text.erase(3, static_cast<size_t>(-1)); // to the end, without overflow
    EXPECT_EQ(text.string(), "yel");
    text.erase(10, 5); // past the end: nothing
    EXPECT_EQ(text.string(), "yel");
}

TEST(AttributedString, BoundingSizeWrapsAndFollowsRunFonts)
{
    const AttributedString small("Network Error: timeout after 30 seconds\n");
    const Size free = small.boundingSize({0, 0});
    const Size narrow = small.boundingSize({100, 0});
    EXPECT_LE(narrow.width, 100);
    EXPECT_GT(narrow.height, free.height);
    EXPECT_EQ(small.boundingSize({0, 10}).height, 10) << "limited to the height";

    const AttributedString big("Network Error: timeout after 30 seconds\n", std::nullopt, Font::systemFont(24));
    EXPECT_GT(big.boundingSize({0, 0}).width, 1.5 * free.width);
    EXPECT_EQ(AttributedString().boundingSize({100, 100}), Size{});
}

TEST(Font, SizesAreKeptAndBadSizesFallBack)
{
    EXPECT_EQ(Font::systemFont(12).pointSize(), 12);
    EXPECT_EQ(Font::boldSystemFont(15).weight(), FontWeight::Bold);
    EXPECT_EQ(Font::systemFont(0).pointSize(), Font::kDefaultPointSize);
    EXPECT_EQ(Font::systemFont(std::nan("")).pointSize(), Font::kDefaultPointSize);
    const Font font = Font::systemFont(20);
    EXPECT_NEAR(font.lineHeight(), font.ascender() + font.descender(), 1e-9);
    EXPECT_GT(font.lineHeight(), 20);
}

TEST(Font, ExtraWeightsDrawWithTheNearestFace)
{
    const std::string text = "Weight 字重 0123";
    const auto width = [&](FontWeight weight) {
        Label label;
        label.setFont(Font::systemFont(20, weight));
        label.setText(text);
        return label.sizeThatFits({}).width;
    };
    const double regular = width(FontWeight::Regular);
    const double bold = width(FontWeight::Bold);
    ASSERT_NE(regular, bold) << "the faces differ in width";
    struct Row {
        FontWeight weight;
        double expected;
        const char* name;
    };
    for (const Row& row : {Row{FontWeight::Light, regular, "light"}, Row{FontWeight::Medium, regular, "medium"},
             Row{FontWeight::Heavy, bold, "heavy"}}) {
        EXPECT_EQ(Font::systemFont(20, row.weight).weight(), row.weight) << row.name;
        EXPECT_EQ(width(row.weight), row.expected) << row.name;
    }
}

} // namespace
} // namespace ui
