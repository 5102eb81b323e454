#pragma once

#include "os/ui/CairoHandles.h"
#include "os/ui/Color.h"
#include "os/ui/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace foundation {
class Bundle;
}

namespace ui {

// How views draw an image: Automatic and AlwaysOriginal draw its own colours;
// AlwaysTemplate draws only its shape (its alpha) in the tint colour of the
// view that shows it.
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

// An immutable bitmap: straight-alpha RGBA pixels, 8 bits a channel, rows top
// to bottom with no padding, and the scale that maps its pixels to points.
// Shared by the views that show it (shared_ptr<const Image>). Files and bytes
// in memory are read in the same formats (PNG, JPEG, a GIF's first frame…).
// Callable from any thread; the Cairo surface for drawing is made on the main thread.
class Image {
public:
    // Each side may have at most this many pixels; larger images are refused
    // rather than allocated.
    static constexpr int kMaxDimension = 16384;

    // The image in the file (any format imageWithData reads), or nullptr (with
    // a log line) when it is missing, no image, broken or too large. The scale is 2 or 3 when the
    // file's name ends in "@2x" or "@3x" before the extension, else 1.
    static std::shared_ptr<const Image> imageWithContentsOfFile(const std::string& path);
    // The bundle's image of that name (the main bundle when bundle is null):
    // "name@<screen scale>x.png" first, then "name.png", "name@2x.png" and
    // "name@3x.png". The name may hold the ".png" extension and sub-folders.
    // nullptr when there is none.
    static std::shared_ptr<const Image> imageNamed(const std::string& name, const foundation::Bundle* bundle = nullptr);
    // The image in PNG or JPEG bytes, at the given scale; nullptr (with a
    // log line) when the bytes are neither, broken or too large.
    static std::shared_ptr<const Image> imageWithData(const std::vector<uint8_t>& bytes, double scale = 1);
    // An image of size points (rounded up to whole pixels at scale) filled
    // with one colour; nullptr for an empty or too large size.
    static std::shared_ptr<const Image> imageWithColor(const Color& color, Size size, double scale = 1);
    // An image of those pixels (straight RGBA, width × height × 4 bytes).
    // nullptr when the sizes do not match, a side is 0 or above
    // kMaxDimension, or the scale is not above 0.
    static std::shared_ptr<const Image> imageWithPixels(int width, int height, std::vector<uint8_t> rgba, double scale = 1);
    // The scale a file's name gives its pixels: 3 or 2 for a name ending in
    // "@3x" or "@2x" before the extension, else 1.
    static double scaleForFileName(const std::string& path);

    // The size in points: pixels divided by the scale.
    Size size() const { return {m_width / m_scale, m_height / m_scale}; }
    double scale() const { return m_scale; }
    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }
    const std::vector<uint8_t>& rgba() const { return m_rgba; }
    ImageRenderingMode renderingMode() const { return m_renderingMode; }
    // A copy of this image that draws in the mode.
    std::shared_ptr<const Image> imageWithRenderingMode(ImageRenderingMode mode) const;

    // A stretchable copy: drawn larger or smaller than its size, its corners
    // (the cap insets, in points) keep their size, its edges stretch along
    // one axis and its centre along both (nine parts, as bubbles and buttons
    // need). Insets that are negative or not finite count as 0; zero insets
    // give a plain image again.
    std::shared_ptr<const Image> resizableImageWithCapInsets(const EdgeInsets& capInsets) const;
    const EdgeInsets& capInsets() const { return m_capInsets; }
    bool isResizable() const { return !m_capInsets.isZero(); }

    // The pixels as a premultiplied Cairo surface, made on first use and kept.
    // The image owns it. Main thread.
    cairo_surface_t* cairoSurface() const;

    Image(int width, int height, std::vector<uint8_t> rgba, double scale,
        ImageRenderingMode mode = ImageRenderingMode::Automatic);

private:
    int m_width = 0;
    int m_height = 0;
    double m_scale = 1;
    std::vector<uint8_t> m_rgba;
    ImageRenderingMode m_renderingMode = ImageRenderingMode::Automatic;
    EdgeInsets m_capInsets;
    mutable CairoSurfacePtr m_surface;
};

} // namespace ui
