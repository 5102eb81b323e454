// The frame tick of the runtime context.

#include "engine/runtime/NativeContext.h"

#include "engine/render/GLContext.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/OstrelSplash.h"
#include "engine/runtime/AsyncTaskSystem.h"
#include "engine/runtime/MediaSystem.h"
#include "engine/runtime/ScriptEngine.h"
#include "engine/runtime/Timers.h"

#include <GLES2/gl2.h>

namespace ostrel {

void NativeContext::beginFrame()
{
    if (!m_started || !m_screenContext)
        return;
    // The host may have bound its own framebuffer since the last frame: bind
    // the one this context's cache records (a cached bind would skip it as
    // unchanged), then force the owner's viewport and scissor.
    glBindFramebuffer(GL_FRAMEBUFFER, m_screenContext->stateCache().framebuffer);
    m_screenContext->applyViewportAndScissor(true);
    m_screenContext->setNewFrame(false);
}

bool NativeContext::tick(float dt)
{
    ++m_frameNumber;
    // The touch system delivers the coalesced moves here and the FPS board
    // updates, once those services exist.
    if (m_scriptEngine)
        m_scriptEngine->tickPendingRejections(true);
    if (m_started && m_reloadRequested)
        return true;
    if (m_taskSystem)
        m_taskSystem->runCompletions();
    if (!m_started)
        return true;

    const bool onTickResult = callCoreFunction("onTick", m_performance.now());
    if (m_mediaSystem)
        m_mediaSystem->update(dt);
    if (m_timers)
        m_timers->update(dt);
    renderPass();
    if (m_splash && m_screenContext)
        m_splash->draw(*m_screenContext, dt);

    const bool newFrame = m_screenContext && m_screenContext->newFrame();
    if (m_state == kStateStarting && newFrame) {
        setState(kStateRunning);
        if (m_splash)
            m_splash->startFadeOut();
    }
    // A running game whose frame hook ran but handed over no new picture
    // skips the swap.
    if (m_screenContext && m_screenContext->owner() && m_state == kStateRunning)
        return newFrame || !onTickResult;
    return true;
}

void NativeContext::renderPass()
{
    // With a screen canvas, its 2D context is flushed and its texture handed
    // to the screen context here (a WebGL context hands its own picture over)
    // once the canvas service exists.
    if (m_screenContext)
        m_screenContext->present();
}

} // namespace ostrel
