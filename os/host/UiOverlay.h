#pragma once

#include "os/host/FramePresenter.h"
#include "os/ui/ScreenCompositor.h"

#include <cstdint>

namespace host {

// Lays the view layer's windows (the game's root view with the FPS board,
// the SDKs' pages, notices and toasts) over the game's frame, on an opaque
// screen. The windows are drawn with every game frame, and on their own
// whenever their picture changed or something on them moves, so a notice
// shows before the game draws anything while an idle screen is not drawn
// again (ui::ScreenChanges).
//
// Thread: main thread, from the host's refresh.
class UiOverlay final : public OverlayCompositor {
public:
    // `scale` is the screen's pixels per point.
    explicit UiOverlay(double scale)
        : m_scale(scale)
    {
    }

    bool needsComposite() const override;
    void composite(gl::RgbaImage& screen) override;
    void skipComposite() override;

private:
    double m_scale;
    ui::ScreenCompositor m_compositor;
    // The view layer's change count when the windows were last drawn; 0
    // before the first time, which the count never is.
    uint64_t m_drawnGeneration = 0;
};

} // namespace host
