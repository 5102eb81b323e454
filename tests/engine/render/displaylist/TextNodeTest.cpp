/*
 * Checks how a text field breaks, measures, styles and places its text. Properties are set through
 * command 151, as a script would send them, and reading lines() or calling prepareForDrawing()
 * gives the result: the first yields the laid-out lines, the second the draw items and the
 * graphics behind the text. A measurer with fixed widths is installed for each test, so expected
 * breaks can be worked out by counting bytes. The measurer and the custom font map are shared by
 * the whole process and are reset after each test.
 */
#include "engine/render/displaylist/DisplayListTestFixture.h"

#include "engine/render/displaylist/CustomFontMap.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/TextMeasurer.h"
#include "engine/render/displaylist/TextNode.h"

#include <string>
#include <vector>

namespace ostrel::test {
namespace {

// Every byte is 10 units wide, whatever the font; a cut keeps the longest
// prefix that fits and ends on a UTF-8 character boundary.
class ByteMeasurer final : public TextMeasurer {
public:
    // A size below 0.001 measures 0, so a field with font size 0 takes up no width.
    float measure(const std::string& text, const std::string& family, bool bold, bool, float size) override
    {
        // Kept so that a test can see which font name reached the measurer.
        lastFamily = family;
        lastBold = bold;
        return size < 0.001f ? 0 : 10.0f * static_cast<float>(text.size());
    }
    // Returns the number of bytes that fit, or −1 when nothing has to be cut. 0 is a different
    // answer: not even the first character fits.
    int32_t cut(const std::string& text, const std::string&, bool, bool, float size, float maxWidth) override
    {
        if (text.empty() || size < 0.001f || 10.0f * static_cast<float>(text.size()) <= maxWidth)
            return -1;
        // A negative width is handled first because converting a negative float to an unsigned
        // type is undefined. The result is below the text's size, since text that fits has already
        // returned, so text[bytes] is in range.
        size_t bytes = maxWidth < 0 ? 0 : static_cast<size_t>(maxWidth / 10);
        // A byte of the form 10xxxxxx continues a character, so a cut before it would split one.
        // With width 70 and three-byte characters, 7 bytes fit, byte 7 is a continuation, and the
        // cut moves back to 6, two whole characters.
        while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            --bytes;
        return static_cast<int32_t>(bytes);
    }
    std::string lastFamily;
    bool lastBold = false;
};

class TextNodeTest : public DisplayListTest {
protected:
    void SetUp() override
    {
        DisplayListTest::SetUp();
        // The measurer is held by pointer and belongs to the fixture, so TearDown must uninstall
        // it before the fixture is destroyed.
        TextMeasurer::install(&measurer);
    }
    void TearDown() override
    {
        TextMeasurer::install(nullptr);
        CustomFontMap::clear();
        DisplayListTest::TearDown();
    }

    TextNode* field() { return make<TextNode>(7); }

    // The words of command 151 are the node's id, the number of value words, the property index
    // and then the value. An int or a float is one word.
    void setInt(TextNode* node, int index, int32_t value) { run(CommandWriter().command(151).integers({ node->id(), 1, index, value })); }
    void setFloat(TextNode* node, int index, float value)
    {
        run(CommandWriter().command(151).integers({ node->id(), 1, index }).number(value));
    }
    void setString(TextNode* node, int index, const std::string& text)
    {
        // A throwaway writer finds out how many words the string takes. The 2 taken off are the
        // words a writer holds before its first command, which do not belong to the value.
        CommandWriter words;
        words.string(text);
        run(CommandWriter().command(151).integers({ node->id(), static_cast<int32_t>(words.size() - 2), index }).string(text));
    }

    // The lines' texts joined by "|".
    static std::string lineTexts(TextNode& node)
    {
        std::string out;
        const std::vector<TextLine>& lines = node.lines();
        for (size_t index = 0; index < lines.size(); ++index) {
            out += index ? "|" : "";
            for (const TextSegment& segment : lines[index].segments)
                out += segment.text;
        }
        return out;
    }

