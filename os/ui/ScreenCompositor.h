#pragma once

#include "os/ui/Surface.h"

#include <cstdint>
#include <memory>

namespace ui {

// A rectangle of pixels: [x, x + width) x [y, y + height).
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// Lays the application's windows over the screen's picture, once per shown
// frame. It keeps its drawing surface from frame to frame and only touches
// the pixels the windows cover, so a screen whose windows show nothing costs
// one pass over the picture and no allocation proportional to the screen.
//
// The windows' picture is kept, too: while the view layer reports no change
// (ScreenChanges), nothing moves by itself and no blurring view took in the
// picture under the windows, the next frame lays the kept picture over the
// new screen instead of drawing the windows again.
//
// Thread: main thread, like all drawing of the view layer.
class ScreenCompositor {
public:
    ScreenCompositor();
    ~ScreenCompositor();
    ScreenCompositor(const ScreenCompositor&) = delete;
    ScreenCompositor& operator=(const ScreenCompositor&) = delete;

    // Makes the screen opaque (what the picture left transparent shows the
    // black behind it), then draws every visible window, lowest level first,
    // at `scale` pixels per point, "over" it. `rgba` is width x height RGBA
    // pixels, rows top first, no padding. Nothing happens for a size or scale
    // that is not positive.
    void composite(uint8_t* rgba, int width, int height, double scale);

    // The pixels the windows covered at the last composite (empty when they
    // showed nothing).
    const PixelBox& lastCoveredBox() const { return m_covered; }
    // Whether the last composite laid the kept picture instead of drawing
    // the windows.
    bool lastCompositeReusedPicture() const { return m_reused; }

private:
    bool ensureSurface(int width, int height);
    bool keptPictureHolds(int width, int height, double scale) const;
    void drawWindows(const uint8_t* rgba, int width, int height, double scale);

    std::unique_ptr<Surface> m_surface;
    PixelBox m_covered;
    bool m_reused = false;
    // What the kept picture (m_surface within m_covered) was drawn for; it
    // may be shown again only while all of it still holds.
    bool m_pictureKept = false;
    uint64_t m_keptGeneration = 0;
    double m_keptScale = 0;
    int m_keptWidth = 0;
    int m_keptHeight = 0;
};

} // namespace ui
