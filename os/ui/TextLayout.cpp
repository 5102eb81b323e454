#include "os/ui/TextLayout.h"

#include "os/ui/EditableTextLayout.h"
#include "os/ui/ImageDrawing.h"
#include "os/ui/PangoSetup.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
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

// An attachment's character takes the attachment's bounds as its glyph, up
// from the baseline by the bounds' y, and keeps the line height it asks for
// rather than the font's.
void addAttachment(PangoAttrList* list, const TextAttachment& attachment, guint start, guint end)
{
    const Size size = attachment.size();
    const auto units = [](double points) { return static_cast<int>(std::lround(points * PANGO_SCALE)); };
    PangoRectangle rect{units(attachment.bounds.origin.x), units(-(attachment.bounds.origin.y + size.height)),
        units(std::max(0.0, size.width)), units(std::max(0.0, size.height))};
    // The glyph takes the origin's x before the image as part of its width.
    PangoRectangle logical = rect;
    logical.x = 0;
    logical.width += std::max(0, rect.x);
    for (PangoAttribute* attribute : {pango_attr_shape_new(&rect, &logical), pango_attr_line_height_new_absolute(0)}) {
        attribute->start_index = start;
        attribute->end_index = end;
        pango_attr_list_insert(list, attribute);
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
    if (paragraph.paragraphSpacing)
        result.paragraphSpacing = *paragraph.paragraphSpacing;
    if (paragraph.paragraphSpacingBefore)
        result.paragraphSpacingBefore = *paragraph.paragraphSpacingBefore;
    if (paragraph.firstLineHeadIndent)
        result.firstLineHeadIndent = *paragraph.firstLineHeadIndent;
    if (paragraph.headIndent)
        result.headIndent = *paragraph.headIndent;
    return result;
}

namespace {

// Whether each paragraph of the style is a block of its own: one spaced
// from its neighbours or indented (Pango indents a layout's first line only).
bool spacesParagraphs(const ParagraphStyle& style)
{
    return style.paragraphSpacing.value_or(0) != 0 || style.paragraphSpacingBefore.value_or(0) != 0
        || style.firstLineHeadIndent.value_or(0) != 0 || style.headIndent.value_or(0) != 0;
}

// The left edge of a block's lines after the first, from the text's edge;
// the first line's indent is relative to it.
double blockIndent(const TextStyle& style)
{
    return std::isfinite(style.headIndent) ? std::max(0.0, style.headIndent) : 0;
}

double firstLineIndent(const TextStyle& style)
{
    return std::isfinite(style.firstLineHeadIndent) ? std::max(0.0, style.firstLineHeadIndent) : 0;
}

// The byte ranges of the blocks of text that share one paragraph style:
// paragraphs end after a line break, and each takes the style at its first
// byte; paragraphs spaced apart are blocks of their own. The line break
// between two blocks is left out of both, as the blocks stack on lines of
// their own.
std::vector<TextRange> styleBlocks(const AttributedString& text)
{
    const std::string whole = text.string();
    std::vector<TextRange> blocks;
    size_t blockStart = 0;
    ParagraphStyle blockStyle = text.paragraphStyleAt(0);
    for (size_t at = whole.find('\n'); at != std::string::npos; at = whole.find('\n', at + 1)) {
        if (at + 1 >= whole.size())
            break;
        const ParagraphStyle next = text.paragraphStyleAt(at + 1);
        if (next == blockStyle && !spacesParagraphs(next))
            continue;
        blocks.push_back({ blockStart, at - blockStart });
        blockStart = at + 1;
        blockStyle = next;
    }
    blocks.push_back({ blockStart, whole.size() - blockStart });
    return blocks;
}

// The runs of text within the byte range, with their attributes.
AttributedString sliceOf(const AttributedString& text, const TextRange& range)
{
    AttributedString slice;
    size_t runStart = 0;
    for (const TextRun& run : text.runs()) {
        const size_t runEnd = runStart + run.text.size();
        const size_t from = std::max(range.offset, runStart);
        const size_t to = std::min(range.end(), runEnd);
        if (from < to && run.attachment)
            slice.appendAttachment(*run.attachment);
        else if (from < to)
            slice.append(run.text.substr(from - runStart, to - from), run.color, run.font);
        runStart = runEnd;
    }
    return slice;
}

} // namespace

TextLayout::TextLayout(cairo_t* cr, const AttributedString& text, const TextStyle& style, double maxWidth)
    : m_style(style.applying(text.paragraphStyleAt(0)))
    , m_empty(text.empty())
{
    const std::vector<TextRange> ranges = styleBlocks(text);
    double top = 0;
    int shown = 0;
    for (size_t i = 0; i < ranges.size(); ++i) {
        const TextStyle blockStyle = style.applying(text.paragraphStyleAt(ranges[i].offset));
        if (i > 0)
            top += blockStyle.paragraphSpacingBefore;
        // A block gets the lines the limit leaves; once they are used up the
        // rest of the text is only counted.
        const int left = style.numberOfLines > 0 ? std::max(0, style.numberOfLines - shown) : 0;
        const AttributedString slice = ranges.size() == 1 ? text : sliceOf(text, ranges[i]);
        Block block = layOutBlock(cr, slice, blockStyle, maxWidth, style.numberOfLines > 0 ? std::max(left, 1) : 0);
        m_lineCount += block.lineCount;
        if (style.numberOfLines > 0 && left == 0) {
            continue;
        }
        block.top = top;
        block.offset = ranges[i].offset;
        shown += std::min(block.lineCount, style.numberOfLines > 0 ? left : block.lineCount);
        if (!m_empty) {
            m_size.width = std::max(m_size.width, blockIndent(blockStyle) + block.size.width);
            m_size.height = top + block.size.height;
        }
        top += block.size.height + blockStyle.lineSpacing + blockStyle.paragraphSpacing;
        m_blocks.push_back(std::move(block));
    }
}

TextLayout::Block TextLayout::layOutBlock(cairo_t* cr, const AttributedString& text, const TextStyle& style,
    double maxWidth, int shownLines)
{
    Block block;
    block.style = style;
    block.style.numberOfLines = shownLines;
    block.layout = createTextLayout(cr);
    PangoLayout* layout = block.layout.get();
    pango_layout_set_font_description(layout, style.font.createDescription().get());
    if (style.lineSpacing > 0 && std::isfinite(style.lineSpacing))
        pango_layout_set_spacing(layout, static_cast<int>(style.lineSpacing * PANGO_SCALE + 0.5));

    std::string whole;
    PangoAttrListPtr attributes = createTextAttributes();
    pango_attr_list_insert(attributes.get(), pango_attr_line_height_new_absolute(lineHeightOf(style.font)));
    for (const TextRun& run : text.runs()) {
        const guint start = static_cast<guint>(whole.size());
        whole += validUtf8Text(run.text);
        if (run.attachment) {
            addAttachment(attributes.get(), *run.attachment, start, static_cast<guint>(whole.size()));
            block.attachments.emplace_back(start, *run.attachment);
        } else {
            addRunAttributes(attributes.get(), run, start, static_cast<guint>(whole.size()));
        }
    }
    pango_layout_set_text(layout, whole.data(), static_cast<int>(whole.size()));
    pango_layout_set_attributes(layout, attributes.get());
    // The block is drawn in by its head indent; its first line moves by the
    // difference between the two indents (a negative one hangs).
    const double indent = blockIndent(style);
    pango_layout_set_indent(layout, static_cast<int>((firstLineIndent(style) - indent) * PANGO_SCALE));
    applyWrapping(block, maxWidth > 0 ? std::max(1.0, maxWidth - indent) : maxWidth);

    if (whole.empty()) {
        // An empty paragraph between others still takes a line.
        block.size.height = style.font.pointSize() * kLineHeightFactor;
        block.lineCount = 1;
        return block;
    }
    block.lineCount = pango_layout_get_line_count(layout);
    // The size covers the lines shown: all of them, or the first
    // numberOfLines when the text has more.
    const int shown = shownLines > 0 ? std::min(shownLines, block.lineCount) : block.lineCount;
    PangoLayoutIterPtr iter(pango_layout_get_iter(layout));
    double width = 0, bottom = 0;
    for (int line = 0; line < shown; ++line) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter.get(), nullptr, &logical);
        // The first line is longer by its own indent past the block's.
        const double moved = line == 0 ? std::max(0.0, firstLineIndent(style) - indent) : 0;
        width = std::max(width, moved + static_cast<double>(logical.width) / PANGO_SCALE);
        bottom = static_cast<double>(logical.y + logical.height) / PANGO_SCALE;
        if (!pango_layout_iter_next_line(iter.get()))
            break;
    }
    block.size = { width, bottom };
    return block;
}

