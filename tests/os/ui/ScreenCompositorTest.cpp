/*
 * Composites the windows over a game frame in place and compares the result byte by byte with a
 * reference. gameFrame makes a fresh, varied frame, expectedScreen blends a full render of the
 * windows over a copy of it, and sameScreen reports the first difference. The reference has to be
 * made from the frame before composite overwrites it. The tests also read lastCoveredBox, to see
 * which pixels the compositor touched.
 */
#include "os/ui/ScreenCompositor.h"

#include "os/ui/Label.h"
#include "os/ui/ScreenRenderer.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
namespace {

// Sizes are in pixels while views are laid out in points: at scale 2 the screen is 60 by 40
// points.
constexpr int kWidth = 120;
constexpr int kHeight = 80;
constexpr double kScale = 2;

// A game frame with every colour and alpha changing across the screen.
std::vector<uint8_t> gameFrame()
{
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
            p[0] = static_cast<uint8_t>(x * 2);
            p[1] = static_cast<uint8_t>(y * 3);
            p[2] = static_cast<uint8_t>(x + y);
            // The product exceeds a byte and wraps: at 119, 79 it is 9401, stored as 185. The
            // other channels stay below 256.
            p[3] = static_cast<uint8_t>(x * y);
        }
    }
    return rgba;
}

// The screen as the whole windows drawn afresh give it: the frame made
// opaque, the premultiplied windows "over" it.
std::vector<uint8_t> expectedScreen(std::vector<uint8_t> rgba)
{
    const RgbaBuffer windows = ScreenRenderer::renderScreen(kWidth, kHeight, kScale);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        // The share of the frame that shows through. With window alpha 128 and colour 128, keep is
        // 127, and a frame value of 200 becomes 128 + (25400 + 127) / 255 = 228. Adding 127 rounds
        // to nearest. A premultiplied colour is no larger than its alpha, so the sum fits a byte.
        const unsigned keep = 255 - windows.bytes[i + 3];
        for (size_t c = 0; c < 3; ++c)
            rgba[i + c] = static_cast<uint8_t>(windows.bytes[i + c] + (rgba[i + c] * keep + 127) / 255);
        rgba[i + 3] = 255;
    }
    return rgba;
}

