// Clipping rendered offscreen: the layer reaches the target only inside the
// clip, clips end at restore and at the frame's end, nested clips cut by the
// innermost alone.
#include "VectorGLTestTarget.h"

#include "engine/render/VectorGLBackend.h"

#include <numbers>

namespace ostrel::test {
namespace {

using VectorClipRenderTest = VectorGLTestTarget;

TEST_F(VectorClipRenderTest, DrawingIsCutToTheClipUntilRestore)
{
    // Colours are packed with red in the top byte and alpha in the lowest, so 0x0000FFFF is opaque
    // blue.
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(0, 0, 10, 10);
    m_canvas->save();
    m_canvas->rect(20, 20, 40, 40);
    m_canvas->clip();
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, kWidth, kHeight);
    m_canvas->restore();
    m_canvas->setFillColor(0x00FF00FF);
    m_canvas->fillRect(80, 80, 10, 10);
    render();
    EXPECT_TRUE(pixelNear(40, 40, kRed));
    // A side of 40 from 20 covers pixels 20 to 59, so 20 and 59 must be red while 19 and 60 stay
    // clear; an edge off by one pixel fails here.
    EXPECT_TRUE(pixelNear(20, 20, kRed));
    EXPECT_TRUE(pixelNear(59, 59, kRed));
    EXPECT_TRUE(pixelNear(19, 40, kClear));
    EXPECT_TRUE(pixelNear(60, 40, kClear));
    EXPECT_TRUE(pixelNear(5, 5, kBlue)) << "drawn before the clip";
    EXPECT_TRUE(pixelNear(85, 85, kGreen)) << "drawn after the clip ended";
}

// The full blue underneath would show anything an empty clip layer painted when it ends, inside
// the clip at (40, 40) or outside it at (5, 5).
TEST_F(VectorClipRenderTest, ClipWithNothingDrawnLeavesTheTargetUntouched)
{
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(0, 0, kWidth, kHeight);
    m_canvas->save();
    m_canvas->rect(20, 20, 40, 40);
    m_canvas->clip();
    m_canvas->restore();
    render();
    EXPECT_TRUE(pixelNear(40, 40, kBlue));
    EXPECT_TRUE(pixelNear(5, 5, kBlue));
}

TEST_F(VectorClipRenderTest, CurvedClipCutsByItsInterior)
{
    m_canvas->arc(50, 50, 20, 0, 2 * std::numbers::pi_v<float>, false);
    m_canvas->clip();
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, kWidth, kHeight);
    // Left open: the frame's end composites and ends it.
    render();
    // With radius 20 about (50, 50), (50, 68) is 18 away and inside, (50, 72) is 22 away and
    // outside, and (66, 66) is about 22.6 away, though within the bounding square from 30 to 70.
    EXPECT_TRUE(pixelNear(50, 50, kRed));
    EXPECT_TRUE(pixelNear(50, 68, kRed));
    EXPECT_TRUE(pixelNear(50, 72, kClear));
    EXPECT_TRUE(pixelNear(66, 66, kClear)) << "inside the bounds, outside the circle";
}

TEST_F(VectorClipRenderTest, NestedClipCutsByTheInnermostAlone)
{
    m_canvas->rect(0, 0, 50, kHeight);
    m_canvas->clip();
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(0, 0, kWidth, 20);
    m_canvas->save();
    // Drops the outer rect from the path. With both rects in the inner clip, red would also cover
    // the blue expected at (25, 10).
    m_canvas->beginPath();
    m_canvas->rect(0, 50, kWidth, 50);
    m_canvas->clip();
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, kWidth, kHeight);
    m_canvas->restore();
    render();
    EXPECT_TRUE(pixelNear(25, 10, kBlue)) << "drawn under the outer clip";
    EXPECT_TRUE(pixelNear(75, 10, kClear));
    EXPECT_TRUE(pixelNear(25, 75, kRed));
    EXPECT_TRUE(pixelNear(75, 75, kRed)) << "the inner clip alone cuts";
    // Inside the outer clip, yet between the fills: blue ends at y = 20 and the inner clip admits
    // red only from y = 50.
    EXPECT_TRUE(pixelNear(25, 30, kClear));
}

TEST_F(VectorClipRenderTest, FlippedFrameClipsTheRightPlace)
{
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(0, 0, 5, 5);
    m_canvas->save();
    m_canvas->rect(10, 10, 30, 20);
    // The clip admits this second rect too, but the red fill ends at y = 50, so (20, 70) must stay
    // clear.
    m_canvas->rect(10, 60, 30, 20);
    m_canvas->clip();
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, kWidth, 50);
    m_canvas->restore();
    render(1);
    // Turns a canvas y into the row read back from the flipped frame: y = 0 is row kHeight - 1.
    auto row = [](int deviceY) { return kHeight - 1 - deviceY; };
    EXPECT_TRUE(pixelNear(2, row(2), kBlue));
    EXPECT_TRUE(pixelNear(20, row(20), kRed));
    EXPECT_TRUE(pixelNear(20, row(70), kClear));
    EXPECT_TRUE(pixelNear(60, row(20), kClear));
}

TEST_F(VectorClipRenderTest, ClipLayerFollowsTheViewSize)
{
    m_canvas->rect(0, 0, 10, 10);
    m_canvas->clip();
    m_canvas->fillRect(0, 0, 50, 50);
    render();
    m_canvas->beginFrame(kWidth / 2, kHeight / 2);
    m_canvas->rect(0, 0, 10, 10);
    m_canvas->clip();
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, 50, 50);
    // The viewport halves with the frame, so one canvas unit still covers one target pixel.
    cachedViewport(0, 0, kWidth / 2, kHeight / 2);
    render();
    EXPECT_TRUE(pixelNear(5, 5, kRed));
    EXPECT_TRUE(pixelNear(20, 20, kClear));
}

TEST_F(VectorClipRenderTest, DestroyDeletesTheClipLayer)
{
    m_canvas->rect(0, 0, 10, 10);
    m_canvas->clip();
    render();
    const GLuint framebuffer = m_canvas->backend().clipLayerFramebuffer();
    const GLuint texture = m_canvas->backend().clipLayerTexture();
    // The names are read while the canvas exists, and zero is ruled out because glIsFramebuffer(0)
    // is false anyway.
    ASSERT_NE(framebuffer, 0u);
    EXPECT_TRUE(glIsFramebuffer(framebuffer));
    m_canvas.reset();
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(texture));
}

} // namespace
} // namespace ostrel::test
