/*
 * Owns one GL context together with its state cache, default framebuffer and renderbuffers, and
 * tracks which context is current for the whole process. Construction creates the GL context, in
 * the parent's sharegroup if there is a parent, makes it current and builds the framebuffer. From
 * then on makeCurrent switches GL and the state cache together, and the cached calls depend on
 * that pairing. A context without a parent serves the screen: owner rectangles are scaled to view
 * pixels while its default framebuffer is bound, and present() draws the drawing buffer.
 */
#include "engine/render/gl/GLContext.h"

#include "engine/base/Log.h"
#include "engine/base/Saturate.h"
#include "engine/base/StageMetrics.h"
#include "engine/render/gl/DrawingBuffer.h"
#include "engine/render/gl/DrawingBufferProgram.h"
#include "engine/render/gl/GLCalls.h"
#include "os/gl/GLContextEGL.h"

#include <GLES2/gl2ext.h>

#include <array>
#include <cstring>
#include <string>
#include <utility>

namespace ostrel {
namespace {

GLContext* g_currentContext = nullptr;
GLContext::OwnerRectsReader g_ownerRectsReader;

} // namespace

bool hasGLExtension(const char* extensions, const char* name)
{
    // A missing list counts as lacking the extension, and so does an empty name, which strstr
    // would otherwise match at once.
    if (!extensions || !name || !*name)
        return false;
    const size_t length = std::strlen(name);
    for (const char* hit = std::strstr(extensions, name); hit; hit = std::strstr(hit + 1, name)) {
        // A hit must be followed by a space or the end, so "GL_OES_depth" is not found in
        // "GL_OES_depth24". After a rejected hit the search resumes one character on.
        if (hit[length] == ' ' || hit[length] == '\0')
            return true;
    }
    return false;
}

GLContext::GLContext(GLContext* parent, int32_t attributes)
    : m_attributes(attributes)
    , m_parent(parent)
{
    std::string error;
    // Tested first because the sharegroup is read through the parent's GL context. With an invalid
    // parent nothing is created and m_eaglContext stays null.
    if (parent && !parent->isValid())
        error = "the parent context has no GL context";
    else
        m_eaglContext = gl::GLContextEGL::create(parent ? parent->m_eaglContext->sharegroup() : nullptr, error);
    if (!m_eaglContext)
        logMessage(kLogError, "GLContext: cannot create a GL context: %s", error.c_str());
    gl::GLContextEGL::setCurrentContext(m_eaglContext.get());
    // Made even when there is no GL context, because drawsToScreen reads the cache without a null
    // test.
    m_stateCache = std::make_unique<GLStateCache>();
    makeCurrent();
    if (!m_eaglContext)
        return;
    if (parent) {
        // Limits belong to the device, so a child copies them and saves the queries.
        m_maxTextureSize = parent->m_maxTextureSize;
        m_hasPackedDepthStencil = parent->m_hasPackedDepthStencil;
    } else {
        queryDeviceLimits();
    }
    createDefaultFramebuffer();
    m_stateCache->readVertexAttribCount();
}

GLContext::~GLContext()
{
    // GL names are deleted in the current context, so this one has to be current until its objects
    // are gone.
    makeCurrent();
    deleteBuffers();
    m_drawingBufferProgram.reset();
    m_drawingBuffer.reset();
    if (m_parent) {
        // Leaving a child runs shareDrawing on it, so m_eaglContext must still exist here; it is
        // released last. The parent has to outlive its children.
        m_parent->makeCurrent();
    } else {
        gl::GLContextEGL::setCurrentContext(nullptr);
        g_currentContext = nullptr;
    }
    if (g_currentContext == this)
        g_currentContext = nullptr;
    m_stateCache.reset();
    m_eaglContext.reset();
}

GLContext* GLContext::current()
{
    return g_currentContext;
}

void GLContext::makeCurrent()
{
    GLContext* previous = g_currentContext;
    // This goes by the engine's own record, not by GL. Code that switches the GL context by other
    // means must switch it back before engine work resumes.
    if (previous == this)
        return;
    // Has to happen before the switch, while the child whose commands are to be completed or
    // fenced is still current.
    if (previous && previous->m_parent)
        previous->shareDrawing();
    g_currentContext = this;
    gl::GLContextEGL::setCurrentContext(m_eaglContext.get());
    // Every context owns its GL context, so GL already holds this cache's
    // state; a full restore is only needed where two caches share one.
    const bool restore = (previous && !previous->m_eaglContext) || !m_eaglContext;
    // The flag ends up true only when the previous context lacked a GL context and this one has
    // its own.
    GLStateCache::makeCurrent(m_stateCache.get(), restore && m_eaglContext);
}

void GLContext::shareDrawing()
{
    // What an offscreen child drew into shared textures must be complete
    // before another context samples it. OPTIMIZATION: a fence that the next
    // contexts wait for on the GL side gives that without stalling the main
    // thread until the child's drawing is done, as glFinish would; glFinish
    // remains where there are no fences.
    if (!m_eaglContext)
        cachedFinish();
    else
        m_eaglContext->fenceForSharing();
}

void GLContext::queryDeviceLimits()
{
    // Stays 0 if the query fails, instead of being left uninitialised.
    GLint size = 0;
    cachedGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    m_maxTextureSize = size;
    m_hasPackedDepthStencil = hasGLExtension(reinterpret_cast<const char*>(cachedGetString(GL_EXTENSIONS)), "GL_OES_packed_depth_stencil");
}

void GLContext::createDefaultFramebuffer()
{
    m_defaultFramebuffer = cachedGenFramebuffer();
    if (m_defaultFramebuffer == 0)
        logMessage(kLogError, "create default framebuffer failed");
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    // The screen gets its stencil renderbuffer later, on the first call of stencilRenderbuffer().
    if (!m_parent)
        return;
    // Only the name is made here; storage comes with allocateStencil or allocateDepthStencil, once
    // a size is known.
    m_stencilRenderbuffer = cachedGenRenderbuffer();
    m_ownsStencilRenderbuffer = true;
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_stencilRenderbuffer);
    cachedActiveTexture(GL_TEXTURE0);
    cachedDisable(GL_SCISSOR_TEST);
    // These factors expect colours already multiplied by alpha: 0.5 at alpha 0.5 over 1.0 gives
    // 0.5 + 0.5 = 1.0.
    cachedBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

void GLContext::deleteBuffers()
{
    if (m_defaultFramebuffer)
        cachedDeleteFramebuffer(m_defaultFramebuffer);
    if (m_stencilRenderbuffer && m_ownsStencilRenderbuffer)
        cachedDeleteRenderbuffer(m_stencilRenderbuffer);
    // The screen's depth renderbuffer doubles as its stencil renderbuffer.
    if (m_depthRenderbuffer && m_ownsDepthRenderbuffer && !(m_ownsStencilRenderbuffer && m_depthRenderbuffer == m_stencilRenderbuffer))
        cachedDeleteRenderbuffer(m_depthRenderbuffer);
    // With the names at 0, a repeated call deletes nothing.
    m_defaultFramebuffer = 0;
    m_stencilRenderbuffer = 0;
    m_depthRenderbuffer = 0;
}

GLuint GLContext::stencilRenderbuffer()
{
    // Creation on demand is for the screen alone, at the stage view's pixel size. Without a GL
    // context the result is 0.
    if (!m_parent && m_stencilRenderbuffer == 0 && m_eaglContext) {
        m_stencilRenderbuffer = cachedGenRenderbuffer();
        m_ownsStencilRenderbuffer = true;
        cachedBindRenderbuffer(GL_RENDERBUFFER, m_stencilRenderbuffer);
        cachedRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, stageViewPixelWidth(), stageViewPixelHeight());
    }
    return m_stencilRenderbuffer;
}

