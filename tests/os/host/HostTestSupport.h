/*
 * Builds plain test pictures and reads single pixels back from them.
 */
#pragma once

#include "os/gl/PngCodec.h"

#include "support/ScopedTempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace host::test {

using testsupport::ScopedTempDir;

// A picture filled with one colour.
inline gl::RgbaImage solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    gl::RgbaImage image;
    image.width = width;
    image.height = height;
    // Pixels are stored row by row, four bytes each.
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), { r, g, b, a });
    return image;
}

// The pixel at (x, y) as 0xRRGGBBAA.
inline uint32_t pixelAt(const gl::RgbaImage& image, int x, int y)
{
    // The point must lie inside the picture. In one 4 wide, (3, 1) starts at byte (1 * 4 + 3) * 4
    // = 28.
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace host::test
