#include "engine/render/image/ImageDecoder.h"

#include "engine/files/FileUtils.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstdio>
#include <memory>

namespace ostrel {

namespace {

struct FileCloser {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

// stb_image counts bytes in ints.
bool fitsDecoder(size_t length)
{
    return length > 0 && length <= static_cast<size_t>(INT_MAX);
}

std::string failureReason()
{
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown";
}

// Premultiplication, flipping and packing after the 8-bit decode.
std::optional<DecodedImage> finishDecode(DecodedImage image, GLenum type, bool premultiply, bool flipY)
{
    const size_t pixelCount = pixelByteCount(image.width, image.height, 1);
    if (premultiply)
        premultiplyAlpha(image.pixels.get(), pixelCount, image.channels);
    if (flipY)
        flipRows(image.pixels.get(), static_cast<size_t>(image.width) * static_cast<size_t>(image.channels), image.height);
    if (type == GL_UNSIGNED_BYTE)
        return image;
    PixelBuffer packed = convertPixels(image.pixels.get(), image.width, image.height, image.channels, type);
    if (!packed)
        return std::nullopt;
    image.pixels = std::move(packed);
    image.type = type;
    return image;
}

// Wraps a stb_image result; the asked count wins over the stored one.
std::optional<DecodedImage> fromStb(uint8_t* pixels, int width, int height, int stored, int32_t asked)
{
    if (!pixels)
        return std::nullopt;
    DecodedImage image;
    image.pixels.reset(pixels);
    image.width = width;
    image.height = height;
    image.channels = asked != 0 ? asked : stored;
    return image;
}

std::optional<DecodedImage> decodeWithStb(const uint8_t* bytes, size_t length, int32_t channels)
{
    if (!bytes || !fitsDecoder(length))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int stored = 0;
    uint8_t* pixels = stbi_load_from_memory(bytes, static_cast<int>(length), &width, &height, &stored, channels);
    return fromStb(pixels, width, height, stored, channels);
}

bool validChannels(int32_t channels)
{
    return channels >= 0 && channels <= 4;
}

} // namespace

std::optional<ImageInfo> readImageInfo(const uint8_t* bytes, size_t length, std::string& reason)
{
    if (!bytes || !fitsDecoder(length)) {
        reason = "no data";
        return std::nullopt;
    }
    ImageInfo info;
    if (!stbi_info_from_memory(bytes, static_cast<int>(length), &info.width, &info.height, &info.channels)) {
        reason = failureReason();
        return std::nullopt;
    }
    return info;
}

std::optional<ImageInfo> readImageInfoFromFile(const std::string& path, std::string& reason)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = "can't fopen";
        return std::nullopt;
    }
    ImageInfo info;
    if (!stbi_info_from_file(file.get(), &info.width, &info.height, &info.channels)) {
        reason = failureReason();
        return std::nullopt;
    }
    return info;
}

std::optional<DecodedImage> decodeImageFromMemory(const uint8_t* bytes, size_t length, GLenum type, int32_t channels,
    bool premultiply, bool flipY)
{
    if (!validChannels(channels))
        return std::nullopt;
    std::optional<DecodedImage> image = decodeWithStb(bytes, length, channels);
    if (!image)
        image = decodePngFallback(bytes, length, channels);
    if (!image)
        return std::nullopt;
    return finishDecode(std::move(*image), type, premultiply, flipY);
}

std::optional<DecodedImage> decodeImageFromFile(const std::string& path, GLenum type, int32_t channels, bool premultiply,
    bool flipY)
{
    if (!validChannels(channels))
        return std::nullopt;
    if (FileHandle file { std::fopen(path.c_str(), "rb") }) {
        int width = 0;
        int height = 0;
        int stored = 0;
        uint8_t* pixels = stbi_load_from_file(file.get(), &width, &height, &stored, channels);
        if (std::optional<DecodedImage> image = fromStb(pixels, width, height, stored, channels))
            return finishDecode(std::move(*image), type, premultiply, flipY);
    }
    const ByteBuffer bytes = FileUtils::shared().readFile(path, FileReadMode::Binary);
    if (bytes.isEmpty())
        return std::nullopt;
    return decodeImageFromMemory(bytes.data(), static_cast<size_t>(bytes.size()), type, channels, premultiply, flipY);
}

} // namespace ostrel
