/*
 * Keeps the screen's GL storage matched to the view and passes size changes on. A layout pass
 * binds the view's drawable to the colour renderbuffer, gives the depth-stencil buffer the same
 * pixel size and then reports the view's placement. A frame change on both sides refreshes the
 * stage metrics and calls onResize on the core object. Both paths need the native context, so
 * destroy() silences them by clearing it.
 */
#include "engine/runtime/OstrelEAGLView.h"

#include "engine/render/GLCalls.h"
#include "engine/render/ScreenGLContext.h"
#include "engine/runtime/EAGLContextScope.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/ScriptObject.h"
#include "engine/runtime/ScriptValue.h"
#include "engine/runtime/StageMetrics.h"
#include "engine/services/Log.h"
#include "os/gl/Drawable.h"
#include "os/gl/GLContextEGL.h"
#include "os/ui/Screen.h"

#include <GLES2/gl2ext.h>

namespace ostrel {

OstrelEAGLView::OstrelEAGLView(const ui::Rect& frame)
    : ui::View(frame)
{
    setContentScaleFactor(ui::Screen::mainScreen().nativeScale());
    setMultipleTouchEnabled(true);
}

int OstrelEAGLView::getWidth() const
{
    // Bounds are in points and the cast drops the fraction: at scale 3, a width of 375.5 gives
    // 1126.5 and so 1126 pixels.
    return static_cast<int>(contentScaleFactor() * bounds().width());
}

int OstrelEAGLView::getHeight() const
{
    return static_cast<int>(contentScaleFactor() * bounds().height());
}

void OstrelEAGLView::setFrame(const ui::Rect& frame)
{
    const ui::Rect old = this->frame();
    if (frame == old)
        return;
    // The base class must take the frame first, because updateViewMetrics() reads it back through
    // frame().
    ui::View::setFrame(frame);
    // Only a rotation (both sides change) resizes the stage; a view that only
    // grows or shrinks in one direction keeps its metrics.
    const bool widthChanged = static_cast<int>(frame.width()) != static_cast<int>(old.width());
    // Sides are compared in whole points. 375x667 to 667x375 passes, 375x667 to 375x600 stops
    // below, and a change from 375.2 to 375.8 counts as none.
    const bool heightChanged = static_cast<int>(frame.height()) != static_cast<int>(old.height());
    if (!m_nctx || !widthChanged || !heightChanged)
        return;
    // The metrics are renewed before the script is called, so an onResize listener already works
    // with the new ones. It receives points, not pixels.
    updateViewMetrics();
    if (ScriptObject* core = m_nctx->coreObject())
        core->callMethodWithInts("onResize", static_cast<int>(frame.width()), static_cast<int>(frame.height()));
}

void OstrelEAGLView::updateViewMetrics()
{
    const ui::Rect frame = this->frame();
    setViewSize(static_cast<float>(frame.width()), static_cast<float>(frame.height()),
        static_cast<float>(contentScaleFactor()));
}

void OstrelEAGLView::layoutSubviews()
{
    const ui::Rect frame = this->frame();
    if (!m_available || !m_nctx || frame.isEmpty())
        return;
    if (m_scope) {
        // The bracket lasts only to the end of this block, so the placement handler below runs
        // after it has closed.
        EngineContextBracket bracket(*m_scope);
        setupRenderbuffers();
    } else {
        setupRenderbuffers();
    }
    if (m_placementHandler)
        m_placementHandler(convertRect(bounds(), nullptr));
}

void OstrelEAGLView::setupRenderbuffers()
{
    // The cast gives null both for a missing screen context and for one of another type, and the
    // buffers then stay untouched.
    auto* screen = dynamic_cast<ScreenGLContext*>(m_nctx->screenContext());
    if (!screen || !screen->isValid())
        return;
    screen->makeCurrent();
    cachedBindFramebuffer(GL_FRAMEBUFFER, screen->defaultFramebuffer());
    // Storage calls act on the bound renderbuffer, so the colour buffer must be bound here and the
    // depth buffer only after the drawable has been attached.
    cachedBindRenderbuffer(GL_RENDERBUFFER, screen->colorRenderbuffer());
    const gl::Drawable drawable { getWidth(), getHeight(), m_sink };
    if (!screen->eaglContext()->renderbufferStorageFromDrawable(GL_RENDERBUFFER, drawable))
        logMessage(kLogError, "set render buffer failed");
    // The colour storage has the drawable's size; the depth-stencil buffer
    // follows it.
    cachedBindRenderbuffer(GL_RENDERBUFFER, screen->depthRenderbuffer());
    cachedRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, drawable.pixelWidth, drawable.pixelHeight);
    // OpenGL ES 2.0 has no combined attachment point, so the one packed buffer is attached twice,
    // for depth and for stencil.
    cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, screen->depthRenderbuffer());
    cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, screen->depthRenderbuffer());
    const GLenum status = cachedCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        logMessage(kLogError, "Failed to make complete framebuffer object 0x%X", status);
}

void OstrelEAGLView::destroy()
{
    m_available = false;
    m_nctx = nullptr;
}

// The engine's touch system is not part of this runtime yet: without one the
// view hands touches to nobody, as the runtime context's checks would.
void OstrelEAGLView::touchesBegan(const ui::TouchSet&, const ui::Event*) { }
void OstrelEAGLView::touchesMoved(const ui::TouchSet&, const ui::Event*) { }
void OstrelEAGLView::touchesEnded(const ui::TouchSet&, const ui::Event*) { }
void OstrelEAGLView::touchesCancelled(const ui::TouchSet&, const ui::Event*) { }

} // namespace ostrel
