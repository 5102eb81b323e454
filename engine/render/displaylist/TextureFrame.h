#pragma once

#include <cstdint>

namespace ostrel {

// Where a node's image sits in its bitmap data: eleven words as command 167
// sends them. Zero until the first command 167.
struct TextureFrame {
    float bitmapX = 0;
    float bitmapY = 0;
    float bitmapWidth = 0;
    float bitmapHeight = 0;
    float offsetX = 0;
    float offsetY = 0;
    // The logical size of the texture: the node's natural size.
    float textureWidth = 0;
    float textureHeight = 0;
    // The size of the whole bitmap data, the divisors of texture coordinates.
    float sourceWidth = 0;
    float sourceHeight = 0;
    // Non-zero when the region is stored turned by a quarter.
    int32_t rotated = 0;
};

} // namespace ostrel
