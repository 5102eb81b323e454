#pragma once

#include "os/ui/AttributedString.h"
#include "os/ui/CairoHandles.h"
#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/Geometry.h"
#include "os/ui/TextAttributes.h"

#include <optional>
#include <utility>
#include <vector>

namespace ui {

// The attributes a text takes where its runs do not say otherwise.
struct TextStyle {
    Font font = Font::systemFont(Font::kDefaultPointSize);
    Color color = Color::blackColor();
    TextAlignment alignment = TextAlignment::Natural;
    // 0 for as many lines as the text needs.
    int numberOfLines = 1;
    LineBreakMode lineBreakMode = LineBreakMode::TruncateTail;
    // Points added between lines (not after the last).
    double lineSpacing = 0;
    // Points added after and before each paragraph (ParagraphStyle).
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    // Points the paragraph's first line and its other lines start in from
    // the left edge (ParagraphStyle); the lines wrap that much narrower.
    double firstLineHeadIndent = 0;
    double headIndent = 0;

    // This style with the paragraph's attributes in place of its own.
    TextStyle applying(const ParagraphStyle& paragraph) const;
};

// One text laid out with Pango in points. Labels and text measurement share
// it, so a text measures exactly as it draws: metrics are not hinted, and the
// layout does not change with the scale it is drawn at. Main thread.
class TextLayout {
public:
    struct Metrics {
        double ascent = 0;
        double descent = 0;
    };

    // Lays out text for drawing into cr, or for measuring when cr is null.
    // maxWidth (0 or less for none) is where lines wrap or truncate. Text
    // that is not valid UTF-8 has its bad bytes replaced. Each paragraph
    // (the text up to a line break) takes the paragraph style at its first
    // character over the style's own attributes; paragraphs of different
    // styles, and paragraphs with paragraph spacing, are laid out one under
    // the other, numberOfLines counting the lines of them all. Attachments
    // take their bounds on their lines and draw their images there.
    TextLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double maxWidth);

    // The size the shown lines take (the first numberOfLines lines), in
    // points, not rounded. Zero for empty text.
    Size size() const { return m_size; }
    // The lines of the whole text, before numberOfLines cuts them.
    int lineCount() const;
    // How many characters no installed font could draw.
    int unknownGlyphCount() const;
    // Draws the shown lines with their top-left at origin and their
    // alignment taken within width; the caller clips. Runs without a colour
    // use the style's colour.
    void draw(cairo_t* cr, Point origin, double width) const;
    // The byte offset in the text of the character under point (relative to
    // the origin draw takes, alignment within width); none when the point
    // lies above, below or beside every shown line.
    std::optional<size_t> indexAtPoint(Point point, double width) const;
    // The box of the character at that byte offset, in the coordinates
    // indexAtPoint takes; none for an offset no shown line holds.
    std::optional<Rect> rectForIndex(size_t index, double width) const;

    // The ascent and descent of a line of the font, in points; they add up to
    // kLineHeightFactor times its size.
    static Metrics fontMetrics(const Font& font);

    // Every line is this many times its font's size tall: the spacing of the
    // platform's own UI font, which Noto Sans CJK (1.45 by its metrics) would
    // otherwise stretch so that two lines of 12-point text no longer fit in
    // 30 points.
    static constexpr double kLineHeightFactor = 1.2;

private:
    // Consecutive paragraphs of one style, laid out together.
    struct Block {
        TextStyle style;
        PangoLayoutPtr layout;
        // Where the block's first line starts, below the first block's.
        double top = 0;
        // Where the block's text starts in the whole text, in bytes.
        size_t offset = 0;
        // The size of the block's shown lines.
        Size size;
        int lineCount = 0;
        // Wrapping is left to Pango; an unwrapped single line is aligned
        // here.
        bool alignsItself = false;
        // The attachments and the byte offsets in the block where they stand.
        std::vector<std::pair<size_t, TextAttachment>> attachments;
    };

    static Block layOutBlock(cairo_t* cr, const AttributedString& text, const TextStyle& style, double maxWidth,
        int shownLines);
    static void applyWrapping(Block& block, double maxWidth);
    static double alignmentOffset(const Block& block, double width);
    static void drawAttachments(cairo_t* cr, const Block& block, Point origin);

    TextStyle m_style;
    std::vector<Block> m_blocks;
    Size m_size;
    int m_lineCount = 0;
    bool m_empty = true;
};

} // namespace ui
