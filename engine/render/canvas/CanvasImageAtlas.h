#pragma once

#include "engine/render/image/AtlasShelves.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ostrel {

class Image;

// OPTIMIZATION: small pictures drawn by the 2D canvas share a few large
// textures, so a run of sprites that each show another image still draws
// in one call: the vector back end joins neighbouring pictures of one
// texture, and a draw per texture cost the main thread most of such a frame.
//
// A picture is placed (decoded and written into a page, with a one-pixel
// border repeating its edge pixels) when a draw of it is first resolved, and
// keeps its place while its image keeps the picture. Every draw resolved
// into a page holds the page until it is destroyed, and a held page is never
// reused (new pictures only go into its free room). When no page has room,
// a page is reused none of whose pictures is still an image's, else the one
// idle longest once nothing was resolved into it for kIdleFrames frames;
// its pictures are placed anew when they are drawn again. A picture without
// room keeps drawing from its image's own texture.
//
// Thread: main thread, with the shared 2D GL context current. Owned by the
// Shared2dContext.
class CanvasImageAtlas {
public:
    // Pictures larger than this on either side keep textures of their own;
    // pages grow with use (see atlasPageSide).
    static constexpr int32_t kLargestSide = 256;
    static constexpr int32_t kMaxPages = 6;
    static constexpr int32_t kIdleFrames = 60;

    // Where a picture sits: its page's texture, and how texture coordinates
    // of the picture map into the page (u' = u * scaleX + offsetX).
    struct Place {
        int32_t page = -1;
        GLuint texture = 0;
        float scaleX = 1;
        float scaleY = 1;
        float offsetX = 0;
        float offsetY = 0;
    };

    CanvasImageAtlas() = default;
    // Deletes the pages' textures.
    ~CanvasImageAtlas();
    CanvasImageAtlas(const CanvasImageAtlas&) = delete;
    CanvasImageAtlas& operator=(const CanvasImageAtlas&) = delete;

    // Where the image's picture sits, placing it when it has no place; the
    // page is held until release(place.page). False, holding nothing, for a
    // picture that keeps its own texture: compressed, too large, not
    // decodable, or without room.
    bool acquire(Image& image, Place& place);
    void release(int32_t page);
    // A frame of a 2D canvas was drawn: pages drawn from before may go idle.
    void newFrame() { ++m_frame; }

    int32_t pageCount() const { return static_cast<int32_t>(m_pages.size()); }
    // Draws held now, over every page.
    int32_t holds() const;

    // Test hook: whether pictures may go into pages (on by default); off,
    // every picture draws from its own texture.
    static void setAllowed(bool allowed);

private:
    struct Slot {
        uint32_t serial = 0;
        int32_t page = -1;
        uint32_t generation = 0;
        int32_t x = 0;
        int32_t y = 0;
    };
    struct Page {
        explicit Page(int32_t side)
            : shelves(side)
        {
        }

        int32_t side() const { return shelves.pageSize(); }

        GLuint texture = 0;
        uint32_t generation = 0;
        AtlasShelves shelves;
        // Images placed in this generation, by id.
        std::vector<uint32_t> images;
        int32_t holds = 0;
        int64_t lastHeldFrame = 0;
    };

    bool find(const Image& image, Place& place);
    bool placePicture(Image& image, Place& place);
    // Room for w x h in some page (a new one, or one reclaimed); its index,
    // or -1.
    int32_t allocate(int32_t width, int32_t height, int32_t& x, int32_t& y);
    // Empties a page that no draw holds: the first none of whose pictures is
    // still its image's, else the one idle longest after kIdleFrames. -1
    // for none.
    int32_t reclaimPage();
    bool hasLivePicture(int32_t pageIndex) const;
    void fillPlace(const Slot& slot, int32_t width, int32_t height, Place& place) const;

    std::vector<Page> m_pages;
    std::unordered_map<uint32_t, Slot> m_slots;
    int64_t m_frame = 0;
    // The frame in which a search for room last failed.
    int64_t m_noRoomFrame = -1;
    uint32_t m_nextGeneration = 1;
    // The driver's textures are too small for a page.
    bool m_unavailable = false;
};

} // namespace ostrel
