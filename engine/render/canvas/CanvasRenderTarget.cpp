/*
 * Gives each 2D canvas its own colour texture while the framebuffer and stencil buffer stay
 * shared, so drawing starts by pointing the shared objects at one target. Size changes and texture
 * hand-overs touch no storage; they only set the dirty flag, and the next bind does the
 * reallocation and clearing. Callers run makeCurrent before bind, because bind issues GL calls
 * without selecting the context itself. Without a shared context the size bookkeeping still works,
 * while binding does nothing.
 */
#include "engine/render/canvas/CanvasRenderTarget.h"

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/render/canvas/CanvasHost.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace ostrel {

CanvasRenderTarget::CanvasRenderTarget(CanvasHost* runtime, int32_t imageId)
    : m_runtime(runtime)
    , m_imageId(imageId)
{
    Shared2dContext* shared = m_runtime ? m_runtime->getShared2dContext() : nullptr;
    if (!shared)
        return;
    m_shared2d.reset(shared);
    m_glContext = &shared->context();
    m_framebuffer = m_glContext->defaultFramebuffer();
    m_stencilRenderbuffer = m_glContext->stencilRenderbuffer();
}

CanvasRenderTarget::~CanvasRenderTarget()
{
    if (!m_glContext)
        return;
    m_glContext->makeCurrent();
    // When another target is current, the shared framebuffer binding belongs to it and must be
    // left alone.
    const bool bound = m_shared2d->currentTarget() == this;
    if (bound)
        cachedBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (m_texture)
        cachedDeleteTexture(m_texture);
    if (bound)
        m_shared2d->setCurrentTarget(nullptr);
}

int32_t CanvasRenderTarget::maxTextureSize() const
{
    return m_glContext ? m_glContext->maxTextureSize() : 0;
}

int64_t CanvasRenderTarget::maxPixels()
{
    const std::string option = getOptionString("canvas.maxPixels");
    // Text without a leading number parses as 0 and so falls back to the default, as do zero and
    // negative values.
    const long long limit = std::strtoll(option.c_str(), nullptr, 10);
    return limit > 0 ? limit : kDefaultMaxPixels;
}

void CanvasRenderTarget::resize(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        return;
    const int32_t askedWidth = width;
    const int32_t askedHeight = height;
    const int32_t limit = maxTextureSize();
    // A limit of 0 means there is no GL context to ask, so no cap applies.
    if (limit > 0 && (width > limit || height > limit)) {
        logMessage(kLogWarning, "CanvasResize(%d, %d) exceeds the limitted size(%d) of this device.", width, height, limit);
        width = std::min(width, limit);
        height = std::min(height, limit);
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int64_t pixelLimit = maxPixels();
    // The product is taken in 64 bits, since two large sides can overflow 32. With the default
    // limit of 16,777,216, an 8192 x 4096 request (33,554,432 pixels) is refused if the device cap
    // lets it through.
    if (int64_t { width } * height > pixelLimit) {
        logMessage(kLogWarning, "CanvasResize(%d, %d) refused: %d x %d pixels exceed the limit canvas.maxPixels (%lld).",
            askedWidth, askedHeight, width, height, static_cast<long long>(pixelLimit));
        return;
    }
    // Compared after clamping, so a request that ends up at the present size keeps the picture: on
    // a 300 x 1 target, asking for 300 x 0 changes nothing.
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    m_dirty = true;
}

void CanvasRenderTarget::makeCurrent()
{
    if (!m_glContext)
        return;
    m_glContext->makeCurrent();
    m_shared2d->setCurrentTarget(this);
}

// Relies on bind having checked for a GL context.
void CanvasRenderTarget::rebuild()
{
    cachedActiveTexture(GL_TEXTURE0);
    // Sampling parameters are set only on a texture generated here; an existing one, adopted or
    // not, keeps its own and just gets new storage.
    if (!m_texture) {
        m_adopted = false;
        m_texture = cachedGenTexture();
        cachedBindTexture(GL_TEXTURE_2D, m_texture);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        cachedBindTexture(GL_TEXTURE_2D, m_texture);
    }
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // OPTIMIZATION: Mesa's llvmpipe draws a lone quad as a rectangle, about
    // a third cheaper than as two triangles, when the colour buffer is BGRA
    // and has no depth or stencil buffer beside it; the vector back end
    // draws upright sprites that way (see VectorGLBackend::setBgraTarget).
    // The storage order changes no pixel: reads, copies and sampling give
    // the same RGBA values. Adopted textures keep the RGBA storage their
    // owner gave them.
    m_bgra = !m_adopted && hasGLExtension(reinterpret_cast<const char*>(cachedGetString(GL_EXTENSIONS)), "GL_EXT_texture_format_BGRA8888");
    const GLenum format = m_bgra ? GL_BGRA_EXT : GL_RGBA;
    // OpenGL ES 2 wants the internal format and the format to match, hence one value for both. The
    // null data leaves the pixels undefined until the clear below.
    cachedTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), m_width, m_height, 0, format, GL_UNSIGNED_BYTE, nullptr);
    cachedBindTexture(GL_TEXTURE_2D, 0);
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_stencilRenderbuffer);
    cachedRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, m_width, m_height);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencilRenderbuffer);
    // The shared context's own record of the stencil size is now this one.
    m_glContext->setTargetSize(m_width, m_height);
    cachedViewport(0, 0, m_width, m_height);
    const GLenum status = cachedCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        logMessage(kLogError, "Failed to make complete framebuffer object 0x%X", status);
    cachedClearColor(0, 0, 0, 0);
    cachedClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    m_dirty = false;
}

void CanvasRenderTarget::bind()
{
    if (!m_glContext)
        return;
    if (m_dirty) {
        rebuild();
        return;
    }
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    // The shared framebuffer may still hold another target's texture, or the destination of a
    // copy, so the attachment is renewed on every bind.
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    m_glContext->setTargetSize(m_width, m_height);
    m_glContext->allocateStencil(m_width, m_height);
    cachedViewport(0, 0, m_width, m_height);
    // Only the stencil is cleared, as its contents may come from another canvas; the colour stays,
    // so drawing adds to the existing picture.
    cachedClear(GL_STENCIL_BUFFER_BIT);
}

GLuint CanvasRenderTarget::detachTexture()
{
    const GLuint texture = m_texture;
    // Zeroing the name makes the next rebuild generate a texture, and the dirty flag makes sure
    // that rebuild happens before anything is attached.
    m_texture = 0;
    m_dirty = true;
    return texture;
}

void CanvasRenderTarget::adoptTexture(GLuint texture)
{
    // Adopting the name already held must not delete it.
    if (m_texture && m_texture != texture && m_glContext)
        cachedDeleteTexture(m_texture);
    m_texture = texture;
    m_adopted = true;
    m_dirty = true;
}

} // namespace ostrel
