/*
 * Builds and tears down the GL context that the 2D canvases share. create makes a child of the
 * screen context and wraps it only if it is valid. The constructor then gives its default
 * framebuffer a small texture and stencil, and the destructor frees the GL objects before the
 * context itself.
 */
#include "engine/render/canvas/Shared2dContext.h"

#include "engine/render/canvas/CanvasImageAtlas.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"

namespace ostrel {
namespace {

// Attribute word of the shared 2D context: alpha and stencil.
constexpr int32_t kShared2dAttributes = kGLContextAlpha | kGLContextStencil;
constexpr GLsizei kPlaceholderSize = 4;

} // namespace

ObjectRef<Shared2dContext> Shared2dContext::create(GLContext& screen)
{
    auto context = std::make_unique<GLContext>(&screen, kShared2dAttributes);
    if (!context->isValid())
        return {};
    return ObjectRef<Shared2dContext>::adopt(new Shared2dContext(std::move(context)));
}

Shared2dContext::Shared2dContext(std::unique_ptr<GLContext> context)
    : m_context(std::move(context))
    , m_imageAtlas(std::make_unique<CanvasImageAtlas>())
{
    m_context->makeCurrent();
    // Checked again after the context was made current. On this early return m_texture stays 0,
    // which the destructor tests before deleting.
    if (!m_context->isValid())
        return;
    cachedActiveTexture(GL_TEXTURE0);
    m_texture = cachedGenTexture();
    cachedBindTexture(GL_TEXTURE_2D, m_texture);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The null data pointer allocates storage without uploading pixels; the framebuffer only needs
    // an attachment with a size.
    cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPlaceholderSize, kPlaceholderSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    cachedBindTexture(GL_TEXTURE_2D, 0);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    m_context->setTargetSize(kPlaceholderSize, kPlaceholderSize);
    m_context->allocateStencil(kPlaceholderSize, kPlaceholderSize);
}

Shared2dContext::~Shared2dContext()
{
    // GL deletes act on the current context, so the child is made current first and destroyed
    // last.
    m_context->makeCurrent();
    m_imageAtlas.reset();
    if (m_texture)
        cachedDeleteTexture(m_texture);
    m_context.reset();
}

void Shared2dContext::createScriptObject(JSContextRef)
{
    // Never handed to scripts: there is no wrapper class.
}

} // namespace ostrel
