/*
 * Loads the month card frame from the SDK's resource bundle and checks by its pixels that it can
 * be laid around an avatar and really moves.
 */
#include "../login/LoginRoadTestSupport.h"

#include "platform/core/HVSDKResource.h"

#include "os/foundation/Bundle.h"
#include "os/ui/AnimatedImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

using platformtest::BuiltBundle;

TEST(HVMonthCardHeadTest, TheBundleHasTheMonthCardFrameAsAnEndlessAnimation)
{
    BuiltBundle bundle;
    const auto path = hv_SDKResourceBundle()->pathForResource("month_card_head", "gif");
    ASSERT_TRUE(path);
    const auto head = ui::AnimatedImage::animatedImageWithContentsOfFile(*path);
    ASSERT_TRUE(head);
    ASSERT_GE(head->frames().size(), 4u);
    EXPECT_EQ(head->loopCount(), 0u);
    // The middle is clear for the avatar; the ring is opaque and golden, and
    // it changes from frame to frame.
    const auto& first = *head->frames().front().image;
    // Pixels lie row after row, four bytes each in RGBA order: in an image 100 wide, (50, 94)
    // begins at byte (94 × 100 + 50) × 4 = 37800.
    const auto pixel = [](const ui::Image& image, int x, int y) {
        const uint8_t* at = image.rgba().data() + (static_cast<size_t>(y) * image.pixelWidth() + x) * 4;
        return std::array<uint8_t, 4> { at[0], at[1], at[2], at[3] };
    };
    const int side = first.pixelWidth();
    EXPECT_EQ(pixel(first, side / 2, side / 2)[3], 0);
    // The width serves for both axes, so the image is taken to be square; with a side of 100 this
    // reads y = 50 + 44 = 94.
    const auto ringBottom = pixel(first, side / 2, side / 2 + static_cast<int>(side * 0.44));
    EXPECT_EQ(ringBottom[3], 255);
    EXPECT_GT(ringBottom[0], ringBottom[2]);
    bool changes = false;
    for (const auto& frame : head->frames())
        changes = changes || frame.image->rgba() != first.rgba();
    EXPECT_TRUE(changes);
}

} // namespace
