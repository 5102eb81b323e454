/*
 * Turns 8-bit pixels into PNG bytes in memory or into PNG and JPEG files. Saving scales first when
 * the sizes differ, then hands the pixels to one of two writers. The PNG path collects libpng's
 * output in a growing heap block that becomes the returned buffer, and flips by listing the row
 * pointers in reverse. The JPEG path flips a copy and streams stb_image_write's output to an open
 * file.
 */
#include "engine/render/image/ImageEncoder.h"

#include "engine/base/Log.h"
#include "engine/files/FileUtils.h"
#include "engine/render/image/ImagePixels.h"
#include "engine/render/image/ImageResize.h"

#include <png.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace ostrel {

namespace {

// Headers and chunk framing can outweigh tiny pictures: a 1 x 1 image has only 4 bytes of pixels.
constexpr size_t kMinimumPngCapacity = 16384;

// The PNG grows in one malloc'd block, handed to a ByteBuffer at the end.
struct PngSink {
    uint8_t* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

// libpng leaves these callbacks with longjmp, so they hold no objects with
// destructors.
void pngWriteError(png_structp png, png_const_charp message)
{
    logMessage(kLogError, "libpng_user_error_fn : %s.", message);
    png_longjmp(png, 1);
}

void pngWriteWarning(png_structp, png_const_charp message)
{
    logMessage(kLogError, "libpng_user_warning_fn : %s.", message);
}

void pngWriteData(png_structp png, png_bytep bytes, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (length > sink->capacity - sink->size) {
        // With 16000 of 16384 bytes used, 1000 more need 17000, so the block grows to 34000.
        // Growing at least twofold keeps reallocations few.
        const size_t capacity = 2 * std::max(sink->capacity, sink->size + length);
        auto* grown = static_cast<uint8_t*>(std::realloc(sink->data, capacity));
        // A failed realloc leaves the old block in sink->data, and encodePng frees it after the
        // jump.
        if (!grown)
            png_error(png, "out of memory");
        sink->data = grown;
        sink->capacity = capacity;
    }
    std::memcpy(sink->data + sink->size, bytes, length);
    sink->size += length;
}

// Memory needs no flushing, but without a callback libpng would use its default, which treats the
// io pointer as a FILE.
void pngFlush(png_structp) { }

// Holds only plain pointers and numbers, because an error jumps back to the setjmp; encodePng owns
// the row table and the sink's block.
bool writePngRows(png_structp png, png_infop info, PngSink* sink, png_bytep* rows, int32_t width, int32_t height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, sink, pngWriteData, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// A copy of the pixels with the rows in reverse order.
PixelBuffer flippedCopy(const uint8_t* pixels, int32_t width, int32_t height, int32_t channels)
{
    const size_t byteCount = pixelByteCount(width, height, channels);
    PixelBuffer copy = allocatePixels(byteCount);
    if (!copy)
        return nullptr;
    std::memcpy(copy.get(), pixels, byteCount);
    flipRows(copy.get(), static_cast<size_t>(width) * static_cast<size_t>(channels), height);
    return copy;
}

void writeToFile(void* context, void* bytes, int length)
{
    std::fwrite(bytes, 1, static_cast<size_t>(length), static_cast<FILE*>(context));
}

void writeJpeg(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height, int32_t channels,
    bool flipY, double quality)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file || channels < 1 || channels > 4 || width <= 0 || height <= 0 || !pixels)
        return;
    // Declared outside the if because pixels points into it until the JPEG is written.
    PixelBuffer flipped;
    if (flipY) {
        flipped = flippedCopy(pixels, width, height, channels);
        if (!flipped)
            return;
        pixels = flipped.get();
    }
    stbi_write_jpg_to_func(writeToFile, file.get(), width, height, channels, pixels, jpegWriterQuality(quality));
}

void writePng(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height, int32_t channels, bool flipY)
{
    if (channels != 4)
        return;
    const ByteBuffer png = encodePng(flipY, pixels, width, height);
    // A file cut short by a failed write is worse than none.
    if (!png.isEmpty() && !FileUtils::writeFile(path, png.data(), static_cast<size_t>(png.size())))
        (void)FileUtils::removeFile(path);
}

} // namespace

ByteBuffer encodePng(bool flipY, const uint8_t* rgba, int32_t width, int32_t height)
{
    const size_t byteCount = pixelByteCount(width, height, 4);
    if (!rgba || byteCount == 0)
        return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngWriteError, pngWriteWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[static_cast<size_t>(height)]);
    PngSink sink;
    sink.capacity = std::max(byteCount, kMinimumPngCapacity);
    sink.data = static_cast<uint8_t*>(std::malloc(sink.capacity));
    bool written = false;
    if (info && rows && sink.data) {
        for (int32_t y = 0; y < height; ++y) {
            const int32_t from = flipY ? height - 1 - y : y;
            // libpng takes non-const rows but only reads them when writing. With flipY and height
            // 3, the table lists rows 2, 1, 0.
            rows[static_cast<size_t>(y)] = const_cast<uint8_t*>(rgba) + static_cast<size_t>(from) * static_cast<size_t>(width) * 4;
        }
        written = writePngRows(png, info, &sink, rows.get(), width, height);
    }
    png_destroy_write_struct(&png, &info);
    ByteBuffer result;
    // On success the block passes to result; otherwise it is freed here, which does nothing if the
    // malloc failed.
    if (written)
        result.adopt(sink.data, sink.size);
    else
        std::free(sink.data);
    return result;
}

int32_t jpegWriterQuality(double quality)
{
    if (!std::isfinite(quality))
        quality = 0;
    const double whole = std::trunc(std::clamp(quality, -1000.0, 1000.0));
    // Tested after truncation, so 0.6 gives 90 just as NaN and infinities do, while -5 gives 1 and
    // 250 gives 100.
    if (whole == 0)
        return 90;
    return static_cast<int32_t>(std::clamp(whole, 1.0, 100.0));
}

int32_t scriptJpegQuality(double scriptQuality)
{
    // Written as a negated range so that NaN, which fails both comparisons, also becomes 1.
    if (!(scriptQuality > 0 && scriptQuality <= 1))
        scriptQuality = 1;
    // 0.85 gives 85; 0.001 rounds to 0 and is raised to 1, which also keeps it from meaning 90 in
    // jpegWriterQuality.
    return static_cast<int32_t>(std::clamp(std::lround(scriptQuality * 100), 1L, 100L));
}

void saveImageFile(const std::string& path, const uint8_t* pixels, int32_t width, int32_t height, bool flipY,
    int32_t destWidth, int32_t destHeight, int32_t channels, double quality, bool isJpeg)
{
    PixelBuffer resized;
    if (pixels && (destWidth != width || destHeight != height)) {
        resized = resizePixels(pixels, width, height, channels, destWidth, destHeight);
        // Null after a failed resize; both writers refuse null pixels, so the source is not
        // written with the wrong size.
        pixels = resized.get();
    }
    if (isJpeg)
        writeJpeg(path, pixels, destWidth, destHeight, channels, flipY, quality);
    else
        writePng(path, pixels, destWidth, destHeight, channels, flipY);
}

} // namespace ostrel
