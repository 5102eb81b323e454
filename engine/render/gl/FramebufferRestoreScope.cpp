/*
 * Rebinds the recorded framebuffer, then forces out viewport and scissor, whatever scaling was
 * last applied.
 */
#include "engine/render/gl/FramebufferRestoreScope.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"

namespace ostrel {

void FramebufferRestoreScope::restore()
{
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_context.stateCache().framebuffer);
    m_context.applyViewportAndScissor(true);
}

} // namespace ostrel
