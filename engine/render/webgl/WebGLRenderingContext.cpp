// The WebGL context's life: which GL context it draws with, its size, how
// its picture reaches the screen, and where script rectangles land.

#include "engine/render/webgl/WebGLRenderingContext.h"

#include "engine/base/Log.h"
#include "engine/base/StageMetrics.h"
#include "engine/render/canvas/CanvasHost.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/image/ImageCache.h"

#include <algorithm>

namespace ostrel {

namespace {

RenderingContext* makeWebGLContext(HTMLCanvasElement& canvas, int32_t attributes)
{
    return new WebGLRenderingContext(&canvas, attributes);
}

} // namespace

WebGLRenderingContext::WebGLRenderingContext(HTMLCanvasElement* canvas, int32_t attributes)
    : WebGLContextBase(canvas)
    , m_attributes(attributes)
{
    // Only the display list's own context draws straight on the screen. A
    // canvas's context, the screen canvas's included, draws in the canvas's
    // own pixels into a colour texture of the canvas's size, which the
    // screen fits to the view when it presents.
    if (!canvas) {
        if (GLContext* screen = m_runtime ? m_runtime->screenContext() : nullptr)
            attachGLContext(screen);
    }
    if (canvas)
        resize(canvas->width(), canvas->height());
}

WebGLRenderingContext::~WebGLRenderingContext()
{
    detachGLContext();
}

void WebGLRenderingContext::installContextMaker()
{
    HTMLCanvasElement::setContextMaker(RenderingContextKind::kWebGL, makeWebGLContext);
}

void WebGLRenderingContext::detachGLContext()
{
    GLContext* screen = m_runtime ? m_runtime->screenContext() : nullptr;
    // A picture handed to the screen names the colour texture that goes now.
    if (screen && screen->owner() == this) {
        if (m_colorTexture)
            screen->clearDrawingBuffer();
        screen->setOwner(nullptr);
    }
    m_colorTexture.reset();
    m_pictureCopy.reset();
    m_pictureCopyValid = false;
    // The objects bound last are deleted in this context while it still
    // exists; deleted later, with another context current or none, a child
    // context's renderbuffer outlived it inside the driver. One the page
    // still holds is deleted later, when its script object goes: a child
    // context that goes with it still bound leaves the driver's record of it
    // behind, so the binding is undone first.
    if (m_glContext) {
        m_glContext->makeCurrent();
        releaseBindings();
        if (m_ownedGLContext)
            cachedBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    if (m_glContext && m_glContext->owner() == this)
        m_glContext->setOwner(nullptr);
    m_glContext = nullptr;
    m_ownedGLContext.reset();
}

void WebGLRenderingContext::attachGLContext(GLContext* given)
{
    if (m_glContext)
        return;
    GLContext* screen = m_runtime ? m_runtime->screenContext() : nullptr;
    GLContext* target = given;
    if (!target) {
        if (!screen)
            return;
        // While the screen canvas has a 2D context, the screen is that
        // context's even before its first render pass takes it: drawing
        // there would land under the 2D picture.
        HTMLCanvasElement* screenCanvas = m_runtime->screenCanvas();
        const bool screenHas2d = screenCanvas && screenCanvas->renderingContext()
            && screenCanvas->renderingContext()->kind() == RenderingContextKind::k2d;
        const bool screenFree = m_runtime->runtimeMode() != 1 && !screen->owner() && !screenHas2d;
        if (!m_canvas && screenFree) {
            target = screen;
        } else {
            m_ownedGLContext = std::make_unique<GLContext>(screen, m_attributes);
            if (!m_ownedGLContext->isValid()) {
                m_ownedGLContext.reset();
                return;
            }
            target = m_ownedGLContext.get();
            // The first canvas to draw while the screen is free is what the
            // screen shows (in the document or not), through its picture:
            // the render pass hands it over as it does the screen canvas's.
            if (m_canvas && screenFree)
                screen->setOwner(this);
        }
    }
    // On the screen itself, a picture another context handed over would
    // cover what this one draws.
    if (!target->parent())
        target->clearDrawingBuffer();
    target->setOwner(this);
    m_glContext = target;
    initForGLContext();
    m_glContext->makeCurrent();
    if (!m_glContext->parent())
        return;
    createColorTexture();
    // The child's target gets the drawing size now, as a resize would give
    // it: this also sets its viewport, which GL leaves empty in a context
    // without a surface, so drawing before any viewport call lands.
    m_glContext->setTargetSize(m_width, m_height);
    allocateDepthStencil();
    cachedScissor(0, 0, m_width, m_height);
}

void WebGLRenderingContext::allocateDepthStencil()
{
    // The attributes ask for depth (WebGL's default) or stencil: one packed
    // buffer gives both where GL has it, as the screen has.
    if ((m_attributes & (kGLContextDepth | kGLContextStencil)) && m_glContext->hasPackedDepthStencil())
        m_glContext->allocateDepthStencil(m_width, m_height);
    else
        m_glContext->allocateStencil(m_width, m_height);
}

void WebGLRenderingContext::initForGLContext()
{
    m_glContext->makeCurrent();
    cachedGetIntegerv(GL_MAX_VIEWPORT_DIMS, m_maxViewportDims.data());
    m_maxTextureSize = m_glContext->maxTextureSize();
    m_defaultFramebuffer = m_glContext->defaultFramebuffer();
    m_unpackPremultiplyAlpha = false;
    m_unpackFlipY = false;
    // A canvas's context starts with both rectangles over the whole canvas,
    // as a standard context does; on the screen they cover the view.
    m_viewport = m_glContext->parent() ? ContextRect { 0, 0, m_width, m_height }
                                       : ContextRect { 0, 0, stageViewPixelWidth(), stageViewPixelHeight() };
    m_scissor = m_viewport;
}

void WebGLRenderingContext::createColorTexture()
{
    m_colorTexture = ObjectRef<WebGLTexture>::adopt(new WebGLTexture(cachedGenTexture()));
    if (ImageCache* cache = imageCache())
        cache->addTexture(m_colorTexture.get());
    allocateColorTexture();
}

void WebGLRenderingContext::allocateColorTexture()
{
    if (!m_colorTexture)
        return;
    // The page's own binding on the active unit is put back afterwards: a
    // later upload of the page's must not land in the drawing buffer.
    const GLStateCache& cache = stateCache();
    const size_t unit = static_cast<size_t>(cache.activeUnit);
    const auto slot = static_cast<size_t>(textureTargetSlot(GL_TEXTURE_2D));
    ObjectRef<WebGLTexture> pageTexture;
    GLuint pageName = 0;
    if (unit < cache.units.size()) {
        pageTexture = ObjectRef<WebGLTexture>(cache.units[unit].textures[slot].get());
        pageName = cache.units[unit].names[slot];
    }
    const GLuint name = m_colorTexture->name();
    cachedBindTexture(GL_TEXTURE_2D, name);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // resize keeps the size within the texture limit, so no size warning can
    // apply here.
    cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    cachedBindTexture(GL_TEXTURE_2D, pageName);
    stateCache().recordTextureBinding(GL_TEXTURE_2D, pageTexture.get());
}

void WebGLRenderingContext::makeCurrent()
{
    if (!m_glContext)
        attachGLContext(nullptr);
    if (m_glContext)
        m_glContext->makeCurrent();
}

bool WebGLRenderingContext::ready()
{
    makeCurrent();
    return m_glContext != nullptr;
}

GLStateCache& WebGLRenderingContext::stateCache() const
{
    return m_glContext->stateCache();
}

void WebGLRenderingContext::resize(int32_t width, int32_t height)
{
    if (width == m_width && height == m_height)
        return;
    if (!m_glContext) {
        m_width = width;
        m_height = height;
        return;
    }
    const int32_t limit = m_maxTextureSize;
    if (limit < width || limit < height) {
        logMessage(kLogWarning, "CanvasResize(%d, %d) exceeds the limitted size(%d) of this device.", width, height,
            limit);
        width = std::min(width, limit);
        height = std::min(height, limit);
    }
    m_width = width;
    m_height = height;
    m_pictureCopyValid = false;
    if (!m_glContext->parent())
        return;
    m_glContext->makeCurrent();
    m_glContext->setTargetSize(width, height);
    allocateColorTexture();
    allocateDepthStencil();
    // New storage holds no picture: nothing is left to clear.
    m_clearBeforeUse = false;
}

void WebGLRenderingContext::setWidth(int32_t width)
{
    if (m_canvas)
        m_canvas->setWidth(width);
    else
        resize(width, m_height);
}

void WebGLRenderingContext::setHeight(int32_t height)
{
    if (m_canvas)
        m_canvas->setHeight(height);
    else
        resize(m_width, height);
}

void WebGLRenderingContext::drawToDrawingBuffer()
{
    GLContext* screen = m_runtime ? m_runtime->screenContext() : nullptr;
    if (!screen || screen->owner() == this)
        return;
    if (!screen->owner() && !m_glContext && !m_canvas) {
        attachGLContext(screen);
        return;
    }
    makeCurrent();
    if (m_glContext == screen) {
        // Drawing straight on the screen needs no hand-over; another
        // context's handed-over picture must stop covering it.
        screen->setOwner(this);
        screen->clearDrawingBuffer();
        return;
    }
    // The screen canvas's picture goes over with the render pass's.
    if (m_canvas && m_canvas->isScreenCanvas())
        handOverPicture();
    else
        giveScreenPicture();
}

void WebGLRenderingContext::handOverPicture()
{
    // Until the page first draws, the screen keeps what it showed (the
    // start-up splash): there is no picture to hand over yet.
    if (m_hasPicture)
        giveScreenPicture();
}

void WebGLRenderingContext::giveScreenPicture()
{
    GLContext* screen = m_runtime ? m_runtime->screenContext() : nullptr;
    if (!screen)
        return;
    makeCurrent();
    if (!m_glContext || m_glContext == screen || !m_colorTexture)
        return;
    screen->setOwner(this);
    screen->setDrawingBufferTexture(m_colorTexture->name(), false, m_width, m_height);
    // The screen keeps showing this picture until a new one comes; the
    // drawing buffer itself starts the next picture cleared, as a context
    // that does not preserve its drawing buffer does.
    m_clearBeforeUse = true;
}

void WebGLRenderingContext::clearHandedOverPicture()
{
    if (!m_clearBeforeUse || stateCache().framebuffer != m_defaultFramebuffer)
        return;
    m_clearBeforeUse = false;
    m_pictureCopyValid = false;
    // The clear values and write masks the page set stay as they were. The
    // state cache keeps the colour ones; depth and stencil are asked of GL,
    // once a presented frame.
    const GLStateCache& cache = stateCache();
    const std::array<GLfloat, 4> clearColor = cache.clearColor;
    const std::array<bool, 4> colorMask = cache.colorMask;
    const GLuint stencilMaskFront = cache.stencil[0].writeMask;
    const GLuint stencilMaskBack = cache.stencil[1].writeMask;
    GLfloat clearDepth = 1;
    GLint clearStencil = 0;
    GLboolean depthMask = GL_TRUE;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &clearStencil);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    const bool scissorTest = cache.capability(GL_SCISSOR_TEST);
    if (scissorTest)
        cachedDisable(GL_SCISSOR_TEST);
    cachedClearColor(0, 0, 0, 0);
    cachedColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    cachedClearDepthf(1);
    cachedDepthMask(GL_TRUE);
    cachedClearStencil(0);
    cachedStencilMaskSeparate(GL_FRONT, 0xFFFFFFFFu);
    cachedStencilMaskSeparate(GL_BACK, 0xFFFFFFFFu);
    cachedClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    cachedStencilMaskSeparate(GL_FRONT, stencilMaskFront);
    cachedStencilMaskSeparate(GL_BACK, stencilMaskBack);
    cachedClearStencil(clearStencil);
    cachedDepthMask(depthMask);
    cachedClearDepthf(clearDepth);
    cachedColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    cachedClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
    if (scissorTest)
        cachedEnable(GL_SCISSOR_TEST);
}

void WebGLRenderingContext::noteDrawToDefaultFramebuffer()
{
    if (stateCache().framebuffer != m_defaultFramebuffer)
        return;
    clearHandedOverPicture();
    m_hasPicture = true;
    m_pictureCopyValid = false;
    if (!m_glContext->parent()) {
        m_glContext->setNewFrame(true);
        return;
    }
    // A child whose picture the screen shows: a new picture is a new frame
    // there, else only the hand-over frame would ever be presented.
    GLContext* screen = m_runtime ? m_runtime->screenContext() : nullptr;
    if (screen && screen->owner() == this)
        screen->setNewFrame(true);
}

GLenum WebGLRenderingContext::getError()
{
    if (m_refusedError != GL_NO_ERROR) {
        const GLenum error = m_refusedError;
        m_refusedError = GL_NO_ERROR;
        return error;
    }
    if (!ready())
        return GL_NO_ERROR;
    return cachedGetError();
}

void WebGLRenderingContext::refuse(const char* call, WebGLErrorCode code, const char* message)
{
    logWebGLError(call, code, message);
    noteRefusal(code);
}

void WebGLRenderingContext::noteRefusal(WebGLErrorCode code)
{
    if (m_refusedError == GL_NO_ERROR)
        m_refusedError = webGLErrorEnum(code);
}

bool WebGLRenderingContext::isOnRootGLContext() const
{
    return m_glContext && !m_glContext->parent();
}

ImageCache* WebGLRenderingContext::imageCache() const
{
    return m_runtime ? m_runtime->imageCache() : nullptr;
}

bool WebGLRenderingContext::drawsToScreen() const
{
    return m_glContext && m_glContext->drawsToScreen();
}

GLRect WebGLRenderingContext::mapToTarget(const GLRect& rect) const
{
    return drawsToScreen() ? GLContext::toViewPixels(rect) : rect;
}

void WebGLRenderingContext::viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!ready())
        return;
    m_viewport = ContextRect { x, y, width, height };
    m_glContext->applyViewport(GLRect { x, y, width, height });
}

void WebGLRenderingContext::scissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (!ready())
        return;
    m_scissor = ContextRect { x, y, width, height };
    m_glContext->applyScissor(GLRect { x, y, width, height });
}

} // namespace ostrel
