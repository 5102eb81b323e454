#pragma once

#include "os/ui/BackdropBlur.h"
#include "os/ui/Surface.h"

#include <string>

namespace ui {

// Draws the application's windows as the screen shows them, for the host to
// lay over the game's frame and for screen snapshots. Main thread.
class ScreenRenderer {
public:
    // Lays out and draws every visible window of the application, lowest
    // level first, into a new surface of width × height pixels at scale
    // pixels per point. The surface starts as the background (stretched to
    // its size) when one is given, transparent otherwise. An invalid size or
    // scale gives an invalid surface.
    static Surface renderScreenSurface(int width, int height, double scale, const RgbaBuffer* background = nullptr);
    // The windows alone, as RGBA in the asked format: premultiplied by
    // default, ready to blend "over" the game's frame.
    static RgbaBuffer renderScreen(int width, int height, double scale, AlphaFormat format = AlphaFormat::Premultiplied);
    // Lays out and draws every visible window, lowest level first, into cr
    // (screen points to the surface's pixels by scale). Blurring views take
    // in the underlay, the picture under the windows; without one the
    // screen's size is the main screen's. Answers whether a blurring view
    // took in what lies under it, so that the picture follows the underlay.
    static bool drawWindows(cairo_t* cr, double scale, const ScreenUnderlay& underlay = {});
    // renderScreenSurface written as PNG; false (and a log line) on failure.
    [[nodiscard]] static bool snapshotScreenPNG(const std::string& path, int width, int height, double scale,
        const RgbaBuffer* background = nullptr);
};

} // namespace ui
