/*
 * Swaps undrawn file textures for 1 × 1 placeholders when memory runs low and decodes them again
 * after they are drawn. Two flags on the texture hold its state: m_purgeRequested alone means it
 * is to be shrunk, m_placeholder alone means it is to be restored, and equal flags mean there is
 * nothing to do. texImage2D, markDrawn and purge set the flags and fill the queue; processQueue
 * acts on the flags as they stand when an entry is popped, so a draw can still cancel a queued
 * purge.
 */
#include "engine/render/image/ImageCache.h"

#include "engine/base/Log.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/ScreenContextSource.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageDecoder.h"
#include "engine/render/image/TextureUpload.h"

#include <sys/time.h>

#include <algorithm>

namespace ostrel {

namespace {

// The pixels of a 1 × 1 placeholder: enough zero bytes for any format and
// type, at any unpack alignment.
constexpr uint8_t kZeroTexel[8] = {};

TimeOfDay timeOfDay()
{
    timeval now {};
    gettimeofday(&now, nullptr);
    return { now.tv_sec, now.tv_usec };
}

void uploadPlaceholder(GLenum target, const WebGLTexture& texture)
{
    // OpenGL ES 2 wants format and internal format to be equal, so the recorded internal format
    // serves as both.
    const auto format = static_cast<GLenum>(texture.internalFormat());
    uploadTexture(target, texture.level(), static_cast<GLint>(format), 1, 1, format, texture.type(), kZeroTexel);
}

} // namespace

ImageCache::ImageCache(Clock clock)
    : m_clock(std::move(clock))
{
    m_lastProcessed = now();
}

ImageCache::~ImageCache()
{
    // Registered textures may outlive the cache. m_current is released after this body, when the
    // list and queue are already gone, so a texture freed by that release must no longer point
    // back here.
    for (WebGLTexture* texture : m_textures) {
        texture->m_imageCache = nullptr;
        texture->m_queued = false;
    }
}

TimeOfDay ImageCache::now() const
{
    return m_clock ? m_clock() : timeOfDay();
}

float ImageCache::elapsedMilliseconds(const TimeOfDay& from, const TimeOfDay& to)
{
    // The integers are subtracted before the conversion, because a float cannot hold a full time
    // of day exactly. The microsecond part may be negative: from 10 s 990000 µs to 11 s 5000 µs
    // gives 1000 - 985 = 15 ms.
    return static_cast<float>(to.seconds - from.seconds) * 1000.0f
        + static_cast<float>(to.microseconds - from.microseconds) * 0.001f;
}

void ImageCache::addTexture(WebGLTexture* texture)
{
    if (!texture || texture->m_imageCache)
        return;
    m_textures.push_back(texture);
    texture->m_imageCache = this;
}

void ImageCache::removeTexture(WebGLTexture* texture)
{
    if (!texture)
        return;
    if (texture->m_imageCache == this) {
        // The queue and the list hold raw pointers, so both must drop the texture before it is
        // destroyed.
        dequeue(texture);
        m_textures.erase(std::remove(m_textures.begin(), m_textures.end(), texture), m_textures.end());
        texture->m_imageCache = nullptr;
    }
    // Last: the cache's reference may be the texture's final one.
    if (m_current.get() == texture)
        m_current.reset();
}

void ImageCache::enqueue(WebGLTexture* texture)
{
    // m_queued mirrors membership in m_restoreQueue and keeps its entries unique without a search.
    if (texture->m_queued)
        return;
    texture->m_queued = true;
    m_restoreQueue.push_back(texture);
}

void ImageCache::dequeue(WebGLTexture* texture)
{
    if (!texture->m_queued)
        return;
    texture->m_queued = false;
    m_restoreQueue.erase(std::remove(m_restoreQueue.begin(), m_restoreQueue.end(), texture), m_restoreQueue.end());
}

void ImageCache::texImage2D(GLenum target, GLint level, GLenum internalFormat, GLenum type, const Image& image,
    bool premultiply, bool flipY)
{
    WebGLTexture* texture = m_current.get();
    const bool fromFile = image.state() == Image::kStatePath;
    if (texture) {
        texture->setUploadInfo(target, level, internalFormat, type, image.width(), image.height(), premultiply, flipY);
        // 0 differs from m_useStamp (1), so the texture counts as undrawn until the next
        // markDrawn().
        texture->m_lastUse = 0;
        // A fresh upload leaves nothing for a queued entry to do.
        dequeue(texture);
        texture->m_purgeRequested = false;
        texture->m_placeholder = false;
        // Bytes have no file to reload from: a path left from an earlier
        // file upload would bring back the wrong picture after a purge.
        texture->setSourcePath(fromFile ? image.path() : std::string());
    }
    const std::optional<DecodedImage> pixels
        = image.decodePixels(type, channelsForFormat(internalFormat), premultiply, flipY);
    if (!pixels)
        return;
    const auto format = static_cast<GLint>(internalFormat);
    uploadTexture(target, level, format, pixels->width, pixels->height, internalFormat, type, pixels->pixels.get());
    if (fromFile && cachedGetError() == GL_OUT_OF_MEMORY) {
        uploadTexture(target, level, format, 1, 1, internalFormat, type, kZeroTexel);
        if (texture) {
            // Counting as drawn sends this placeholder into the restore branch of purge(). With
            // m_lastUse still 0, purge() would set m_purgeRequested instead, both flags would be
            // true, and processEntry() would skip the texture.
            texture->m_lastUse = m_useStamp;
            texture->m_purgeRequested = false;
            texture->m_placeholder = true;
        }
    }
}

void ImageCache::markDrawn()
{
    WebGLTexture* texture = m_current.get();
    if (!texture)
        return;
    // For a texture that is queued but not yet shrunk, clearing the request leaves both flags
    // false, so its entry lapses. For a placeholder it leaves m_placeholder alone, which asks for
    // a restore.
    if (texture->m_purgeRequested || texture->m_placeholder) {
        texture->m_purgeRequested = false;
        // Only registered textures live in the queue (they leave it when
        // they are destroyed).
        if (texture->m_imageCache == this)
            enqueue(texture);
    }
    texture->m_lastUse = m_useStamp;
}

void ImageCache::setLowMemory(bool low)
{
    if (low == m_lowMemory)
        return;
    m_lowMemory = low;
    if (!low)
        return;
    purge();
    processQueue();
}

void ImageCache::purge()
{
    for (WebGLTexture* texture : m_textures) {
        // Only plain 2D textures are shrunk: a cube face cannot be bound as
        // TEXTURE_2D, and a cube with one small face is incomplete.
        if (!texture->hasSourcePath() || texture->target() != GL_TEXTURE_2D)
            continue;
        // A restore does not reset m_lastUse, so a texture brought back after a draw stays exempt
        // from purging until its next texImage2D.
        const bool drawn = texture->m_lastUse == m_useStamp;
        if (!texture->m_purgeRequested && !drawn) {
            texture->m_purgeRequested = true;
            enqueue(texture);
        } else if (texture->m_placeholder && drawn) {
            enqueue(texture);
        }
    }
}

void ImageCache::processQueue()
{
    if (GLContext* screen = currentScreenContext())
        screen->makeCurrent();
    // Read after makeCurrent(), so that the binding saved here belongs to the context in which the
    // loop binds its textures.
    const GLStateCache* cache = GLStateCache::current();
    const GLuint bound = cache ? GLStateCache::boundTexture(cache->activeUnit, GL_TEXTURE_2D) : 0;
    while (!m_restoreQueue.empty()) {
        WebGLTexture* texture = m_restoreQueue.front();
        m_restoreQueue.pop_front();
        // Cleared together with the pop, so the texture can be queued again later.
        texture->m_queued = false;
        // Entries with nothing to do skip the time check and do not use up the pass.
        if (!processEntry(texture))
            continue;
        if (elapsedMilliseconds(m_lastProcessed, now()) > kProcessBudgetMilliseconds)
            break;
    }
    cachedBindTexture(GL_TEXTURE_2D, bound);
    m_lastProcessed = now();
}

bool ImageCache::processEntry(WebGLTexture* texture)
{
    if (texture->m_purgeRequested == texture->m_placeholder)
        return false;
    if (texture->m_purgeRequested)
        shrinkToPlaceholder(texture);
    else
        restore(texture);
    return true;
}

void ImageCache::shrinkToPlaceholder(WebGLTexture* texture)
{
    cachedBindTexture(GL_TEXTURE_2D, texture->name());
    uploadPlaceholder(GL_TEXTURE_2D, *texture);
    // m_purgeRequested stays set: with both flags true the texture rests as a placeholder until
    // markDrawn() clears the request.
    texture->m_placeholder = true;
}

// Repeats the upload from the file with the type, format, level and unpack flags that texImage2D
// recorded.
void ImageCache::restore(WebGLTexture* texture)
{
    const auto format = static_cast<GLenum>(texture->internalFormat());
    const std::optional<DecodedImage> pixels = decodeImageFromFile(texture->sourcePath(), texture->type(),
        channelsForFormat(format), texture->premultiply(), texture->flipY());
    // A file that no longer decodes leaves the placeholder; drawing it queues
    // it again.
    if (!pixels)
        return;
    cachedBindTexture(GL_TEXTURE_2D, texture->name());
    uploadTexture(GL_TEXTURE_2D, texture->level(), static_cast<GLint>(format), pixels->width, pixels->height, format,
        texture->type(), pixels->pixels.get());
    if (cachedGetError() == GL_OUT_OF_MEMORY) {
        logMessage(kLogWarning, "restore  still out of memory %s", texture->sourcePath().c_str());
        // The failed upload leaves no dependable image, so the placeholder is uploaded again.
        // m_placeholder is still true, which lets a later draw or purge() queue another try.
        uploadPlaceholder(GL_TEXTURE_2D, *texture);
        texture->m_purgeRequested = false;
        return;
    }
    texture->m_placeholder = false;
}

} // namespace ostrel
