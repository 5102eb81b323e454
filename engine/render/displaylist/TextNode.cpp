#include "engine/render/displaylist/TextNode.h"

#include "engine/render/displaylist/CommandWords.h"
#include "engine/render/displaylist/CustomFontMap.h"
#include "engine/render/displaylist/GraphicsNode.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace ostrel {

namespace {

uint32_t floatBits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// A zero-ended string at the front of `words`, padded to whole words; it
// ends at the data's end when no zero byte comes first. `used` is set to
// the words it takes.
std::string readString(std::span<const uint32_t> words, size_t& used)
{
    const auto* bytes = reinterpret_cast<const char*>(words.data());
    const size_t size = words.size() * 4;
    const void* zero = size ? std::memchr(bytes, 0, size) : nullptr;
    const size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : size;
    used = std::min(words.size(), length / 4 + 1);
    return std::string(bytes, length);
}

} // namespace

TextNode::TextNode()
    : DisplayNode(kTextNodeKind)
{
    m_properties[kFontSize] = floatBits(30);
    m_properties[kTextColor] = static_cast<uint32_t>(-1);
    m_properties[kFieldWidth] = floatBits(-1);
    m_properties[kFieldHeight] = floatBits(-1);
    m_properties[kBackgroundColor] = 0xFFFFFF;
    m_properties[kLayoutStale] = 1;
    m_runs.push_back({});
}

// The background graphics belongs to this node and goes with it.
TextNode::~TextNode()
{
    DisplayNode::destroy(m_background);
}

float TextNode::floatProperty(int32_t index) const
{
    return floatWord(m_properties[static_cast<size_t>(index)]);
}

int32_t TextNode::textColor(int32_t color)
{
    if (color == -1)
        return 0;
    uint32_t rgba = (static_cast<uint32_t>(color) << 8) | 0xFF;
    if (color > 0xFFFFFF)
        rgba |= 0xFF000000u;
    return static_cast<int32_t>(rgba);
}

void TextNode::handleCommand(int32_t command, std::span<const uint32_t> arguments)
{
    switch (command) {
    case 137:
        setIsTyping(intWord(arguments[0]) == 1);
        break;
    case 149:
        releaseTextData();
        break;
    case 151:
        setProperty(intWord(arguments[1]), arguments.subspan(2));
        break;
    default:
        break;
    }
}

void TextNode::markStale()
{
    m_redraw = 1;
    m_layoutStale = true;
    m_properties[kLayoutStale] = 1;
}

void TextNode::setProperty(int32_t index, std::span<const uint32_t> data)
{
    // Only the 29 words of the table exist.
    if (index < 0 || index >= kPropertyCount)
        return;
    markStale();
    size_t used = 0;
    switch (index) {
    case kTextColor:
    case kStrokeColor:
        if (!data.empty())
            m_properties[static_cast<size_t>(index)] = static_cast<uint32_t>(textColor(intWord(data[0])));
        return;
    case kFontFamily: {
        const std::string family = readString(data, used);
        m_fontFamily = CustomFontMap::resolve(family);
        return;
    }
    case kText:
        m_text = readString(data, used);
        m_runs.assign(1, TextRun { m_text, std::nullopt });
        return;
    case kTextFlow:
        setRuns(data);
        return;
    default:
        if (!data.empty())
            m_properties[static_cast<size_t>(index)] = data[0];
        return;
    }
}

