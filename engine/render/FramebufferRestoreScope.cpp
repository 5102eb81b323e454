/*
 * Rebinds the framebuffer recorded in the context's state cache, then reapplies viewport and
 * scissor.
 */
#include "engine/render/FramebufferRestoreScope.h"

#include "engine/render/GLCalls.h"
#include "engine/render/GLContext.h"

namespace ostrel {

void FramebufferRestoreScope::restore()
{
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_context.stateCache().framebuffer);
    m_context.applyViewportAndScissor(true);
}

} // namespace ostrel
