// When an image quad shows its texels one to one on whole pixels.
#include "engine/render/canvas/CanvasImageDrawCommand.h"

#include <gtest/gtest.h>

namespace ostrel::test {
namespace {

// Corners in the 2D context's order: (left, bottom), (left, top),
// (right, bottom), (right, top); v grows downwards like y.
std::array<float, 16> quad(float left, float top, float right, float bottom, float u0, float v0, float u1, float v1)
{
    return { left, bottom, u0, v1, left, top, u0, v0, right, bottom, u1, v1, right, top, u1, v0 };
}

TEST(CanvasImageDrawCommandTest, QuadsShowTexelsOnPixelsOnlyOneToOneUprightOnTexelEdges)
{
    struct Row {
        const char* name;
        std::array<float, 16> quad;
        int32_t width;
        int32_t height;
        bool expected;
    };
    std::array<float, 16> rotated = quad(2, 3, 34, 35, 0, 0, 1, 1);
    rotated[0] += 1; // the left edge leans
    const Row rows[] = {
        { "own size on whole pixels", quad(2, 3, 34, 35, 0, 0, 1, 1), 32, 32, true },
        { "other sides", quad(0, 0, 33, 17, 0, 0, 1, 1), 33, 17, true },
        { "half a pixel across", quad(2.5f, 3, 34.5f, 35, 0, 0, 1, 1), 32, 32, false },
        { "half a pixel down", quad(2, 3.5f, 34, 35.5f, 0, 0, 1, 1), 32, 32, false },
        { "scaled twice", quad(0, 0, 64, 64, 0, 0, 1, 1), 32, 32, false },
        { "a quarter at its size", quad(10, 10, 26, 26, 0.5f, 0.5f, 1, 1), 32, 32, true },
        { "texel edges half a pixel off", quad(10, 10, 26, 26, 16.5f / 32, 0.5f, 32.5f / 32, 1), 32, 32, false },
        { "mirrored", quad(34, 3, 2, 35, 0, 0, 1, 1), 32, 32, false },
        { "leaning", rotated, 32, 32, false },
        { "texture size unknown", quad(2, 3, 34, 35, 0, 0, 1, 1), 0, 32, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(quadShowsTexelsOnPixels(row.quad, row.width, row.height), row.expected);
    }
}

} // namespace
} // namespace ostrel::test
