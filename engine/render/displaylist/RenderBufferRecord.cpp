/*
 * Manages the GL objects behind an offscreen picture and the table entry that gives it an id. The
 * constructor only registers the record; the first resize() makes the texture and framebuffer, and
 * ensureDepthStencil() adds the third object on demand. A later resize() keeps the texture and
 * framebuffer objects but drops the depth-stencil buffer, so ensureDepthStencil() has to be called
 * again after a size change. Records end through deleteRecord(), as the destructor is private.
 */
#include "engine/render/displaylist/RenderBufferRecord.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/NativeRenderBuffer.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/webgl/WebGLObjects.h"
#include "engine/render/webgl/WebGLRenderingContext.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace ostrel {

namespace {

// A side as GL takes it: 0, negative and non-finite sides become 3, and a
// side past the limit is cut to it.
int32_t bufferSide(float value, int32_t limit)
{
    // The test is below 1, not below 0, because flooring 0.5 would give a zero side; 0.5 becomes 3
    // while 1.9 becomes 1.
    if (!std::isfinite(value) || value < 1)
        return 3;
    const double whole = std::floor(static_cast<double>(value));
    // With a limit of 4096, 5000 gives 4096. A limit of 0 or less means no cut.
    return limit > 0 && whole > limit ? limit : static_cast<int32_t>(whole);
}

} // namespace

RenderBufferRecord::RenderBufferRecord(WebGLRenderingContext* context)
    : m_context(context)
{
    m_id = renderBufferTable().add(this);
}

RenderBufferRecord::~RenderBufferRecord()
{
    if (m_context) {
        if (m_texture)
            m_context->deleteTexture(m_texture.get());
        if (m_framebuffer)
            m_context->deleteFramebuffer(m_framebuffer.get());
        if (m_depthStencil)
            m_context->deleteRenderbuffer(m_depthStencil.get());
    }
    renderBufferTable().remove(m_id);
}

RenderBufferRecord* RenderBufferRecord::lookup(int32_t id)
{
    return static_cast<RenderBufferRecord*>(renderBufferTable().lookup(id));
}

void RenderBufferRecord::deleteRecord(int32_t id)
{
    RenderBufferRecord* record = lookup(id);
    if (!record)
        return;
    // The script object is detached while the record is still alive, so it does not go on pointing
    // at freed memory.
    if (NativeRenderBuffer* object = record->m_scriptObject)
        object->detachRecord();
    delete record;
}

void RenderBufferRecord::deleteAll()
{
    HandleTable& table = renderBufferTable();
    // Slot index 0 belongs to id 1. Slots without a live record fall out at the null check in
    // deleteRecord().
    for (size_t index = 0; index < table.length(); ++index)
        deleteRecord(static_cast<int32_t>(index + 1));
    // Rebuilding the table in place keeps its address, so renderBufferTable() goes on returning a
    // valid, freshly constructed table.
    table.~HandleTable();
    new (&table) HandleTable();
}

void RenderBufferRecord::resize(float width, float height)
{
    if (!m_context)
        return;
    const int32_t limit = m_context->maxTextureSize();
    if ((std::isfinite(width) && width > limit) || (std::isfinite(height) && height > limit))
        logMessage(kLogWarning, "CanvasResize(%d, %d) exceeds the limitted size(%d) of this device.",
            static_cast<int32_t>(std::min<double>(width, 2147483647.0)), static_cast<int32_t>(std::min<double>(height, 2147483647.0)), limit);
    const int32_t w = bufferSide(width, limit);
    const int32_t h = bufferSide(height, limit);
    if (!m_texture) {
        m_width = w;
        m_height = h;
        createObjects();
        return;
    }
    // An unchanged size leaves the pixels and the depth-stencil buffer as they are.
    if (w == m_width && h == m_height)
        return;
    m_width = w;
    m_height = h;
    m_context->bindTexture(GL_TEXTURE_2D, m_texture.get());
    m_context->texImage2DRaw(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // GLES 2 wants all attachments of a framebuffer to have the same size, so a buffer of the old
    // size cannot stay beside the new texture.
    if (m_depthStencil) {
        m_context->deleteRenderbuffer(m_depthStencil.get());
        m_depthStencil.reset();
    }
}

void RenderBufferRecord::createObjects()
{
    m_texture = m_context->createTexture();
    m_context->bindTexture(GL_TEXTURE_2D, m_texture.get());
    m_context->pixelStorei(0x9241 /* UNPACK_PREMULTIPLY_ALPHA_WEBGL */, 1);
    // GLES 2 samples textures with sides that are not powers of two only with clamped wrapping and
    // a filter without mipmaps; the default minifying filter would need mipmaps.
    m_context->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_context->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_context->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_context->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_context->texImage2DRaw(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m_framebuffer = m_context->createFramebuffer();
    // The new framebuffer and texture stay bound on return; the caller's earlier bindings are not
    // restored.
    m_context->bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer.get());
    m_context->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture.get(), 0);
}

void RenderBufferRecord::ensureDepthStencil()
{
    // Does nothing before the first resize(), since there is no framebuffer to attach to and no
    // size yet.
    if (!m_context || !m_framebuffer || m_depthStencil)
        return;
    m_context->bindFramebuffer(GL_FRAMEBUFFER, m_framebuffer.get());
    m_depthStencil = m_context->createRenderbuffer();
    m_context->bindRenderbuffer(GL_RENDERBUFFER, m_depthStencil.get());
    m_context->renderbufferStorage(GL_RENDERBUFFER, 0x84F9 /* DEPTH_STENCIL */, m_width, m_height);
    // GLES 2 attaches a packed depth-stencil buffer to both points.
    m_context->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil.get());
    m_context->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthStencil.get());
}

} // namespace ostrel
