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

void AttributedString::append(std::string text, std::optional<Color> color, std::optional<Font> font)
{
    if (text.empty())
        return;
    if (!m_runs.empty() && m_runs.back().color == color && m_runs.back().font == font) {
        m_runs.back().text += text;
        return;
    }
    m_runs.push_back({std::move(text), color, std::move(font)});
}

void AttributedString::append(const AttributedString& other)
{
    for (const TextRun& run : other.m_runs)
        append(run.text, run.color, run.font);
}

void AttributedString::erase(size_t offset, size_t count)
{
    const size_t end = count > SIZE_MAX - offset ? SIZE_MAX : offset + count;
    size_t runStart = 0;
    for (TextRun& run : m_runs) {
        const size_t runEnd = runStart + run.text.size();
        const size_t from = std::max(offset, runStart);
        const size_t to = std::min(runEnd, end);
        if (from < to)
            run.text.erase(from - runStart, to - from);
        runStart = runEnd;
    }
    std::erase_if(m_runs, [](const TextRun& run) { return run.text.empty(); });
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
    const TextLayout layout(nullptr, *this, style, maxSize.width);
    Size size = layout.size();
    if (maxSize.height > 0)
        size.height = std::min(size.height, maxSize.height);
    return {std::ceil(size.width), std::ceil(size.height)};
}

} // namespace ui