void TextLayout::applyWrapping(Block& block, double maxWidth)
{
    PangoLayout* layout = block.layout.get();
    const TextStyle& style = block.style;
    const LineBreakMode mode = style.lineBreakMode;
    const bool truncates = pangoEllipsis(mode) != PANGO_ELLIPSIZE_NONE;
    const bool singleLine = style.numberOfLines == 1;
    if (maxWidth <= 0 || (singleLine && !truncates)) {
        // Lines end only at line breaks; a single line is clipped, not wrapped.
        block.alignsItself = true;
        return;
    }
    pango_layout_set_width(layout, static_cast<int>(maxWidth * PANGO_SCALE));
    pango_layout_set_alignment(layout, pangoAlignment(style.alignment));
    pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);
    pango_layout_set_wrap(layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    if (truncates && style.numberOfLines > 0) {
        pango_layout_set_ellipsize(layout, pangoEllipsis(mode));
        pango_layout_set_height(layout, -style.numberOfLines);
    }
}

int TextLayout::lineCount() const
{
    return m_empty ? 0 : m_lineCount;
}

int TextLayout::unknownGlyphCount() const
{
    int count = 0;
    for (const Block& block : m_blocks)
        count += pango_layout_get_unknown_glyphs_count(block.layout.get());
    return count;
}