void GLContext::setTargetSize(int32_t width, int32_t height)
{
    if (width == m_targetWidth && height == m_targetHeight)
        return;
    m_targetWidth = width;
    m_targetHeight = height;
    // The new size reaches GL at the next storage allocation, which sets the viewport. Repeating
    // the same size returns early and leaves a pending change marked.
    m_targetSizeDirty = true;
}

void GLContext::allocateStencil(int32_t width, int32_t height)
{
    allocateDepthStencilStorage(GL_STENCIL_INDEX8, width, height);
}

void GLContext::allocateDepthStencil(int32_t width, int32_t height)
{
    // This format comes from GL_OES_packed_depth_stencil, so the driver must offer the extension,
    // as m_hasPackedDepthStencil records.
    allocateDepthStencilStorage(GL_DEPTH24_STENCIL8_OES, width, height);
}

// The attachments go to whichever framebuffer is bound, so the intended one must be bound
// beforehand.
void GLContext::allocateDepthStencilStorage(GLenum format, int32_t width, int32_t height)
{
    if (m_targetSizeDirty) {
        cachedViewport(0, 0, m_targetWidth, m_targetHeight);
        m_targetSizeDirty = false;
    }
    const GLuint buffer = stencilRenderbuffer();
    // Needed even after the call above, which binds the renderbuffer only when it has just created
    // it.
    cachedBindRenderbuffer(GL_RENDERBUFFER, buffer);
    cachedRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    // Packed storage is the depth buffer too.
    if (format != GL_STENCIL_INDEX8)
        cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, buffer);
    cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer);
}

