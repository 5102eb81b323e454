/*
 * Converts between pictures and Base64 data URLs: one function finds the payload in a text, one
 * builds a PNG URL from pixels, and one decodes a URL's payload for the photo album.
 */
#include "engine/render/image/ImageDataUrl.h"

#include "engine/base/Base64.h"
#include "engine/files/FileUtils.h"
#include "engine/render/image/ImageEncoder.h"
#include "engine/render/image/ImageResize.h"

#include <vector>

namespace ostrel {

std::string_view extractDataUrlPayload(std::string_view text)
{
    if (text.find("data:image") != std::string_view::npos) {
        const size_t slash = text.find('/', 10);
        const size_t semicolon = slash != std::string_view::npos ? text.find(';', slash) : text.find(';');
        // The 8 skips ";base64,". In "data:image/png;base64,AAAA" the slash is at 10 and the
        // semicolon at 14, so the payload starts at 22.
        const size_t start = semicolon != std::string_view::npos ? semicolon + 8 : 7;
        return start < text.size() ? text.substr(start) : std::string_view {};
    }
    const size_t question = text.find('?');
    return question != std::string_view::npos ? text.substr(0, question) : std::string_view {};
}

std::string encodePngDataUrl(const uint8_t* rgba, int32_t width, int32_t height, bool flipY, int32_t destWidth,
    int32_t destHeight)
{
    if (destWidth <= 0)
        destWidth = width;
    if (destHeight <= 0)
        destHeight = height;
    // Declared outside the branch because `rgba` points into it until encodePng() has read the
    // pixels.
    PixelBuffer resized;
    if (rgba && (destWidth != width || destHeight != height)) {
        resized = resizePixels(rgba, width, height, 4, destWidth, destHeight);
        rgba = resized.get();
    }
    const ByteBuffer png = encodePng(flipY, rgba, destWidth, destHeight);
    std::string url(kPngDataUrlPrefix);
    if (!png.isEmpty())
        url += base64Encode(png.data(), static_cast<size_t>(png.size()));
    return url;
}

void saveDataUrlToFile(const std::string& name, std::string_view dataUrl)
{
    const std::vector<uint8_t> bytes = base64Decode(extractDataUrlPayload(dataUrl));
    // A text without a payload decodes to no bytes, and the album is then not called.
    if (!bytes.empty())
        FileUtils::saveImageToPhotosAlbum(name, bytes.data(), bytes.size());
}

} // namespace ostrel
