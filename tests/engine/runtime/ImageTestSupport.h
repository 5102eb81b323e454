#pragma once

// Picture fixtures made in the test (PNG of every colour type through libpng,
// JPEG through stb_image_write, a two-frame GIF assembled by hand), a started
// runtime with its task system and screen GL context, and reading a texture
// back through a framebuffer.

#include "engine/base/AsyncTaskSystem.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/runtime/NativeContextTestFixture.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>
#include <png.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::test {

// A PNG of any colour type: `samples` are the packed rows (no filter byte).
// `transparency` is the tRNS chunk: the palette entries' alphas, or for grey
// and RGB the samples of the one transparent colour.
struct PngFixture {
    int width = 0;
    int height = 0;
    int colorType = PNG_COLOR_TYPE_RGBA;
    int bitDepth = 8;
    std::vector<uint8_t> samples;
    std::vector<png_color> palette;
    std::vector<uint8_t> transparency;
};

inline void appendToString(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

inline bool writePngFixture(png_structp png, png_infop info, const PngFixture& f, std::string* out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendToString, nullptr);
    png_set_IHDR(png, info, f.width, f.height, f.bitDepth, f.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (!f.palette.empty())
        png_set_PLTE(png, info, f.palette.data(), static_cast<int>(f.palette.size()));
    if (!f.transparency.empty() && f.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_tRNS(png, info, f.transparency.data(), static_cast<int>(f.transparency.size()), nullptr);
    } else if (!f.transparency.empty()) {
        const bool grey = f.colorType == PNG_COLOR_TYPE_GRAY;
        png_color_16 colour {};
        colour.gray = f.transparency[0];
        colour.red = f.transparency[0];
        colour.green = grey ? 0 : f.transparency[1];
        colour.blue = grey ? 0 : f.transparency[2];
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    const size_t rowBytes = f.samples.size() / static_cast<size_t>(f.height);
    for (int y = 0; y < f.height; ++y)
        png_write_row(png, f.samples.data() + rowBytes * static_cast<size_t>(y));
    png_write_end(png, nullptr);
    return true;
}

inline std::string makePng(const PngFixture& fixture)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool ok = writePngFixture(png, info, fixture, &out);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(ok) << "the PNG fixture could not be written";
    return out;
}

// An 8-bit RGBA PNG of the pixels (rows top first).
inline std::string makeRgbaPng(int width, int height, const std::vector<uint8_t>& rgba)
{
    return makePng(PngFixture { width, height, PNG_COLOR_TYPE_RGBA, 8, rgba, {}, {} });
}

inline void appendToStringStb(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

inline std::string makeJpeg(int width, int height, int channels, const std::vector<uint8_t>& pixels, int quality = 100)
{
    std::string out;
    stbi_write_jpg_to_func(appendToStringStb, &out, width, height, channels, pixels.data(), quality);
    return out;
}

// A 2 x 2 GIF with a four-colour table (red, green, blue, white) and two
// frames: the first shows the four colours in reading order, the second is
// all white. Each frame is LZW data of 3-bit codes, with a clear code before
// every two pixels so the code width never grows.
inline std::string makeTwoFrameGif()
{
    std::string gif = "GIF89a";
    auto byte = [&gif](int value) { gif.push_back(static_cast<char>(value)); };
    auto word = [&byte](int value) { byte(value & 0xFF), byte(value >> 8); };
    word(2), word(2), byte(0x81), byte(0), byte(0);
    for (int rgb : { 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF })
        byte(rgb >> 16), byte((rgb >> 8) & 0xFF), byte(rgb & 0xFF);
    auto frame = [&](std::vector<int> codes) {
        byte(0x2C), word(0), word(0), word(2), word(2), byte(0);
        byte(2); // LZW minimum code size
        std::string data;
        uint32_t bits = 0;
        int count = 0;
        for (int code : codes) {
            bits |= static_cast<uint32_t>(code) << count;
            count += 3;
            while (count >= 8) {
                data.push_back(static_cast<char>(bits & 0xFF));
                bits >>= 8, count -= 8;
            }
        }
        if (count > 0)
            data.push_back(static_cast<char>(bits & 0xFF));
        byte(static_cast<int>(data.size()));
        gif += data;
        byte(0);
    };
    frame({ 4, 0, 1, 4, 2, 3, 5 });
    frame({ 4, 3, 3, 4, 3, 3, 5 });
    byte(0x3B);
    return gif;
}

inline std::vector<uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

inline const uint8_t* dataOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

// Reads `width` x `height` RGBA pixels of a texture back through a
// framebuffer; row 0 is the texture's first row. Empty when the texture
// cannot be a colour attachment.
inline std::vector<uint8_t> readTexture(GLuint texture, int width, int height)
{
    const GLuint previous = GLStateCache::current()->framebuffer;
    const GLuint framebuffer = cachedGenFramebuffer();
    cachedBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels;
    if (cachedCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        cachedReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    cachedBindFramebuffer(GL_FRAMEBUFFER, previous);
    cachedDeleteFramebuffer(framebuffer);
    return pixels;
}

// A started runtime (mode 0) with its screen GL context current: the task
// system's workers, the image system and the script engine with "Image" on
// `ostrel_native`.
class ImageRuntimeTest : public ostrel::testing::NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        startContext(0);
        if (context && context->screenContext())
            context->screenContext()->makeCurrent();
    }

    // Runs task completions until `done` holds; false after 30 s.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            context->taskSystem()->runCompletions();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::string writeFile(const std::string& name, const std::string& contents)
    {
        return home.write(name, contents).string();
    }
};

} // namespace ostrel::test
