/*
 * Finds places for pictures on a page and makes copies of pictures with a repeated border. The two
 * are independent: allocate adds no border, so the size passed to it must already include any that
 * is wanted.
 */
#include "engine/render/image/AtlasShelves.h"

#include <algorithm>
#include <cstring>

namespace ostrel {

bool AtlasShelves::allocate(int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    for (Shelf& shelf : m_shelves) {
        // The waste limit in whole numbers: a picture 30 high may go on a shelf 40 high (120 <=
        // 120) but not on one 41 high (123 > 120).
        if (shelf.height >= height && shelf.height * 3 <= height * 4 && m_pageSize - shelf.used >= width) {
            x = shelf.used;
            y = shelf.y;
            shelf.used += width;
            return true;
        }
    }
    if (m_pageSize - m_bottom < height || m_pageSize < width)
        return false;
    m_shelves.push_back({ m_bottom, height, width });
    x = 0;
    y = m_bottom;
    m_bottom += height;
    return true;
}

std::vector<uint8_t> borderedPixels(const uint8_t* pixels, int32_t width, int32_t height)
{
    const int32_t outWidth = width + 2 * kAtlasBorder;
    const int32_t outHeight = height + 2 * kAtlasBorder;
    std::vector<uint8_t> out(static_cast<size_t>(outWidth) * static_cast<size_t>(outHeight) * 4);
    for (int32_t y = 0; y < outHeight; ++y) {
        // Rows outside the picture take the nearest one inside: with height 4, output rows 0 to 5
        // read 0, 0, 1, 2, 3, 3. Width and height must be at least 1.
        const int32_t sourceY = std::clamp(y - kAtlasBorder, 0, height - 1);
        const uint8_t* row = pixels + static_cast<size_t>(sourceY) * static_cast<size_t>(width) * 4;
        uint8_t* target = out.data() + static_cast<size_t>(y) * static_cast<size_t>(outWidth) * 4;
        for (int32_t i = 0; i < kAtlasBorder; ++i) {
            std::memcpy(target + static_cast<size_t>(i) * 4, row, 4);
            std::memcpy(target + static_cast<size_t>(kAtlasBorder + width + i) * 4, row + static_cast<size_t>(width - 1) * 4, 4);
        }
        std::memcpy(target + static_cast<size_t>(kAtlasBorder) * 4, row, static_cast<size_t>(width) * 4);
    }
    return out;
}

} // namespace ostrel
