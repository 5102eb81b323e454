#include "engine/render/canvas/CanvasRenderingContext2D.h"

#include "engine/render/canvas/CanvasHost.h"
#include "engine/render/canvas/CanvasImageAtlas.h"
#include "engine/render/canvas/CanvasRenderTarget.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/DrawingBufferProgram.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/image/ImageDataUrl.h"
#include "engine/render/vector/VectorCanvas.h"
#include "engine/render/vector/VectorGLBackend.h"

#include <vector>

namespace ostrel {

namespace {

// OPTIMIZATION: recorded calls of an open frame go to GL in batches of this
// many, so a software rasteriser's threads draw a batch while the script
// records the next (see VectorGLBackend::submit). Smaller batches overlap
// more, but every submission is a scene of its own for the rasteriser,
// which its threads start, split into tiles and finish together: with
// Mesa's llvmpipe, batches of 256 sprites cost more CPU than they gained,
// while 1,024 drew frames of 2,000 and 8,000 sprites up to half again as
// fast as one draw at the frame's end.
constexpr size_t kSubmitBatch = 1024;

GLenum bindTargetOf(GLenum target)
{
    const bool cubeFace = target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z;
    return cubeFace ? GL_TEXTURE_CUBE_MAP : target;
}

// Draws the bound texture over the whole viewport with the drawing-buffer
// program, from client memory; the copy keeps the target's row order.
void drawFullQuad(const DrawingBufferProgram& program)
{
    if (!program.usable())
        return;
    // x, y, u, v per corner.
    static const float kQuad[16] = { -1, 1, 0, 1, -1, -1, 0, 0, 1, 1, 1, 1, 1, -1, 1, 0 };
    static const uint16_t kIndices[6] = { 2, 1, 0, 1, 2, 3 };
    const auto position = static_cast<GLuint>(program.positionLocation);
    const auto coord = static_cast<GLuint>(program.coordLocation);
    cachedUseProgram(program.program);
    cachedBindBuffer(GL_ARRAY_BUFFER, 0);
    cachedBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    cachedEnableVertexAttribArray(position);
    cachedEnableVertexAttribArray(coord);
    cachedVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, 16, kQuad);
    cachedVertexAttribPointer(coord, 2, GL_FLOAT, GL_FALSE, 16, kQuad + 2);
    cachedDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, kIndices);
    cachedDisableVertexAttribArray(position);
    cachedDisableVertexAttribArray(coord);
    cachedUseProgram(0);
}

} // namespace

CanvasRenderingContext2D::CanvasRenderingContext2D(HTMLCanvasElement* canvas)
    : RenderingContext(canvas, RenderingContextKind::k2d)
    , m_renderTarget(std::make_unique<CanvasRenderTarget>(m_runtime, m_imageId))
{
    if (canvas)
        m_renderTarget->resize(canvas->width(), canvas->height());
    if (!m_renderTarget->hasGL())
        return;
    m_renderTarget->makeCurrent();
    m_vectorCanvas = VectorCanvas::create(m_renderTarget->framebuffer(), m_renderTarget->stencilRenderbuffer());
}

CanvasRenderingContext2D::~CanvasRenderingContext2D()
{
    if (m_textureCopy) {
        m_renderTarget->makeCurrent();
        m_textureCopy.reset();
    }
    if (m_renderTarget->hasGL())
        m_renderTarget->glContext()->makeCurrent();
    m_vectorCanvas.reset();
    m_renderTarget.reset();
}

void CanvasRenderingContext2D::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kCanvasRenderingContext2DClass, this);
}

bool CanvasRenderingContext2D::ensureFrame()
{
    if (!m_vectorCanvas)
        return false;
    if (!m_frameOpen)
        beginFrame();
    return true;
}

void CanvasRenderingContext2D::beginFrame()
{
    m_vectorCanvas->beginFrame(m_renderTarget->width(), m_renderTarget->height());
    replayStateIntoFrame();
    m_hasPendingMove = false;
    m_frameOpen = true;
    m_awaitsDrawingAfterReset = false;
    m_textureCopyValid = false;
}

void CanvasRenderingContext2D::commitFrame(bool force)
{
    if (!m_frameOpen && !m_renderTarget->isDirty() && !force)
        return;
    if (!m_frameOpen || !m_vectorCanvas) {
        m_renderTarget->bind();
        return;
    }
    bindTargetForFrame();
    m_vectorCanvas->endFrame(0);
    if (Shared2dContext* shared = m_renderTarget->shared2d())
        shared->imageAtlas().newFrame();
    m_frameOpen = false;
    m_frameSubmitted = false;
}

void CanvasRenderingContext2D::bindTargetForFrame()
{
    // Binding a target that was resized or handed a new texture clears it:
    // whatever the frame drew into it before is gone and is drawn again.
    const bool remade = m_renderTarget->isDirty();
    m_renderTarget->bind();
    if (remade && m_frameSubmitted)
        m_vectorCanvas->backend().redrawFrame();
    m_vectorCanvas->backend().setBgraTarget(m_renderTarget->isBgra());
    cachedEnable(GL_BLEND);
    cachedBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    cachedDisable(GL_STENCIL_TEST);
}

