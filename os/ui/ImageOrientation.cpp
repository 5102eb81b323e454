#include "os/ui/ImageOrientation.h"

#include "os/ui/Image.h"
#include "os/ui/ImageDrawing.h"
#include "os/ui/Surface.h"

#include <cmath>

namespace ui {

Size orientedImageSize(const Image& image, ImageOrientation orientation)
{
    const Size size = image.size();
    if (orientation == ImageOrientation::Left || orientation == ImageOrientation::Right)
        return { size.height, size.width };
    return size;
}

std::shared_ptr<const Image> imageDrawnUpright(const Image& image, ImageOrientation orientation, Size size)
{
    const long width = std::lround(size.width);
    const long height = std::lround(size.height);
    if (width < 1 || height < 1 || width > Image::kMaxDimension || height > Image::kMaxDimension)
        return nullptr;
    Surface surface(static_cast<int>(width), static_cast<int>(height));
    CairoPtr cr = surface.createContext();
    if (!cr)
        return nullptr;
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    // Cairo's y axis points down, so a positive angle turns clockwise.
    Rect target { 0, 0, w, h };
    switch (orientation) {
    case ImageOrientation::Up:
        break;
    case ImageOrientation::Down:
        cairo_translate(cr.get(), w, h);
        cairo_rotate(cr.get(), M_PI);
        break;
    case ImageOrientation::Right:
        cairo_translate(cr.get(), w, 0);
        cairo_rotate(cr.get(), M_PI / 2);
        target = { 0, 0, h, w };
        break;
    case ImageOrientation::Left:
        cairo_translate(cr.get(), 0, h);
        cairo_rotate(cr.get(), -M_PI / 2);
        target = { 0, 0, h, w };
        break;
    }
    drawImage(cr.get(), image, target, Color {});
    cr.reset();
    RgbaBuffer pixels = surface.toRgba(AlphaFormat::Straight);
    return Image::imageWithPixels(pixels.width, pixels.height, std::move(pixels.bytes));
}

} // namespace ui
