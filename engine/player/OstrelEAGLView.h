#pragma once

#include "os/ui/View.h"

#include <functional>

namespace gl {
class FrameSink;
}

namespace ostrel {

class EAGLContextScope;
class NativeContext;
class TouchEventList;
class TouchSystem;

// The game's GL view: its layer is where the screen GL context's colour
// renderbuffer gets its storage and presents to. On every layout it sizes the
// screen context's renderbuffers to the view's pixels; a rotation (both sides
// change) updates the stage's view metrics and tells the script "onResize".
//
// Thread: main thread only. Made with std::make_shared like every view.
class OstrelEAGLView : public ui::View {
public:
    // Told the view's rectangle in its window after each layout that sized the
    // renderbuffers, so the host can place the presented frame on the screen.
    using PlacementHandler = std::function<void(const ui::Rect& windowRect)>;

    // Content scale = the main screen's scale; no runtime context; available;
    // multiple touch enabled.
    explicit OstrelEAGLView(const ui::Rect& frame);

    // The view's size in pixels: content scale × bounds, truncated.
    int getWidth() const;
    int getHeight() const;

    void setFrame(const ui::Rect& frame) override;
    void layoutSubviews() override;
    // Not available any more and no runtime context: layouts stop touching GL.
    void destroy();

    // The runtime context the view serves; not owned (the player owns it).
    void setContext(NativeContext* context) { m_nctx = context; }
    NativeContext* context() const { return m_nctx; }
    bool isAvailable() const { return m_available; }
    // The player's context switch, bracketing the view's GL work; not owned.
    void setContextScope(EAGLContextScope* scope) { m_scope = scope; }
    // Where presented frames go (the layer's drawable sink); not owned, it must
    // outlive the screen GL contexts that present into it. Null keeps frames
    // in GL only.
    void setDrawableSink(gl::FrameSink* sink) { m_sink = sink; }
    void setPlacementHandler(PlacementHandler handler) { m_placementHandler = std::move(handler); }

    // Hand the touches, in view pixels, to the runtime's touch system inside
    // the engine's GL context; nothing without a runtime or touch system.
    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

private:
    void setupRenderbuffers();
    void updateViewMetrics();
    void forwardTouches(const ui::TouchSet& touches, void (TouchSystem::*operation)(const TouchEventList&));

    NativeContext* m_nctx = nullptr;
    bool m_available = true;
    EAGLContextScope* m_scope = nullptr;
    gl::FrameSink* m_sink = nullptr;
    PlacementHandler m_placementHandler;
};

} // namespace ostrel
