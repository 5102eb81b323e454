#include "engine/render/image/ImageResize.h"

#include <stb/stb_image_resize.h>

namespace ostrel {

PixelBuffer resizePixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, int32_t destWidth,
    int32_t destHeight)
{
    if (!pixels || channels < 1 || channels > 4 || pixelByteCount(width, height, channels) == 0)
        return nullptr;
    // Destination sizes come from scripts: an impossible size fails here
    // instead of in the allocator.
    PixelBuffer out = allocatePixels(pixelByteCount(destWidth, destHeight, channels));
    if (!out)
        return nullptr;
    if (!stbir_resize_uint8(pixels, width, height, 0, out.get(), destWidth, destHeight, 0, channels))
        return nullptr;
    return out;
}

} // namespace ostrel
