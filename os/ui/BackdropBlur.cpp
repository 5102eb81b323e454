#include "os/ui/BackdropBlur.h"

#include "os/ui/Application.h"
#include "os/ui/LayerAnimation.h"
#include "os/ui/View.h"
#include "os/ui/ViewRenderer.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace ui {
namespace {

std::optional<ScreenUnderlay> g_screenPass;
bool g_screenPassTookInUnderlay = false;
bool g_drawingBackdrop = false;

// Maps the view's bounds coordinates to its superview's, as the renderer
// places the view (its centre, transform and shown turn).
cairo_matrix_t placement(const View& view)
{
    const Rect bounds = view.bounds();
    cairo_matrix_t matrix;
    cairo_matrix_init_translate(&matrix, -(bounds.origin.x + bounds.size.width / 2),
        -(bounds.origin.y + bounds.size.height / 2));
    const AffineTransform t = presentationTransform(view);
    const cairo_matrix_t turn { t.a, t.b, t.c, t.d, t.tx, t.ty };
    cairo_matrix_multiply(&matrix, &matrix, &turn);
    const Point center = view.center();
    cairo_matrix_t move;
    cairo_matrix_init_translate(&move, center.x, center.y);
    cairo_matrix_multiply(&matrix, &matrix, &move);
    return matrix;
}

// The smallest rectangle holding rect mapped by matrix.
Rect mappedBox(const cairo_matrix_t& matrix, const Rect& rect)
{
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Point corner : { Point { rect.minX(), rect.minY() }, Point { rect.maxX(), rect.minY() },
             Point { rect.minX(), rect.maxY() }, Point { rect.maxX(), rect.maxY() } }) {
        double x = corner.x, y = corner.y;
        cairo_matrix_transform_point(&matrix, &x, &y);
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// The underlay's pixels taking every step-th one each way, as a premultiplied
// Cairo surface; the blur that follows hides what the sampling skips.
CairoSurfacePtr sampledUnderlay(const ScreenUnderlay& underlay, int step)
{
    const int width = (underlay.width + step - 1) / step;
    const int height = (underlay.height + step - 1) / step;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    uint8_t* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const bool straight = underlay.format == AlphaFormat::Straight;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = underlay.rgba + static_cast<size_t>(y) * step * underlay.width * 4;
        auto* out = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x, in += step * 4) {
            uint32_t r = in[0], g = in[1], b = in[2];
            const uint32_t a = in[3];
            if (straight) {
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            out[x] = a << 24 | r << 16 | g << 8 | b;
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Draws, in cr's user space of screen (or root superview) points, what lies
// under `view`.
void drawBelow(cairo_t* cr, View& view, View& root, int underlayStep)
{
    if (!g_screenPass) {
        ViewRenderer::drawViewBelow(cr, root, view);
        return;
    }
    const ScreenUnderlay& underlay = *g_screenPass;
    if (underlay.rgba && underlay.width > 0 && underlay.height > 0) {
        if (CairoSurfacePtr picture = sampledUnderlay(underlay, underlayStep)) {
            CairoStateScope state(cr);
            cairo_scale(cr, underlay.points.width / underlay.width * underlayStep,
                underlay.points.height / underlay.height * underlayStep);
            cairo_set_source_surface(cr, picture.get(), 0, 0);
            cairo_paint(cr);
        }
    }
    for (const std::shared_ptr<Window>& window : Application::shared().windows()) {
        if (ViewRenderer::drawViewBelow(cr, *window, view))
            break;
    }
}

// One box pass of radius r along n pixels of 4 bytes, `step` bytes apart.
void boxPass(uint8_t* line, int n, size_t step, int r, std::vector<uint8_t>& copy)
{
    copy.resize(static_cast<size_t>(n) * 4);
    for (int i = 0; i < n; ++i)
        std::copy_n(line + i * step, 4, copy.data() + i * 4);
    const auto at = [&](int i, int channel) { return copy[std::clamp(i, 0, n - 1) * 4 + channel]; };
    const uint32_t width = 2 * r + 1;
    for (int channel = 0; channel < 4; ++channel) {
        uint32_t sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += at(i, channel);
        for (int i = 0; i < n; ++i) {
            line[i * step + channel] = static_cast<uint8_t>((sum + width / 2) / width);
            sum += at(i + r + 1, channel);
            sum -= at(i - r, channel);
        }
    }
}

} // namespace

ScreenPassScope::ScreenPassScope(const ScreenUnderlay& underlay)
{
    g_screenPass = underlay;
    g_screenPassTookInUnderlay = false;
}

ScreenPassScope::~ScreenPassScope()
{
    g_screenPass.reset();
    g_screenPassTookInUnderlay = false;
}

bool ScreenPassScope::tookInUnderlay() const
{
    return g_screenPassTookInUnderlay;
}

void blurPixels(uint8_t* data, int width, int height, int stride, double sigma)
{
    // Three passes of a box of width 2r + 1 add up to a variance of r(r + 1).
    const int r = static_cast<int>(std::lround((std::sqrt(1 + 4 * sigma * sigma) - 1) / 2));
    if (r < 1 || width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> copy;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y)
            boxPass(data + static_cast<size_t>(y) * stride, width, 4, r, copy);
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (int x = 0; x < width; ++x)
            boxPass(data + static_cast<size_t>(x) * 4, height, stride, r, copy);
    }
}

bool paintBlurredBackdrop(cairo_t* cr, View& view, double radius)
{
    if (g_drawingBackdrop || !(radius > 0))
        return false;
    // Counted before any early answer below: whether this view shows a
    // backdrop may itself change with what lies under it.
    if (g_screenPass)
        g_screenPassTookInUnderlay = true;
    // The view's bounds to the coordinates its top view is drawn in: the
    // screen's for a window.
    cairo_matrix_t toScene = placement(view);
    View* root = &view;
    while (root->superview()) {
        root = root->superview();
        const cairo_matrix_t up = placement(*root);
        cairo_matrix_multiply(&toScene, &toScene, &up);
    }
    cairo_matrix_t sceneToDevice = toScene;
    if (cairo_matrix_invert(&sceneToDevice) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_matrix_t viewToDevice;
    cairo_get_matrix(cr, &viewToDevice);
    cairo_matrix_multiply(&sceneToDevice, &sceneToDevice, &viewToDevice);
    const double pixelsPerPoint
        = std::sqrt(std::abs(sceneToDevice.xx * sceneToDevice.yy - sceneToDevice.xy * sceneToDevice.yx));
    const double sigma = radius * pixelsPerPoint;
    if (!(sigma > 0) || !std::isfinite(sigma))
        return false;

    // The device pixels to draw: the shown part of the view and as far
    // around it as the blur reaches, within the scene.
    double clipX0, clipY0, clipX1, clipY1;
    cairo_clip_extents(cr, &clipX0, &clipY0, &clipX1, &clipY1);
    const Rect shown = view.bounds().intersection(Rect(clipX0, clipY0, clipX1 - clipX0, clipY1 - clipY0));
    if (shown.isEmpty())
        return false;
    const Rect scene = g_screenPass ? Rect(Point {}, g_screenPass->points) : root->frame();
    const double reach = 3 * sigma;
    const Rect wanted = mappedBox(viewToDevice, shown).insetBy(-reach, -reach).intersection(mappedBox(sceneToDevice, scene));
    if (wanted.isEmpty())
        return false;
    const double left = std::floor(wanted.minX());
    const double top = std::floor(wanted.minY());
    // Each picture pixel stands for `step` device pixels each way, so the
    // blur runs over a few pixels of radius whatever the style asks.
    const int step = std::max(1, static_cast<int>(sigma / 3));
    // Whole picture pixels only: a last one that reached past the scene would
    // be partly transparent, and the blur would spread that transparency
    // over the picture, letting the sharp scene show through everywhere. The
    // few device pixels left over at the far edges take the edge's colour
    // (the picture is painted padded).
    Surface picture(std::max(1, static_cast<int>(std::floor((std::ceil(wanted.maxX()) - left) / step))),
        std::max(1, static_cast<int>(std::floor((std::ceil(wanted.maxY()) - top) / step))));
    if (!picture.isValid())
        return false;
    {
        CairoPtr pc = picture.createContext();
        cairo_scale(pc.get(), 1.0 / step, 1.0 / step);
        cairo_translate(pc.get(), -left, -top);
        cairo_transform(pc.get(), &sceneToDevice);
        const int underlayStep = g_screenPass && g_screenPass->points.width > 0
            ? std::max(1, static_cast<int>(step * g_screenPass->width / g_screenPass->points.width / pixelsPerPoint))
            : 1;
        g_drawingBackdrop = true;
        drawBelow(pc.get(), view, *root, underlayStep);
        g_drawingBackdrop = false;
    }
    cairo_surface_t* pixels = picture.cairoSurface();
    cairo_surface_flush(pixels);
    blurPixels(cairo_image_surface_get_data(pixels), picture.width(), picture.height(),
        cairo_image_surface_get_stride(pixels), sigma / step);
    cairo_surface_mark_dirty(pixels);

    CairoStateScope state(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, left, top);
    cairo_scale(cr, step, step);
    cairo_set_source_surface(cr, pixels, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    return true;
}

} // namespace ui
