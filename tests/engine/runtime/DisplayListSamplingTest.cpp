#include "engine/runtime/DisplayListRenderTestSupport.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLStateCache.h"

#include <algorithm>

namespace ostrel::test {
namespace {

class DisplayListSamplingTest : public DisplayListRenderTest {
protected:
    static void setFasterDrawingAllowed(bool allowed)
    {
        OpenGLRenderer* renderer = OpenGLRenderer::current();
        renderer->setNearestSamplingAllowed(allowed);
        renderer->setUntintedProgramAllowed(allowed);
        renderer->setQuadByQuadAllowed(allowed);
    }
};

// A sprite shown one texel to a pixel is drawn with nearest sampling, an
// opaque one without a tint by the program that leaves the vertex colour
// out, and one that is both a draw a quad on a screen without its depth and
// stencil buffers; every frame looks exactly as with linear sampling, the
// full program and one draw throughout. A sprite placed between pixels, scaled or turned keeps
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
        setFasterDrawingAllowed(true);
        const int64_t nearestBefore = renderer->nearestSampledDraws();
        const int64_t untintedBefore = renderer->untintedDraws();
        const int64_t quadByQuadBefore = renderer->quadByQuadDraws();
        render();
        EXPECT_EQ(renderer->nearestSampledDraws() > nearestBefore, c.nearest);
        EXPECT_EQ(renderer->untintedDraws() > untintedBefore, c.untinted);
        EXPECT_EQ(renderer->quadByQuadDraws() > quadByQuadBefore, c.nearest && c.untinted);
        const std::vector<uint8_t> sampled = m_pixels;
        EXPECT_GT(std::count_if(sampled.begin(), sampled.end(), [](uint8_t v) { return v != 0; }), 50) << "the sprite draws";

        setFasterDrawingAllowed(false);
        render();
        EXPECT_TRUE(sampled == m_pixels) << "the faster drawing changed pixels";
    }
    setFasterDrawingAllowed(true);
    renderer->setTextureAtlasAllowed(true);
}

// The screen's depth and stencil buffers are off while a frame draws
// sprites a quad a draw, back on for a mask in the middle of the frame (its
// stencil clips as before), and back on once the frame is drawn, for a WebGL
// game drawing to the same screen.
TEST_F(DisplayListSamplingTest, AFrameGivesTheScreenItsDepthAndStencilBuffersBackForAMaskAndAtItsEnd)
{
    makeImage("pic", 8, 8, 0x20c040ffu);
    makeImage("cover", 40, 40, 0xe03010ffu);
    auto* screen = dynamic_cast<ScreenGLContext*>(context->screenContext());
    ASSERT_NE(screen, nullptr);
    const auto expectBuffersOn = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(screen->depthStencilDetached());
        screen->makeCurrent();
        const GLuint bound = screen->stateCache().framebuffer;
        cachedBindFramebuffer(GL_FRAMEBUFFER, screen->defaultFramebuffer());
        for (GLenum attachment : { GLenum(GL_DEPTH_ATTACHMENT), GLenum(GL_STENCIL_ATTACHMENT) }) {
            GLint name = 0;
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
            EXPECT_EQ(static_cast<GLuint>(name), screen->depthRenderbuffer()) << attachment;
        }
        cachedBindFramebuffer(GL_FRAMEBUFFER, bound);
    };
    OpenGLRenderer* renderer = OpenGLRenderer::current();
    setFasterDrawingAllowed(true);
    ASSERT_EQ(eval("var d = dataOf(pic);"
                   "for (var i = 0; i < 6; ++i) { var s = add(bitmap(d, 8, 8, 8, 8)); s.setX(2 + 9 * i); s.setY(2); } void 0;"),
        "undefined");
    int64_t before = renderer->quadByQuadDraws();
    render();
    EXPECT_EQ(renderer->quadByQuadDraws(), before + 1);
    expectBuffersOn("after a frame without a mask");

    // Then a rotated scroll rectangle, which clips by stencil, and a last
    // sprite across the clipped one.
    ASSERT_EQ(eval("var p = add(new D(0)); p.setX(60); p.setRotation(90); var c = add(bitmap(dataOf(cover), 40, 40, 40, 40), p);"
                   "c.setX(10); c.setY(10); c.setScrollRect(0, 0, 20, 20);"
                   "var last = add(bitmap(d, 8, 8, 8, 8)); last.setX(40); last.setY(20); void 0;"),
        "undefined");
    before = renderer->quadByQuadDraws();
    render();
    EXPECT_EQ(renderer->quadByQuadDraws(), before + 1) << "only the sprites before the mask";
    const std::vector<uint8_t> faster = m_pixels;
    EXPECT_EQ(countColor("224,48,16,255", 30, 10, 50, 30).second, 0) << "the stencil clips the cover";
    expectBuffersOn("after a frame with a mask");

    setFasterDrawingAllowed(false);
    render();
    EXPECT_TRUE(faster == m_pixels) << "the faster drawing changed pixels";
    setFasterDrawingAllowed(true);
}

} // namespace
} // namespace ostrel::test
