#pragma once

#include "os/host/FramePresenter.h"
#include "os/ui/ScreenCompositor.h"

namespace host {

// Lays the view layer's windows (the game's root view with the FPS board,
// anything the host shows) over each game frame, on an opaque screen.
//
// Thread: main thread, from the host's refresh.
class UiOverlay final : public OverlayCompositor {
public:
    // `scale` is the screen's pixels per point.
    explicit UiOverlay(double scale)
        : m_scale(scale)
    {
    }

    // The game presents every frame it draws, so the windows are drawn with
    // each game frame rather than on their own.
    bool needsComposite() const override { return false; }
    void composite(gl::RgbaImage& screen) override;

private:
    double m_scale;
    ui::ScreenCompositor m_compositor;
};

} // namespace host
