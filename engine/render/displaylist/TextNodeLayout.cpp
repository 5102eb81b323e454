// Laying a text field's runs out into lines: line breaks, word wrap at break
// points and cutting by width.

#include "engine/render/displaylist/TextNode.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/CustomFontMap.h"
#include "engine/render/displaylist/TextMeasurer.h"

#include <algorithm>
#include <bit>
#include <regex>

namespace ostrel {

// The running values of one layout.
struct TextLayoutState {
    float fieldWidth = 0;
    bool wordWrap = false;
    // 1-based number of the line to fill next.
    size_t lineToFill = 1;
    float penX = 0;
    float lineHeight = 0;
    int32_t characterCount = 0;
    float textWidth = 0;
    float heightSum = 0;
};

namespace {

// Break points: before white space and at word boundaries, never just before
// one of the closing punctuation marks. The expression runs over UTF-8
// bytes, so word boundaries are ASCII ones and a mark written in several
// bytes forbids a break before any byte of it.
const std::regex& breakExpression()
{
    static const std::regex expression(
        "(?=\\b|\\s)(?![。，！、》…）)}”】\\.\\,\\!\\?\\]\\:])", std::regex::ECMAScript | std::regex::optimize);
    return expression;
}

bool isLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

// White space that a wrap swallows: the break points lie before it, and a
// wrapped line must not start with it.
bool isWrapSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

float measureSegment(const std::string& text, const TextFormat& format)
{
    return measureDisplayText(text, CustomFontMap::resolve(format.family), format.bold > 0, format.italic > 0, format.size);
}

} // namespace

void TextNode::computeBreakPoints(const std::string& text)
{
    const auto flags = std::regex_constants::match_not_bow;
    size_t position = 0;
    std::cmatch match;
    while (position < text.size()
        && std::regex_search(text.data() + position, text.data() + text.size(), match, breakExpression(), flags)) {
        const auto offset = static_cast<size_t>(match.position(0));
        position += offset == 0 ? 1 : offset;
        m_breakPoints.push_back(static_cast<int32_t>(position));
    }
    if (position != text.size())
        m_breakPoints.push_back(static_cast<int32_t>(text.size()));
}

void TextNode::layout()
{
    if (!m_layoutStale)
        return;
    m_layoutStale = false;
    m_properties[kLayoutStale] = 0;
    m_lines.clear();
    m_drawItems.clear();
    m_defaultFormat = TextFormat {};
    m_defaultFormat.color = intProperty(kTextColor);
    m_defaultFormat.strokeColor = intProperty(kStrokeColor);
    m_defaultFormat.size = floatProperty(kFontSize);
    m_defaultFormat.stroke = floatProperty(kStroke);
    m_defaultFormat.bold = intProperty(kBold);
    m_defaultFormat.italic = intProperty(kItalic);
    if (!m_fontFamily.empty())
        m_defaultFormat.family = m_fontFamily;

    TextLayoutState state;
    state.fieldWidth = floatProperty(kFieldWidth);
    state.wordWrap = intProperty(kWordWrap) > 0;
    if (state.fieldWidth != 0) {
        for (const TextRun& run : m_runs) {
            layoutRun(run, state);
            m_breakPoints.clear();
        }
        // The open line is finished once more: a text that ends with a line
        // break counts its last line's height twice, as an empty last line
        // would, without adding a line.
        if (!m_lines.empty())
            finishLine(state);
    }
    m_properties[kTextWidth] = std::bit_cast<uint32_t>(state.textWidth);
    m_properties[kHeightSum] = std::bit_cast<uint32_t>(state.heightSum);
    m_properties[kLineCount] = static_cast<uint32_t>(m_lines.size());
}

void TextNode::finishLine(TextLayoutState& state)
{
    TextLine& line = m_lines.back();
    line.width = state.penX;
    line.height = state.lineHeight;
    line.characterCount = state.characterCount;
    state.textWidth = std::max(state.textWidth, state.penX);
    state.heightSum += state.lineHeight;
}

void TextNode::layoutRun(const TextRun& run, TextLayoutState& state)
{
    const std::string& text = run.text;
    if (text.empty()) {
        state.textWidth = std::max(state.textWidth, state.penX);
        state.heightSum += state.lineHeight;
        return;
    }
    if (state.wordWrap)
        computeBreakPoints(text);
    TextFormat format = run.format ? *run.format : m_defaultFormat;
    if (format.size == -1)
        format.size = floatProperty(kFontSize);
    const float fieldWidth = state.fieldWidth;

    size_t used = 0;
    while (used < text.size()) {
        const size_t pieceEnd = std::find_if(text.begin() + static_cast<std::ptrdiff_t>(used), text.end(), isLineBreak) - text.begin();
        const size_t pieceLength = pieceEnd - used;
        if (m_lines.size() < state.lineToFill) {
            m_lines.emplace_back();
            state.penX = 0;
            state.lineHeight = 0;
            state.characterCount = 0;
        }
        state.lineHeight = std::max(state.lineHeight, format.size);
        TextLine& line = m_lines.back();
        const auto take = [&](size_t bytes, float width) {
            line.segments.push_back({ text.substr(used, bytes), format, width });
            state.characterCount += static_cast<int32_t>(bytes);
            state.penX += width;
            used += bytes;
        };

        const std::string piece = text.substr(used, pieceLength);
        const float width = measureSegment(piece, format);
        if (fieldWidth == -1 || state.penX + width <= fieldWidth) {
            take(pieceLength, width);
        } else {
            bool broken = false;
            if (state.wordWrap && !m_breakPoints.empty()) {
                // The furthest break point whose prefix still fits, by a
                // binary search over the queue.
                size_t lo = 0;
                size_t hi = m_breakPoints.size() - 1;
                int64_t found = -1;
                float foundWidth = 0;
                while (lo < hi) {
                    const size_t mid = (lo + hi) / 2;
                    const int64_t bytes = int64_t { m_breakPoints[mid] } - static_cast<int64_t>(used);
                    if (bytes <= 0) {
                        lo = mid + 1;
                        continue;
                    }
                    const float prefixWidth = bytes <= static_cast<int64_t>(pieceLength)
                        ? measureSegment(text.substr(used, static_cast<size_t>(bytes)), format)
                        : fieldWidth - state.penX + 1;
                    if (prefixWidth <= fieldWidth - state.penX) {
                        found = bytes;
                        foundWidth = prefixWidth;
                        lo = mid + 1;
                    } else {
                        if (mid == 0)
                            break;
                        hi = mid - 1;
                    }
                }
                if (found > 0) {
                    take(static_cast<size_t>(found), foundWidth);
                    while (!m_breakPoints.empty() && m_breakPoints.front() <= static_cast<int64_t>(used))
                        m_breakPoints.pop_front();
                    broken = true;
                }
            }
            if (!broken) {
                const int32_t cut = cutDisplayText(piece, m_fontFamily, format.bold > 0, format.italic > 0, format.size,
                    fieldWidth - state.penX);
                if (cut >= 1 && static_cast<size_t>(cut) <= pieceLength) {
                    take(static_cast<size_t>(cut), measureSegment(piece.substr(0, static_cast<size_t>(cut)), format));
                } else if (cut == 0 && state.penX > 0) {
                    // Nothing fits after what the line holds: the piece goes
                    // to the next line.
                } else {
                    logMessage(kLogWarning, "%s measureText warning", "getLinesArr");
                    used += pieceLength;
                }
            }
        }

        // A line broken inside the piece: the white space it was broken at
        // ends this line unseen instead of starting the next one.
        if (state.wordWrap && used < pieceEnd) {
            while (used < pieceEnd && isWrapSpace(text[used])) {
                ++used;
                ++state.characterCount;
            }
            while (!m_breakPoints.empty() && m_breakPoints.front() <= static_cast<int64_t>(used))
                m_breakPoints.pop_front();
        }
        if (used < text.size()) {
            finishLine(state);
            ++state.lineToFill;
        }
        if (used < text.size() && isLineBreak(text[used])) {
            const char first = text[used++];
            if (used < text.size() && isLineBreak(text[used]) && text[used] != first)
                ++used;
        }
    }
}

} // namespace ostrel
