#include "engine/player/OstrelEAGLView.h"

#include "engine/base/Log.h"
#include "engine/base/StageMetrics.h"
#include "engine/input/TextInput.h"
#include "engine/input/TouchSystem.h"
#include "engine/render/gl/EAGLContextScope.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "engine/runtime/NativeContext.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptValue.h"
#include "os/gl/Drawable.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"

namespace ostrel {

OstrelEAGLView::OstrelEAGLView(const ui::Rect& frame)
    : ui::View(frame)
{
    setContentScaleFactor(ui::Screen::mainScreen().nativeScale());
    setMultipleTouchEnabled(true);
}

int OstrelEAGLView::getWidth() const
{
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
    ui::View::setFrame(frame);
    // Only a rotation (both sides change) resizes the stage; a view that only
    // grows or shrinks in one direction keeps its metrics.
    const bool widthChanged = static_cast<int>(frame.width()) != static_cast<int>(old.width());
    const bool heightChanged = static_cast<int>(frame.height()) != static_cast<int>(old.height());
    if (!m_nctx || !widthChanged || !heightChanged)
        return;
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
    auto* screen = dynamic_cast<ScreenGLContext*>(m_nctx->screenContext());
    if (!screen || !screen->isValid())
        return;
    // The colour storage gets the drawable's size, the depth-stencil buffer
    // follows it, and the screen knows its framebuffer's size.
    if (!screen->setDrawable(gl::Drawable { getWidth(), getHeight(), m_sink }))
        logMessage(kLogError, "set render buffer failed");
    cachedBindFramebuffer(GL_FRAMEBUFFER, screen->defaultFramebuffer());
}

void OstrelEAGLView::destroy()
{
    m_available = false;
    m_nctx = nullptr;
}

namespace {

// Fills `list` from the touch set: each touch's identity, its location in
// `view` in pixels (points times `scale`) and its timestamp.
void fillTouchList(TouchEventList& list, const ui::TouchSet& touches, const ui::View* view, double scale)
{
    list.allocate(static_cast<int>(touches.size()));
    for (int i = 0; i < list.count(); ++i) {
        const ui::Touch& touch = *touches[static_cast<size_t>(i)];
        const ui::Point location = touch.locationInView(view);
        list.touches[i] = &touch;
        list.xs[i] = static_cast<float>(location.x * scale);
        list.ys[i] = static_cast<float>(location.y * scale);
        list.timestamps[i] = touch.timestamp();
    }
}

} // namespace

void OstrelEAGLView::forwardTouches(const ui::TouchSet& touches, void (TouchSystem::*operation)(const TouchEventList&))
{
    TouchSystem* system = m_nctx ? m_nctx->touchSystem() : nullptr;
    if (!system)
        return;
    TouchEventList list;
    fillTouchList(list, touches, this, contentScaleFactor());
    if (m_scope) {
        EngineContextBracket bracket(*m_scope);
        (system->*operation)(list);
    } else {
        (system->*operation)(list);
    }
}

// A touch on the game ends box editing: the runtime's text input hides unless
// it is the keyboard bar, which stays until its own editing ends.
void OstrelEAGLView::touchesBegan(const ui::TouchSet& touches, const ui::Event*)
{
    if (m_nctx && m_nctx->touchSystem()) {
        TextInput* textInput = m_nctx->textInput();
        if (textInput && textInput->kind() != TextInput::kKeyboardBar)
            textInput->hide();
    }
    forwardTouches(touches, &TouchSystem::touchesBegan);
}

void OstrelEAGLView::touchesMoved(const ui::TouchSet& touches, const ui::Event*)
{
    forwardTouches(touches, &TouchSystem::touchesMoved);
}

void OstrelEAGLView::touchesEnded(const ui::TouchSet& touches, const ui::Event*)
{
    forwardTouches(touches, &TouchSystem::touchesEnded);
}

void OstrelEAGLView::touchesCancelled(const ui::TouchSet& touches, const ui::Event*)
{
    forwardTouches(touches, &TouchSystem::touchesCancelled);
}

} // namespace ostrel
