#include "engine/render/font/FontFace.h"

#include "engine/render/font/FontFile.h"
#include "engine/render/font/FontFileCache.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ostrel {

namespace {

// The text's character boundaries in UTF-16 units (as the script counts
// them) beside their UTF-8 byte offsets.
struct CharacterBoundaries {
    std::vector<size_t> units;
    std::vector<size_t> bytes;

    CharacterBoundaries(const std::string& text, const std::vector<size_t>& starts)
    {
        size_t unit = 0;
        size_t byte = 0;
        for (size_t start : starts) {
            for (; byte < start; ++byte) {
                const auto c = static_cast<unsigned char>(text[byte]);
                // A lead byte starts a code point; four-byte ones take two units.
                if ((c & 0xC0) != 0x80)
                    unit += c >= 0xF0 ? 2 : 1;
            }
            units.push_back(unit);
            bytes.push_back(byte);
        }
    }

    size_t length() const { return units.back(); }
    // The index of the boundary at or before the unit.
    size_t indexAtOrBefore(size_t unit) const
    {
        return static_cast<size_t>(std::upper_bound(units.begin(), units.end(), unit) - units.begin()) - 1;
    }
};

} // namespace

FontFace::FontFace(const FontKey& key)
    : m_size(key.size)
    , m_outline(key.outline)
    , m_bold(key.bold)
    , m_italic(key.italic)
    , m_rasterizer(familyOf(key, m_fontFile), key.size, { key.bold, key.italic ? kItalicShear : 0.0 })
    , m_ascent(static_cast<float>(m_rasterizer.ascent()))
    , m_descent(static_cast<float>(m_rasterizer.descent()))
{
}

std::string FontFace::familyOf(const FontKey& key, std::shared_ptr<FontFile>& fontFile)
{
    if (!FontFileCache::namesFile(key.name))
        return key.name;
    const std::string path = FontFileCache::fontFilePath(key.name);
    if (!path.empty())
        fontFile = FontFileCache::get(path);
    // An empty family is the default one.
    return fontFile ? fontFile->familyName() : std::string();
}

float FontFace::textWidth(std::string_view text) const
{
    return static_cast<float>(m_rasterizer.textWidth(text));
}

int32_t FontFace::fitTextToWidth(std::string_view input, float maxWidth) const
{
    const std::string text = ui::TextRasterizer::validUtf8(input);
    const float fullWidth = textWidth(text);
    if (fullWidth <= maxWidth)
        return -1;
    const CharacterBoundaries bounds(text, m_rasterizer.characterStarts(text));
    const size_t length = bounds.length();
    if (length == 0)
        return -1;
    if (length == 1)
        return 0;
    auto fits = [&](size_t index, bool& close) {
        const float width = textWidth(std::string_view(text).substr(0, bounds.bytes[index]));
        close = maxWidth - width <= 1;
        return width <= maxWidth;
    };

    // Start from the share of the text the width allows.
    const double share = static_cast<double>(maxWidth) / fullWidth * static_cast<double>(length);
    const double guess = std::isnan(share) ? 1.0 : std::clamp(share, 1.0, static_cast<double>(length - 1));
    size_t hi = bounds.indexAtOrBefore(static_cast<size_t>(guess));
    size_t lo = 0;
    bool close = false;
    if (fits(hi, close)) {
        if (close)
            return static_cast<int32_t>(bounds.bytes[hi]);
        lo = hi;
        hi = bounds.units.size() - 1;
    }
    while (lo < hi) {
        // Boundaries are indexed by character, so the midpoint is taken in
        // units and moved to its character's start (or end, when that start
        // is lo already).
        size_t mid = bounds.indexAtOrBefore((bounds.units[lo] + bounds.units[hi]) / 2);
        if (mid == lo)
            ++mid;
        if (mid >= hi)
            break;
        if (fits(mid, close)) {
            lo = mid;
            if (close)
                break;
        } else {
            hi = mid;
        }
    }
    return static_cast<int32_t>(bounds.bytes[lo]);
}

} // namespace ostrel
