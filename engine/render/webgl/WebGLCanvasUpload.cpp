/*
 * Turns the top-left part of a 2D canvas into pixels ready for a texture upload. The canvas is
 * read into one RGBA buffer, which is then edited in place: alpha is divided out, rows are flipped
 * and channels are dropped. A byte upload hands over that same buffer, while a packed type goes
 * through convertPixels at the end. A failed check, allocation, read or conversion gives nullopt.
 */
#include "engine/render/webgl/WebGLCanvasUpload.h"

#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/image/ImagePixels.h"
#include "engine/render/webgl/WebGLPixelTransfer.h"

#include <string>

namespace ostrel {

namespace {

// Keeps, in place, the samples of `channels` per RGBA pixel that the format
// takes: RGB drops alpha, ALPHA keeps alpha alone, LUMINANCE red, and
// LUMINANCE_ALPHA red and alpha.
void keepFormatChannels(uint8_t* pixels, size_t pixelCount, GLenum format)
{
    if (format == GL_RGBA)
        return;
    uint8_t* out = pixels;
    for (size_t i = 0; i < pixelCount; ++i) {
        // The pixel is copied to locals first because the output overlaps the input. At most three
        // bytes go out for four read, so writing never overtakes reading: as RGB, pixel 1 is read
        // at byte 4 and written at byte 3.
        const uint8_t* rgba = pixels + i * 4;
        const uint8_t r = rgba[0], g = rgba[1], b = rgba[2], a = rgba[3];
        switch (format) {
        case GL_RGB:
            *out++ = r;
            *out++ = g;
            *out++ = b;
            break;
        case GL_ALPHA:
            *out++ = a;
            break;
        case GL_LUMINANCE:
            *out++ = r;
            break;
        default: // GL_LUMINANCE_ALPHA
            *out++ = r;
            *out++ = a;
            break;
        }
    }
}

} // namespace

std::optional<DecodedImage> readCanvasForUpload(CanvasRenderingContext2D& source, int32_t width, int32_t height,
    GLenum format, GLenum type, bool premultiply, bool flipY)
{
    const int32_t channels = unsizedFormatChannels(format);
    if (channels == 0 || !imageUploadTypeMatchesFormat(format, type))
        return std::nullopt;
    std::string reason;
    if (!fitsImagePixelLimit(width, height, reason))
        return std::nullopt;
    const size_t byteCount = pixelByteCount(width, height, 4);
    // A byte count of 0 leaves the buffer null, so an empty size takes the same exit as a failed
    // allocation.
    PixelBuffer rgba = byteCount ? allocatePixels(byteCount) : nullptr;
    if (!rgba || !source.readPixels(0, 0, width, height, rgba.get(), byteCount))
        return std::nullopt;
    const size_t pixelCount = byteCount / 4;
    // Unpremultiplying and flipping both work on four bytes per pixel with alpha present, so they
    // must come before the channels are reduced.
    if (!premultiply)
        unpremultiplyAlpha(rgba.get(), pixelCount);
    if (flipY)
        flipRows(rgba.get(), static_cast<size_t>(width) * 4, height);
    keepFormatChannels(rgba.get(), pixelCount, format);

    DecodedImage image;
    image.width = width;
    image.height = height;
    image.channels = channels;
    image.type = type;
    if (type == GL_UNSIGNED_BYTE) {
        image.pixels = std::move(rgba);
        return image;
    }
    image.pixels = convertPixels(rgba.get(), width, height, channels, type);
    if (!image.pixels)
        return std::nullopt;
    return image;
}

} // namespace ostrel