void GLContext::applyViewportAndScissor(bool force)
{
    if (!m_owner)
        return;
    makeCurrent();
    const OwnerRects rects = g_ownerRectsReader ? g_ownerRectsReader(m_owner) : OwnerRects {};
    const bool toScreen = drawsToScreen();
    // Without force, a rectangle is sent only when the scaling needed now differs from the one
    // last applied. After a scaled viewport, binding another framebuffer makes toScreen false, so
    // the unscaled one goes out once and a repeat sends nothing. The flags remember scaling, not
    // values, so a rectangle changed under the same scaling needs force or applyViewport.
    const bool applyViewport = toScreen ? (!m_viewportScaled || force) : (m_viewportScaled || force);
    const bool applyScissor = toScreen ? (!m_scissorScaled || force) : (m_scissorScaled || force);
    // An owner without known rectangles (no reader yet) leaves GL alone.
    if (applyViewport && rects.viewport.known()) {
        const GLRect r = toScreen ? toViewPixels(rects.viewport) : rects.viewport;
        cachedViewport(r.x, r.y, r.width, r.height);
        // Updated only after a rectangle was sent, so one that was unknown is tried again next
        // time.
        m_viewportScaled = toScreen;
    }
    if (applyScissor && rects.scissor.known()) {
        const GLRect r = toScreen ? toViewPixels(rects.scissor) : rects.scissor;
        cachedScissor(r.x, r.y, r.width, r.height);
        m_scissorScaled = toScreen;
    }
}

void GLContext::applyViewport(const GLRect& rect)
{
    m_viewportScaled = applyRect(rect, cachedViewport);
}

void GLContext::applyScissor(const GLRect& rect)
{
    m_scissorScaled = applyRect(rect, cachedScissor);
}

bool GLContext::applyRect(const GLRect& rect, void (*apply)(GLint, GLint, GLsizei, GLsizei))
{
    // The cached call behind `apply` records into the current cache, which therefore has to be
    // this context's.
    makeCurrent();
    const bool toScreen = drawsToScreen();
    const GLRect r = toScreen ? toViewPixels(rect) : rect;
    apply(r.x, r.y, r.width, r.height);
    return toScreen;
}

bool GLContext::drawsToScreen() const
{
    // A child never counts as the screen, even with its own default framebuffer bound.
    return !m_parent && m_stateCache->framebuffer == m_defaultFramebuffer;
}

