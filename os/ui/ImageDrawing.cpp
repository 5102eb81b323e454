#include "os/ui/ImageDrawing.h"

#include "os/ui/CairoHandles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace ui {

namespace {

// Paints the source rectangle (image pixels) of the image over target.
void drawImagePart(cairo_t* cr, const Image& image, const Rect& source, const Rect& target, const Color& tint)
{
    if (target.isEmpty() || source.isEmpty())
        return;
    CairoStateScope state(cr);
    cairo_rectangle(cr, target.minX(), target.minY(), target.width(), target.height());
    cairo_clip(cr);
    cairo_translate(cr, target.minX(), target.minY());
    cairo_scale(cr, target.width() / source.width(), target.height() / source.height());
    // A part of the image is drawn from a surface of that part alone, so the
    // filter and the padded edges never reach into the neighbouring parts.
    const bool whole = source.minX() == 0 && source.minY() == 0 && source.width() == image.pixelWidth()
        && source.height() == image.pixelHeight();
    CairoSurfacePtr part(whole ? nullptr
                               : cairo_surface_create_for_rectangle(image.cairoSurface(), source.minX(),
                                     source.minY(), source.width(), source.height()));
    CairoPatternPtr pattern(cairo_pattern_create_for_surface(whole ? image.cairoSurface() : part.get()));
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

// The three spans of one axis for a stretchable image: the two caps and the
// middle between them, in source pixels and in target points. Caps larger
// than the target together shrink in proportion, so they never overlap.
struct ImageSpans {
    std::array<double, 4> source;
    std::array<double, 4> target;
};

ImageSpans imageSpans(double sourcePixels, double scale, double capStart, double capEnd, double targetStart,
    double targetLength)
{
    const double startPixels = std::min(capStart * scale, sourcePixels);
    const double endPixels = std::min(capEnd * scale, sourcePixels - startPixels);
    double start = startPixels / scale;
    double end = endPixels / scale;
    if (start + end > targetLength && start + end > 0) {
        const double shrink = targetLength / (start + end);
        start *= shrink;
        end *= shrink;
    }
    return { { 0, startPixels, sourcePixels - endPixels, sourcePixels },
        { targetStart, targetStart + start, targetStart + targetLength - end, targetStart + targetLength } };
}

// Moves the seams between the parts of a stretchable image onto whole device
// pixels. Drawn at a fractional pixel, two neighbouring parts would each
// cover the seam's pixel only partly, and their antialiased edges together
// leave it short of opaque: a faint line of whatever lies beneath. The outer
// edges stay where the view puts them, as for any other image. Only a
// transform that keeps the axes apart can be snapped; under a rotation or a
// skew the seams stay as they are.
void snapSeams(cairo_t* cr, ImageSpans& columns, ImageSpans& rows)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (matrix.xy != 0 || matrix.yx != 0 || matrix.xx == 0 || matrix.yy == 0)
        return;
    // A surface with a device scale maps device units to more than one pixel.
    double pixelsX = 1;
    double pixelsY = 1;
    cairo_surface_get_device_scale(cairo_get_group_target(cr), &pixelsX, &pixelsY);
    const auto snapAxis = [](std::array<double, 4>& edges, double scale, double offset) {
        for (size_t i = 1; i < 3; ++i)
            edges[i] = std::clamp((std::round(edges[i] * scale + offset) - offset) / scale, edges[0], edges[3]);
        // A middle narrower than a pixel may not end before it starts.
        edges[2] = std::max(edges[1], edges[2]);
    };
    snapAxis(columns.target, matrix.xx * pixelsX, matrix.x0 * pixelsX);
    snapAxis(rows.target, matrix.yy * pixelsY, matrix.y0 * pixelsY);
}

} // namespace

void drawImage(cairo_t* cr, const Image& image, const Rect& target, const Color& tint)
{
    if (target.isEmpty() || image.pixelWidth() <= 0 || image.pixelHeight() <= 0)
        return;
    if (!image.isResizable()) {
        drawImagePart(cr, image, Rect(0, 0, image.pixelWidth(), image.pixelHeight()), target, tint);
        return;
    }
    const EdgeInsets& caps = image.capInsets();
    ImageSpans columns
        = imageSpans(image.pixelWidth(), image.scale(), caps.left, caps.right, target.minX(), target.width());
    ImageSpans rows
        = imageSpans(image.pixelHeight(), image.scale(), caps.top, caps.bottom, target.minY(), target.height());
    snapSeams(cr, columns, rows);
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 3; ++column) {
            const Rect source(columns.source[column], rows.source[row],
                columns.source[column + 1] - columns.source[column], rows.source[row + 1] - rows.source[row]);
            const Rect part(columns.target[column], rows.target[row],
                columns.target[column + 1] - columns.target[column], rows.target[row + 1] - rows.target[row]);
            drawImagePart(cr, image, source, part, tint);
        }
    }
}

} // namespace ui
