/*
 * Redraws images and views into new bitmaps. drawImage handles the surface, the scaling to points
 * and the conversion to pixels, and its callers supply only a drawing in points. paintImage is the
 * step that resizing and rotation share: it stretches an image over a given box. The single-colour
 * image needs no drawing and comes straight from ui::Image.
 */
#include "platform/core/HVImage.h"

#include "os/ui/Screen.h"
#include "os/ui/Surface.h"
#include "os/ui/ViewRenderer.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Draws into a clear picture of size points at scale; the drawing sees a
// context in points.
std::shared_ptr<const ui::Image> drawImage(ui::Size size, double scale,
    const std::function<void(cairo_t*)>& draw)
{
    // Rounding up keeps a partly covered last pixel: 33.5 points at scale 3 are 100.5 pixels, so
    // 101.
    const int width = static_cast<int>(std::ceil(size.width * scale));
    const int height = static_cast<int>(std::ceil(size.height * scale));
    if (width <= 0 || height <= 0)
        return nullptr;
    ui::Surface surface(width, height);
    if (!surface.isValid())
        return nullptr;
    {
        // The inner scope ends the context before the surface is flushed and its pixels are read.
        ui::CairoPtr context = surface.createContext();
        cairo_scale(context.get(), scale, scale);
        draw(context.get());
    }
    cairo_surface_flush(surface.cairoSurface());
    ui::RgbaBuffer pixels = surface.toRgba(ui::AlphaFormat::Straight);
    return ui::Image::imageWithPixels(pixels.width, pixels.height, std::move(pixels.bytes), scale);
}

void paintImage(cairo_t* cr, const ui::Image& image, double width, double height)
{
    // An image without width or height would make the scale below divide by zero, so it paints
    // nothing.
    const ui::Size own = image.size();
    if (own.width <= 0 || own.height <= 0)
        return;
    cairo_save(cr);
    // This scale fits the image's points to the box; the next one turns its pixels into points, as
    // Cairo paints a source surface by pixel. A 40-point image at scale 2 is 80 pixels wide: for a
    // 20-point box, 80 × 0.5 × 0.5 gives 20.
    cairo_scale(cr, width / own.width, height / own.height);
    cairo_scale(cr, 1 / image.scale(), 1 / image.scale());
    cairo_set_source_surface(cr, image.cairoSurface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

} // namespace

std::shared_ptr<const ui::Image> hv_imageResizeTo(const ui::Image& image, ui::Size size)
{
    return drawImage(size, ui::Screen::mainScreen().scale(),
        [&](cairo_t* cr) { paintImage(cr, image, size.width, size.height); });
}

std::shared_ptr<const ui::Image> hv_imageWithView(ui::View& view, ui::Size size)
{
    return drawImage(size, ui::Screen::mainScreen().scale(), [&](cairo_t* cr) {
        // The renderer draws in the superview's coordinates.
        const ui::Point origin = view.frame().origin;
        cairo_translate(cr, -origin.x, -origin.y);
        // Pending layout must be applied before drawing, or subviews would appear at their old
        // frames.
        view.layoutIfNeeded();
        ui::ViewRenderer::drawView(cr, view);
    });
}

std::shared_ptr<const ui::Image> hv_imageWithColor(const ui::Color& color)
{
    return ui::Image::imageWithColor(color, { 1, 1 }, 1);
}

std::shared_ptr<const ui::Image> hv_imageRotation(const ui::Image& image, int orientation)
{
    const ui::Size own = image.size();
    const bool sideways = orientation == 2 || orientation == 3;
    const ui::Size size = sideways ? ui::Size { own.height, own.width } : own;
    // Scale 1 means one pixel per point: a 40-point image at scale 2 goes from 80 pixels a side to
    // 40.
    return drawImage(size, 1, [&](cairo_t* cr) {
        // Cairo applies the latest transform to the drawing first: the image's centre moves to the
        // origin, the image turns there, then it moves to the centre of the canvas. Positive
        // angles turn clockwise because y points down.
        cairo_translate(cr, size.width / 2, size.height / 2);
        if (orientation == 1)
            cairo_rotate(cr, std::numbers::pi);
        else if (orientation == 2)
            cairo_rotate(cr, -std::numbers::pi / 2);
        else if (orientation == 3)
            cairo_rotate(cr, std::numbers::pi / 2);
        cairo_translate(cr, -own.width / 2, -own.height / 2);
        paintImage(cr, image, own.width, own.height);
    });
}