GLRect GLContext::toViewPixels(const GLRect& rect)
{
    const float sx = stageScaleX();
    const float sy = stageScaleY();
    GLRect scaled;
    // The offset moves the position but not the size: with scale 2 and offset 10, x 5 and width
    // 100 become 20 and 200.
    scaled.x = toInt32Saturated(sx * static_cast<float>(rect.x) + stageOffsetX());
    scaled.y = toInt32Saturated(sy * static_cast<float>(rect.y) + stageOffsetY());
    scaled.width = toInt32Saturated(sx * static_cast<float>(rect.width));
    scaled.height = toInt32Saturated(sy * static_cast<float>(rect.height));
    return scaled;
}

void GLContext::setDrawingBufferTexture(GLuint texture, bool flipY, int32_t width, int32_t height)
{
    if (!m_drawingBuffer)
        m_drawingBuffer = std::make_unique<DrawingBuffer>(*this, flipY);
    // Lets present() past its new-frame test.
    m_newFrame = true;
    m_drawingBuffer->setTexture(texture, flipY, width, height);
}

void GLContext::clearDrawingBuffer()
{
    // The framebuffer is drawn into by others from now on.
    ownColourStorage();
    if (!m_drawingBuffer)
        return;
    makeCurrent();
    // From now on present() treats the owner as drawing straight into the framebuffer.
    m_drawingBuffer.reset();
}

void GLContext::clearDefaultFramebuffer()
{
    makeCurrent();
    ownColourStorage();
    const GLStateCache& cache = *m_stateCache;
    const GLuint framebuffer = cache.framebuffer;
    // `cache` is a live reference that the calls below overwrite, so the values to restore are
    // copied out first.
    const std::array<GLfloat, 4> clearColor = cache.clearColor;
    const std::array<bool, 4> colorMask = cache.colorMask;
    const bool scissorTest = cache.capability(GL_SCISSOR_TEST);
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    cachedClearColor(0, 0, 0, 0);
    // glClear obeys the colour mask and the scissor, and either could leave old pixels behind.
    cachedColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (scissorTest)
        cachedDisable(GL_SCISSOR_TEST);
    cachedClear(GL_COLOR_BUFFER_BIT);
    if (scissorTest)
        cachedEnable(GL_SCISSOR_TEST);
    cachedColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    cachedClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    cachedBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void GLContext::present()
{
    // A picture left with its first row on top is drawn again the GL way up
    // before anything may draw over it, new frame or not.
    const bool turnUpright = m_firstRowOnTop && !m_firstRowOnTopAllowed && m_drawingBuffer;
    // Returning here also leaves the draw count unpublished, so those draws are added to the next
    // presented frame.
    if (!turnUpright && (!m_owner || !m_newFrame))
        return;
    if (m_drawingBuffer) {
        makeCurrent();
        // The orientation actually drawn is kept, so a later present() can tell whether the
        // picture needs turning.
        m_firstRowOnTop = m_drawingBuffer->draw(m_firstRowOnTopAllowed);
    } else {
        // The owner drew straight into the framebuffer.
        m_firstRowOnTop = false;
    }
    publishDrawCalls();
}

const DrawingBufferProgram& GLContext::drawingBufferProgram()
{
    // Programs are shared within a sharegroup, so one held by the topmost context serves all its
    // descendants. It is built on first request, and the returned reference lasts until that root
    // is destroyed.
    GLContext* root = this;
    while (root->m_parent)
        root = root->m_parent;
    if (!root->m_drawingBufferProgram)
        root->m_drawingBufferProgram = DrawingBuffer::createProgram();
    return *root->m_drawingBufferProgram;
}

void GLContext::setOwnerRectsReader(OwnerRectsReader reader)
{
    // Replaces the reader for all contexts at once.
    g_ownerRectsReader = std::move(reader);
}

} // namespace ostrel
