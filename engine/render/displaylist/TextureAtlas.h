#pragma once

#include "engine/render/image/AtlasShelves.h"

#include <cstdint>
#include <vector>

namespace ostrel {

class BitmapDataRecord;
class ImageSystem;
class WebGLRenderingContext;
class WebGLTexture;

// OPTIMIZATION: small pictures of bitmap data share a few large textures,
// so sprites that each show their own bitmap data still draw in one call
// (every texture change ends a batch, and a GL driver pays for each).
//
// Each picture sits in a page with a one-pixel border that repeats its edge
// pixels, so filtering at its edges reads what a texture of its own clamped
// to its edges would. The walk of the node tree places pictures (no GL); the
// pixels are written into a page when the command list first draws from it.
// When no free room is left anywhere, a page is reused whose pictures all
// went (deleted records, new sources) or from which nothing was drawn for
// kIdleFrames frames; its pictures that are drawn again are placed anew.
//
// Owned by the renderer; main thread only.
class TextureAtlas {
public:
    // Pictures larger than this on either side keep a texture of their own.
    static constexpr int32_t kLargestSide = 256;
    // Pages grow with use (see atlasPageSide).
    static constexpr int32_t kMaxPages = 6;
    static constexpr int32_t kIdleFrames = 3;
    // Page p draws as texture id kFirstPageId − p: an id no bitmap data has.
    static constexpr int32_t kFirstPageId = -2;

    // How texture coordinates of the picture map into its page.
    struct Mapping {
        int32_t textureId = 0;
        float scaleX = 1;
        float scaleY = 1;
        float offsetX = 0;
        float offsetY = 0;
    };

    TextureAtlas();
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    // Off when the driver's textures cannot be a page large.
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // A new frame: records dropped since the last one may have left room.
    void newFrame()
    {
        ++m_frame;
        m_noRoom = false;
    }

    // Where the record's picture sits, when it has a place in a page; the
    // page counts as drawn from in this frame.
    bool find(const BitmapDataRecord& record, Mapping& mapping);
    // Places the record's picture (of the given size); false when it keeps a
    // texture of its own (too large, or no room). Touches no GL.
    bool place(BitmapDataRecord& record, int32_t width, int32_t height, Mapping& mapping);

    static bool isPageId(int32_t textureId) { return textureId <= kFirstPageId; }
    // The side in texels of the page a page id names.
    static int32_t pageSide(int32_t textureId) { return atlasPageSide(kFirstPageId - textureId); }
    // The page's texture with every picture placed in it since the last call
    // written in; null for an id that names no page. GL context current.
    WebGLTexture* pageTexture(int32_t textureId, WebGLRenderingContext& gl, ImageSystem* images);

    int32_t pageCount() const;

private:
    struct Entry;
    struct Page;

    bool isLive(const Entry& entry, int32_t pageIndex, const Page& page) const;
    // Empties the first page none of whose pictures are left, else the page
    // idle longest when it was idle kIdleFrames frames. −1 for none.
    int32_t reclaimPage();
    void upload(Page& page, WebGLRenderingContext& gl, ImageSystem* images);

    std::vector<Page> m_pages;
    bool m_enabled = true;
    bool m_noRoom = false;
    int64_t m_frame = 0;
};

} // namespace ostrel
