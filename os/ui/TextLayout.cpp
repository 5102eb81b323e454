#include "os/ui/TextLayout.h"

#include "os/ui/EditableTextLayout.h"
#include "os/ui/PangoSetup.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ui {

namespace {

guint16 channel(double value)
{
    return static_cast<guint16>(value * 65535 + 0.5);
}

// Lines are TextLayout::kLineHeightFactor times their font's size tall,
// whatever the font's own metrics say, in Pango units.
int lineHeightOf(const Font& font)
{
    return static_cast<int>(font.pointSize() * TextLayout::kLineHeightFactor * PANGO_SCALE + 0.5);
}

void addRunAttributes(PangoAttrList* list, const TextRun& run, guint start, guint end)
{
    auto insert = [&](PangoAttribute* attribute) {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(list, attribute);
    };
    if (run.color) {
        insert(pango_attr_foreground_new(channel(run.color->red), channel(run.color->green),
            channel(run.color->blue)));
        // Pango reads an alpha of 0 as "unset", so the faintest it draws is 1.
        insert(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(run.color->alpha))));
    }
    if (run.font) {
        insert(pango_attr_font_desc_new(run.font->createDescription().get()));
        insert(pango_attr_line_height_new_absolute(lineHeightOf(*run.font)));
    }
}

PangoEllipsizeMode pangoEllipsis(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::TruncateHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail:
        return PANGO_ELLIPSIZE_END;
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

} // namespace

TextStyle TextStyle::applying(const ParagraphStyle& paragraph) const
{
    TextStyle result = *this;
    if (paragraph.alignment)
        result.alignment = *paragraph.alignment;
    if (paragraph.lineBreakMode)
        result.lineBreakMode = *paragraph.lineBreakMode;
    if (paragraph.lineSpacing)
        result.lineSpacing = *paragraph.lineSpacing;
    return result;
}

TextLayout::TextLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double maxWidth)
    : m_style(style.applying(text.paragraphStyleAt(0)))
    , m_layout(createTextLayout(cr))
    , m_empty(text.empty())
{
    PangoLayout* layout = m_layout.get();
    pango_layout_set_font_description(layout, m_style.font.createDescription().get());
    if (m_style.lineSpacing > 0 && std::isfinite(m_style.lineSpacing))
        pango_layout_set_spacing(layout, static_cast<int>(m_style.lineSpacing * PANGO_SCALE + 0.5));

    std::string whole;
    PangoAttrListPtr attributes(pango_attr_list_new());
    pango_attr_list_insert(attributes.get(), pango_attr_line_height_new_absolute(lineHeightOf(m_style.font)));
    for (const TextRun& run : text.runs()) {
        const guint start = static_cast<guint>(whole.size());
        whole += validUtf8Text(run.text);
        addRunAttributes(attributes.get(), run, start, static_cast<guint>(whole.size()));
    }
    pango_layout_set_text(layout, whole.data(), static_cast<int>(whole.size()));
    pango_layout_set_attributes(layout, attributes.get());
    applyWrapping(maxWidth);

    if (m_empty)
        return;
    // The size covers the lines shown: all of them, or the first
    // numberOfLines when the text has more.
    const int shown = m_style.numberOfLines > 0 ? std::min(m_style.numberOfLines, lineCount()) : lineCount();
    PangoLayoutIterPtr iter(pango_layout_get_iter(layout));
    double width = 0, bottom = 0;
    for (int line = 0; line < shown; ++line) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
        width = std::max(width, static_cast<double>(logical.width) / PANGO_SCALE);
        bottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
        if (!pango_layout_iter_next_line(iter.get()))
            break;
    }
    m_size = {width, bottom};
}

void TextLayout::applyWrapping(double maxWidth)
{
    PangoLayout* layout = m_layout.get();
    const LineBreakMode mode = m_style.lineBreakMode;
    const bool truncates = pangoEllipsis(mode) != PANGO_ELLIPSIZE_NONE;
    const bool singleLine = m_style.numberOfLines == 1;
    if (maxWidth <= 0 || (singleLine && !truncates)) {
        // Lines end only at line breaks; a single line is clipped, not wrapped.
        m_alignsItself = true;
        return;
    }
    pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
    pango_layout_set_alignment(layout, pangoAlignment(m_style.alignment));
    pango_layout_set_justify(layout, m_style.alignment == TextAlignment::Justified);
    pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    if (truncates && m_style.numberOfLines > 0) {
        pango_layout_set_ellipsize(layout, pangoEllipsis(mode));
        pango_layout_set_height(layout, -m_style.numberOfLines);
    }
}

int TextLayout::lineCount() const
{
    return m_empty ? 0 : pango_layout_get_line_count(m_layout.get());
}

int TextLayout::unknownGlyphCount() const
{
    return pango_layout_get_unknown_glyphs_count(m_layout.get());
}

double TextLayout::alignmentOffset(double width) const
{
    if (!m_alignsItself)
        return 0;
    switch (m_style.alignment) {
    case TextAlignment::Center:
        return (width - m_size.width) / 2;
    case TextAlignment::Right:
        return width - m_size.width;
    default:
        return 0;
    }
}

void TextLayout::draw(cairo_t* cr, Point origin, double width) const
{
    if (m_empty)
        return;
    CairoStateScope state(cr);
    if (m_style.numberOfLines > 0 && lineCount() > m_style.numberOfLines) {
        // Hide the lines after the last one shown.
        cairo_rectangle(cr, origin.x - width - m_size.width, origin.y, 3 * (width + m_size.width), m_size.height);
        cairo_clip(cr);
    }
    const Color& color = m_style.color;
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(cr, origin.x + alignmentOffset(width), origin.y);
    pango_cairo_update_layout(cr, m_layout.get());
    pango_cairo_show_layout(cr, m_layout.get());
}

TextLayout::Metrics TextLayout::fontMetrics(const Font& font)
{
    PangoContextPtr context = createMeasuringContext();
    PangoFontMetrics* metrics = pango_context_get_metrics(context.get(), font.createDescription().get(), nullptr);
    const double ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    const double descent = static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    // A line's height differs from the font's own by the same amount above
    // and below, as Pango lays it out.
    const double change = (font.pointSize() * kLineHeightFactor - (ascent + descent)) / 2;
    return {ascent + change, descent + change};
}

} // namespace ui
