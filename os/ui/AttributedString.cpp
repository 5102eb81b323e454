/*
 * Keeps styled text as a list of runs, beside separate lists of byte ranges for paragraph styles
 * and links. Text enters through appendRun, which merges neighbours of equal style, and ranges
 * given in UTF-16 units pass through byteRange before they are stored. Appending and erasing must
 * adjust the stored ranges along with the bytes, while setColor only splits runs and leaves
 * offsets as they were. Ranges may overlap, and lookups settle that in favour of the later entry.
 */
#include "os/ui/AttributedString.h"

#include "os/ui/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace ui {

AttributedString::AttributedString(std::string text, std::optional<Color> color, std::optional<Font> font)
{
    append(std::move(text), color, std::move(font));
}

Size TextAttachment::size() const
{
    // One nonzero dimension is enough for the bounds to win over the image's own size. With zero
    // bounds and no image the size is zero.
    if (bounds.size.width != 0 || bounds.size.height != 0 || !image)
        return bounds.size;
    return image->size();
}

void AttributedString::appendRun(TextRun run)
{
    if (run.text.empty())
        return;
    // Text joins the last run only when colour and font are equal. An attachment keeps a run of
    // its own, so two in a row stay apart and text after one starts a new run.
    TextRun* last = m_runs.empty() ? nullptr : &m_runs.back();
    if (last && !last->attachment && !run.attachment && last->color == run.color && last->font == run.font) {
        last->text += run.text;
        return;
    }
    m_runs.push_back(std::move(run));
}

void AttributedString::append(std::string text, std::optional<Color> color, std::optional<Font> font)
{
    appendRun({std::move(text), color, std::move(font)});
}

void AttributedString::appendAttachment(TextAttachment attachment)
{
    appendRun({kAttachmentCharacter, std::nullopt, std::nullopt, std::move(attachment)});
}

AttributedString AttributedString::withAttachment(TextAttachment attachment)
{
    AttributedString text;
    text.appendAttachment(std::move(attachment));
    return text;
}

void AttributedString::setColor(const Color& color, TextRange range)
{
    // The runs are taken out and added again one by one, so appendRun can merge a recoloured piece
    // with an equal neighbour.
    std::vector<TextRun> runs = std::move(m_runs);
    m_runs.clear();
    size_t runStart = 0;
    for (TextRun& run : runs) {
        const size_t runEnd = runStart + run.text.size();
        // Both ends are clamped to this run, and the end to no less than the start, so a run
        // outside the range gives from == to. For the run "hello" at 0 and a range of offset 1 and
        // length 3, from is 1 and to is 4, which yields "h", "ell" and "o".
        const size_t from = std::clamp(range.offset, runStart, runEnd) - runStart;
        const size_t to = std::clamp(range.end(), runStart + from, runEnd) - runStart;
        runStart = runEnd;
        if (run.attachment || from == to) {
            appendRun(std::move(run));
            continue;
        }
        // The outer pieces may be empty, and appendRun drops those.
        appendRun({run.text.substr(0, from), run.color, run.font});
        appendRun({run.text.substr(from, to - from), color, run.font});
        appendRun({run.text.substr(to), run.color, run.font});
    }
}

void AttributedString::append(const AttributedString& other)
{
    // Must be read before the runs are added, or the new ranges would land too far along. With 5
    // bytes here, a link at offset 2 in the other text moves to 7.
    const size_t shift = length();
    for (const TextRun& run : other.m_runs)
        appendRun(run);
    for (ParagraphRange paragraph : other.m_paragraphs) {
        paragraph.range.offset += shift;
        m_paragraphs.push_back(paragraph);
    }
    for (TextLink link : other.m_links) {
        link.range.offset += shift;
        m_links.push_back(std::move(link));
    }
}

void AttributedString::erase(size_t offset, size_t count)
{
    // Capped instead of wrapping round, so a huge count erases to the end of the text.
    const size_t end = count > SIZE_MAX - offset ? SIZE_MAX : offset + count;
    size_t runStart = 0;
    for (TextRun& run : m_runs) {
        // runEnd is taken before the run is cut, so runStart keeps counting in the offsets of the
        // text before the erase, as offset and end do.
        const size_t runEnd = runStart + run.text.size();
        const size_t from = std::max(offset, runStart);
        const size_t to = std::min(runEnd, end);
        if (from < to)
            run.text.erase(from - runStart, to - from);
        runStart = runEnd;
    }
    std::erase_if(m_runs, [](const TextRun& run) { return run.text.empty(); });
    // Ranges lose the erased bytes: what follows moves back, what is inside
    // shrinks, and a range left empty disappears.
    const auto shrink = [&](TextRange& range) {
        // Erasing 4 bytes at offset 2 from a range of offset 4 and length 5 removes 2 bytes before
        // it and 2 inside it, leaving offset 2 and length 3.
        const size_t from = std::max(offset, range.offset);
        const size_t to = std::min(end, range.end());
        const size_t removedInside = from < to ? to - from : 0;
        const size_t removedBefore = range.offset > offset ? std::min(range.offset, end) - offset : 0;
        range.offset -= removedBefore;
        range.length -= removedInside;
        return range.length == 0;
    };
    std::erase_if(m_paragraphs, [&](ParagraphRange& paragraph) { return shrink(paragraph.range); });
    std::erase_if(m_links, [&](TextLink& link) { return shrink(link.range); });
}