double TextLayout::alignmentOffset(const Block& block, double width)
{
    if (!block.alignsItself)
        return 0;
    switch (block.style.alignment) {
    case TextAlignment::Center:
        return (width - block.size.width) / 2;
    case TextAlignment::Right:
        return width - block.size.width;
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
    for (const Block& block : m_blocks) {
        const Color& color = block.style.color;
        cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
        const Point blockOrigin{origin.x + blockIndent(block.style) + alignmentOffset(block, width), origin.y + block.top};
        cairo_move_to(cr, blockOrigin.x, blockOrigin.y);
        pango_cairo_update_layout(cr, block.layout.get());
        pango_cairo_show_layout(cr, block.layout.get());
        drawAttachments(cr, block, blockOrigin);
    }
}

void TextLayout::drawAttachments(cairo_t* cr, const Block& block, Point origin)
{
    if (block.attachments.empty())
        return;
    // Each glyph of the laid-out lines that stands for an attachment (an
    // ellipsis may have hidden some) draws its image where Pango put it.
    PangoLayoutIterPtr iter(pango_layout_get_iter(block.layout.get()));
    do {
        PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter.get());
        if (!run)
            continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter.get(), nullptr, &logical);
        const double baseline = origin.y + static_cast<double>(pango_layout_iter_get_baseline(iter.get())) / PANGO_SCALE;
        double x = origin.x + static_cast<double>(logical.x) / PANGO_SCALE;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const size_t index = static_cast<size_t>(run->item->offset + run->glyphs->log_clusters[i]);
            const double advance = static_cast<double>(run->glyphs->glyphs[i].geometry.width) / PANGO_SCALE;
            for (const auto& [offset, attachment] : block.attachments) {
                if (offset != index || !attachment.image)
                    continue;
                const Size size = attachment.size();
                const Rect target(x + std::max(0.0, attachment.bounds.origin.x),
                    baseline - attachment.bounds.origin.y - size.height, size.width, size.height);
                drawImage(cr, *attachment.image, target, block.style.color);
            }
            x += advance;
        }
    } while (pango_layout_iter_next_run(iter.get()));
}

std::optional<size_t> TextLayout::indexAtPoint(Point point, double width) const
{
    for (const Block& block : m_blocks) {
        const double y = point.y - block.top;
        if (y < 0 || y >= block.size.height)
            continue;
        const double x = point.x - blockIndent(block.style) - alignmentOffset(block, width);
        int index = 0;
        int trailing = 0;
        if (!pango_layout_xy_to_index(block.layout.get(), static_cast<int>(x * PANGO_SCALE), static_cast<int>(y * PANGO_SCALE),
                &index, &trailing))
            return std::nullopt;
        return block.offset + static_cast<size_t>(index);
    }
    return std::nullopt;
}

std::optional<Rect> TextLayout::rectForIndex(size_t index, double width) const
{
    for (const Block& block : m_blocks) {
        const size_t length = std::strlen(pango_layout_get_text(block.layout.get()));
        if (index < block.offset || index >= block.offset + length)
            continue;
        PangoRectangle box;
        pango_layout_index_to_pos(block.layout.get(), static_cast<int>(index - block.offset), &box);
        const double x = blockIndent(block.style) + alignmentOffset(block, width);
        const Rect found(x + static_cast<double>(std::min(box.x, box.x + box.width)) / PANGO_SCALE,
            block.top + static_cast<double>(box.y) / PANGO_SCALE, std::abs(static_cast<double>(box.width)) / PANGO_SCALE,
            static_cast<double>(box.height) / PANGO_SCALE);
        // A line the limit hides holds nothing shown.
        if (found.minY() >= block.top + block.size.height)
            return std::nullopt;
        return found;
    }
    return std::nullopt;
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
