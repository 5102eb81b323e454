#include "os/gl/PngCodec.h"

#include "os/foundation/FileIO.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace gl {
namespace {

// libpng reports errors by longjmp; the simplified API below keeps that inside
// libpng and hands back a failed status instead.
bool validImage(const RgbaImage& image)
{
    return image.width > 0 && image.height > 0
        && image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
}

} // namespace

std::optional<RgbaImage> decodePng(const uint8_t* data, size_t size)
{
    if (!data || size == 0)
        return std::nullopt;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size))
        return std::nullopt;
    png.format = PNG_FORMAT_RGBA;
    RgbaImage image;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return std::nullopt;
    }
    return image;
}

std::optional<RgbaImage> readPngFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decodePng(bytes.data(), bytes.size());
}

bool writePngFile(const std::string& path, const RgbaImage& image)
{
    if (!validImage(image))
        return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    // Encoded in memory and written through a temporary file renamed into
    // place, so a reader that waits for the file never sees half of it.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr))
        return false;
    std::string encoded(size, '\0');
    if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, image.pixels.data(), 0, nullptr))
        return false;
    encoded.resize(size);
    foundation::FileError error;
    return foundation::writeFileAtomically(path, encoded, error, 0644);
}

} // namespace gl
