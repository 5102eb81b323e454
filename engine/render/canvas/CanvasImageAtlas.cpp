/*
 * Packs small pictures into shared page textures and tells draws where each one sits. acquire
 * takes a still valid slot from find, or has placePicture get room from allocate, upload the
 * pixels and record a slot; either way the page gains a hold that release takes back. A slot
 * counts only while its serial matches the image's picture and its generation matches the page's,
 * so a page is emptied by giving it a new generation. The frame counter times both the idle test
 * and the pause after a failed search for room.
 */
#include "engine/render/canvas/CanvasImageAtlas.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageSystem.h"

#include <algorithm>

namespace ostrel {

namespace {

// One switch for every atlas. Only acquire reads it, so pages already held stay valid when it is
// turned off.
bool s_atlasAllowed = true;

} // namespace

void CanvasImageAtlas::setAllowed(bool allowed) { s_atlasAllowed = allowed; }

CanvasImageAtlas::~CanvasImageAtlas()
{
    for (const Page& page : m_pages) {
        if (page.texture)
            cachedDeleteTexture(page.texture);
    }
}

int32_t CanvasImageAtlas::holds() const
{
    int32_t total = 0;
    for (const Page& page : m_pages)
        total += page.holds;
    return total;
}

bool CanvasImageAtlas::acquire(Image& image, Place& place)
{
    if (!s_atlasAllowed || m_unavailable || image.isCompressed() || image.pictureSerial() == 0)
        return false;
    const int32_t width = image.width();
    const int32_t height = image.height();
    // The limit leaves out the border: a side of 256 is still accepted and takes 258 pixels in the
    // page.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
        return false;
    if (!find(image, place) && !placePicture(image, place))
        return false;
    // Looked up only now, because placing a picture can grow m_pages and move its elements.
    Page& page = m_pages[static_cast<size_t>(place.page)];
    ++page.holds;
    page.lastHeldFrame = m_frame;
    return true;
}

void CanvasImageAtlas::release(int32_t page)
{
    // An index out of range or a page without holds is ignored, so the count cannot go negative.
    // lastHeldFrame is not touched: idle time runs from the last acquire, not from the release.
    if (page >= 0 && page < pageCount() && m_pages[static_cast<size_t>(page)].holds > 0)
        --m_pages[static_cast<size_t>(page)].holds;
}

bool CanvasImageAtlas::find(const Image& image, Place& place)
{
    const auto it = m_slots.find(image.imageId());
    if (it == m_slots.end())
        return false;
    const Slot& slot = it->second;
    // A different serial means the image shows another picture now; a different generation means
    // the page was emptied since. The stale slot stays in the map until placePicture overwrites it
    // or its page is reclaimed.
    if (slot.serial != image.pictureSerial() || slot.page < 0 || slot.page >= pageCount()
        || m_pages[static_cast<size_t>(slot.page)].generation != slot.generation)
        return false;
    fillPlace(slot, image.width(), image.height(), place);
    return true;
}

void CanvasImageAtlas::fillPlace(const Slot& slot, int32_t width, int32_t height, Place& place) const
{
    // Sides and places over the page's side, a power of two: every factor
    // is exact.
    const auto size = static_cast<float>(m_pages[static_cast<size_t>(slot.page)].side());
    place.page = slot.page;
    place.texture = m_pages[static_cast<size_t>(slot.page)].texture;
    // With a page side of 1024, a 64 wide picture at x = 129 gets scaleX 0.0625 and offsetX
    // 129/1024, so u = 1 lands on 193/1024.
    place.scaleX = static_cast<float>(width) / size;
    place.scaleY = static_cast<float>(height) / size;
    place.offsetX = static_cast<float>(slot.x) / size;
    place.offsetY = static_cast<float>(slot.y) / size;
}

bool CanvasImageAtlas::placePicture(Image& image, Place& place)
{
    const int32_t width = image.width();
    const int32_t height = image.height();
    // A search that found no room looks at every picture of every page;
    // the next one waits for the next frame.
    if (m_noRoomFrame == m_frame)
        return false;
    int32_t x = 0, y = 0;
    // x and y come back as the corner of the bordered room, not of the picture: a 64 x 32 picture
    // asks for 66 x 34.
    const int32_t index = allocate(width + 2 * kAtlasBorder, height + 2 * kAtlasBorder, x, y);
    if (index < 0) {
        m_noRoomFrame = m_frame;
        return false;
    }
    // The pixels as the image's own texture gets them (premultiplied, the
    // top row first), widened to RGBA. The room of a picture that does not
    // decode stays unused until its page is reused.
    const std::optional<DecodedImage> decoded = image.decodePixels(GL_UNSIGNED_BYTE, 4, true, false);
    // Another size or channel count is refused because the room and the upload below are measured
    // from the image's own sides.
    if (!decoded || decoded->width != width || decoded->height != height || decoded->channels != 4)
        return false;
    Page& page = m_pages[static_cast<size_t>(index)];
    // Made by the first picture that decodes for this page; a reclaimed page comes here with its
    // texture and skips this. The null data only reserves storage.
    if (!page.texture) {
        page.texture = cachedGenTexture();
        cachedBindTexture(GL_TEXTURE_2D, page.texture);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, page.side(), page.side(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    const std::vector<uint8_t> pixels = borderedPixels(static_cast<const uint8_t*>(decoded->pixels.get()), width, height);
    cachedBindTexture(GL_TEXTURE_2D, page.texture);
    cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cachedTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width + 2 * kAtlasBorder, height + 2 * kAtlasBorder, GL_RGBA,
        GL_UNSIGNED_BYTE, pixels.data());
    // The slot points past the border at the picture's own first pixel, so the border never enters
    // the texture coordinates.
    const Slot slot { image.pictureSerial(), index, page.generation, x + kAtlasBorder, y + kAtlasBorder };
    m_slots[image.imageId()] = slot;
    // An image whose picture changed can be listed twice in one page; readers of the list check
    // the slot as well, so that does no harm.
    page.images.push_back(image.imageId());
    fillPlace(slot, width, height, place);
    return true;
}

int32_t CanvasImageAtlas::allocate(int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    for (size_t i = 0; i < m_pages.size(); ++i) {
        if (m_pages[i].shelves.allocate(width, height, x, y))
            return static_cast<int32_t>(i);
    }
    if (pageCount() < kMaxPages) {
        // The driver's limit is asked only while there are no pages. If it is too small,
        // m_unavailable makes acquire refuse from then on.
        if (m_pages.empty()) {
            GLint largest = 0;
            cachedGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
            m_unavailable = largest < kLargestAtlasPageSide;
            if (m_unavailable)
                return -1;
        }
        // The side is chosen from the page count before the new page is added, so the first page
        // gets the side for index 0.
        Page& page = m_pages.emplace_back(atlasPageSide(pageCount()));
        page.generation = m_nextGeneration++;
        if (page.shelves.allocate(width, height, x, y))
            return pageCount() - 1;
        return -1;
    }
    const int32_t reclaimed = reclaimPage();
    if (reclaimed >= 0 && m_pages[static_cast<size_t>(reclaimed)].shelves.allocate(width, height, x, y))
        return reclaimed;
    return -1;
}

bool CanvasImageAtlas::hasLivePicture(int32_t pageIndex) const
{
    const Page& page = m_pages[static_cast<size_t>(pageIndex)];
    ImageSystem* images = currentImageSystem();
    // An entry is live when its image still exists, its slot still names this page and generation,
    // and the serial is current. Without an image system nothing counts as live.
    return std::any_of(page.images.begin(), page.images.end(), [&](uint32_t id) {
        const Image* image = images ? images->find(id) : nullptr;
        const auto it = m_slots.find(id);
        return image && it != m_slots.end() && it->second.page == pageIndex && it->second.generation == page.generation
            && it->second.serial == image->pictureSerial();
    });
}

int32_t CanvasImageAtlas::reclaimPage()
{
    int32_t chosen = -1;
    // A page with no holds and no live picture is taken at once, without the idle wait.
    for (int32_t i = 0; i < pageCount() && chosen < 0; ++i) {
        if (m_pages[static_cast<size_t>(i)].holds == 0 && !hasLivePicture(i))
            chosen = i;
    }
    if (chosen < 0) {
        for (int32_t i = 0; i < pageCount(); ++i) {
            const Page& page = m_pages[static_cast<size_t>(i)];
            // A page last held in frame 100 qualifies from frame 160 on. On a tie the lower index
            // wins.
            if (page.holds == 0 && page.lastHeldFrame + kIdleFrames <= m_frame
                && (chosen < 0 || page.lastHeldFrame < m_pages[static_cast<size_t>(chosen)].lastHeldFrame))
                chosen = i;
        }
    }
    if (chosen < 0)
        return -1;
    // The texture stays; the page's pictures lose their places and are
    // placed anew when drawn again.
    Page& page = m_pages[static_cast<size_t>(chosen)];
    for (uint32_t id : page.images) {
        const auto it = m_slots.find(id);
        // An image placed again on another page keeps its newer slot; only slots of this page and
        // generation go.
        if (it != m_slots.end() && it->second.page == chosen && it->second.generation == page.generation)
            m_slots.erase(it);
    }
    page.images.clear();
    page.shelves.clear();
    page.generation = m_nextGeneration++;
    return chosen;
}

} // namespace ostrel
