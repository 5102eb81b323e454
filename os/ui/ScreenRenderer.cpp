/*
 * Draws the application's windows through cairo, either into a fresh surface or into a context the
 * caller owns. The surface, RGBA and PNG entry points all end in drawWindows, which publishes the
 * underlay for the length of one pass while each visible window is laid out and drawn.
 */
#include "os/ui/ScreenRenderer.h"

#include "os/ui/Application.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewRenderer.h"
#include "os/ui/Window.h"

#include <cmath>

namespace ui {

Surface ScreenRenderer::renderScreenSurface(int width, int height, double scale, const RgbaBuffer* background)
{
    // Written as a negated comparison so that NaN is refused too; the division by scale below
    // relies on it.
    if (!(scale > 0) || !std::isfinite(scale))
        return Surface(0, 0);
    Surface surface(width, height);
    if (!surface.isValid())
        return surface;
    ScreenUnderlay underlay { .points = { width / scale, height / scale } };
    if (background && background->isValid()) {
        surface.drawBuffer(*background);
        // The underlay borrows the background's bytes at their own size, not the stretched copy,
        // so the background must outlive the drawing.
        underlay.rgba = background->bytes.data();
        underlay.width = background->width;
        underlay.height = background->height;
        underlay.format = background->format;
    }
    CairoPtr cr = surface.createContext();
    drawWindows(cr.get(), scale, underlay);
    return surface;
}

bool ScreenRenderer::drawWindows(cairo_t* cr, double scale, const ScreenUnderlay& underlay)
{
    ScreenUnderlay pass = underlay;
    if (pass.points.width <= 0 || pass.points.height <= 0)
        pass.points = Screen::mainScreen().bounds().size;
    // Must stay alive until the last window is drawn, since the result is read from it.
    ScreenPassScope scope(pass);
    cairo_scale(cr, scale, scale);
    for (const std::shared_ptr<Window>& window : Application::shared().windows()) {
        if (window->isHidden())
            continue;
        window->layoutIfNeeded();
        ViewRenderer::drawView(cr, *window);
    }
    return scope.tookInUnderlay();
}

RgbaBuffer ScreenRenderer::renderScreen(int width, int height, double scale, AlphaFormat format)
{
    return renderScreenSurface(width, height, scale).toRgba(format);
}

bool ScreenRenderer::snapshotScreenPNG(const std::string& path, int width, int height, double scale,
    const RgbaBuffer* background)
{
    return renderScreenSurface(width, height, scale, background).writePNG(path);
}

} // namespace ui
