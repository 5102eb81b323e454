#include "engine/runtime/DisplayListRenderTestSupport.h"

#include <algorithm>

namespace ostrel::test {
namespace {

using DisplayListSamplingTest = DisplayListRenderTest;

// A sprite shown one texel to a pixel is drawn with nearest sampling, and an
// opaque one without a tint by the program that leaves the vertex colour
// out; every frame looks exactly as with linear sampling and the full
// program throughout. A sprite placed between pixels, scaled or turned keeps
// linear sampling, which there gives other pixels than nearest would, and a
// half transparent one keeps its colour. The picture has a colour and alpha
// gradient, so any texel taken from the wrong place, or blended where it
// should not be, shows.
TEST_F(DisplayListSamplingTest, SpritesOneTexelToAPixelSampleNearestAndOpaqueOnesSkipTheColourWithTheSamePixels)
{
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            rgba.insert(rgba.end(), { static_cast<uint8_t>(36 * x), static_cast<uint8_t>(250 - 50 * y), static_cast<uint8_t>(20 + 30 * (x ^ y)),
                                        static_cast<uint8_t>(x == 3 && y == 2 ? 0 : 120 + 20 * x) });
        }
    }
    makeImage("pic", 7, 5, rgba);
    struct Case {
        const char* name;
        const char* placement;
        bool atlas;
        bool nearest;
        bool untinted;
    };
    const Case cases[] = {
        { "whole pixels", "s.setX(3); s.setY(4);", true, true, true },
        { "whole pixels, own texture", "s.setX(40); s.setY(21);", false, true, true },
        { "mirrored", "s.setX(30); s.setY(9); s.setScaleX(-1);", true, true, true },
        { "two sprites", "s.setX(3); s.setY(4); var t = add(bitmap(d, 7, 5, 7, 5), box); t.setX(50); t.setY(50);", true, true, true },
        { "half a pixel over", "s.setX(10.5); s.setY(4);", true, false, true },
        { "a quarter pixel down", "s.setX(10); s.setY(4.25);", true, false, true },
        { "enlarged", "s.setX(2); s.setY(2); s.setWidth(11);", true, false, true },
        { "shrunk", "s.setX(2); s.setY(2); s.setScaleY(0.8);", true, false, true },
        { "turned", "s.setX(20); s.setY(20); s.setRotation(90);", true, false, true },
        { "one of two off the pixels", "s.setX(3); s.setY(4); var t = add(bitmap(d, 7, 5, 7, 5), box); t.setX(50.5); t.setY(50);",
            true, false, true },
        { "half transparent", "s.setX(3); s.setY(4); s.setAlpha(0.5);", true, true, false },
        { "half transparent, half a pixel over", "s.setX(3.5); s.setY(4); s.setAlpha(0.5);", true, false, false },
    };
    eval("var d = dataOf(pic); var box = null;");
    OpenGLRenderer* renderer = OpenGLRenderer::current();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->setTextureAtlasAllowed(c.atlas);
        ASSERT_EQ(eval(std::string("if (box) stage.removeChild(box); box = add(new D(13)); var s = add(bitmap(d, 7, 5, 7, 5), box); ")
                      + c.placement + " void 0;"),
            "undefined");
        renderer->setNearestSamplingAllowed(true);
        renderer->setUntintedProgramAllowed(true);
        const int64_t nearestBefore = renderer->nearestSampledDraws();
        const int64_t untintedBefore = renderer->untintedDraws();
        render();
        EXPECT_EQ(renderer->nearestSampledDraws() > nearestBefore, c.nearest);
        EXPECT_EQ(renderer->untintedDraws() > untintedBefore, c.untinted);
        const std::vector<uint8_t> sampled = m_pixels;
        EXPECT_GT(std::count_if(sampled.begin(), sampled.end(), [](uint8_t v) { return v != 0; }), 50) << "the sprite draws";

        renderer->setNearestSamplingAllowed(false);
        renderer->setUntintedProgramAllowed(false);
        render();
        EXPECT_TRUE(sampled == m_pixels) << "the faster drawing changed pixels";
    }
    renderer->setNearestSamplingAllowed(true);
    renderer->setUntintedProgramAllowed(true);
    renderer->setTextureAtlasAllowed(true);
}

} // namespace
} // namespace ostrel::test
