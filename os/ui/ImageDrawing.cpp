#include "os/ui/ImageDrawing.h"

#include "os/ui/CairoHandles.h"

namespace ui {

void drawImage(cairo_t* cr, const Image& image, const Rect& target, const Color& tint)
{
    if (target.isEmpty() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0)
        return;
    CairoStateScope state(cr);
    cairo_rectangle(cr, target.minX(), target.minY(), target.width(), target.height());
    cairo_clip(cr);
    cairo_translate(cr, target.minX(), target.minY());
    cairo_scale(cr, target.width() / image.pixelWidth(), target.height() / image.pixelHeight());
    CairoPatternPtr pattern(cairo_pattern_create_for_surface(image.cairoSurface()));
    cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
    // Pixels beyond the edges repeat the edge, so a stretched image has no
    // faded border.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    if (image.renderingMode() == ImageRenderingMode::AlwaysTemplate) {
        cairo_set_source_rgba(cr, tint.red, tint.green, tint.blue, tint.alpha);
        cairo_mask(cr, pattern.get());
        return;
    }
    cairo_set_source(cr, pattern.get());
    cairo_paint(cr);
}

} // namespace ui
