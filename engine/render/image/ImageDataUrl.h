#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrel {

// What every PNG data URL begins with; alone, it stands for a picture that
// could not be encoded.
inline constexpr std::string_view kPngDataUrlPrefix = "data:image/png;base64,";

// The Base64 payload of an image data URL. A text containing "data:image"
// gives what follows ";base64," (precisely: from 8 characters after the first
// ";" after the first "/" at or after index 10, or after the text's first ";"
// when there is no such "/", or from index 7 when there is no ";"). Any other
// text gives the part before its first "?", or nothing when it has none.
// Any thread.
[[nodiscard]] std::string_view extractDataUrlPayload(std::string_view text);

// "data:image/png;base64," followed by the Base64 of the PNG of `width` ×
// `height` RGBA pixels (see encodePng), scaled first to `destWidth` ×
// `destHeight` when that differs (a destination side ≤ 0 means the source's).
// `rgba` must hold width · height · 4 bytes. When the picture cannot be
// encoded the prefix stands alone. Any thread.
[[nodiscard]] std::string encodePngDataUrl(const uint8_t* rgba, int32_t width, int32_t height, bool flipY,
    int32_t destWidth, int32_t destHeight);

// Hands the picture of an image data URL to the photo album
// (FileUtils::saveImageToPhotosAlbum). The name does not choose a file.
// Nothing is reported. Any thread.
void saveDataUrlToFile(const std::string& name, std::string_view dataUrl);

} // namespace ostrel
