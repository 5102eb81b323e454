#pragma once

#include "engine/render/gl/WebGLTexture.h"
#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace ostrel {

class Image;

// A time of day in seconds and microseconds.
struct TimeOfDay {
    int64_t seconds = 0;
    int64_t microseconds = 0;
};

// Keeps WebGL textures made from image files within memory: when memory runs
// low, textures that have not been drawn since their upload shrink to 1 × 1
// placeholders (their memory goes back), and placeholders that are drawn
// again are decoded from their file and uploaded again. Textures made from
// image bytes have no file and are never purged.
//
// Work happens only at a rising edge of the low-memory state and stops after
// the first purge or restore once more than 15 ms have passed since the
// previous processing ended, so one edge usually handles the oldest queued
// texture.
//
// One per runtime, owned by the runtime context. It does not own textures:
// each registered texture points back at the cache and leaves it when it is
// destroyed; the cache's destructor lets go of those that are left.
// Thread: main thread only.
class ImageCache final : public TextureRegistry {
public:
    // The clock read for the 15 ms budget; the time of day when empty.
    using Clock = std::function<TimeOfDay()>;

    explicit ImageCache(Clock clock = {});
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The texture bound last through WebGL's bindTexture (null for none). The
    // cache holds a reference to it until another one is bound.
    void setCurrentTexture(WebGLTexture* texture) { m_current.reset(texture); }
    WebGLTexture* currentTexture() const { return m_current.get(); }

    // Registers a texture WebGL created; nothing when it is null or already
    // registered with a cache.
    void addTexture(WebGLTexture* texture);
    // Takes the texture out of the list and the queue and clears the current
    // texture when it is this one. Nothing for a texture of another cache.
    void removeTexture(WebGLTexture* texture) override;

    // WebGL texImage2D with an image source: records the upload in the
    // current texture, decodes the image's file or bytes with the channels of
    // `internalFormat`, `type` and the unpack flags, and uploads them at the
    // decoded size with format = internal format into the texture bound to
    // `target`. A file texture that runs out of memory gets a 1 × 1
    // placeholder that the next purge-and-restore pass retries. Nothing is
    // uploaded when the image cannot be decoded. GL context current.
    void texImage2D(GLenum target, GLint level, GLenum internalFormat, GLenum type, const Image& image, bool premultiply,
        bool flipY);

    // WebGL calls this before each drawElements: the current texture counts
    // as drawn, and a purged one is queued to be restored.
    void markDrawn();

    // The player's low-memory state, once per frame. On a rising edge:
    // purge(), then processQueue().
    void setLowMemory(bool low);
    bool isLowMemory() const { return m_lowMemory; }

    // Queues file textures not drawn since their upload for purging, and
    // drawn placeholders for restoring.
    void purge();
    // Purges and restores queued textures, oldest first, in the screen GL
    // context, within the time budget; then re-binds the screen context's
    // 2D texture of its active unit.
    void processQueue();

    const std::vector<WebGLTexture*>& textures() const { return m_textures; }
    size_t queueLength() const { return m_restoreQueue.size(); }

    // Elapsed milliseconds from `from` to `to`, in 32-bit floats.
    static float elapsedMilliseconds(const TimeOfDay& from, const TimeOfDay& to);
    static constexpr float kProcessBudgetMilliseconds = 15.0f;

private:
    TimeOfDay now() const;
    void enqueue(WebGLTexture* texture);
    void dequeue(WebGLTexture* texture);
    // Each gives whether GL work was done.
    bool processEntry(WebGLTexture* texture);
    void shrinkToPlaceholder(WebGLTexture* texture);
    void restore(WebGLTexture* texture);

    Clock m_clock;
    ObjectRef<WebGLTexture> m_current;
    std::vector<WebGLTexture*> m_textures;
    std::deque<WebGLTexture*> m_restoreQueue;
    // Never advanced: a texture counts as drawn once it was drawn after its
    // last upload.
    int32_t m_useStamp = 1;
    bool m_lowMemory = false;
    TimeOfDay m_lastProcessed;
};

} // namespace ostrel
