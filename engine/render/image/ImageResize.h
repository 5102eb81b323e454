#pragma once

#include "engine/render/image/ImagePixels.h"

#include <cstdint>

namespace ostrel {

// Scales `width` × `height` pixels of `channels` 8-bit samples (1 to 4, rows
// without padding) to `destWidth` × `destHeight` with stb_image_resize's
// default filters. Null when a size is not positive, the destination does not
// fit in memory or the resize fails. Any thread.
[[nodiscard]] PixelBuffer resizePixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
    int32_t destWidth, int32_t destHeight);

} // namespace ostrel
