#include "os/ui/CairoHandles.h"
#include "os/ui/Image.h"
#include "os/ui/ImageDrawing.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ui {
namespace {

// A 40 × 40 image at scale 1 whose columns are red left of x 18, blue from
// x 25 (the last 15) and green between.
std::shared_ptr<const Image> columnBandsImage()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            if (x < 18)
                pixels.insert(pixels.end(), { 255, 0, 0, 255 });
            else if (x >= 25)
                pixels.insert(pixels.end(), { 0, 0, 255, 255 });
            else
                pixels.insert(pixels.end(), { 0, 255, 0, 255 });
        }
    }
    return Image::imageWithPixels(40, 40, std::move(pixels));
}

// The colour letter (r, g, b or ?) of each column of row y of an image
// drawn stretched to width × 40.
std::string drawnColumns(const Image& image, int width, int y)
{
    CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, 40));
    CairoPtr cr(cairo_create(surface.get()));
    drawImage(cr.get(), image, Rect(0, 0, width, 40), Color::blackColor());
    cairo_surface_flush(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::string columns;
    for (int x = 0; x < width; ++x) {
        const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
        const uint32_t r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
        columns += r == 255 && g == 0 && b == 0 ? 'r' : g == 255 && r == 0 && b == 0 ? 'g' : b == 255 && r == 0 && g == 0 ? 'b' : '?';
    }
    return columns;
}

TEST(ResizableImage, StretchingKeepsTheCapsUnscaled)
{
    const auto plain = columnBandsImage();
    const auto resizable = plain->resizableImageWithCapInsets({ 18, 18, 15, 15 });
    EXPECT_EQ(resizable->capInsets(), (EdgeInsets { 18, 18, 15, 15 }));
    EXPECT_TRUE(resizable->isResizable());
    EXPECT_EQ(resizable->rgba(), plain->rgba());
    EXPECT_EQ(resizable->imageWithRenderingMode(ImageRenderingMode::AlwaysTemplate)->capInsets(),
        resizable->capInsets());

    // 200 wide: 18 red, 167 green, 15 blue, on every row.
    const std::string expected = std::string(18, 'r') + std::string(167, 'g') + std::string(15, 'b');
    for (int y : { 0, 20, 39 })
        EXPECT_EQ(drawnColumns(*resizable, 200, y), expected) << y;
    // The plain image stretches its bands with the rest.
    EXPECT_EQ(drawnColumns(*plain, 200, 20)[50], 'r');
}

TEST(ResizableImage, InsetsThatAreNegativeOrNotFiniteCountAsZero)
{
    const auto image = columnBandsImage()->resizableImageWithCapInsets({ -1, std::numeric_limits<double>::infinity(), 3, 0 });
    EXPECT_EQ(image->capInsets(), (EdgeInsets { 0, 0, 3, 0 }));
    EXPECT_FALSE(columnBandsImage()->resizableImageWithCapInsets({})->isResizable());
}

} // namespace
} // namespace ui
