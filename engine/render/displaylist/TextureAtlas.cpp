/*
 * Packs small pictures into shared square textures and answers with the scale and offset that map
 * a picture's texture coordinates into its page. Each record carries its slot, and find() accepts
 * it only while its generation equals the page's, so emptying a page voids its slots without
 * visiting the records. place() tries the existing pages, then a new one, then a reclaimed one,
 * and merely queues the pixels. pageTexture() creates the texture and uploads that queue, so it
 * has to run before a draw samples the page.
 */
#include "engine/render/displaylist/TextureAtlas.h"

#include "engine/render/displaylist/BitmapDataRecord.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageSystem.h"
#include "engine/render/webgl/WebGLArrayView.h"
#include "engine/render/webgl/WebGLObjects.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "engine/script/ScriptRefs.h"

#include <algorithm>

namespace ostrel {

namespace {

constexpr GLenum kAtlasUnpackPremultiply = 0x9241;

// Process-wide, so a slot placed by an earlier renderer never matches a page
// of a later one.
uint32_t nextAtlasGeneration()
{
    // Counting starts at 1, so the 0 a Page begins with is not handed out unless the counter
    // wraps.
    static uint32_t generation = 0;
    return ++generation;
}

} // namespace

// The area one picture takes in a page. x and y are the outer corner, border included, while the
// record's AtlasSlot holds the picture's own corner, kAtlasBorder further in.
struct TextureAtlas::Entry {
    BitmapDataRef record;
    int32_t x = 0;
    int32_t y = 0;
};

struct TextureAtlas::Page {
    explicit Page(int32_t side)
        : shelves(side)
    {
    }

    int32_t side() const { return shelves.pageSize(); }

