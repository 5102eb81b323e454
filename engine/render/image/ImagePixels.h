#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ostrel {

// Frees memory that came from the C heap (malloc, and stb_image, which
// allocates with malloc).
struct CHeapDeleter {
    void operator()(void* memory) const noexcept { std::free(memory); }
};

// Pixels on the C heap, freed when the buffer goes.
using PixelBuffer = std::unique_ptr<uint8_t[], CHeapDeleter>;

// A zero-filled buffer of `byteCount` bytes, or null when it cannot be had.
[[nodiscard]] PixelBuffer allocatePixels(size_t byteCount);

// width × height × bytesPerPixel, or 0 when a side is not positive or the
// product does not fit an int (the decoders and stb count bytes in ints).
[[nodiscard]] size_t pixelByteCount(int64_t width, int64_t height, int64_t bytesPerPixel);

// How a source with a given channel count is handed to GL. The codes are the
// image's pixelFormat values; 0 means none.
struct PixelFormatInfo {
    int32_t code;
    int32_t channels;
    GLenum format;
    GLenum internalFormat;
    GLenum type;
    int32_t bitsPerPixel;
    bool hasAlpha;
    bool compressed;
};

// The table row of a code (1 RGBA, 2 RGB, 3 LUMINANCE, 4 LUMINANCE_ALPHA),
// or null for any other code.
[[nodiscard]] const PixelFormatInfo* pixelFormatInfo(int32_t code);
// The code for a source channel count (4 → 1, 3 → 2, 1 → 3, 2 → 4), else 0.
[[nodiscard]] int32_t pixelFormatForChannels(int32_t channels);

// Channels per pixel of an unsized GL format: ALPHA 1, RGB 3, RGBA 4,
// LUMINANCE 1, LUMINANCE_ALPHA 2; 0 for any other format. Any thread.
[[nodiscard]] int32_t unsizedFormatChannels(GLenum format);
// The same, and any other format logs "Image: unhandled format %x" at
// WARNING. Any thread.
[[nodiscard]] int32_t channelsForFormat(GLenum format);

// In place, for `pixelCount` pixels of `channels` 8-bit samples: in the
// layouts with alpha (4 RGBA, 2 grey and alpha) every colour sample becomes
// (value · (alpha + 1)) >> 8 and alpha is unchanged; layouts without alpha
// (1 and 3 channels) have nothing to scale.
void premultiplyAlpha(uint8_t* pixels, size_t pixelCount, int32_t channels);

// In place, the inverse for `pixelCount` premultiplied RGBA pixels: red,
// green and blue become value · 255 / alpha rounded to nearest (at most 255);
// fully transparent pixels become (0, 0, 0, 0).
void unpremultiplyAlpha(uint8_t* rgba, size_t pixelCount);

// In place: reverses the order of `height` rows of `rowBytes` bytes.
void flipRows(uint8_t* pixels, size_t rowBytes, int32_t height);

// Packs 8-bit pixels into one 16-bit value each:
//   GL_UNSIGNED_SHORT_4_4_4_4 and GL_UNSIGNED_SHORT_5_5_5_1 from 4 channels,
//   GL_UNSIGNED_SHORT_5_6_5 from 3 channels.
// A wrong channel count logs "convert_pixels failed: <type> with %d
// components" at ERROR and gives null; any other type gives null.
[[nodiscard]] PixelBuffer convertPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, GLenum type);

// Bytes per pixel of `channels` 8-bit samples in `type`: channels for
// GL_UNSIGNED_BYTE, 2 for the packed 16-bit types, 0 otherwise.
[[nodiscard]] int32_t bytesPerPixel(int32_t channels, GLenum type);

} // namespace ostrel
