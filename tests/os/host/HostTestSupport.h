#pragma once

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace host::test {

// A fresh folder for one test, removed afterwards.
class ScopedTempDir {
public:
    ScopedTempDir()
    {
        std::string pattern = (std::filesystem::path(::testing::TempDir()) / "host-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
        else
            ADD_FAILURE() << "mkdtemp failed for " << pattern;
    }
    ~ScopedTempDir()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// A picture filled with one colour.
inline gl::RgbaImage solidImage(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    gl::RgbaImage image;
    image.width = width;
    image.height = height;
    for (int i = 0; i < width * height; ++i)
        image.pixels.insert(image.pixels.end(), { r, g, b, a });
    return image;
}

// The pixel at (x, y) as 0xRRGGBBAA.
inline uint32_t pixelAt(const gl::RgbaImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace host::test
