#pragma once

#include <cstddef>
#include <string>

namespace ostrel {

// The family a canvas font name stands for: the Chinese names games use for
// the common Windows fonts ("宋体", "微软雅黑", "ms mingliu", the escaped
// "\5b8b\4f53", ...) become the platform's Chinese families ("Songti SC",
// "PingFang SC", "PingFang TC", "Songti TC"). The Latin names match in any
// letter case; every other name is returned unchanged.
[[nodiscard]] std::string mapFontFamily(const std::string& name);

// What a cached font face is made of. The name is the canvas font after
// mapFontFamily: a family name, or the path of a font file.
struct FontKey {
    // Sizes and outlines that are not finite are kept as 0: such a face draws
    // nothing, and a NaN would make a key that never equals itself, so each
    // use would add another face to the cache.
    FontKey(const std::string& font, bool bold, bool italic, float size, float outline);

    // Equal when size, outline, name, bold and italic are.
    friend bool operator==(const FontKey& a, const FontKey& b);

    float size = 0;
    float outline = 0;
    std::string name;
    bool bold = false;
    bool italic = false;
    // size·1000000 + outline·1000 + bold·2 + italic: the cache's bucket hash.
    float hash = 0;
};

struct FontKeyHash {
    // The key's hash as an unsigned integer (values outside its range are
    // reduced, never converted out of range).
    size_t operator()(const FontKey& key) const;
};

} // namespace ostrel