    ByteMeasurer measurer;
};

TEST_F(TextNodeTest, LineBreaksMakeLines)
{
    const struct {
        const char* text;
        const char* lines;
        float heightSum;
    } rows[] = {
        { "a\r\nb", "a|b", 40 },
        { "a\n\rb", "a|b", 40 },
        { "a\n\nb", "a||b", 60 },
        { "a\r\rb", "a||b", 60 },
        // The last line's height counts twice.
        { "abc\n", "abc", 40 },
        { "abc", "abc", 20 },
    };
    // Mixed pairs, "\r\n" and "\n\r", are one break, while the same character twice is two. A
    // closing break adds no line to lines() but does add to the height: "abc\n" has one line and a
    // height of 20 + 20 = 40.
    for (const auto& row : rows) {
        TextNode* text = field();
        setFloat(text, TextNode::kFontSize, 20);
        setString(text, TextNode::kText, row.text);
        EXPECT_EQ(lineTexts(*text), row.lines) << row.text;
        EXPECT_EQ(text->floatProperty(TextNode::kHeightSum), row.heightSum) << row.text;
        EXPECT_EQ(text->textHeight(), row.heightSum) << row.text;
    }
}

// At 10 units a byte the width divided by 10 is the number of bytes that fit: 45 holds "abcd".
// With word wrap the break then moves back to a permitted place: 50 holds "abc,d", but the line
// ends after the comma. A Chinese character or full-width comma is three bytes and so 30 wide.
TEST_F(TextNodeTest, WidthsCutAndWrapLines)
{
    const struct {
        const char* name;
        const char* text;
        float width;
        int wordWrap;
        const char* lines;
    } rows[] = {
        { "width 0 lays nothing out", "abc", 0, 0, "" },
        { "width -1 never cuts", "aaaa bbbb cccc dddd", -1, 1, "aaaa bbbb cccc dddd" },
        { "without word wrap a long word is cut where it stops fitting", "abcdefgh", 45, 0, "abcd|efgh" },
        { "word wrap breaks before white space", "abc def ghi", 60, 1, "abc|def |ghi" },
        { "no break before a comma", "abc,def", 50, 1, "abc,|def" },
        { "no break before a full stop or a closing bracket", "ab.c]d", 30, 1, "ab.|c]d" },
        { "Chinese text wraps by the cut on character boundaries", "中文字符", 70, 1, "中文|字符" },
        { "no break before a Chinese full-width comma", "ab，cd", 60, 1, "ab，|cd" },
    };
    for (const auto& row : rows) {
        TextNode* text = field();
        setInt(text, TextNode::kWordWrap, row.wordWrap);
        setFloat(text, TextNode::kFieldWidth, row.width);
        setString(text, TextNode::kText, row.text);
        EXPECT_EQ(lineTexts(*text), row.lines) << row.name;
        // The line count is a property of its own and must agree with the lines; for width 0 both
        // are 0.
        EXPECT_EQ(text->intProperty(TextNode::kLineCount), static_cast<int32_t>(text->lines().size())) << row.name;
    }
}

// The white space a wrap breaks at is swallowed by the break; white space
// that starts a line for any other reason stays.
TEST_F(TextNodeTest, AWrappedLineDoesNotStartWithTheSpaceItBrokeAt)
{
    // Only white space after the cut is swallowed. In "ab   cd" at width 40 the first two spaces
    // still fit and stay on the line, and the third goes. When the swallowed space is all that is
    // left, as in "abc ", no further line is made.
    const struct {
        const char* name;
        const char* text;
        float width;
        const char* lines;
    } rows[] = {
        { "a run of spaces goes with the break", "ab   cd", 40, "ab  |cd" },
        { "a tab goes with the break", "abc\tdef", 30, "abc|def" },
        { "a space that ends the text leaves no line", "abc ", 30, "abc" },
        { "a space before a line break leaves no empty line", "abc \ndef", 30, "abc|def" },
        { "a space where the text is cut by width goes too", "中文 字符", 60, "中文|字符" },
        { "a line break keeps the indent after it", "ab\n  cd", 100, "ab|  cd" },
    };
    for (const auto& row : rows) {
        TextNode* text = field();
        setInt(text, TextNode::kWordWrap, 1);
        setFloat(text, TextNode::kFieldWidth, row.width);
        setString(text, TextNode::kText, row.text);
        EXPECT_EQ(lineTexts(*text), row.lines) << row.name;
        EXPECT_EQ(text->intProperty(TextNode::kLineCount), static_cast<int32_t>(text->lines().size())) << row.name;
    }
}

TEST_F(TextNodeTest, AFieldOfWidthZeroHasNoLinesAndOnlyAnInputsHeight)
{
    TextNode* text = field();
    setFloat(text, TextNode::kFieldWidth, 0);
    setString(text, TextNode::kText, "abc");
    // Checked on the lines themselves, because the joined text could not tell no lines from one
    // empty line.
    EXPECT_TRUE(text->lines().empty());
    EXPECT_EQ(text->textWidth(), 0);
    setInt(text, TextNode::kType, 1);
    // The font size was never set, so 30 is the size a new field has.
    EXPECT_EQ(text->textHeight(), 30) << "a single-line input is as high as its font";
}

// A piece that nothing of fits on an empty line is dropped with a warning,
// and the layout still ends.
TEST_F(TextNodeTest, APieceThatCannotStartALineIsDropped)
{
    TextNode* text = field();
    // Every byte is 10 wide, so the cut gives 0 bytes even at the start of a line. A layout that
    // kept the piece and tried again would never end. Both lines remain, empty, which reads as
    // "|".
    setFloat(text, TextNode::kFieldWidth, 5);
    setString(text, TextNode::kText, "ab\ncd");
    EXPECT_EQ(lineTexts(*text), "|");
    EXPECT_TRUE(log.contains("WARNING:getLinesArr measureText warning"));
}

TEST_F(TextNodeTest, RunStylesFallBackToTheField)
{
    TextNode* text = field();
    setInt(text, TextNode::kBold, 1);
    // Two runs: the first styled with every value left to the field (bold
    // −1, size −1, colour −1), the second black and underlined.
    CommandWriter runs;
    // The count word is written as 0 and filled in below. After the property index comes the
    // number of runs. A styled run starts with 1, followed by two ints that begin with the colour,
    // two floats that begin with the size, three ints that end with the underline, the font name
    // and the text.
    runs.command(151).integers({ text->id(), 0, TextNode::kTextFlow, 2 });
    runs.integers({ 1, -1, -1 }).numbers({ -1, -1 }).integers({ -1, -1, 0 }).string("").string("ab");
    runs.integers({ 1, 0x000000, -1 }).numbers({ 12, -1 }).integers({ 0, 0, 1 }).string("Mono").string("cd");
    // In the finished buffer two words come before the command, then 151, the id, the count at
    // index 4 and the property at index 5, so the value starts at index 6.
    std::vector<uint32_t> words = runs.finish();
    // The count word: every word after the property index.
    words[4] = static_cast<uint32_t>(words.size() - 6);
    // The reader takes its length in bytes, four to a word.
    CommandBufferReader(list(), words.data(), words.size() * 4).run();
    ASSERT_EQ(text->runs().size(), 2u);
    // The field is changed after the runs were set, which separates the values fixed at that
    // moment from those looked up at layout.
    setInt(text, TextNode::kBold, 0);
    setFloat(text, TextNode::kFontSize, 40);
    setInt(text, TextNode::kTextColor, 0x336699);

    ASSERT_EQ(text->lines().size(), 1u);
    const auto& segments = text->lines()[0].segments;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].format.size, 40) << "size −1 takes the field's size at layout";
    EXPECT_EQ(segments[0].format.bold, 1) << "bold −1 took the field's bold when the runs were set";
    EXPECT_EQ(segments[0].format.color, 0) << "colour −1 stands for the field's colour";
    EXPECT_EQ(segments[0].format.family, "Arial");
    // A colour is stored with its alpha in the lowest byte, 0xRRGGBBFF, so explicit black is
    // 0x000000FF and cannot be mistaken for the 0 that means the field's colour.
    EXPECT_EQ(static_cast<uint32_t>(segments[1].format.color), 0x000000FFu) << "black stays black";
    EXPECT_EQ(segments[1].format.family, "Mono");
    // The line is as high as its largest run: 40 against 12.
    EXPECT_EQ(text->lines()[0].height, 40);

