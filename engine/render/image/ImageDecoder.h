#pragma once

#include "engine/render/image/ImagePixels.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ostrel {

// Size and channel count of an encoded picture, as stored in it.
struct ImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
};

// Decoded pixels: width × height pixels of `channels` 8-bit samples each, or
// one 16-bit value per pixel for the packed types. Rows top first unless the
// decode was asked to flip. The buffer owns the pixels.
struct DecodedImage {
    PixelBuffer pixels;
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    GLenum type = GL_UNSIGNED_BYTE;
};

// The most pixels a picture may have to be read or decoded: the runtime
// option "image.maxPixels" when it holds a positive number, else
// kDefaultImageMaxPixels (16384 x 16384, the largest texture side GL gives
// on common devices, squared). Any thread.
inline constexpr int64_t kDefaultImageMaxPixels = int64_t { 16384 } * 16384;
[[nodiscard]] int64_t imageMaxPixels();

// False, with a reason that names the limit, for a picture of more than
// imageMaxPixels pixels. Any thread.
[[nodiscard]] bool fitsImagePixelLimit(int64_t width, int64_t height, std::string& reason);

// Reads size and channels from encoded bytes without decoding the pixels
// (stb_image's whole format set). The channels are those a decode gives: a
// grey or RGB PNG with a transparent colour (a tRNS chunk) counts an alpha
// channel, 2 or 4. A picture over the pixel limit fails too. On failure
// `reason` gets the decoder's reason. Any thread.
[[nodiscard]] std::optional<ImageInfo> readImageInfo(const uint8_t* bytes, size_t length, std::string& reason);
// The same from a file opened on disk; a file that cannot be opened fails with
// the reason "can't fopen". Any thread.
[[nodiscard]] std::optional<ImageInfo> readImageInfoFromFile(const std::string& path, std::string& reason);

// Decodes encoded bytes into `channels` 8-bit samples per pixel (0: the
// picture's own count) with stb_image, falling back to libpng for PNG data
// stb_image cannot read. Then, with `premultiply`, the colours of a layout
// with alpha (RGBA, grey and alpha) are premultiplied by it; with `flipY`
// the rows are reversed; a `type` other than GL_UNSIGNED_BYTE packs the
// pixels into that 16-bit type (see convertPixels). Nothing when any step
// fails or the picture is over the pixel limit (logged). Any thread.
[[nodiscard]] std::optional<DecodedImage> decodeImageFromMemory(const uint8_t* bytes, size_t length, GLenum type,
    int32_t channels, bool premultiply, bool flipY);

// The same for a file: decoded from the file on disk first; when it cannot be
// opened or decoded there, read through FileUtils::readFile (disk, mounted
// packages, the app bundle) and decoded from memory. Any thread.
[[nodiscard]] std::optional<DecodedImage> decodeImageFromFile(const std::string& path, GLenum type, int32_t channels,
    bool premultiply, bool flipY);

// libpng decoding of PNG data into `channels` 8-bit samples per pixel (0: the
// PNG's own layout; palettes become RGB, transparency chunks an alpha
// channel, 16-bit samples 8-bit, low-depth grey 8-bit), rows top first.
// libpng's errors and warnings are logged at ERROR ("libpng_user_error_fn :
// %s.", "libpng_user_warning_fn : %s."). Any thread.
[[nodiscard]] std::optional<DecodedImage> decodePngFallback(const uint8_t* bytes, size_t length, int32_t channels);

} // namespace ostrel
