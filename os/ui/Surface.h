#pragma once

#include "os/ui/CairoHandles.h"
#include "os/ui/Color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ui {

enum class AlphaFormat {
    Straight,      // colour channels as they are
    Premultiplied, // colour channels multiplied by alpha, ready for "over" blending
};

// RGBA pixels, 8 bits a channel, rows top to bottom with no padding.
struct RgbaBuffer {
    int width = 0;
    int height = 0;
    AlphaFormat format = AlphaFormat::Straight;
    std::vector<uint8_t> bytes;

    bool isValid() const;
};

// A pixel surface the view layer draws into: a Cairo ARGB32 image surface,
// premultiplied, transparent when made. Owns its Cairo surface. Main thread.
class Surface {
public:
    static constexpr int kMaxDimension = 16384;

    // A surface of width × height pixels; invalid (no pixels) when a side is
    // not 1..kMaxDimension.
    Surface(int width, int height);

    bool isValid() const { return m_surface != nullptr; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The Cairo surface, owned by this object; null when invalid.
    cairo_surface_t* cairoSurface() const { return m_surface.get(); }
    // A new drawing context on the surface; the caller owns it. Null when
    // invalid.
    CairoPtr createContext() const;

    // The pixels as RGBA bytes in the asked format.
    RgbaBuffer toRgba(AlphaFormat format) const;
    // The colour of one pixel, straight alpha; clear outside the surface.
    Color pixelAt(int x, int y) const;
    // Paints the buffer over the whole surface, stretched to its size. A
    // buffer whose sizes do not match its bytes is refused (false).
    bool drawBuffer(const RgbaBuffer& buffer);
    // Writes the surface as a PNG file; false (and a log line) on failure.
    [[nodiscard]] bool writePNG(const std::string& path) const;

private:
    int m_width = 0;
    int m_height = 0;
    CairoSurfacePtr m_surface;
};

} // namespace ui