    text->prepareForDrawing();
    ASSERT_NE(text->backgroundGraphics(), nullptr) << "the underline needs the graphics";
    const auto& paths = text->backgroundGraphics()->paths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0]->thickness, 2);
    EXPECT_EQ(static_cast<uint32_t>(paths[0]->color), 0x000000FFu);
}

TEST_F(TextNodeTest, CommandsOutsideTheTableOrTheirWordsChangeNothing)
{
    TextNode* text = field();
    setString(text, TextNode::kText, "kept");
    // Indexes 29 and −1 are just past either end of the property table.
    run(CommandWriter().command(151).integers({ text->id(), 1, 29, 5 }).command(151).integers({ text->id(), 1, -1, 5 }));
    // A string whose zero byte is missing ends with the command's words.
    run(CommandWriter().command(151).integers({ text->id(), 1, TextNode::kFontFamily, 0x41414141 }).command(151).integers(
        { text->id(), 1, TextNode::kFontSize, 0 }));
    // The word is four "A" bytes, and its count of 1 stops the string there. The size command
    // after it still takes effect, so reading did not run on into its words.
    EXPECT_EQ(text->fontFamily(), "AAAA");
    EXPECT_EQ(text->floatProperty(TextNode::kFontSize), 0);
    // A run list that claims more runs than its words hold keeps the whole
    // runs only.
    run(CommandWriter().command(151).integers({ text->id(), 4, TextNode::kTextFlow, 3, 0 }).string("ab").integer(1));
    // The four words are the count of 3, a 0 for an unstyled run, the string "ab" packed with its
    // zero byte into one word, and the 1 that opens a styled run. Nothing follows that 1, so the
    // second run is dropped.
    ASSERT_EQ(text->runs().size(), 1u);
    EXPECT_EQ(text->runs()[0].text, "ab");
}

