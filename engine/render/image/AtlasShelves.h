#pragma once

#include <cstdint>
#include <vector>

namespace ostrel {

// Room for small pictures in one square texture page, handed out in shelves:
// rows as high as the first picture put there. A picture goes on the first
// row with room that is at least as high and wastes at most a quarter of it,
// else on a new row below the others. Room is only given back all at once.
class AtlasShelves {
public:
    explicit AtlasShelves(int32_t pageSize)
        : m_pageSize(pageSize)
    {
    }

    int32_t pageSize() const { return m_pageSize; }
    // The top left corner of room for `width` x `height` pixels; false when
    // the page has none left.
    bool allocate(int32_t width, int32_t height, int32_t& x, int32_t& y);
    // Gives back all room.
    void clear()
    {
        m_shelves.clear();
        m_bottom = 0;
    }

private:
    struct Shelf {
        int32_t y = 0;
        int32_t height = 0;
        int32_t used = 0;
    };

    int32_t m_pageSize = 0;
    std::vector<Shelf> m_shelves;
    // The first row below the shelves.
    int32_t m_bottom = 0;
};

// Atlas pages grow with use: the first is kFirstAtlasPageSide pixels a side,
// each next one twice as large up to kLargestAtlasPageSide. GL keeps every
// byte of a texture from its making, so a game with a few small pictures
// keeps a small page. All sides are powers of two, so places and sides over
// them are exact in floating point.
constexpr int32_t kFirstAtlasPageSide = 512;
constexpr int32_t kLargestAtlasPageSide = 2048;

// The side of atlas page `index`.
constexpr int32_t atlasPageSide(int32_t index)
{
    return index >= 2 ? kLargestAtlasPageSide : kFirstAtlasPageSide << index;
}

// A picture's border in an atlas page on each side, repeating its edge
// pixels, so that linear filtering at its edges reads what a texture of its
// own clamped to its edges would.
constexpr int32_t kAtlasBorder = 1;

// The RGBA picture with its edge pixels repeated kAtlasBorder times around
// it, as RGBA rows.
[[nodiscard]] std::vector<uint8_t> borderedPixels(const uint8_t* pixels, int32_t width, int32_t height);

} // namespace ostrel
