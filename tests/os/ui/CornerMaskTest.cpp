#include "os/ui/Image.h"
#include "os/ui/Window.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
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

    test::TempFolder folder;
    ASSERT_TRUE(window->snapshotPNG(folder.file("panel.png"), 1));
    const std::shared_ptr<const Image> picture = Image::imageWithContentsOfFile(folder.file("panel.png"));
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->pixelWidth(), 100);
    const auto pixel = [&](int x, int y) {
        const uint8_t* p = picture->rgba().data() + (static_cast<size_t>(y) * 100 + x) * 4;
        return Color::rgba(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
    };
    const Color orange = Color::rgba(1, 0.45, 0, 1);
    EXPECT_TRUE(test::colorNear(pixel(50, 10), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(pixel(50, 40), orange, 2.0 / 255));
    // Bottom corners: cut to transparency, the subview's pixels included.
    EXPECT_EQ(pixel(1, 58).alpha, 0);
    EXPECT_EQ(pixel(98, 58).alpha, 0);
    // Top corners stay square, and the middle of the bottom edge is kept.
    EXPECT_TRUE(test::colorNear(pixel(0, 0), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(pixel(99, 0), Color::whiteColor()));
    EXPECT_TRUE(test::colorNear(pixel(50, 59), orange, 2.0 / 255));

    // Taking the mask off shows the corners again.
    panel->setCornerMask(0, 20);
    EXPECT_TRUE(test::colorNear(window->snapshot(1).pixelAt(1, 58), orange));
}

} // namespace
} // namespace ui
