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
    if (!canvas || canvas->isScreenCanvas()) {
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
    // The objects bound last are deleted in this context while it still
    // exists; deleted later, with another context current or none, a child
    // context's renderbuffer outlived it inside the driver.
    if (m_glContext) {
        m_glContext->makeCurrent();
        releaseBindings();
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
        if (m_runtime->runtimeMode() != 1 && !screen->owner() && !screenHas2d) {
            target = screen;
        } else {
            m_ownedGLContext = std::make_unique<GLContext>(screen, m_attributes);
            if (!m_ownedGLContext->isValid()) {
                m_ownedGLContext.reset();
                return;
            }
            target = m_ownedGLContext.get();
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
    m_viewport = ContextRect { 0, 0, stageViewPixelWidth(), stageViewPixelHeight() };
    m_scissor = m_viewport;
}

void WebGLRenderingContext::createColorTexture()
{
    m_colorTexture = ObjectRef<WebGLTexture>::adopt(new WebGLTexture(cachedGenTexture()));
    if (ImageCache* cache = imageCache())
        cache->addTexture(m_colorTexture.get());
    const GLuint name = m_colorTexture->name();
    cachedBindTexture(GL_TEXTURE_2D, name);
    stateCache().recordTextureBinding(GL_TEXTURE_2D, m_colorTexture.get());
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    allocateColorTexture();
}

void WebGLRenderingContext::allocateColorTexture()
{
    if (!m_colorTexture)
        return;
    const GLuint name = m_colorTexture->name();
    cachedBindTexture(GL_TEXTURE_2D, name);
    stateCache().recordTextureBinding(GL_TEXTURE_2D, m_colorTexture.get());
    // resize keeps the size within the texture limit, so no size warning can
    // apply here.
    cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_width, m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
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
    if (!m_glContext->parent())
        return;
    m_glContext->makeCurrent();
    m_glContext->setTargetSize(width, height);
    allocateColorTexture();
    m_glContext->allocateStencil(width, height);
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
    if (!screen->owner() && !m_glContext) {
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
    if (!m_colorTexture)
        return;
    screen->setOwner(this);
    screen->setDrawingBufferTexture(m_colorTexture->name(), false);
}

void WebGLRenderingContext::noteDrawToDefaultFramebuffer()
{
    if (stateCache().framebuffer != m_defaultFramebuffer)
        return;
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
