#pragma once

#include "os/ui/CairoHandles.h"
#include "os/ui/Color.h"
#include "os/ui/Font.h"
#include "os/ui/Geometry.h"
#include "os/ui/TextLayout.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ui {

// Text editing helpers shared by TextField and TextView. Main thread (they
// use the text engine).

// The text with bytes that are not UTF-8 replaced, so that the editing
// views only ever hold whole characters (TextLayout cleans labels' runs
// with it too).
std::string validUtf8Text(const std::string& text);
// The byte offset where the last composed character (grapheme: a letter
// with its accents, an emoji sequence, a flag) of valid UTF-8 text begins;
// 0 for an empty text.
size_t lastGraphemeStart(const std::string& utf8);
// The number of composed characters of valid UTF-8 text.
size_t graphemeCount(const std::string& utf8);

// One editable text laid out in lines of a single font, each line
// TextLayout::kLineHeightFactor times the font's size tall plus the line
// spacing, with the paragraph spacing before each paragraph after the
// first. A byte range can be underlined (the marked text), and the caret
// sits after the last character. Measures and draws alike, in points.
// The width of the caret an editable text draws.
inline constexpr double kCaretWidth = 2;

class EditableTextLayout {
public:
    struct Options {
        Font font = Font::systemFont(Font::kDefaultPointSize);
        TextAlignment alignment = TextAlignment::Left;
        // Where lines wrap (at words, or inside a word too long for a line);
        // 0 or less keeps the whole text on one line, line breaks included.
        double wrapWidth = 0;
        double lineSpacing = 0;
        double paragraphSpacing = 0;
        // The underlined bytes [start, end); nothing when they are equal.
        size_t underlineStart = 0;
        size_t underlineEnd = 0;
    };

    // Lays out valid UTF-8 text for drawing into cr, or for measuring when
    // cr is null.
    EditableTextLayout(cairo_t* cr, const std::string& text, const Options& options);

    // The widest line and the bottom of the last line; an empty text has
    // one empty line.
    Size size() const { return m_size; }
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    // The height of one line without spacing.
    double lineHeight() const { return m_lineHeight; }
    // The caret after the last character: its left edge and the top of its
    // line, with the line's height, in layout coordinates.
    Rect caretRect(double caretWidth) const;
    // Draws the lines with the layout's top-left at origin, in color.
    void draw(cairo_t* cr, Point origin, const Color& color) const;

private:
    struct Line {
        double x = 0;
        double top = 0;
    };

    PangoLayoutPtr m_layout;
    std::vector<Line> m_lines;
    double m_lineHeight = 0;
    double m_ascent = 0;
    size_t m_length = 0;
    Size m_size;
};

} // namespace ui
