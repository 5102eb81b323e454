#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace ui {
namespace {

// A white panel whose button continues the panel's bottom corners: the mask
// rounds only the chosen corners and cuts the button's own background there.
TEST(CornerMask, SnapshotShowsThePanelColourAndTransparentMaskedCorners)
{
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 60));
    auto panel = std::make_shared<View>(Rect(0, 0, 100, 60));
    panel->setBackgroundColor(Color::whiteColor());
    panel->setCornerMask(kRectCornerBottomLeft | kRectCornerBottomRight, 20);
    auto button = std::make_shared<View>(Rect(0, 20, 100, 40));
    button->setBackgroundColor(Color::rgba(1, 0.45, 0, 1));
    panel->addSubview(button);
    window->addSubview(panel);

    const Surface picture = window->snapshot(1);
    const Color orange = Color::rgba(1, 0.45, 0, 1);
    EXPECT_TRUE(test::colorNear(picture.pixelAt(50, 10), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(50, 40), orange));
    // Bottom corners: cut to transparency, the subview's pixels included.
    EXPECT_TRUE(test::colorNear(picture.pixelAt(1, 58), Color::clearColor()));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(98, 58), Color::clearColor()));
    // Top corners stay square, and the middle of the bottom edge is kept.
    EXPECT_TRUE(test::colorNear(picture.pixelAt(0, 0), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(99, 0), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(picture.pixelAt(50, 59), orange));

    // Taking the mask off shows the corners again.
    panel->setCornerMask(0, 20);
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(1, 58), orange));
}

} // namespace
} // namespace ui
