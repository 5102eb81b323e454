/*
 * Provides overflow-checked byte counts, zero-filled heap buffers, lookups between channel counts
 * and GL formats, and operations on tightly packed 8-bit pixels. An invalid or oversized picture
 * counts as 0 bytes, and allocating 0 bytes gives null, so callers can chain the two and test only
 * the pointer. Alpha scaling and row flipping work in place, while packing to 16 bits returns a
 * new buffer.
 */
#include "engine/render/image/ImagePixels.h"

#include "engine/base/Log.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace ostrel {

namespace {

// Codes start at 1 so that 0 can mean no format. Format and internal format match in each row, as
// OpenGL ES 2 requires.
constexpr PixelFormatInfo kPixelFormats[] = {
    { 1, 4, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 32, true, false },
    { 2, 3, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 24, false, false },
    { 3, 1, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 8, false, false },
    { 4, 2, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 16, true, false },
};

// Keeps the top four bits of each sample, red highest: (255, 128, 64, 0) becomes 0xF840.
uint16_t pack4444(const uint8_t* p)
{
    return static_cast<uint16_t>((p[0] >> 4) << 12 | (p[1] >> 4) << 8 | (p[2] >> 4) << 4 | (p[3] >> 4));
}

uint16_t pack5551(const uint8_t* p)
{
    // Alpha keeps one bit, set for anything but 0: (255, 128, 64, 1) becomes 0xFC11.
    return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 3) << 6 | (p[2] >> 3) << 1 | (p[3] != 0 ? 1 : 0));
}

uint16_t pack565(const uint8_t* p)
{
    // Green gets six bits, red and blue five: (255, 128, 64) becomes 0xFC08.
    return static_cast<uint16_t>((p[0] >> 3) << 11 | (p[1] >> 2) << 5 | (p[2] >> 3));
}

} // namespace

PixelBuffer allocatePixels(size_t byteCount)
{
    if (byteCount == 0)
        return nullptr;
    return PixelBuffer(static_cast<uint8_t*>(std::calloc(byteCount, 1)));
}

size_t pixelByteCount(int64_t width, int64_t height, int64_t bytesPerPixel)
{
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0)
        return 0;
    // Dividing keeps the products from overflowing, and the first test bounds the divisor of the
    // second. For 30000 x 30000 x 4 the height limit is 2147483647 / 120000 = 17895, so the result
    // is 0.
    if (width > INT_MAX / bytesPerPixel || height > INT_MAX / (width * bytesPerPixel))
        return 0;
    return static_cast<size_t>(width * height * bytesPerPixel);
}

const PixelFormatInfo* pixelFormatInfo(int32_t code)
{
    for (const PixelFormatInfo& info : kPixelFormats) {
        if (info.code == code)
            return &info;
    }
    return nullptr;
}

int32_t pixelFormatForChannels(int32_t channels)
{
    for (const PixelFormatInfo& info : kPixelFormats) {
        if (info.channels == channels)
            return info.code;
    }
    return 0;
}

int32_t unsizedFormatChannels(GLenum format)
{
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
        return 1;
    case GL_LUMINANCE_ALPHA:
        return 2;
    case GL_RGB:
        return 3;
    case GL_RGBA:
        return 4;
    default:
        return 0;
    }
}

int32_t channelsForFormat(GLenum format)
{
    const int32_t channels = unsizedFormatChannels(format);
    if (channels == 0)
        logMessage(kLogWarning, "Image: unhandled format %x", format);
    return channels;
}

void premultiplyAlpha(uint8_t* pixels, size_t pixelCount, int32_t channels)
{
    if (!pixels || (channels != 4 && channels != 2))
        return;
    const size_t step = static_cast<size_t>(channels);
    const size_t alphaIndex = step - 1;
    for (size_t i = 0; i < pixelCount; ++i, pixels += step) {
        // Adding 1 lets alpha 255 scale by 256 and leave colours exact, while alpha 0 still gives
        // 0. A sample of 200 at alpha 128 becomes 200 * 129 >> 8 = 100.
        const unsigned scale = pixels[alphaIndex] + 1u;
        for (size_t c = 0; c < alphaIndex; ++c)
            pixels[c] = static_cast<uint8_t>((pixels[c] * scale) >> 8);
    }
}

void unpremultiplyAlpha(uint8_t* rgba, size_t pixelCount)
{
    if (!rgba)
        return;
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        const unsigned alpha = rgba[3];
        for (size_t c = 0; c < 3; ++c) {
            // The forward step rounds down, so the round trip can lose a little: 200 at alpha 128
            // was stored as 100 and comes back as 199.
            const unsigned straight = alpha == 0 ? 0 : (rgba[c] * 255u + alpha / 2) / alpha;
            // A colour above its alpha would not fit a byte: 200 at alpha 100 gives 510, limited
            // to 255.
            rgba[c] = static_cast<uint8_t>(std::min(straight, 255u));
        }
    }
}

void flipRows(uint8_t* pixels, size_t rowBytes, int32_t height)
{
    if (!pixels || rowBytes == 0 || height < 2)
        return;
    PixelBuffer spare = allocatePixels(rowBytes);
    if (!spare)
        return;
    uint8_t* top = pixels;
    uint8_t* bottom = pixels + rowBytes * static_cast<size_t>(height - 1);
    // The ends swap and move inward; with an odd height they meet on the middle row, which stays
    // in place.
    for (; top < bottom; top += rowBytes, bottom -= rowBytes) {
        std::memcpy(spare.get(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, spare.get(), rowBytes);
    }
}

PixelBuffer convertPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, GLenum type)
{
    uint16_t (*pack)(const uint8_t*) = nullptr;
    int32_t needed = 0;
    const char* name = nullptr;
    switch (type) {
    case GL_UNSIGNED_SHORT_4_4_4_4:
        pack = pack4444, needed = 4, name = "GL_UNSIGNED_SHORT_4_4_4_4";
        break;
    case GL_UNSIGNED_SHORT_5_5_5_1:
        pack = pack5551, needed = 4, name = "GL_UNSIGNED_SHORT_5_5_5_1";
        break;
    case GL_UNSIGNED_SHORT_5_6_5:
        pack = pack565, needed = 3, name = "GL_UNSIGNED_SHORT_5_6_5";
        break;
    default:
        return nullptr;
    }
    if (channels != needed) {
        logMessage(kLogError, "convert_pixels failed: %s with %d components", name, channels);
        return nullptr;
    }
    const size_t count = pixelByteCount(width, height, 1);
    // Counts two bytes per pixel, so whenever this size fits, count above fits as well; otherwise
    // result is null.
    PixelBuffer result = allocatePixels(pixelByteCount(width, height, 2));
    if (!pixels || !result)
        return nullptr;
    auto* out = reinterpret_cast<uint16_t*>(result.get());
    for (size_t i = 0; i < count; ++i)
        out[i] = pack(pixels + i * static_cast<size_t>(channels));
    return result;
}

int32_t bytesPerPixel(int32_t channels, GLenum type)
{
    switch (type) {
    case GL_UNSIGNED_BYTE:
        return channels;
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
    case GL_UNSIGNED_SHORT_5_6_5:
        return 2;
    default:
        return 0;
    }
}

} // namespace ostrel