TEST_F(TextNodeTest, FontFamiliesGoThroughTheCustomFontMap)
{
    CustomFontMap::set("Brush", "/fonts/brush.ttf");
    TextNode* text = field();
    setString(text, TextNode::kFontFamily, "Brush");
    EXPECT_EQ(text->fontFamily(), "/fonts/brush.ttf");
    setString(text, TextNode::kText, "a");
    (void)text->lines();
    // Laying the text out measured it, and the measurer was given the mapped path and not the name
    // that was set.
    EXPECT_EQ(measurer.lastFamily, "/fonts/brush.ttf");
}

TEST_F(TextNodeTest, PlacementFollowsAlignmentAndTheFieldHeight)
{
    TextNode* middle = field();
    setFloat(middle, TextNode::kFontSize, 40);
    setFloat(middle, TextNode::kFieldHeight, 100);
    setFloat(middle, TextNode::kFieldWidth, 100);
    setInt(middle, TextNode::kVerticalAlign, 2);
    setInt(middle, TextNode::kTextAlign, 2);
    setString(middle, TextNode::kText, "abcd");
    middle->prepareForDrawing();
    ASSERT_EQ(middle->drawItems().size(), 1u);
    // The line is 40 high in a field of 100: (100 − 40) / 2 = 30 for its top, and 20 more for its
    // middle.
    EXPECT_EQ(middle->drawItems()[0].y, 50) << "the line starts 30 down; y is its middle";
    // Four bytes are 40 wide, which leaves (100 − 40) / 2 = 30 on the left.
    EXPECT_EQ(middle->drawItems()[0].x, 30) << "centred in the width";

    TextNode* low = field();
    setFloat(low, TextNode::kFontSize, 20);
    setFloat(low, TextNode::kFieldHeight, 10);
    setString(low, TextNode::kText, "a\nb\nc");
    low->prepareForDrawing();
    // Lines are 20 high, so the first has its middle at 10, exactly the field's height, and the
    // second at 30, well outside.
    ASSERT_EQ(low->drawItems().size(), 1u) << "the first visible line is drawn though its middle is at the bottom";
    setInt(low, TextNode::kScrollV, 2);
    // Draw items are built by this call, so it is repeated after each property change. Scrolling
    // counts lines from 1, and 2 puts "b" at the top.
    low->prepareForDrawing();
    ASSERT_EQ(low->drawItems().size(), 1u);
    EXPECT_EQ(low->drawItems()[0].segment.text, "b");
    setInt(low, TextNode::kScrollV, 1);
    setFloat(low, TextNode::kFieldHeight, 100);
    low->prepareForDrawing();
    // Three lines of 20 take 60 of the 100.
    EXPECT_EQ(low->drawItems().size(), 3u);
}