// The runs of a rich text: a count, then per run a style word, seven style
// words and a family when styled, and the text. Runs cut short by the end
// of the data are dropped.
void TextNode::setRuns(std::span<const uint32_t> data)
{
    m_runs.clear();
    if (data.empty())
        return;
    const int32_t count = intWord(data[0]);
    size_t at = 1;
    for (int32_t index = 0; index < count && at < data.size(); ++index) {
        TextRun run;
        const bool styled = intWord(data[at++]) == 1;
        if (styled) {
            if (data.size() - at < 8)
                return;
            TextFormat format;
            format.color = textColor(intWord(data[at]));
            format.strokeColor = textColor(intWord(data[at + 1]));
            format.size = floatWord(data[at + 2]);
            const float stroke = floatWord(data[at + 3]);
            format.stroke = stroke == -1 ? floatProperty(kStroke) : stroke;
            const int32_t bold = intWord(data[at + 4]);
            format.bold = bold == -1 ? intProperty(kBold) : bold;
            const int32_t italic = intWord(data[at + 5]);
            format.italic = italic == -1 ? intProperty(kItalic) : italic;
            format.underline = intWord(data[at + 6]);
            at += 7;
            size_t used = 0;
            format.family = readString(data.subspan(at), used);
            at += used;
            if (format.family.empty())
                format.family = m_fontFamily;
            run.format = std::move(format);
        }
        if (at >= data.size())
            return;
        size_t used = 0;
        run.text = readString(data.subspan(at), used);
        at += used;
        m_runs.push_back(std::move(run));
    }
}

void TextNode::setIsTyping(bool typing)
{
    m_typing = typing;
    markStale();
}

// The renderer's cached text texture is dropped with the draw list; the
// renderer makes it again when it draws with redraw set.
void TextNode::releaseTextData()
{
    markStale();
}

void TextNode::setWidth(float width)
{
    DisplayNode::setWidth(width);
    if (floatProperty(kFieldWidth) != width) {
        m_properties[kFieldWidth] = floatBits(width);
        m_redraw = 1;
    }
}

void TextNode::setHeight(float height)
{
    DisplayNode::setHeight(height);
    if (floatProperty(kFieldHeight) != height) {
        m_properties[kFieldHeight] = floatBits(height);
        m_redraw = 1;
    }
}

// The sizes read the layout, which is a cache of the properties: laying out
// changes nothing a caller can set.
float TextNode::getWidth() const
{
    const float width = floatProperty(kFieldWidth);
    return width != -1 ? width : const_cast<TextNode*>(this)->measureContentBounds().width;
}

float TextNode::getHeight() const
{
    const float height = floatProperty(kFieldHeight);
    return height != -1 ? height : const_cast<TextNode*>(this)->measureContentBounds().height;
}

NodeRect TextNode::measureContentBounds()
{
    layout();
    const float width = floatProperty(kFieldWidth);
    const float height = floatProperty(kFieldHeight);
    return { 0, 0, width != -1 ? width : textWidth(), height != -1 ? height : textHeight() };
}

bool TextNode::isSingleLineInput() const
{
    return intProperty(kType) == 1 && intProperty(kMultiline) != 1;
}

const std::vector<TextLine>& TextNode::lines()
{
    layout();
    return m_lines;
}

float TextNode::textWidth()
{
    layout();
    return floatProperty(kTextWidth);
}

float TextNode::textHeight()
{
    if (isSingleLineInput())
        return floatProperty(kFontSize);
    layout();
    // The spacing is counted in whole units, in 64 bits so that no spacing
    // a script sets can overflow the product.
    const int64_t extraLines = static_cast<int64_t>(m_lines.size()) - 1;
    return floatProperty(kHeightSum) + static_cast<float>(extraLines * intProperty(kLineSpacing));
}

int32_t TextNode::firstVisibleLine()
{
    if (floatProperty(kFieldHeight) == -1)
        return 0;
    layout();
    const auto count = static_cast<int32_t>(m_lines.size());
    const int32_t wanted = intProperty(kScrollV) - 1;
    if (intProperty(kMultiline) == 1) {
        if (textHeight() <= floatProperty(kFieldHeight))
            return 0;
        return std::max(0, std::min(wanted, count - 1));
    }
    int32_t first = std::max(wanted, 0);
    if (count > 0)
        first = std::min(first, count - 1);
    return first;
}

} // namespace ostrel
