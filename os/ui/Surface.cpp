/*
 * Holds premultiplied pixels in a Cairo image surface and converts them to and from plain RGBA
 * bytes. toRgba and pixelAt read the pixel memory directly, while drawBuffer builds a temporary
 * Cairo surface from the bytes and paints it scaled over this one. Direct access has to be
 * bracketed for Cairo: a flush before touching the memory and a dirty mark after writing it. A
 * surface that could not be made stays null, and each operation checks for that first.
 */
#include "os/ui/Surface.h"

#include "os/foundation/SystemLog.h"

namespace ui {

namespace {

// Adding half the divisor rounds to nearest: value 64 at alpha 128 gives (16320 + 64) / 128 = 128.
// Alpha 0 has no colour to recover and would divide by zero, and the limit of 255 keeps a value
// above its alpha from wrapping in the cast.
uint8_t unpremultiply(uint32_t value, uint32_t alpha)
{
    return alpha == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
}

uint32_t premultiply(uint32_t value, uint32_t alpha)
{
    return (value * alpha + 127) / 255;
}

} // namespace

bool RgbaBuffer::isValid() const
{
    // The sides are widened before multiplying, since 30000 × 30000 × 4 does not fit in an int.
    // drawBuffer relies on this check to read the bytes without further bounds tests.
    return width > 0 && height > 0 && bytes.size() == static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

Surface::Surface(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension)
        return;
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return;
    // The members are set only once Cairo has succeeded, so an invalid surface reports 0 × 0.
    m_surface = std::move(surface);
    m_width = width;
    m_height = height;
}

CairoPtr Surface::createContext() const
{
    return m_surface ? CairoPtr(cairo_create(m_surface.get())) : nullptr;
}

RgbaBuffer Surface::toRgba(AlphaFormat format) const
{
    RgbaBuffer buffer{m_width, m_height, format, {}};
    if (!m_surface)
        return buffer;
    cairo_surface_flush(m_surface.get());
    const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    // Cairo may pad its rows, so each row is found by the stride and not by width × 4.
    const int stride = cairo_image_surface_get_stride(m_surface.get());
    buffer.bytes.resize(static_cast<size_t>(m_width) * m_height * 4);
    uint8_t* out = buffer.bytes.data();
    for (int y = 0; y < m_height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < m_width; ++x, out += 4) {
            const uint32_t pixel = row[x];
            // An ARGB32 pixel is one native-endian 32-bit number with alpha in the top byte, so
            // shifting gives the right channels on either byte order.
            const uint32_t a = pixel >> 24, r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
            const bool straight = format == AlphaFormat::Straight;
            out[0] = straight ? unpremultiply(r, a) : static_cast<uint8_t>(r);
            out[1] = straight ? unpremultiply(g, a) : static_cast<uint8_t>(g);
            out[2] = straight ? unpremultiply(b, a) : static_cast<uint8_t>(b);
            out[3] = static_cast<uint8_t>(a);
        }
    }
    return buffer;
}

Color Surface::pixelAt(int x, int y) const
{
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return Color::clearColor();
    cairo_surface_flush(m_surface.get());
    const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
    const int stride = cairo_image_surface_get_stride(m_surface.get());
    const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
    const uint32_t a = pixel >> 24;
    return {unpremultiply(pixel >> 16 & 0xFF, a) / 255.0, unpremultiply(pixel >> 8 & 0xFF, a) / 255.0,
        unpremultiply(pixel & 0xFF, a) / 255.0, a / 255.0};
}

bool Surface::drawBuffer(const RgbaBuffer& buffer)
{
    if (!m_surface || !buffer.isValid())
        return false;
    CairoSurfacePtr source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, buffer.width, buffer.height));
    if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_surface_flush(source.get());
    unsigned char* data = cairo_image_surface_get_data(source.get());
    const int stride = cairo_image_surface_get_stride(source.get());
    const uint8_t* in = buffer.bytes.data();
    for (int y = 0; y < buffer.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < buffer.width; ++x, in += 4) {
            const uint32_t a = in[3];
            const bool straight = buffer.format == AlphaFormat::Straight;
            // Premultiplied input never has a channel above its alpha; one
            // that does is limited so Cairo's invariant holds.
            auto channel = [&](uint32_t v) { return straight ? premultiply(v, a) : std::min(v, a); };
            row[x] = a << 24 | channel(in[0]) << 16 | channel(in[1]) << 8 | channel(in[2]);
        }
    }
    cairo_surface_mark_dirty(source.get());

    CairoPtr cr = createContext();
    // The scale is set before the source because Cairo fixes a source to the transform in force
    // when it is set. A buffer 100 wide on a surface 200 wide is scaled by 2.
    cairo_scale(cr.get(), static_cast<double>(m_width) / buffer.width, static_cast<double>(m_height) / buffer.height);
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    // The edge pixels reach to the surface's edges instead of fading out.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    // SOURCE replaces what was there, so transparent pixels of the buffer clear the surface
    // instead of letting old pixels show through.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr.get());
    return true;
}

bool Surface::writePNG(const std::string& path) const
{
    if (!m_surface) {
        foundation::systemLog("Surface: no pixels to write to " + path);
        return false;
    }
    const cairo_status_t status = cairo_surface_write_to_png(m_surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        foundation::systemLog("Surface: cannot write " + path + ": " + cairo_status_to_string(status));
        return false;
    }
    return true;
}

} // namespace ui
