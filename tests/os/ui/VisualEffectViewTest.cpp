#include "os/ui/VisualEffectView.h"

#include "os/ui/Surface.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace
} // namespace ui
