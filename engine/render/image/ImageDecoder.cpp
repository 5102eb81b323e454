#include "engine/render/image/ImageDecoder.h"

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"

#include <stb/stb_image.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// False, logged, when the header of the picture declares more pixels than
// the limit allows; a header that stb_image cannot read is left to the
// decoders.
bool headerWithinLimit(bool headerRead, int width, int height)
{
    std::string reason;
    if (!headerRead || fitsImagePixelLimit(width, height, reason))
        return true;
    logMessage(kLogError, "Could not decode image %s", reason.c_str());
    return false;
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

// Reads `length` bytes at `offset` of an encoded picture; false past its end.
using ByteReader = std::function<bool(uint64_t offset, uint8_t* out, size_t length)>;

uint32_t bigEndian32(const uint8_t* bytes)
{
    return (uint32_t { bytes[0] } << 24) | (uint32_t { bytes[1] } << 16) | (uint32_t { bytes[2] } << 8) | bytes[3];
}

// A grey or RGB PNG may name one colour transparent in a tRNS chunk, which
// comes before the first IDAT chunk. stb_image decodes such a picture with an
// alpha channel, but its info stops reading at the header and does not count
// that channel; this walks the chunk headers to find it.
bool hasPngTransparencyChunk(const ByteReader& read)
{
    static constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    uint8_t header[8] = {};
    if (!read(0, header, sizeof header) || std::memcmp(header, kSignature, sizeof header) != 0)
        return false;
    uint64_t offset = sizeof kSignature;
    while (read(offset, header, sizeof header)) {
        if (std::memcmp(header + 4, "tRNS", 4) == 0)
            return true;
        if (std::memcmp(header + 4, "IDAT", 4) == 0 || std::memcmp(header + 4, "IEND", 4) == 0)
            return false;
        // The length field counts the data alone, without the length, type
        // and checksum around it.
        offset += 12 + static_cast<uint64_t>(bigEndian32(header));
    }
    return false;
}

// Grey and RGB pictures with a transparent colour are decoded with alpha, so
// they draw transparent where that colour is.
void countTransparencyAsAlpha(ImageInfo& info, const ByteReader& read)
{
    if ((info.channels == 1 || info.channels == 3) && hasPngTransparencyChunk(read))
        ++info.channels;
}

// stb_image refuses a PNG of more than about 2^28 pixels with a reason of
// its own; this reads the size the header declares, so that the refusal of
// such a picture names the limit.
bool pngHeaderWithinLimit(const ByteReader& read, std::string& reason)
{
    static constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    uint8_t header[24] = {};
    if (!read(0, header, sizeof header) || std::memcmp(header, kSignature, sizeof kSignature) != 0 ||
        std::memcmp(header + 12, "IHDR", 4) != 0)
        return true;
    return fitsImagePixelLimit(bigEndian32(header + 16), bigEndian32(header + 20), reason);
}

bool validChannels(int32_t channels)
{
    return channels >= 0 && channels <= 4;
}

} // namespace

int64_t imageMaxPixels()
{
    const std::string option = getOptionString("image.maxPixels");
    const long long limit = std::strtoll(option.c_str(), nullptr, 10);
    return limit > 0 ? limit : kDefaultImageMaxPixels;
}

bool fitsImagePixelLimit(int64_t width, int64_t height, std::string& reason)
{
    const int64_t limit = imageMaxPixels();
    // Sides come from 32-bit header fields, so the product cannot overflow.
    if (width <= 0 || height <= 0 || width * height <= limit)
        return true;
    reason = std::to_string(width) + " x " + std::to_string(height) + " pixels exceed the limit image.maxPixels (" +
        std::to_string(limit) + ")";
    return false;
}

std::optional<ImageInfo> readImageInfo(const uint8_t* bytes, size_t length, std::string& reason)
{
    if (!bytes || !fitsDecoder(length)) {
        reason = "no data";
        return std::nullopt;
    }
    const ByteReader read = [bytes, length](uint64_t offset, uint8_t* out, size_t count) {
        if (offset > length || count > length - offset)
            return false;
        std::memcpy(out, bytes + offset, count);
        return true;
    };
    if (!pngHeaderWithinLimit(read, reason))
        return std::nullopt;
    ImageInfo info;
    if (!stbi_info_from_memory(bytes, static_cast<int>(length), &info.width, &info.height, &info.channels)) {
        reason = failureReason();
        return std::nullopt;
    }
    if (!fitsImagePixelLimit(info.width, info.height, reason))
        return std::nullopt;
    countTransparencyAsAlpha(info, read);
    return info;
}

std::optional<ImageInfo> readImageInfoFromFile(const std::string& path, std::string& reason)
{
    FileHandle file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = "can't fopen";
        return std::nullopt;
    }
    const ByteReader read = [&file](uint64_t offset, uint8_t* out, size_t count) {
        if (offset > static_cast<uint64_t>(LONG_MAX) || std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(out, 1, count, file.get()) == count;
    };
    if (!pngHeaderWithinLimit(read, reason))
        return std::nullopt;
    std::rewind(file.get());
    ImageInfo info;
    if (!stbi_info_from_file(file.get(), &info.width, &info.height, &info.channels)) {
        reason = failureReason();
        return std::nullopt;
    }
    if (!fitsImagePixelLimit(info.width, info.height, reason))
        return std::nullopt;
    countTransparencyAsAlpha(info, read);
    return info;
}

std::optional<DecodedImage> decodeImageFromMemory(const uint8_t* bytes, size_t length, GLenum type, int32_t channels,
    bool premultiply, bool flipY)
{
    if (!validChannels(channels))
        return std::nullopt;
    int width = 0;
    int height = 0;
    int stored = 0;
    const bool headerRead = bytes && fitsDecoder(length) &&
        stbi_info_from_memory(bytes, static_cast<int>(length), &width, &height, &stored);
    if (!headerWithinLimit(headerRead, width, height))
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
        // The header read puts the file back where it was.
        const bool headerRead = stbi_info_from_file(file.get(), &width, &height, &stored);
        if (!headerWithinLimit(headerRead, width, height))
            return std::nullopt;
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
