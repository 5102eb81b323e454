/*
 * Sets screen sizes, scales and insets, good and bad, and checks which ones the screen keeps.
 */
#include "os/ui/Screen.h"

#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ui {
namespace {

TEST(ScreenMetrics, KeepsValidMetricsAndRefusesOthers)
{
    Screen screen;
    EXPECT_EQ(screen.bounds(), Rect(0, 0, 812, 375));
    EXPECT_EQ(screen.scale(), 2);
    EXPECT_EQ(screen.safeAreaInsets(), EdgeInsets{});

    screen.setBounds({375, 812});
    screen.setScale(3);
    EXPECT_EQ(screen.bounds(), Rect(0, 0, 375, 812));
    EXPECT_EQ(screen.nativeScale(), 3);

    // A refused value leaves the last good one in place, here 375 by 812 and scale 3.
    for (const Size bad : {Size{0, 100}, Size{100, -1}, Size{NAN, 100}, Size{INFINITY, 100}})
        screen.setBounds(bad);
    for (const double bad : {0.0, -2.0, double(NAN), double(INFINITY)})
        screen.setScale(bad);
    EXPECT_EQ(screen.bounds(), Rect(0, 0, 375, 812));
    EXPECT_EQ(screen.scale(), 3);

    // Insets are judged side by side: the bad ones become 0, the others stay.
    screen.setSafeAreaInsets({44, -3, 34, NAN});
    EXPECT_EQ(screen.safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));
}

} // namespace
} // namespace ui
