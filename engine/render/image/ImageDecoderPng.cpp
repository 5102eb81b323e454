// The libpng decoder behind decodeImageFromMemory, for PNG data that
// stb_image refuses.
#include "engine/render/image/ImageDecoder.h"

#include "engine/base/Log.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string>

namespace ostrel {

namespace {

// A read cursor over the caller's bytes, which are borrowed. offset never passes length, so length
// - offset cannot wrap.
struct PngSource {
    const uint8_t* bytes;
    size_t length;
    size_t offset;
};

// libpng leaves these callbacks with longjmp, so they hold no objects with
// destructors.
void pngUserError(png_structp png, png_const_charp message)
{
    logMessage(kLogError, "libpng_user_error_fn : %s.", message);
    // Does not return: control resumes at the setjmp in readRgba, which then reports failure.
    png_longjmp(png, 1);
}

void pngUserWarning(png_structp, png_const_charp message)
{
    logMessage(kLogError, "libpng_user_warning_fn : %s.", message);
}

void pngUserReadData(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left, so no sum can overflow: at offset 90 of 100 bytes, a request for
    // 20 exceeds the remaining 10. png_error does not return, so the copy is skipped.
    if (length > source->length - source->offset) {
        logMessage(kLogError, "libpng_user_read_data past buffer");
        png_error(png, "read past end of data");
    }
    std::memcpy(out, source->bytes + source->offset, length);
    source->offset += length;
}

// The PNG's own channel count once palettes and transparency are expanded.
int32_t storedChannels(png_structp png, png_infop info)
{
    // Must run before expandToRgba, whose png_read_update_info rewrites info to the expanded
    // layout. A palette PNG with a tRNS chunk gives 4, one without gives 3.
    const int colorType = png_get_color_type(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return transparency ? 2 : 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default: // RGB and palette
        return transparency ? 4 : 3;
    }
}

// Every colour type becomes 8-bit RGBA, so one conversion afterwards gives any
// channel count.
void expandToRgba(png_structp png, png_infop info)
{
    const int colorType = png_get_color_type(png, info);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds an opaque alpha byte to pixels that have none; libpng leaves pixels with alpha as they
    // are.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the requests above to info, so they have to come first; readRgba's row size check
    // then sees the expanded rows.
    png_read_update_info(png, info);
}

// Luma as stb_image computes it, so both decoders give the same grey.
uint8_t luma(const uint8_t* rgba)
{
    // The weights sum to 256, so equal samples keep their value and white stays 255. Pure red
    // gives 255 * 77 >> 8 = 76.
    return static_cast<uint8_t>((rgba[0] * 77 + rgba[1] * 150 + rgba[2] * 29) >> 8);
}

// Called for 1 to 3 channels, as four-channel output keeps the RGBA buffer; the default case is
// therefore 3. With two channels a 2 x 2 picture shrinks from 16 bytes to 8.
PixelBuffer reduceChannels(const uint8_t* rgba, size_t pixelCount, int32_t channels)
{
    PixelBuffer out = allocatePixels(pixelCount * static_cast<size_t>(channels));
    if (!out)
        return nullptr;
    uint8_t* to = out.get();
    for (size_t i = 0; i < pixelCount; ++i, rgba += 4) {
        switch (channels) {
        case 1:
            *to++ = luma(rgba);
            break;
        case 2:
            *to++ = luma(rgba);
            *to++ = rgba[3];
            break;
        default:
            *to++ = rgba[0];
            *to++ = rgba[1];
            *to++ = rgba[2];
            break;
        }
    }
    return out;
}

// Kept out of readRgba, whose libpng calls may longjmp past destructors.
bool withinPixelLimit(png_uint_32 width, png_uint_32 height)
{
    std::string reason;
    if (fitsImagePixelLimit(width, height, reason))
        return true;
    logMessage(kLogError, "Could not decode image %s", reason.c_str());
    return false;
}

// Reads the whole picture as RGBA into `rgba` (malloc'd, the caller frees it).
// Returns false after a libpng error; `png` and `info` stay the caller's.
bool readRgba(png_structp png, png_infop info, PngSource* source, uint8_t** rgba, png_bytep** rows,
    int32_t* stored, png_uint_32* width, png_uint_32* height)
{
    // A libpng error in the calls below comes back here. Results go through pointers to the
    // caller's variables, so a block allocated before the jump is still known there and gets
    // freed.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, pngUserReadData);
    png_read_info(png, info);
    *stored = storedChannels(png, info);
    expandToRgba(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    if (!withinPixelLimit(*width, *height))
        return false;
    const size_t byteCount = pixelByteCount(*width, *height, 4);
    // Refuses a picture whose RGBA bytes do not fit an int, and one whose rows are not exactly
    // width * 4 bytes, the spacing the row pointers below rely on.
    if (byteCount == 0 || png_get_rowbytes(png, info) != static_cast<size_t>(*width) * 4)
        return false;
    *rgba = static_cast<uint8_t*>(std::malloc(byteCount));
    *rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * *height));
    if (!*rgba || !*rows)
        return false;
    for (png_uint_32 y = 0; y < *height; ++y)
        (*rows)[y] = *rgba + static_cast<size_t>(y) * *width * 4;
    png_read_image(png, *rows);
    // Reads on to the closing chunk, so data cut off after the pixels fails too.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

std::optional<DecodedImage> decodePngFallback(const uint8_t* bytes, size_t length, int32_t channels)
{
    // Only looks at the signature: source still starts at offset 0, where libpng reads those 8
    // bytes again.
    if (!bytes || length < 8 || png_sig_cmp(bytes, 0, 8) != 0 || channels < 0 || channels > 4)
        return std::nullopt;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngUserError, pngUserWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    PngSource source { bytes, length, 0 };
    PixelBuffer rgba;
    uint8_t* raw = nullptr;
    png_bytep* rows = nullptr;
    int32_t stored = 0;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    const bool read = readRgba(png, info, &source, &raw, &rows, &stored, &width, &height);
    // Takes ownership before the result is tested, so partial pixels, like the row table and the
    // libpng structs, are released on failure too.
    rgba.reset(raw);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read)
        return std::nullopt;

    DecodedImage image;
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.channels = channels != 0 ? channels : stored;
    if (image.channels == 4) {
        image.pixels = std::move(rgba);
    } else {
        image.pixels = reduceChannels(rgba.get(), pixelByteCount(width, height, 1), image.channels);
        if (!image.pixels)
            return std::nullopt;
    }
    return image;
}

} // namespace ostrel
