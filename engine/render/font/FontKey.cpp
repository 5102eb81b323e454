#include "engine/render/font/FontKey.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <strings.h>

namespace ostrel {

namespace {

struct FamilyMapping {
    const char* name;
    const char* family;
    // The name is Latin text and matches in any letter case.
    bool anyCase;
};

constexpr std::array<FamilyMapping, 9> kFamilyMap { {
    { "宋体", "Songti SC", false },
    { "simsun", "Songti SC", true },
    { "\\5b8b\\4f53", "Songti SC", true },
    { "黑体", "PingFang SC", false },
    { "微软雅黑", "PingFang SC", false },
    { "微軟正黑體", "PingFang TC", false },
    { "microsoft jhenghei", "PingFang TC", true },
    { "微軟新細明體", "Songti TC", false },
    { "ms mingliu", "Songti TC", true },
} };

float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

std::string mapFontFamily(const std::string& name)
{
    for (const FamilyMapping& mapping : kFamilyMap) {
        const bool matches = mapping.anyCase ? strcasecmp(name.c_str(), mapping.name) == 0 && name.find('\0') == std::string::npos
                                             : name == mapping.name;
        if (matches)
            return mapping.family;
    }
    return name;
}

FontKey::FontKey(const std::string& font, bool bold, bool italic, float size, float outline)
    : size(finiteOrZero(size))
    , outline(finiteOrZero(outline))
    , name(mapFontFamily(font))
    , bold(bold)
    , italic(italic)
    , hash(this->size * 1000000.0f + this->outline * 1000.0f + (bold ? 2.0f : 0.0f) + (italic ? 1.0f : 0.0f))
{
}

bool operator==(const FontKey& a, const FontKey& b)
{
    return a.size == b.size && a.outline == b.outline && a.bold == b.bold && a.italic == b.italic && a.name == b.name;
}

size_t FontKeyHash::operator()(const FontKey& key) const
{
    // The sum may leave the range of an unsigned integer (large or negative
    // sizes); converting such a float is undefined, so it is reduced first.
    const double value = std::fabs(static_cast<double>(key.hash));
    if (!std::isfinite(value))
        return 0;
    return static_cast<size_t>(std::fmod(value, 18446744073709551616.0 /* 2^64 */));
}

} // namespace ostrel
