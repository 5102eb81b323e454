#include "os/ui/VisualEffectView.h"

#include "os/ui/BackdropBlur.h"
#include "os/ui/Label.h"
#include "os/ui/ScreenCompositor.h"
#include "os/ui/Surface.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
namespace {

// The effect tints what lies behind it with a translucent fill, and what its
// content view carries is drawn above the fill, untinted.
TEST(VisualEffectView, TintsWhatIsBehindAndDrawsItsContentAbove)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    window->setBackgroundColor(Color::whiteColor());
    auto effect = std::make_shared<VisualEffectView>(BlurEffectStyle::Dark, Rect(0, 0, 100, 50));
    window->addSubview(effect);
    auto badge = std::make_shared<View>(Rect(10, 10, 20, 20));
    badge->setBackgroundColor(Color::redColor());
    effect->contentView()->addSubview(badge);
    // The content view follows the effect's size.
    effect->setFrame(Rect(0, 0, 100, 60));
    window->layoutIfNeeded();
    EXPECT_EQ(effect->contentView()->frame(), (Rect { 0, 0, 100, 60 }));

    Surface pixels = window->snapshot(1);
    // White under 0.11 white at 0.73: 0.27 + 0.73 × 0.11.
    EXPECT_TRUE(test::colorNear(pixels.pixelAt(50, 40), Color::colorWithWhite(0.27 + 0.73 * 0.11)));
    EXPECT_TRUE(test::colorNear(pixels.pixelAt(15, 15), Color::redColor()));
    EXPECT_TRUE(test::colorNear(pixels.pixelAt(50, 80), Color::whiteColor()));

    effect->setEffectStyle(BlurEffectStyle::Light);
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(50, 40), Color::whiteColor()));
}

// Black and white columns, each one point wide: sharp, they differ by the
// whole range from one column to the next; blurred, they all come out alike.
std::shared_ptr<View> stripes(const Rect& frame)
{
    auto view = std::make_shared<View>(frame);
    view->setBackgroundColor(Color::whiteColor());
    for (int x = 0; x < frame.width(); x += 2) {
        auto column = std::make_shared<View>(Rect(x, 0, 1, frame.height()));
        column->setBackgroundColor(Color::blackColor());
        view->addSubview(column);
    }
    return view;
}

// The widest difference of grey between neighbouring pixels along row y,
// from x0 to x1 (pixels, exclusive).
double rowContrast(const Surface& pixels, int y, int x0, int x1)
{
    double widest = 0;
    for (int x = x0; x + 1 < x1; ++x)
        widest = std::max(widest, std::abs(pixels.pixelAt(x, y).red - pixels.pixelAt(x + 1, y).red));
    return widest;
}

// What lies under the effect (here its window's stripes) is blurred past
// reading before the tint covers it; beside the effect the stripes stay
// sharp, and its content stays sharp above it.
TEST(VisualEffectView, BlursWhatLiesUnderIt)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 200, 100));
    window->addSubview(stripes(Rect(0, 0, 200, 100)));
    auto effect = std::make_shared<VisualEffectView>(BlurEffectStyle::Dark, Rect(0, 0, 100, 100));
    window->addSubview(effect);
    auto badge = stripes(Rect(10, 10, 20, 20));
    effect->contentView()->addSubview(badge);
    window->layoutIfNeeded();

    const Surface pixels = window->snapshot(2);
    EXPECT_LT(rowContrast(pixels, 100, 70, 190), 3 / 255.0) << "under the effect";
    EXPECT_GT(rowContrast(pixels, 100, 210, 390), 0.9) << "beside the effect";
    EXPECT_GT(rowContrast(pixels, 40, 22, 58), 0.9) << "the effect's content";
    // Half black, half white, blurred to grey and darkened by the tint (the
    // columns, drawn small before the blur, come out within a few percent of
    // half).
    EXPECT_TRUE(test::colorNear(pixels.pixelAt(100, 150), Color::colorWithWhite(0.27 * 0.5 + 0.73 * 0.11), 8 / 255.0));
}

