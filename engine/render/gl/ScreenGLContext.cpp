/*
 * Holds the screen's framebuffer together across layouts, shares and presents. Renderbuffer names
 * are made once, in the constructor, and get storage later, so setDrawable must succeed before
 * colour storage can be shared. After that only what stands behind the names changes: a texture's
 * pixels for the colour buffer, or no attachment for depth and stencil. Flags remember which of
 * these is in force, and setDrawable resets them once the drawable has given new storage.
 */
#include "engine/render/gl/ScreenGLContext.h"

#include "engine/base/Log.h"
#include "engine/render/gl/GLCalls.h"
#include "os/gl/Drawable.h"
#include "os/gl/GLContextEGL.h"

#include <GLES2/gl2ext.h>

namespace ostrel {

namespace {
// Attribute word of the screen context: alpha, depth and stencil.
constexpr int32_t kScreenAttributes = kGLContextAlpha | kGLContextDepth | kGLContextStencil;
}

std::unique_ptr<ScreenGLContext> ScreenGLContext::create()
{
    auto context = std::make_unique<ScreenGLContext>();
    if (!context->isValid())
        return nullptr;
    return context;
}

ScreenGLContext::ScreenGLContext()
    : GLContext(nullptr, kScreenAttributes)
{
    if (isValid())
        createRenderbuffers();
}

ScreenGLContext::~ScreenGLContext()
{
    // Deleting needs a current context, and the one current until now may be another.
    makeCurrent();
    if (m_colorRenderbuffer)
        cachedDeleteRenderbuffer(m_colorRenderbuffer);
}

void ScreenGLContext::createRenderbuffers()
{
    m_colorRenderbuffer = cachedGenRenderbuffer();
    if (m_colorRenderbuffer == 0)
        logMessage(kLogError, "create color buffer failed");
    m_depthRenderbuffer = cachedGenRenderbuffer();
    if (m_depthRenderbuffer == 0)
        logMessage(kLogError, "create depth buffer failed");
    // One name serves both, since the storage made in setDrawable packs 24 depth bits and 8
    // stencil bits into each pixel.
    m_stencilRenderbuffer = m_depthRenderbuffer;
    m_ownsDepthRenderbuffer = true;
    // The attachment goes to the framebuffer bound at this moment, so the default one must be
    // bound when this runs. It refers to the name, so storage given later needs no new attachment.
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorRenderbuffer);
}

bool ScreenGLContext::setDrawable(const gl::Drawable& drawable)
{
    if (!isValid())
        return false;
    makeCurrent();
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    if (!m_eaglContext->renderbufferStorageFromDrawable(GL_RENDERBUFFER, drawable)) {
        // A width of 0 makes shareColourStorage refuse until a later setDrawable gets storage.
        m_defaultFramebufferWidth = 0;
        m_defaultFramebufferHeight = 0;
        return false;
    }
    m_defaultFramebufferWidth = drawable.pixelWidth;
    m_defaultFramebufferHeight = drawable.pixelHeight;
    // New storage holds no picture yet, and is the screen's own.
    m_firstRowOnTop = false;
    m_sharesStorage = false;
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_depthRenderbuffer);
    // Same size as the colour storage, since OpenGL ES 2.0 counts a framebuffer with attachments
    // of different sizes as incomplete.
    cachedRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, drawable.pixelWidth, drawable.pixelHeight);
    attachDepthStencilBuffer(m_depthRenderbuffer);
    m_depthStencilAttached = true;
    m_depthStencilOff = false;
    const GLuint bound = stateCache().framebuffer;
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    const bool complete = cachedCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    cachedBindFramebuffer(GL_FRAMEBUFFER, bound);
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    return complete;
}

// Attaches `renderbuffer` (0: none) as the default framebuffer's depth and
// stencil buffer, then puts back what was bound.
void ScreenGLContext::attachDepthStencilBuffer(GLuint renderbuffer)
{
    const GLuint bound = stateCache().framebuffer;
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
    cachedBindFramebuffer(GL_FRAMEBUFFER, bound);
}

bool ScreenGLContext::detachDepthStencil()
{
    // True tells the caller that this call took the buffer off; a second call in a row returns
    // false. The context must already be current, as nothing here makes it so.
    if (!isValid() || !m_depthStencilAttached || m_depthStencilOff)
        return false;
    attachDepthStencilBuffer(0);
    m_depthStencilOff = true;
    return true;
}

void ScreenGLContext::attachDepthStencil()
{
    if (!m_depthStencilOff)
        return;
    attachDepthStencilBuffer(m_depthRenderbuffer);
    m_depthStencilOff = false;
}

bool ScreenGLContext::shareColourStorage(GLuint texture)
{
    if (!isValid() || m_defaultFramebufferWidth <= 0)
        return false;
    makeCurrent();
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    // Shared anew at every present: a texture deleted and its name given to
    // a new one, or given new storage, must not leave the screen on the old
    // pixels.
    if (m_eaglContext->shareTextureStorage(GL_RENDERBUFFER, texture)) {
        m_sharesStorage = true;
        return true;
    }
    // The storage may still be the texture shared last.
    ownColourStorage();
    return false;
}

void ScreenGLContext::ownColourStorage()
{
    if (!m_sharesStorage)
        return;
    // Cleared before the attempt, so a failure is logged once and not tried again until a texture
    // has been shared anew.
    m_sharesStorage = false;
    makeCurrent();
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    if (!m_eaglContext->ownStorage(GL_RENDERBUFFER))
        logMessage(kLogError, "GLContext: the screen got no colour storage of its own");
}

void ScreenGLContext::swapBuffers()
{
    if (!isValid())
        return;
    makeCurrent();
    // Depth is not needed once the frame is drawn, and discarding it before the present can spare
    // a tile-based GPU from writing it back to memory.
    const GLenum depth = GL_DEPTH_ATTACHMENT;
    // Without the discard extension the depth contents are simply kept.
    m_eaglContext->discardFramebuffer(GL_FRAMEBUFFER, 1, &depth);
    cachedBindRenderbuffer(GL_RENDERBUFFER, m_colorRenderbuffer);
    if (!m_eaglContext->presentRenderbuffer(GL_RENDERBUFFER, m_firstRowOnTop))
        logMessage(kLogDebug, "GLContext: swap buffer failed");
}

} // namespace ostrel
