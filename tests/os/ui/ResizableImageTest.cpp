#include "os/ui/CairoHandles.h"
#include "os/ui/Image.h"
#include "os/ui/ImageDrawing.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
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

// A stretchable white image drawn at a fractional place leaves every pixel
// between its outer edges opaque white: the seams between its nine parts
// fall on whole pixels, so no faint line of the ground shows through.
TEST(ResizableImage, SeamsAtFractionalPlacesLeaveNoLines)
{
    struct Row {
        const char* name;
        double scale; // points to pixels, through the drawing's transform
        double deviceScale; // points to pixels, through the surface
        Rect target; // in points
    };
    const Row rows[] = {
        { "a bubble below a 102.7 point row", 2, 1, { 10.3, 102.7, 61.4, 39.15 } },
        { "half a pixel off", 2, 1, { 0.25, 0.25, 50, 30 } },
        { "three pixels a point", 3, 1, { 0.4, 7.1, 33.3, 25.55 } },
        { "a surface that scales", 1, 2, { 10.3, 102.7, 61.4, 39.15 } },
    };
    std::vector<uint8_t> white(30 * 30 * 4, 255);
    const auto bubble = Image::imageWithPixels(30, 30, std::move(white), 2)->resizableImageWithCapInsets({ 5, 5, 5, 5 });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double pixels = row.scale * row.deviceScale;
        const int width = static_cast<int>(std::ceil(row.target.maxX() * pixels)) + 2;
        const int height = static_cast<int>(std::ceil(row.target.maxY() * pixels)) + 2;
        CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
        cairo_surface_set_device_scale(surface.get(), row.deviceScale, row.deviceScale);
        CairoPtr cr(cairo_create(surface.get()));
        cairo_scale(cr.get(), row.scale, row.scale);
        drawImage(cr.get(), *bubble, row.target, Color::blackColor());
        cairo_surface_flush(surface.get());
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        // The pixels wholly inside the target: the partly covered ones at the
        // outer edges are antialiased like any image's.
        int gaps = 0;
        for (int y = static_cast<int>(std::ceil(row.target.minY() * pixels));
             y < static_cast<int>(std::floor(row.target.maxY() * pixels)); ++y) {
            for (int x = static_cast<int>(std::ceil(row.target.minX() * pixels));
                 x < static_cast<int>(std::floor(row.target.maxX() * pixels)); ++x) {
                const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                if (pixel != 0xffffffff && gaps++ < 4)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << std::hex << pixel;
            }
        }
        EXPECT_EQ(gaps, 0);
    }
}

TEST(ResizableImage, InsetsThatAreNegativeOrNotFiniteCountAsZero)
{
    const auto image = columnBandsImage()->resizableImageWithCapInsets({ -1, std::numeric_limits<double>::infinity(), 3, 0 });
    EXPECT_EQ(image->capInsets(), (EdgeInsets { 0, 0, 3, 0 }));
    EXPECT_FALSE(columnBandsImage()->resizableImageWithCapInsets({})->isResizable());
}

} // namespace
} // namespace ui
