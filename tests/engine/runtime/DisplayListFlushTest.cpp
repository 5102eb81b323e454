#include "engine/runtime/DisplayListRenderTestSupport.h"

#include <algorithm>

namespace ostrel::test {
namespace {

using DisplayListFlushTest = DisplayListRenderTest;

// Bitmap draws cut into pieces with a flush after each give the pixels of
// whole draws: overlapping translucent, turned and scaled sprites of two
// pictures, in pieces that end between quads and inside them.
TEST_F(DisplayListFlushTest, DrawsCutByMidFrameFlushesLookLikeWholeDraws)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x)
            rgba.insert(rgba.end(), { static_cast<uint8_t>(36 * x), static_cast<uint8_t>(250 - 50 * y), 90, static_cast<uint8_t>(120 + 20 * x) });
    }
    makeImage("pic", 7, 5, rgba);
    ASSERT_EQ(eval("var d = dataOf(pic);"
                   "for (var i = 0; i < 40; ++i) {"
                   "  var s = add(bitmap(d, 7 + i % 5, 5 + i % 3, 7, 5)); s.setX(2 + i * 1.37 % 50); s.setY(3 + i * 2.9 % 52);"
                   "  if (i % 4 == 1) s.setRotation(i * 9); if (i % 3 == 2) s.setAlpha(0.6);"
                   "}"
                   "void 0;"),
        "undefined");
    OpenGLRenderer* renderer = OpenGLRenderer::current();
    renderer->setFlushTriangles(0);
    int64_t before = renderer->midFrameFlushes();
    render();
    EXPECT_EQ(renderer->midFrameFlushes(), before);
    const std::vector<uint8_t> whole = m_pixels;
    EXPECT_GT(std::count_if(whole.begin(), whole.end(), [](uint8_t v) { return v != 0; }), 2000) << "the scene draws";
    for (const int32_t triangles : { 6, 7 }) {
        SCOPED_TRACE(triangles);
        renderer->setFlushTriangles(triangles);
        before = renderer->midFrameFlushes();
        render();
        EXPECT_GE(renderer->midFrameFlushes() - before, 80 / triangles);
        EXPECT_TRUE(whole == m_pixels) << "the pieces changed pixels";
    }
    renderer->setFlushTriangles(OpenGLRenderer::kFlushTriangles);
}

} // namespace
} // namespace ostrel::test