    uint32_t generation = 0;
    ObjectRef<WebGLTexture> texture;
    AtlasShelves shelves;
    // Kept after the upload until the page is reclaimed, because reclaimPage() looks here for
    // pictures still in use.
    std::vector<Entry> entries;
    // Placed since the last upload: written in when the page is drawn.
    std::vector<Entry> pending;
    int64_t lastDrawnFrame = 0;
};

// Defined here because the vector of pages needs the complete Page, which the header only
// declares.
TextureAtlas::TextureAtlas() = default;
TextureAtlas::~TextureAtlas() = default;

int32_t TextureAtlas::pageCount() const { return static_cast<int32_t>(m_pages.size()); }

bool TextureAtlas::find(const BitmapDataRecord& record, Mapping& mapping)
{
    const AtlasSlot& slot = record.atlasSlot();
    if (slot.page < 0 || slot.page >= pageCount())
        return false;
    Page& page = m_pages[static_cast<size_t>(slot.page)];
    if (page.generation != slot.generation)
        return false;
    page.lastDrawnFrame = m_frame;
    // With a page side of 512, a picture 64 wide at x 1 gets scaleX 64/512 = 0.125 and offsetX
    // 1/512, so its coordinate 1 lands at 65/512, its right edge.
    const auto size = static_cast<float>(page.side());
    mapping.textureId = kFirstPageId - slot.page;
    mapping.scaleX = static_cast<float>(slot.width) / size;
    mapping.scaleY = static_cast<float>(slot.height) / size;
    mapping.offsetX = static_cast<float>(slot.x) / size;
    mapping.offsetY = static_cast<float>(slot.y) / size;
    return true;
}

bool TextureAtlas::place(BitmapDataRecord& record, int32_t width, int32_t height, Mapping& mapping)
{
    if (!m_enabled || m_noRoom || width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return false;
    // With a one-pixel border a 64 x 32 picture takes 66 x 34 texels; when that area starts at (0,
    // 0), the slot starts at (1, 1).
    const int32_t w = width + 2 * kAtlasBorder;
    const int32_t h = height + 2 * kAtlasBorder;
    int32_t x = 0, y = 0;
    int32_t index = -1;
    for (size_t i = 0; i < m_pages.size() && index < 0; ++i) {
        if (m_pages[i].shelves.allocate(w, h, x, y))
            index = static_cast<int32_t>(i);
    }
    if (index < 0 && pageCount() < kMaxPages) {
        // Adding a page can move the others in memory, so the choice is kept as an index and the
        // Page reference is taken only afterwards.
        m_pages.emplace_back(atlasPageSide(pageCount())).generation = nextAtlasGeneration();
        if (m_pages.back().shelves.allocate(w, h, x, y))
            index = pageCount() - 1;
    }
    if (index < 0) {
        const int32_t reclaimed = reclaimPage();
        if (reclaimed >= 0 && m_pages[static_cast<size_t>(reclaimed)].shelves.allocate(w, h, x, y))
            index = reclaimed;
    }
    if (index < 0) {
        // Nothing frees room before the next frame's records are dropped.
        m_noRoom = true;
        return false;
    }
    Page& page = m_pages[static_cast<size_t>(index)];
    record.setAtlasSlot({ index, page.generation, x + kAtlasBorder, y + kAtlasBorder, width, height });
    // A record placed before leaves its old entry behind; isLive() rejects that one, as the
    // record's slot now points elsewhere.
    page.entries.push_back({ record.ref(), x, y });
    page.pending.push_back({ record.ref(), x, y });
    // Going through find() also stamps the page with this frame, which keeps it from counting as
    // idle right away.
    return find(record, mapping);
}

// The position is compared as well, so a record placed twice in one page and generation matches
// its latest entry only.
bool TextureAtlas::isLive(const Entry& entry, int32_t pageIndex, const Page& page) const
{
    const BitmapDataRecord* record = entry.record.record();
    if (!record)
        return false;
    const AtlasSlot& slot = record->atlasSlot();
    return slot.page == pageIndex && slot.generation == page.generation && slot.x == entry.x + kAtlasBorder
        && slot.y == entry.y + kAtlasBorder;
}

int32_t TextureAtlas::reclaimPage()
{
    int32_t chosen = -1;
    for (size_t i = 0; i < m_pages.size() && chosen < 0; ++i) {
        const Page& page = m_pages[i];
        const auto index = static_cast<int32_t>(i);
        // A page with an empty entry list passes this test too.
        if (std::none_of(page.entries.begin(), page.entries.end(), [&](const Entry& entry) { return isLive(entry, index, page); }))
            chosen = index;
    }
    if (chosen < 0) {
        // Nothing drawn this frame comes from an idle page, so reusing it
        // changes no draw already listed.
        for (size_t i = 0; i < m_pages.size(); ++i) {
            const Page& page = m_pages[i];
            // A page last drawn in frame 7 qualifies from frame 10 on (7 + 3 <= 10). The strict
            // comparison keeps the lower index on a tie.
            if (page.lastDrawnFrame + kIdleFrames <= m_frame
                && (chosen < 0 || page.lastDrawnFrame < m_pages[static_cast<size_t>(chosen)].lastDrawnFrame))
                chosen = static_cast<int32_t>(i);
        }
    }
    if (chosen < 0)
        return -1;
    // The texture stays; every slot of the old generation reads as gone.
    Page& page = m_pages[static_cast<size_t>(chosen)];
    page.generation = nextAtlasGeneration();
    page.shelves.clear();
    page.entries.clear();
    page.pending.clear();
    return chosen;
}

WebGLTexture* TextureAtlas::pageTexture(int32_t textureId, WebGLRenderingContext& gl, ImageSystem* images)
{
    const int32_t index = kFirstPageId - textureId;
    if (index < 0 || index >= pageCount())
        return nullptr;
    Page& page = m_pages[static_cast<size_t>(index)];
    if (!page.texture) {
        page.texture = gl.createTexture();
        gl.bindTexture(GL_TEXTURE_2D, page.texture.get());
        // The page has no mipmaps, and GL's default minifying filter would leave such a texture
        // incomplete.
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.texImage2DRaw(GL_TEXTURE_2D, 0, GL_RGBA, page.side(), page.side(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    // The page is bound only when it is created or written to, so a caller can't take it as bound
    // on return.
    if (!page.pending.empty())
        upload(page, gl, images);
    return page.texture.get();
}

void TextureAtlas::upload(Page& page, WebGLRenderingContext& gl, ImageSystem* images)
{
    gl.bindTexture(GL_TEXTURE_2D, page.texture.get());
    // The pixels come premultiplied from the decoder, as the renderer's own
    // image textures take them.
    gl.pixelStorei(kAtlasUnpackPremultiply, 0);
    // The index comes from the distance between addresses, so `page` has to be an element of
    // m_pages and not a copy.
    const auto pageIndex = static_cast<int32_t>(&page - m_pages.data());
    for (const Entry& entry : page.pending) {
        BitmapDataRecord* record = entry.record.record();
        // This also rejects a null record, so the lines below can use the pointer.
        if (!isLive(entry, pageIndex, page))
            continue;
        const AtlasSlot& slot = record->atlasSlot();
        Image* image = images ? images->find(static_cast<uint32_t>(record->value())) : nullptr;
        std::optional<DecodedImage> decoded;
        if (image)
            decoded = image->decodePixels(GL_UNSIGNED_BYTE, 4, true, false);
        std::vector<uint8_t> pixels;
        // borderedPixels() is told the slot's size, so a decoded picture of another size must not
        // reach it. Without an image system nothing is decoded and the area is cleared.
        if (decoded && decoded->width == slot.width && decoded->height == slot.height)
            pixels = borderedPixels(static_cast<const uint8_t*>(decoded->pixels.get()), slot.width, slot.height);
        else
            // A picture that no longer decodes shows as transparent, not as
            // what the reused room held before.
            pixels.assign(static_cast<size_t>(slot.width + 2 * kAtlasBorder) * static_cast<size_t>(slot.height + 2 * kAtlasBorder) * 4, 0);
        const WebGLArrayView view { pixels.data(), pixels.size(), ElementKind::Uint8 };
        gl.texSubImage2DPixels(GL_TEXTURE_2D, 0, entry.x, entry.y, slot.width + 2 * kAtlasBorder,
            slot.height + 2 * kAtlasBorder, GL_RGBA, GL_UNSIGNED_BYTE, view);
    }
    // Set to 1 whatever the value was on entry.
    gl.pixelStorei(kAtlasUnpackPremultiply, 1);
    page.pending.clear();
}

} // namespace ostrel