void CanvasRenderingContext2D::submitAtBatchSize()
{
    VectorGLBackend& backend = m_vectorCanvas->backend();
    if (!m_frameOpen || backend.unsubmittedCalls() < kSubmitBatch || !backend.canSubmit())
        return;
    m_renderTarget->makeCurrent();
    bindTargetForFrame();
    if (backend.submit(0))
        m_frameSubmitted = true;
}

void CanvasRenderingContext2D::resize(int32_t width, int32_t height)
{
    m_renderTarget->resize(width, height);
    if (!m_frameOpen)
        return;
    m_renderTarget->makeCurrent();
    commitFrame(false);
}

void CanvasRenderingContext2D::resetToDefaults()
{
    // The open frame still goes to the old picture, which the clear then
    // replaces: the rasteriser has no way to drop a frame whose clips it
    // may have half drawn.
    if (m_frameOpen) {
        m_renderTarget->makeCurrent();
        commitFrame(false);
    }
    m_saveStack.clear();
    restoreState(SavedState {});
    m_hasPendingMove = false;
    m_textureCopyValid = false;
    m_renderTarget->discardPicture();
    m_awaitsDrawingAfterReset = true;
}

void CanvasRenderingContext2D::setTargetWidth(int32_t width)
{
    m_renderTarget->resize(width, m_renderTarget->height());
}

void CanvasRenderingContext2D::setTargetHeight(int32_t height)
{
    m_renderTarget->resize(m_renderTarget->width(), height);
}

int32_t CanvasRenderingContext2D::maxTextureSize() const
{
    return m_renderTarget->maxTextureSize();
}

void CanvasRenderingContext2D::flush()
{
    if (!m_frameOpen && !m_renderTarget->isDirty())
        return;
    m_renderTarget->makeCurrent();
    commitFrame(false);
}

GLuint CanvasRenderingContext2D::textureId() const
{
    return m_renderTarget->texture();
}

void CanvasRenderingContext2D::makeCurrent()
{
    m_renderTarget->makeCurrent();
}

std::string CanvasRenderingContext2D::toDataURL()
{
    const int32_t width = m_renderTarget->width();
    const int32_t height = m_renderTarget->height();
    const uint64_t length = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4;
    std::vector<uint8_t> pixels(length);
    (void)getImageData(0, 0, width, height, pixels.data(), length);
    return encodePngDataUrl(pixels.data(), width, height, false, width, height);
}

void CanvasRenderingContext2D::copyToTexture(GLuint texture, GLenum target, GLint level, GLenum)
{
    if (!m_renderTarget->hasGL())
        return;
    m_renderTarget->makeCurrent();
    commitFrame(true);
    const int32_t width = m_renderTarget->width();
    const int32_t height = m_renderTarget->height();
    cachedActiveTexture(GL_TEXTURE0);
    cachedBindTexture(bindTargetOf(target), texture);
    cachedTexImage2D(target, level, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, level);
    cachedViewport(0, 0, width, height);
    cachedColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    cachedClearColor(0, 0, 0, 0);
    cachedClear(GL_COLOR_BUFFER_BIT);
    cachedBindTexture(GL_TEXTURE_2D, m_renderTarget->texture());
    for (const GLenum cap : { GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_BLEND })
        cachedDisable(cap);

    GLContext* root = m_runtime ? m_runtime->screenContext() : nullptr;
    if (root)
        drawFullQuad(root->drawingBufferProgram());
    cachedBindTexture(GL_TEXTURE_2D, 0);
    // The shared framebuffer now shows the copy; the next bind re-attaches
    // the target's own texture.
}

void CanvasRenderingContext2D::copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xOffset, GLint yOffset)
{
    if (!m_renderTarget->hasGL())
        return;
    m_renderTarget->makeCurrent();
    commitFrame(true);
    const GLenum bindTarget = bindTargetOf(target);
    cachedBindTexture(bindTarget, texture);
    cachedCopyTexSubImage2D(target, level, xOffset, yOffset, 0, 0, m_renderTarget->width(), m_renderTarget->height());
    cachedFlush();
    cachedBindTexture(bindTarget, 0);
}

ObjectRef<WebGLTexture> CanvasRenderingContext2D::textureObject()
{
    if (!m_renderTarget->hasGL())
        return {};
    if (!m_textureCopyValid) {
        m_renderTarget->makeCurrent();
        const GLuint name = cachedGenTexture();
        m_textureCopy = ObjectRef<WebGLTexture>::adopt(new WebGLTexture(name));
        cachedBindTexture(GL_TEXTURE_2D, name);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        copyToTexture(name, GL_TEXTURE_2D, 0, GL_RGBA);
        m_textureCopyValid = true;
    }
    return m_textureCopy;
}

ObjectRef<WebGLTexture> CanvasRenderingContext2D::takeTexture(WebGLTexture* texture)
{
    if (!m_renderTarget->hasGL())
        return {};
    m_renderTarget->makeCurrent();
    if (texture)
        m_renderTarget->adoptTexture(texture->name());
    commitFrame(true);
    const GLuint name = m_renderTarget->detachTexture();
    if (texture)
        return ObjectRef<WebGLTexture>(texture);
    return ObjectRef<WebGLTexture>::adopt(new WebGLTexture(name));
}

} // namespace ostrel
