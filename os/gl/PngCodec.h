#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gl {

// An 8-bit RGBA picture, rows top first, 4 bytes per pixel, no row padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Decodes PNG data of any colour type and bit depth into 8-bit RGBA (palette
// and grey expanded, 16-bit reduced, a missing alpha made opaque). Nothing for
// data that is not a complete PNG. Any thread.
std::optional<RgbaImage> decodePng(const uint8_t* data, size_t size);

// Reads and decodes a PNG file; nothing when it cannot be read or decoded.
std::optional<RgbaImage> readPngFile(const std::string& path);

// Writes the picture as an 8-bit RGBA PNG file, replacing the file in one
// step (a reader sees the old file or the new, never part of it). False, and
// the old file as it was, when the picture is empty or inconsistent or the
// file cannot be written. Any thread.
[[nodiscard]] bool writePngFile(const std::string& path, const RgbaImage& image);

} // namespace gl
