/*
 * Finds composed characters in UTF-8 text and lays editable text out with Pango. The constructor
 * lets Pango break and align the lines, then works out each line's top itself from the font's
 * metrics and the spacing options. size, caretRect and draw all use those stored lines, so
 * measuring, caret and drawing agree.
 */
#include "os/ui/EditableTextLayout.h"

#include "os/ui/PangoSetup.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>

namespace ui {

namespace {

// The cursor positions of the text: attrs[i].is_cursor_position is true
// where a composed character begins (i counts code points; one entry more
// than the text has characters).
std::vector<PangoLogAttr> logAttributes(const std::string& utf8, glong& characters)
{
    characters = g_utf8_strlen(utf8.data(), static_cast<gssize>(utf8.size()));
    std::vector<PangoLogAttr> attrs(static_cast<size_t>(characters) + 1);
    // Pango wants one entry per code point plus one for the end of the text, hence the size of
    // attrs; the text length is in bytes.
    pango_get_log_attrs(utf8.data(), static_cast<int>(utf8.size()), -1, pango_language_get_default(), attrs.data(),
        static_cast<int>(attrs.size()));
    return attrs;
}

} // namespace

std::string validUtf8Text(const std::string& text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return text;
    // The repaired string is newly allocated by GLib, so it is released with g_free.
    std::unique_ptr<gchar, decltype(&g_free)> valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
    return std::string(valid.get());
}

size_t lastGraphemeStart(const std::string& utf8)
{
    if (utf8.empty())
        return 0;
    glong characters = 0;
    const std::vector<PangoLogAttr> attrs = logAttributes(utf8, characters);
    // Starts at the last code point, since the entry after it marks the end of the text. For "a",
    // "e" and a combining acute accent, start goes from 2, which is inside a composed character,
    // to 1, and the result is byte offset 1.
    glong start = characters - 1;
    while (start > 0 && !attrs[static_cast<size_t>(start)].is_cursor_position)
        --start;
    // Turns the code point index into a byte offset, which is what callers erase from.
    return static_cast<size_t>(g_utf8_offset_to_pointer(utf8.data(), start) - utf8.data());
}

size_t graphemeCount(const std::string& utf8)
{
    if (utf8.empty())
        return 0;
    glong characters = 0;
    const std::vector<PangoLogAttr> attrs = logAttributes(utf8, characters);
    // The first character always begins a composed one; the entry after the
    // last character is the end, not a beginning.
    size_t count = 1;
    for (glong i = 1; i < characters; ++i)
        count += attrs[static_cast<size_t>(i)].is_cursor_position ? 1 : 0;
    return count;
}

EditableTextLayout::EditableTextLayout(cairo_t* cr, const std::string& text, const Options& options)
    : m_layout(createTextLayout(cr))
    , m_length(text.size())
{
    PangoLayout* layout = m_layout.get();
    pango_layout_set_font_description(layout, options.font.createDescription().get());
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
    PangoAttrListPtr attributes = createTextAttributes();
    if (options.underlineEnd > options.underlineStart) {
        PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
        // Pango counts attribute ranges in bytes too; a range reaching past the text is cut to its
        // end.
        underline->start_index = static_cast<guint>(std::min(options.underlineStart, text.size()));
        underline->end_index = static_cast<guint>(std::min(options.underlineEnd, text.size()));
        pango_attr_list_insert(attributes.get(), underline);
    }
    pango_layout_set_attributes(layout, attributes.get());
    if (options.wrapWidth > 0) {
        // Pango measures in units of 1/PANGO_SCALE, so widths are multiplied on the way in and
        // positions divided on the way out.
        pango_layout_set_width(layout, static_cast<int>(options.wrapWidth * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_alignment(layout, pangoAlignment(options.alignment));
        pango_layout_set_justify(layout, options.alignment == TextAlignment::Justified);
    } else {
        // Without this, a line break in the text would start a second line even though nothing
        // wraps.
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    }

    // Every line gets the font's line height, whatever the fallback fonts of
    // its characters measure, as TextLayout does for labels.
    const TextLayout::Metrics metrics = TextLayout::fontMetrics(options.font);
    m_lineHeight = metrics.ascent + metrics.descent;
    m_ascent = metrics.ascent;
    PangoLayoutIterPtr iter(pango_layout_get_iter(layout));
    double top = 0;
    double width = 0;
    // Pango gives even an empty text one line, so m_lines is never empty afterwards; caretRect's
    // clamp needs that.
    do {
        const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter.get());
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
        if (!m_lines.empty()) {
            // With a line height of 20, line spacing 4 and paragraph spacing 6, three lines of
            // which the third starts a paragraph have their tops at 0, 24 and 54.
            double advance = m_lineHeight + options.lineSpacing;
            if (line->is_paragraph_start)
                advance += options.paragraphSpacing;
            // Negative spacing tightens lines but never puts one above the
            // line before it.
            top += std::max(0.0, advance);
        }
        // The logical x includes the shift from the alignment, so the width below is the furthest
        // right edge, not the longest line's own length.
        const double x = static_cast<double>(logical.x) / PANGO_SCALE;
        m_lines.push_back({x, top});
        width = std::max(width, x + static_cast<double>(logical.width) / PANGO_SCALE);
    } while (pango_layout_iter_next_line(iter.get()));
    m_size = {width, top + m_lineHeight};
}

Rect EditableTextLayout::caretRect(double caretWidth) const
{
    int lineIndex = 0;
    int x = 0;
    // The index just past the last byte stands for the end of the text. The x it yields is
    // relative to the line, so the line's own x is added below.
    pango_layout_index_to_line_x(m_layout.get(), static_cast<int>(m_length), FALSE, &lineIndex, &x);
    lineIndex = std::clamp(lineIndex, 0, lineCount() - 1);
    const Line& line = m_lines[static_cast<size_t>(lineIndex)];
    return {line.x + static_cast<double>(x) / PANGO_SCALE, line.top, caretWidth, m_lineHeight};
}

void EditableTextLayout::draw(cairo_t* cr, Point origin, const Color& color) const
{
    CairoStateScope state(cr);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    // Updating the layout for this context may lay it out again, so the
    // lines are fetched afterwards.
    pango_cairo_update_layout(cr, m_layout.get());
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // Cairo's current point is the line's baseline, hence the ascent. Lines are shown one by
        // one because their tops are the ones stored here, not Pango's own.
        cairo_move_to(cr, origin.x + m_lines[i].x, origin.y + m_lines[i].top + m_ascent);
        pango_cairo_show_layout_line(cr, pango_layout_get_line_readonly(m_layout.get(), static_cast<int>(i)));
    }
}

} // namespace ui
