// The frame tick of the runtime context.

#include "engine/runtime/NativeContext.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/input/TouchSystem.h"
#include "engine/render/canvas/CanvasRenderTarget.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/GLStateCache.h"
#include "engine/render/gl/OstrelSplash.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "engine/runtime/FpsBoard.h"
#include "engine/runtime/MediaSystem.h"
#include "engine/runtime/Timers.h"
#include "engine/script/ScriptEngine.h"
#include "engine/storage/LocalStorage.h"

#include <GLES2/gl2.h>

namespace ostrel {

void NativeContext::restoreScreenBindings()
{
    // The host may have bound its own framebuffer since the last frame: bind
    // the one this context's cache records (a cached bind would skip it as
    // unchanged), then force the owner's viewport and scissor. Framebuffer
    // names belong to one GL context: a WebGL canvas's child context may be
    // the current one now, and must not get the screen's name bound.
    m_screenContext->makeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, m_screenContext->stateCache().framebuffer);
    m_screenContext->applyViewportAndScissor(true);
}

void NativeContext::beginFrame()
{
    if (!m_started || !m_screenContext)
        return;
    restoreScreenBindings();
    m_screenContext->setNewFrame(false);
}

void NativeContext::runCompletionsBetweenFrames()
{
    if (!m_started || m_reloadRequested || !m_taskSystem)
        return;
    // A completion may draw. The new-frame flag stays as the last frame left
    // it: no frame begins here.
    if (m_screenContext)
        restoreScreenBindings();
    m_taskSystem->runCompletions();
}

bool NativeContext::tick(float dt)
{
    ++m_frameNumber;
    // The localStorage changes of the last frame (and of the completions run
    // since) go to the disk now, after the write of the frame before them.
    LocalStorage::writeCurrentFrameChanges();
    if (m_touchSystem)
        m_touchSystem->flushMoves();
    // The board's per-frame update (and the one-time game-started report)
    // comes before this frame's script work, so the board shows the frame
    // that was measured last.
    DARIzuduRaz::update(*this);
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
        m_timers->update();
    renderPass(onTickResult);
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

bool NativeContext::keepsLastPicture(CanvasRenderingContext2D& context, bool frameCallbacksRan)
{
    // Setting a canvas's size clears its picture, and a page that does so
    // from a timer draws again in its next frame callbacks. This tick runs
    // those callbacks before the timers and then presents, where a browser
    // runs them between the two: the cleared picture would show for one
    // frame. The screen keeps its last picture instead until the page draws
    // into the canvas, or until a later tick's frame callbacks have left it
    // cleared, which then shows as the page meant it. Only a canvas the
    // screen showed before has a last picture.
    const bool shownBefore = m_screenContext && m_screenContext->owner() == &context && m_screenContext->drawingBuffer();
    if (!context.awaitsDrawingAfterReset() || !shownBefore) {
        m_lastPictureKeptSince = 0;
        return false;
    }
    if (m_lastPictureKeptSince == 0) {
        m_lastPictureKeptSince = m_frameNumber;
        return true;
    }
    if (m_lastPictureKeptSince != m_frameNumber && frameCallbacksRan) {
        m_lastPictureKeptSince = 0;
        context.acceptClearedPicture();
        return false;
    }
    return true;
}

void NativeContext::renderPass(bool frameCallbacksRan)
{
    replaceDepartedScreenCanvas();
    // A WebGL canvas that took the free screen without being the screen
    // canvas hands its picture over too.
    RenderingContext* owner = m_screenContext ? m_screenContext->owner() : nullptr;
    const bool screenCanvasHasContext = m_screenCanvas && m_screenCanvas->renderingContext();
    if (owner && owner->kind() == RenderingContextKind::kWebGL && owner->canvas() && !screenCanvasHasContext)
        static_cast<WebGLRenderingContext*>(owner)->handOverPicture();
    if (HTMLCanvasElement* canvas = m_screenCanvas.get()) {
        if (!canvas->isAddedToDocument())
            canvas->onAddToDocument();
        RenderingContext* context = canvas->renderingContext();
        // A screen canvas without a context has no picture to present.
        if (!context)
            return;
        // A WebGL canvas hands over its picture every frame too, so the
        // screen keeps it while the page draws nothing new.
        if (context->kind() == RenderingContextKind::kWebGL)
            static_cast<WebGLRenderingContext*>(context)->handOverPicture();
        if (context->kind() == RenderingContextKind::k2d) {
            auto* context2d = static_cast<CanvasRenderingContext2D*>(context);
            // Nothing is presented: the screen's framebuffer still holds the
            // last picture, and the canvas's target is left untouched until
            // the page draws.
            if (keepsLastPicture(*context2d, frameCallbacksRan))
                return;
            context2d->flush();
            if (m_screenContext) {
                m_screenContext->setOwner(context);
                const CanvasRenderTarget& target = context2d->renderTarget();
                m_screenContext->setDrawingBufferTexture(context2d->textureId(), true, target.width(), target.height());
            }
        }
    }
    if (m_screenContext) {
        // The splash draws over the picture the GL way up.
        m_screenContext->setFirstRowOnTopAllowed(!(m_splash && m_splash->showing()));
        m_screenContext->present();
    }
}

} // namespace ostrel
