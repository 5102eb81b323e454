#pragma once

// What the demo game (demo/game) draws, read back from a snapshot of a
// 400 x 300 point screen at one pixel per point: the gradient sky, the hills,
// the title in English and Chinese, the canvas-drawn sprites, the hearts from
// the PNG served next to the page and the WebGL quad. Both programs that run
// the demo check their snapshots with it.

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace demopicture {

struct Pixel {
    int r, g, b;
};

inline Pixel pixelAt(const gl::RgbaImage& image, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)) * 4;
    return { image.pixels[at], image.pixels[at + 1], image.pixels[at + 2] };
}

inline std::string describe(const Pixel& pixel)
{
    return "rgb(" + std::to_string(pixel.r) + ", " + std::to_string(pixel.g) + ", " + std::to_string(pixel.b) + ")";
}

// The box (x, y, width, height) of the picture sampled to `toWidth` x
// `toHeight`, a pixel from the middle of each.
inline gl::RgbaImage sampledFrom(const gl::RgbaImage& image, int x, int y, int width, int height, int toWidth, int toHeight)
{
    gl::RgbaImage sampled { toWidth, toHeight, {} };
    for (int row = 0; row < toHeight; ++row) {
        for (int column = 0; column < toWidth; ++column) {
            const int fromX = std::min(image.width - 1, x + (2 * column + 1) * width / (2 * toWidth));
            const int fromY = std::min(image.height - 1, y + (2 * row + 1) * height / (2 * toHeight));
            const auto at = image.pixels.begin() + (static_cast<ptrdiff_t>(fromY) * image.width + fromX) * 4;
            sampled.pixels.insert(sampled.pixels.end(), at, at + 4);
        }
    }
    return sampled;
}

// How many pixels of the box [x0, x1) x [y0, y1) pass `test`.
inline int countIn(const gl::RgbaImage& image, int x0, int y0, int x1, int y1,
    const std::function<bool(const Pixel&)>& test)
{
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            count += test(pixelAt(image, x, y)) ? 1 : 0;
    return count;
}

// The WebGL quad: a checkerboard of magenta and cyan squares drawn at (12, 64)
// with a side of 64 design pixels, its first texture row (magenta, cyan) at
// the bottom as GL draws it. `k` is the snapshot's pixels per design pixel.
inline void expectWebGLQuad(const gl::RgbaImage& image, int k)
{
    auto magenta = [](const Pixel& p) { return p.r > 220 && p.g < 40 && p.b > 220; };
    auto cyan = [](const Pixel& p) { return p.r < 40 && p.g > 220 && p.b > 220; };
    struct Quarter {
        int x, y;
        bool isMagenta;
    };
    for (const Quarter& quarter : { Quarter { 12, 64, false }, Quarter { 44, 64, true }, Quarter { 12, 96, true },
             Quarter { 44, 96, false } }) {
        const int x0 = quarter.x * k + 2;
        const int y0 = quarter.y * k + 2;
        const int side = 32 * k - 4;
        const int hits = countIn(image, x0, y0, x0 + side, y0 + side, quarter.isMagenta ? magenta : cyan);
        EXPECT_EQ(hits, side * side) << "quarter at (" << quarter.x << ", " << quarter.y << ") should be "
                                     << (quarter.isMagenta ? "magenta" : "cyan") << ": centre is "
                                     << describe(pixelAt(image, x0 + side / 2, y0 + side / 2));
    }
}

// The whole scene, once the demo has logged that the hearts are shown.
// The sky runs from deep blue at the top to a warm sand colour just above
// the hills (the left edge stays clear of clouds, sun and sprites), and the
// hills are green along the bottom. On the 400 × 300 screen.
inline void expectSkyAndHills(const gl::RgbaImage& image)
{
    const Pixel top = pixelAt(image, 4, 2);
    EXPECT_TRUE(top.b > 110 && top.r < 70 && top.b > top.r + 60) << describe(top);
    const Pixel low = pixelAt(image, 4, 235);
    EXPECT_TRUE(low.r > 150 && low.r > top.r + 100) << describe(low);
    const Pixel hill = pixelAt(image, 200, 290);
    EXPECT_TRUE(hill.g > hill.r + 40 && hill.g > hill.b + 40) << describe(hill);
}

inline void expectDemoScene(const gl::RgbaImage& image)
{
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 300);
    expectSkyAndHills(image);

    // The title "Ostrel 演示 Demo" is white on the blue sky, centred near the
    // top; its middle part is the two Chinese characters.
    auto white = [](const Pixel& p) { return p.r > 220 && p.g > 220 && p.b > 220; };
    const int titleTop = 15;
    const int titleBottom = 15 + 27;
    EXPECT_GT(countIn(image, 110, titleTop, 175, titleBottom, white), 60) << "no English title";
    EXPECT_GT(countIn(image, 180, titleTop, 220, titleBottom, white), 60) << "no Chinese title";
    // Above the title there is only sky.
    EXPECT_EQ(countIn(image, 0, 0, 400, 10, white), 0);

    // The bird and the stars: yellow and orange pixels in the sky.
    auto golden = [](const Pixel& p) { return p.r > 200 && p.g > 100 && p.b < 90; };
    EXPECT_GT(countIn(image, 0, 60, 400, 230, golden), 200);

    // Three red hearts from heart.png in the top right corner.
    auto red = [](const Pixel& p) { return p.r > 170 && p.g < 80 && p.b < 110; };
    EXPECT_GT(countIn(image, 290, 6, 400, 40, red), 600);

    expectWebGLQuad(image, 1);
}

// The demo's scene on a 400 × 300 screen where a card of the app stands in
// the middle (x 82 to 318, y 32 to 268): the sky, the hills, the hearts and
// the WebGL quad show around it, and the card itself is dark.
inline void expectDemoSceneAroundACentredCard(const gl::RgbaImage& image)
{
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 300);
    expectSkyAndHills(image);

    auto red = [](const Pixel& p) { return p.r > 170 && p.g < 80 && p.b < 110; };
    EXPECT_GT(countIn(image, 325, 6, 400, 40, red), 300) << "no hearts";
    expectWebGLQuad(image, 1);

    auto dark = [](const Pixel& p) { return p.r < 90 && p.g < 90 && p.b < 90; };
    EXPECT_GT(countIn(image, 90, 40, 310, 260, dark), 220 * 220 / 2) << "no card in the middle";
}

} // namespace demopicture