TEST_F(TextNodeTest, WidthByNodeCommandRedrawsWithTheOldLines)
{
    TextNode* text = field();
    setInt(text, TextNode::kWordWrap, 1);
    setFloat(text, TextNode::kFieldWidth, 100);
    setString(text, TextNode::kText, "aaaa bbbb");
    ASSERT_EQ(text->lines().size(), 1u);
    // Cleared by hand so that the 1 read below can only come from command 114.
    text->setRedraw(0);
    run(CommandWriter().command(114).integer(text->id()).number(50));
    EXPECT_EQ(text->redraw(), 1);
    EXPECT_EQ(text->getWidth(), 50);
    EXPECT_EQ(text->lines().size(), 1u) << "command 114 keeps the layout";
    // The width already reads 50 here, yet setting it through command 151 must still lay out
    // again. Five bytes fit, so the first line keeps its space.
    setFloat(text, TextNode::kFieldWidth, 50);
    EXPECT_EQ(lineTexts(*text), "aaaa |bbbb") << "command 151 lays out again";
}

TEST_F(TextNodeTest, ShapesAndBoundsCoverBackgroundAndBorder)
{
    TextNode* text = field();
    setFloat(text, TextNode::kFieldWidth, 50);
    setFloat(text, TextNode::kFieldHeight, 20);
    setInt(text, TextNode::kBackground, 1);
    setInt(text, TextNode::kBackgroundColor, 0x112233);
    setInt(text, TextNode::kBorder, 1);
    setInt(text, TextNode::kBorderColor, 0x445566);
    setFloat(text, TextNode::kStroke, 1);
    setString(text, TextNode::kText, "ab");
    text->prepareForDrawing();
    GraphicsNode* graphics = text->backgroundGraphics();
    ASSERT_NE(graphics, nullptr);
    EXPECT_EQ(graphics->ownerId(), text->id());
    // The fill comes first and the border second, so the border is drawn over the background.
    ASSERT_EQ(graphics->paths().size(), 2u);
    EXPECT_EQ(static_cast<uint32_t>(graphics->paths()[0]->color), 0x112233FFu);
    EXPECT_EQ(graphics->paths()[0]->kind, GraphicsPath::kSolidFill);
    EXPECT_EQ(static_cast<uint32_t>(graphics->paths()[1]->color), 0x445566FFu);
    EXPECT_EQ(graphics->paths()[1]->thickness, 1);
    // 50 × 20, +2 for the border, +2·2 on each side for a stroke of 1, +4.
    const NodeRect bounds = text->textBounds();
    EXPECT_EQ(bounds.x, -4);
    EXPECT_EQ(bounds.width, 60);
    EXPECT_EQ(bounds.height, 30);
    EXPECT_EQ(graphics->bounds(), bounds);
    // The graphics goes with the text node and never alone.
    const int graphicsId = graphics->id();
    run(CommandWriter().command(140).integer(graphicsId));
    EXPECT_NE(lookupNode(graphicsId), nullptr);
    run(CommandWriter().command(140).integer(text->id()));
    EXPECT_EQ(lookupNode(graphicsId), nullptr);
}

TEST_F(TextNodeTest, WithoutAMeasurerTextMeasuresTenAndCutsOne)
{
    // Replaces the fixture's measurer with none. Any text then measures 10, more than the width of
    // 5, and a cut always takes one byte. That is why each line gets a letter here, while a cut of
    // 0 at the same width drops the text.
    TextMeasurer::install(nullptr);
    TextNode* text = field();
    setFloat(text, TextNode::kFieldWidth, 5);
    setString(text, TextNode::kText, "abc");
    EXPECT_EQ(lineTexts(*text), "a|b|c");
    EXPECT_EQ(text->textWidth(), 10) << "each byte cut off measures 10";
    EXPECT_TRUE(log.contains("ERROR:sys_measureTextWidth: renderer is null"));
    EXPECT_TRUE(log.contains("ERROR:sys_cutTextWithWidth: renderer is null"));
}

} // namespace
} // namespace ostrel::test