// The widest difference of grey between neighbouring pixels (one apart
// across or down) in the rectangle (pixels): a stroke's sharp edge shows as
// a large one, a blurred picture has only small ones.
double edgeContrast(const Surface& pixels, int x0, int y0, int x1, int y1)
{
    double widest = 0;
    for (int y = y0; y + 1 < y1; ++y) {
        for (int x = x0; x + 1 < x1; ++x) {
            const double here = pixels.pixelAt(x, y).red;
            widest = std::max({ widest, std::abs(here - pixels.pixelAt(x + 1, y).red),
                std::abs(here - pixels.pixelAt(x, y + 1).red) });
        }
    }
    return widest;
}

// Overlays fade their effect view (0.8 is common): the fade lets the tint
// and the content thin out, but what shows through stays the blurred picture,
// so a title behind the overlay cannot be read between the overlay's lines.
TEST(VisualEffectView, FadedEffectStillHidesTheTextBehindIt)
{
    for (const double alpha : { 1.0, 0.8, 0.5 }) {
        SCOPED_TRACE(alpha);
        auto window = std::make_shared<Window>(Rect(0, 0, 200, 60));
        window->setBackgroundColor(Color::whiteColor());
        auto title = std::make_shared<Label>();
        title->setFrame(Rect(10, 10, 180, 40));
        title->setText("优惠券说明 Ticket");
        title->setFont(Font::boldSystemFont(28));
        title->setTextColor(Color::blackColor());
        window->addSubview(title);
        // Uncovered, the text is black on white.
        ASSERT_GT(edgeContrast(window->snapshot(2), 20, 20, 380, 100), 0.5);

        auto effect = std::make_shared<VisualEffectView>(BlurEffectStyle::Dark, Rect(0, 0, 200, 60));
        effect->setAlpha(alpha);
        window->addSubview(effect);
        window->layoutIfNeeded();
        EXPECT_LT(edgeContrast(window->snapshot(2), 20, 20, 380, 100), 0.02);
        (void)window->snapshot(2).writePNG("/tmp/look102-blur-" + std::to_string(alpha) + ".png");
    }
}

// On the screen the effect also blurs the windows below its own and the
// game's frame under all windows.
TEST(VisualEffectView, OnTheScreenBlursLowerWindowsAndTheGameFrame)
{
    constexpr int kWidth = 240;
    constexpr int kHeight = 80;
    test::ScreenScope screen({ kWidth / 2.0, kHeight / 2.0 }, 2);
    // The game's frame: one-pixel columns of black and white.
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 4, 255);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; x += 2)
            std::fill_n(&frame[(static_cast<size_t>(y) * kWidth + x) * 4], 3, 0);
    }
    auto lower = std::make_shared<Window>(Rect(60, 0, 60, 40));
    lower->addSubview(stripes(Rect(0, 0, 60, 40)));
    lower->setHidden(false);
    auto upper = std::make_shared<Window>(Rect(0, 0, 120, 40));
    upper->setWindowLevel(1);
    upper->setBackgroundColor(Color::clearColor());
    auto effect = std::make_shared<VisualEffectView>(BlurEffectStyle::Light, Rect(20, 0, 80, 40));
    upper->addSubview(effect);
    upper->setHidden(false);

    ScreenCompositor compositor;
    std::vector<uint8_t> screenPixels = frame;
    compositor.composite(screenPixels.data(), kWidth, kHeight, 2);
    const auto contrast = [&](int x0, int x1) {
        int widest = 0;
        for (int x = x0; x + 1 < x1; ++x) {
            const size_t at = (static_cast<size_t>(40) * kWidth + x) * 4;
            widest = std::max(widest, std::abs(int(screenPixels[at]) - int(screenPixels[at + 4])));
        }
        return widest;
    };
    EXPECT_GT(contrast(0, 38), 200) << "the game's frame beside the effect";
    EXPECT_LT(contrast(60, 110), 4) << "the game's frame under the effect";
    EXPECT_LT(contrast(130, 190), 4) << "the lower window under the effect";
    EXPECT_GT(contrast(202, 238), 200) << "the lower window beside the effect";
}

} // namespace
} // namespace ui