// How many bytes differ, and the first that does.
::testing::AssertionResult sameScreen(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
{
    // Walks the length of actual, so expected must be at least as long. The index of the first
    // difference gives its place: byte 1002 is pixel 250, at column 10 of row 2, channel 2.
    size_t differing = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.size(); ++i) {
        if (actual[i] != expected[i] && differing++ == 0)
            first = i;
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " bytes differ; first at pixel (" << first / 4 % kWidth << ", "
                                         << first / 4 / kWidth << ") channel " << first % 4 << ": "
                                         << int(actual[first]) << " instead of " << int(expected[first]);
}

TEST(ScreenCompositorTest, WindowsLandOverTheFrameAsIfDrawnAfreshEachTime)
{
    auto window = std::make_shared<Window>(Rect { 0, 0, kWidth / kScale, kHeight / kScale });
    auto board = std::make_shared<View>(Rect { 4, 4, 20, 12 });
    board->setBackgroundColor(Color::rgba(0, 0, 1, 0.5));
    board->setCornerRadius(3);
    auto label = std::make_shared<Label>(Rect { 2, 2, 18, 8 });
    label->setText("60 fps");
    label->setTextColor(Color::whiteColor());
    board->addSubview(label);
    window->addSubview(board);
    window->setHidden(false);

    ScreenCompositor compositor;
    // The board moves between frames: what it covered before must not stay
    // behind in the compositor's surface.
    for (const Point origin : { Point { 4, 4 }, Point { 30, 20 }, Point { 30, 20 } }) {
        // The third origin repeats the second, so an unchanged board is composited again too.
        board->setFrame({ origin.x, origin.y, 20, 12 });
        std::vector<uint8_t> screen = gameFrame();
        const std::vector<uint8_t> expected = expectedScreen(screen);
        compositor.composite(screen.data(), kWidth, kHeight, kScale);
        EXPECT_TRUE(sameScreen(screen, expected)) << "board at " << origin.x << ", " << origin.y;
        // The box is in pixels. At 30, 20 the board spans columns 60 to 100, so the box must be 40
        // to 42 wide. One that also took in the old place, from column 8, would be 92 wide and
        // fail.
        const PixelBox box = compositor.lastCoveredBox();
        EXPECT_LE(box.x, origin.x * kScale);
        EXPECT_LE(box.y, origin.y * kScale);
        EXPECT_GE(box.x + box.width, (origin.x + 20) * kScale);
        EXPECT_LE(box.width, 20 * kScale + 2) << "only the board is touched";
    }
}

TEST(ScreenCompositorTest, HalfTransparentViewInAnUnclippedWindowIsBlendedAtItsAlpha)
{
    // Neither the window nor the fading view clips, so the view is drawn as a
    // group whose extents the recording alone cannot bound.
    auto window = std::make_shared<Window>(Rect { 0, 0, kWidth / kScale, kHeight / kScale });
    window->setClipsToBounds(false);
    window->setBackgroundColor(Color::colorWithWhite(0, 0));
    auto fading = std::make_shared<View>(Rect { 10, 10, 20, 12 });
    fading->setBackgroundColor(Color::rgba(1, 1, 1, 1));
    fading->setAlpha(0.5);
    window->addSubview(fading);
    auto solid = std::make_shared<View>(Rect { 40, 4, 6, 6 });
    solid->setBackgroundColor(Color::rgba(1, 0, 0, 1));
    window->addSubview(solid);
    window->setHidden(false);

    ScreenCompositor compositor;
    std::vector<uint8_t> screen = gameFrame();
    // Kept because composite writes into screen, and the blend is worked out again below from the
    // original pixels.
    const std::vector<uint8_t> frame = screen;
    compositor.composite(screen.data(), kWidth, kHeight, kScale);
    EXPECT_TRUE(sameScreen(screen, expectedScreen(frame)));
    EXPECT_FALSE(compositor.lastCoveredBox().isEmpty());

    // White at half alpha over the frame, and the opaque view beside it.
    const auto at = [&](int x, int y) { return &screen[(static_cast<size_t>(y) * kWidth + x) * 4]; };
    const auto frameAt = [&](int x, int y) { return &frame[(static_cast<size_t>(y) * kWidth + x) * 4]; };
    // These points are pixels within the fading view, which covers 20 to 60 by 20 to 44.
    for (const Point p : { Point { 22, 22 }, Point { 50, 36 } }) {
        for (int c = 0; c < 3; ++c) {
            // White at half alpha is 128 premultiplied, leaving 127 parts of the frame. Red at 22,
            // 22 is 44 in the frame, giving 128 + 22 = 150. The tolerance of 1 allows for
            // rounding.
            const int expected = 128 + (frameAt(p.x, p.y)[c] * 127 + 127) / 255;
            EXPECT_NEAR(at(p.x, p.y)[c], expected, 1) << "pixel " << p.x << ", " << p.y << " channel " << c;
        }
    }
    // Pixel 84, 10 is inside the opaque red view, so nothing of the frame's 168 red and 30 green
    // remains.
    EXPECT_EQ(at(84, 10)[0], 255);
    EXPECT_EQ(at(84, 10)[1], 0);
}

TEST(ScreenCompositorTest, ClearWindowsOnlyMakeTheFrameOpaque)
{
    auto window = std::make_shared<Window>(Rect { 0, 0, kWidth / kScale, kHeight / kScale });
    window->setBackgroundColor(Color::colorWithWhite(0, 0));
    window->addSubview(std::make_shared<View>(Rect { 0, 0, 30, 30 }));
    window->setHidden(false);

    ScreenCompositor compositor;
    std::vector<uint8_t> screen = gameFrame();
    std::vector<uint8_t> expected = screen;
    for (size_t i = 3; i < expected.size(); i += 4)
        expected[i] = 255;
    compositor.composite(screen.data(), kWidth, kHeight, kScale);
    EXPECT_TRUE(sameScreen(screen, expected));
    EXPECT_TRUE(compositor.lastCoveredBox().isEmpty());

    // Nothing is drawn for a screen or scale that cannot be.
    std::vector<uint8_t> untouched = gameFrame();
    compositor.composite(untouched.data(), kWidth, kHeight, 0);
    compositor.composite(untouched.data(), 0, kHeight, kScale);
    // Even the frame's varied alpha must survive, so a refused call does not make the frame opaque
    // either.
    EXPECT_TRUE(sameScreen(untouched, gameFrame()));
}

} // namespace
} // namespace ui
