/*
 * Checks how the host's screen turns points into pixels and how a rotation changes its size and
 * insets.
 */
#include "os/host/ScreenMetrics.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(ScreenMetricsTest, PixelSizeIsPointsTimesScale)
{
    ScreenMetrics screen(812, 375, 2, {});
    EXPECT_EQ(screen.pixelWidth(), 1624);
    EXPECT_EQ(screen.pixelHeight(), 750);
    // Halves round up, not down: 562.5 becomes 563 and 1000.5 becomes 1001.
    ScreenMetrics odd(375, 667, 1.5, {});
    EXPECT_EQ(odd.pixelWidth(), 563);
    EXPECT_EQ(odd.pixelHeight(), 1001);
}

TEST(ScreenMetricsTest, RotationSwapsTheSizeAndTurnsTheInsets)
{
    // Landscape with the cut-out on the left and the home indicator below.
    ScreenMetrics screen(812, 375, 3, { 0, 44, 21, 0 });
    EXPECT_TRUE(screen.isLandscape());
    screen.rotate();
    EXPECT_TRUE(screen.isRotated());
    EXPECT_FALSE(screen.isLandscape());
    EXPECT_EQ(screen.width(), 375);
    EXPECT_EQ(screen.height(), 812);
    EXPECT_EQ(screen.pixelWidth(), 1125);
    EXPECT_EQ(screen.pixelHeight(), 2436);
    // The left edge turned to the top.
    EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets { 44, 21, 0, 0 }));
    EXPECT_EQ(screen.scale(), 3);

    // A second turn goes back and not onward: the cut-out returns to the left, where two turns the
    // same way would put it on the right.
    screen.rotate();
    EXPECT_FALSE(screen.isRotated());
    EXPECT_EQ(screen.width(), 812);
    EXPECT_EQ(screen.height(), 375);
    EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets { 0, 44, 21, 0 }));
}

} // namespace
} // namespace host
