// Clipping rendered offscreen: the layer reaches the target only inside the
// clip, clips end at restore and at the frame's end, nested clips cut by the
// innermost alone.
#include "engine/render/vector/VectorGLTestTarget.h"

#include "engine/render/vector/VectorGLBackend.h"

#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace ostrel::test {
namespace {

using VectorClipRenderTest = VectorGLTestTarget;

// The clip covers pixels 20 to 59 both ways, as 20 + 40 = 60 is the first one outside. The probes
// sit on both sides of those edges. The blue and green squares lie outside the clip and show that
// it affects neither what came before it nor what follows the restore.
TEST_F(VectorClipRenderTest, DrawingIsCutToTheClipUntilRestore)
{
    // Colours are written as red, green, blue and alpha from the highest byte down, so this is
    // opaque blue.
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
    EXPECT_TRUE(pixelNear(20, 20, kRed));
    EXPECT_TRUE(pixelNear(59, 59, kRed));
    EXPECT_TRUE(pixelNear(19, 40, kClear));
    EXPECT_TRUE(pixelNear(60, 40, kClear));
    EXPECT_TRUE(pixelNear(5, 5, kBlue)) << "drawn before the clip";
    EXPECT_TRUE(pixelNear(85, 85, kGreen)) << "drawn after the clip ended";
}

// Composite operations under a clip act on the target's own pixels, inside
// the clip only. The target starts red on its left half (x < 50), clear on
// the right; the clip is the rows y < 50.
TEST_F(VectorClipRenderTest, CompositeOperationsUnderAClipActOnTheTargetInsideIt)
{
    // A position in canvas coordinates, with y counted from the top, and the colour expected
    // there. The flip is applied when the pixel is read.
    struct Probe {
        int x, y;
        std::array<int, 4> colour;
    };
    struct Case {
        const char* name;
        std::function<void(VectorCanvas&)> draw;
        std::vector<Probe> probes;
    };
    // Fills the whole target blue with the composite operation `code`.
    auto blueOver = [](int code) {
        return [code](VectorCanvas& c) {
            c.setGlobalCompositeOperation(code);
            c.setFillColor(0x0000FFFF);
            c.fillRect(0, 0, kWidth, kHeight);
        };
    };
    // The probes at 25 and 75 cover the four combinations: red inside the clip, clear inside it,
    // red below it and clear below it. Source-atop paints only where the target already has
    // colour, so 25, 25 turns blue and 75, 25 stays clear. Destination-over does the opposite: the
    // red stays and the clear part turns blue.
    const Case cases[] = {
        { "clear rectangle", [](VectorCanvas& c) { c.clearRect(20, 20, 10, 10); },
            { { 25, 25, kClear }, { 10, 10, kRed }, { 40, 40, kRed }, { 25, 75, kRed } } },
        { "destination-out", blueOver(7),
            { { 25, 25, kClear }, { 25, 75, kRed }, { 75, 25, kClear } } },
        { "source-atop", blueOver(4),
            { { 25, 25, kBlue }, { 75, 25, kClear }, { 25, 75, kRed }, { 75, 75, kClear } } },
        { "destination-over", blueOver(5),
            { { 25, 25, kRed }, { 75, 25, kBlue }, { 25, 75, kRed }, { 75, 75, kClear } } },
        { "outer clip after an inner one ends",
            [blueOver](VectorCanvas& c) {
                c.save();
                // Starts a new path, because rectangles add up in a path and the outer clip's
                // rectangle would otherwise be part of the inner clip.
                c.beginPath();
                c.rect(0, 0, 25, kHeight);
                c.clip();
                c.clearRect(0, 0, kWidth, kHeight);
                c.restore();
                // The outer clip is in force again after the restore. The strip x < 25 has just
                // been cleared, so source-atop finds nothing to paint there, while 35, 25 is still
                // red and turns blue.
                blueOver(4)(c);
            },
            // The inner clip alone cut the clearing, over all rows.
            { { 10, 25, kClear }, { 35, 25, kBlue }, { 75, 25, kClear }, { 10, 75, kClear }, { 35, 75, kRed } } },
    };
    // Each case runs upright and flipped, since composite operations read the target and a clip
    // placed upside down would hit the wrong rows.
    for (const int flipY : { 0, 1 }) {
        for (const Case& row : cases) {
            SCOPED_TRACE(std::string(row.name) + (flipY ? ", flipped" : ""));
            // Every run starts from an empty target and a new frame, so no case sees pixels or
            // canvas state left by the one before.
            cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
            cachedClearColor(0, 0, 0, 0);
            cachedClear(GL_COLOR_BUFFER_BIT);
            m_canvas->beginFrame(kWidth, kHeight);
            m_canvas->setFillColor(0xFF0000FF);
            m_canvas->fillRect(0, 0, 50, kHeight);
            m_canvas->save();
            m_canvas->beginPath();
            m_canvas->rect(0, 0, kWidth, 50);
            m_canvas->clip();
            row.draw(*m_canvas);
            m_canvas->restore();
            render(flipY);
            for (const Probe& probe : row.probes)
                EXPECT_TRUE(pixelNear(probe.x, flipY ? kHeight - 1 - probe.y : probe.y, probe.colour));
        }
    }
}

// A clip opened and closed around no drawing must not wipe the pixels beneath it. One probe is
// inside the clip and the other outside.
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

// The circle has radius 20 around 50, 50. The point 18 below the centre is inside and the one 22
// below is outside. The point 66, 66 lies within the bounding square but about 22.6 from the
// centre, so a clip by bounds alone would fail there.
TEST_F(VectorClipRenderTest, CurvedClipCutsByItsInterior)
{
    m_canvas->arc(50, 50, 20, 0, 2 * std::numbers::pi_v<float>, false);
    m_canvas->clip();
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, kWidth, kHeight);
    // Left open: the frame's end composites and ends it.
    render();
    EXPECT_TRUE(pixelNear(50, 50, kRed));
    EXPECT_TRUE(pixelNear(50, 68, kRed));
    EXPECT_TRUE(pixelNear(50, 72, kClear));
    EXPECT_TRUE(pixelNear(66, 66, kClear)) << "inside the bounds, outside the circle";
}

