#include "os/ui/ScreenCompositor.h"

#include "os/ui/ScreenChanges.h"
#include "os/ui/ScreenRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ui {
namespace {

void makeOpaque(uint8_t* rgba, size_t pixelCount)
{
    // Byte 3 of every pixel is alpha; a word at a time keeps the pass at
    // memory speed.
    for (size_t i = 0; i < pixelCount; ++i) {
        uint32_t pixel;
        std::memcpy(&pixel, rgba + i * 4, 4);
        pixel |= 0xFFu << 24;
        std::memcpy(rgba + i * 4, &pixel, 4);
    }
}

// The device pixels that the recorded drawing may touch, within the screen.
PixelBox inkBox(cairo_surface_t* recording, int width, int height)
{
    double x = 0, y = 0, w = 0, h = 0;
    cairo_recording_surface_ink_extents(recording, &x, &y, &w, &h);
    // Cairo answers negative sizes when it cannot bound what was recorded (a
    // group painted without a clip, say): that drawing may touch any pixel.
    if (w < 0 || h < 0 || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h))
        return { 0, 0, width, height };
    if (!(w > 0) || !(h > 0))
        return {};
    const double left = std::max(0.0, std::floor(x));
    const double top = std::max(0.0, std::floor(y));
    const double right = std::min(static_cast<double>(width), std::ceil(x + w));
    const double bottom = std::min(static_cast<double>(height), std::ceil(y + h));
    if (right <= left || bottom <= top)
        return {};
    return { static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
        static_cast<int>(bottom - top) };
}

// Premultiplied Cairo pixels (native-endian ARGB words) "over" the opaque
// RGBA screen: out = over + screen × (1 − α), within the box.
void blendOver(cairo_surface_t* windows, uint8_t* rgba, int width, const PixelBox& box)
{
    cairo_surface_flush(windows);
    const unsigned char* data = cairo_image_surface_get_data(windows);
    const int stride = cairo_image_surface_get_stride(windows);
    for (int row = box.y; row < box.y + box.height; ++row) {
        const auto* over = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(row) * stride);
        uint8_t* out = rgba + (static_cast<size_t>(row) * width + box.x) * 4;
        for (int column = box.x; column < box.x + box.width; ++column, out += 4) {
            const uint32_t pixel = over[column];
            const uint32_t alpha = pixel >> 24;
            if (alpha == 0)
                continue;
            const uint32_t keep = 255 - alpha;
            out[0] = static_cast<uint8_t>((pixel >> 16 & 0xFF) + (out[0] * keep + 127) / 255);
            out[1] = static_cast<uint8_t>((pixel >> 8 & 0xFF) + (out[1] * keep + 127) / 255);
            out[2] = static_cast<uint8_t>((pixel & 0xFF) + (out[2] * keep + 127) / 255);
        }
    }
}

} // namespace

ScreenCompositor::ScreenCompositor() = default;
ScreenCompositor::~ScreenCompositor() = default;

bool ScreenCompositor::ensureSurface(int width, int height)
{
    if (!m_surface || m_surface->width() != width || m_surface->height() != height)
        m_surface = std::make_unique<Surface>(width, height);
    return m_surface->isValid();
}

void ScreenCompositor::composite(uint8_t* rgba, int width, int height, double scale)
{
    m_reused = false;
    if (!rgba || width <= 0 || height <= 0 || !(scale > 0) || !std::isfinite(scale)) {
        m_covered = {};
        m_pictureKept = false;
        return;
    }
    makeOpaque(rgba, static_cast<size_t>(width) * static_cast<size_t>(height));
    if (keptPictureHolds(width, height, scale)) {
        // OPTIMIZATION: nothing in the windows changed since they were
        // drawn, so their kept picture is laid over this frame as it is.
        m_reused = true;
    } else {
        drawWindows(rgba, width, height, scale);
    }
    if (!m_covered.isEmpty())
        blendOver(m_surface->cairoSurface(), rgba, width, m_covered);
}

bool ScreenCompositor::keptPictureHolds(int width, int height, double scale) const
{
    if (!m_pictureKept || scale != m_keptScale || width != m_keptWidth || height != m_keptHeight)
        return false;
    const ScreenChanges& changes = ScreenChanges::shared();
    return changes.generation() == m_keptGeneration && !changes.isAnimating();
}

void ScreenCompositor::drawWindows(const uint8_t* rgba, int width, int height, double scale)
{
    m_covered = {};
    m_pictureKept = false;
    // OPTIMIZATION: the windows are first recorded, which costs only their
    // drawing commands, and their ink extents say which pixels they touch:
    // usually none (the game fills the screen and the windows above it are
    // clear) or a small board. Only that box is cleared, drawn and blended,
    // in a surface kept from frame to frame.
    CairoSurfacePtr recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    bool tookInUnderlay = false;
    {
        CairoPtr cr(cairo_create(recording.get()));
        // The screen's edges bound every drawing, translucent groups included,
        // so the extents below stay known.
        cairo_rectangle(cr.get(), 0, 0, width, height);
        cairo_clip(cr.get());
        // Blurring views see the game's frame under the windows.
        const ScreenUnderlay underlay { rgba, width, height, AlphaFormat::Premultiplied, { width / scale, height / scale } };
        tookInUnderlay = ScreenRenderer::drawWindows(cr.get(), scale, underlay);
    }
    const PixelBox box = inkBox(recording.get(), width, height);
    if (!box.isEmpty()) {
        if (!ensureSurface(width, height))
            return;
        CairoPtr cr = m_surface->createContext();
        cairo_rectangle(cr.get(), box.x, box.y, box.width, box.height);
        cairo_clip(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr.get());
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
        cairo_set_source_surface(cr.get(), recording.get(), 0, 0);
        cairo_paint(cr.get());
        m_covered = box;
    }
    // Drawing lays the windows out first, which may report changes; the
    // picture holds what that layout did, so the count is taken afterwards.
    // A picture drawn while something moved by itself is drawn again next
    // time even once the movement stopped: its last step may not be in it.
    const ScreenChanges& changes = ScreenChanges::shared();
    m_pictureKept = !tookInUnderlay && !changes.isAnimating();
    m_keptGeneration = changes.generation();
    m_keptScale = scale;
    m_keptWidth = width;
    m_keptHeight = height;
}

} // namespace ui