std::optional<TextRange> AttributedString::byteRange(const std::string& text, size_t utf16Location, size_t utf16Length)
{
    // Walks the characters, counting two units for those outside the basic
    // plane (four UTF-8 bytes) and one for the others.
    const auto unitsOf = [](unsigned char lead) { return lead >= 0xF0 ? 2u : 1u; };
    const auto bytesOf = [](unsigned char lead) {
        return lead >= 0xF0 ? 4u : lead >= 0xE0 ? 3u : lead >= 0xC0 ? 2u : 1u;
    };
    const size_t endUnit = utf16Length > SIZE_MAX - utf16Location ? SIZE_MAX : utf16Location + utf16Length;
    size_t unit = 0, byte = 0;
    std::optional<size_t> start;
    while (byte < text.size()) {
        // The start is the first character boundary at or after the location, so a location in the
        // middle of a two-unit character moves on to the next one. An end in the middle takes in
        // the whole character.
        if (!start && unit >= utf16Location)
            start = byte;
        if (unit >= endUnit)
            break;
        const auto lead = static_cast<unsigned char>(text[byte]);
        unit += unitsOf(lead);
        // The cap keeps a character cut short at the end of the text from stepping past it.
        byte = std::min(text.size(), byte + bytesOf(lead));
    }
    if (!start || *start >= text.size())
        return std::nullopt;
    // For a one-byte character followed by a four-byte one, location 1 and length 2 give offset 1
    // and length 4.
    return TextRange { *start, byte - *start };
}

bool AttributedString::setParagraphStyle(const ParagraphStyle& style, size_t utf16Location, size_t utf16Length)
{
    // Units count over the joined text of the runs, attachment characters included. A range that
    // covers no character is refused and nothing is stored.
    const std::optional<TextRange> range = byteRange(string(), utf16Location, utf16Length);
    if (!range || range->length == 0)
        return false;
    m_paragraphs.push_back({ *range, style });
    return true;
}

void AttributedString::setParagraphStyle(const ParagraphStyle& style)
{
    if (!empty())
        m_paragraphs.push_back({ { 0, length() }, style });
}

bool AttributedString::addLink(std::string url, size_t utf16Location, size_t utf16Length)
{
    const std::optional<TextRange> range = byteRange(string(), utf16Location, utf16Length);
    if (!range || range->length == 0)
        return false;
    m_links.push_back({ *range, std::move(url) });
    return true;
}

const TextLink* AttributedString::linkAt(size_t offset) const
{
    // Searched from the newest, so where links overlap the one added last is found. The pointer is
    // into m_links and does not outlast a change to that list.
    for (auto it = m_links.rbegin(); it != m_links.rend(); ++it) {
        if (offset >= it->range.offset && offset < it->range.end())
            return &*it;
    }
    return nullptr;
}

ParagraphStyle AttributedString::paragraphStyleAt(size_t offset) const
{
    ParagraphStyle style;
    // Styles are layered field by field in the order they were added. If the whole text sets an
    // alignment and a later range sets only line spacing, an offset in that range gets both.
    for (const ParagraphRange& paragraph : m_paragraphs) {
        if (offset < paragraph.range.offset || offset >= paragraph.range.end())
            continue;
        if (paragraph.style.alignment)
            style.alignment = paragraph.style.alignment;
        if (paragraph.style.lineBreakMode)
            style.lineBreakMode = paragraph.style.lineBreakMode;
        if (paragraph.style.lineSpacing)
            style.lineSpacing = paragraph.style.lineSpacing;
        if (paragraph.style.paragraphSpacing)
            style.paragraphSpacing = paragraph.style.paragraphSpacing;
        if (paragraph.style.paragraphSpacingBefore)
            style.paragraphSpacingBefore = paragraph.style.paragraphSpacingBefore;
        if (paragraph.style.firstLineHeadIndent)
            style.firstLineHeadIndent = paragraph.style.firstLineHeadIndent;
        if (paragraph.style.headIndent)
            style.headIndent = paragraph.style.headIndent;
    }
    return style;
}

std::string AttributedString::string() const
{
    std::string text;
    for (const TextRun& run : m_runs)
        text += run.text;
    return text;
}

size_t AttributedString::length() const
{
    size_t length = 0;
    for (const TextRun& run : m_runs)
        length += run.text.size();
    return length;
}

Size AttributedString::boundingSize(Size maxSize, const Font& defaultFont) const
{
    if (empty())
        return {};
    TextStyle style;
    style.font = defaultFont;
    style.numberOfLines = 0;
    style.lineBreakMode = LineBreakMode::WordWrap;
    // Only the width goes into the layout. The maximum height just caps the result, and a height
    // of zero or less sets no cap.
    const TextLayout layout(nullptr, *this, style, maxSize.width);
    Size size = layout.size();
    if (maxSize.height > 0)
        size.height = std::min(size.height, maxSize.height);
    // Rounded up to whole units, so a measured width of 40.2 is reported as 41.
    return {std::ceil(size.width), std::ceil(size.height)};
}

} // namespace ui