// The outer clip is the half x < 50 and the inner one starts at row 50. The inner clip is not
// intersected with the outer, so 75, 75 turns red although the outer clip excludes it. The point
// 25, 30 is inside the outer clip only and below the blue band, so it stays clear.
TEST_F(VectorClipRenderTest, NestedClipCutsByTheInnermostAlone)
{
    m_canvas->rect(0, 0, 50, kHeight);
    m_canvas->clip();
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(0, 0, kWidth, 20);
    m_canvas->save();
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
    EXPECT_TRUE(pixelNear(25, 30, kClear));
}

TEST_F(VectorClipRenderTest, FlippedFrameClipsTheRightPlace)
{
    m_canvas->setFillColor(0x0000FFFF);
    m_canvas->fillRect(0, 0, 5, 5);
    m_canvas->save();
    // Both rectangles belong to one path and so to one clip, covering rows 10 to 29 and 60 to 79.
    // The fill stops at row 50, so red is expected in the first and nothing in the second.
    m_canvas->rect(10, 10, 30, 20);
    m_canvas->rect(10, 60, 30, 20);
    m_canvas->clip();
    m_canvas->setFillColor(0xFF0000FF);
    m_canvas->fillRect(0, 0, kWidth, 50);
    m_canvas->restore();
    render(1);
    // Turns a canvas row into the row of the flipped target: 20 becomes kHeight - 21.
    auto row = [](int deviceY) { return kHeight - 1 - deviceY; };
    EXPECT_TRUE(pixelNear(2, row(2), kBlue));
    EXPECT_TRUE(pixelNear(20, row(20), kRed));
    EXPECT_TRUE(pixelNear(20, row(70), kClear));
    EXPECT_TRUE(pixelNear(60, row(20), kClear));
}

// The first frame clips at full size and the second at half size with the same canvas, so a clip
// layer kept at the old size would put the second clip in the wrong place.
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
    // The GL viewport has to match the size given to beginFrame, or the second frame would be
    // stretched.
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
    // Both names are read before the canvas is destroyed, because its backend goes with it.
    const GLuint framebuffer = m_canvas->backend().clipLayerFramebuffer();
    const GLuint texture = m_canvas->backend().clipLayerTexture();
    // GL answers false for the name 0, so without this check the last two expectations could pass
    // although no layer was ever made.
    ASSERT_NE(framebuffer, 0u);
    EXPECT_TRUE(glIsFramebuffer(framebuffer));
    m_canvas.reset();
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(texture));
}

} // namespace
} // namespace ostrel::test
