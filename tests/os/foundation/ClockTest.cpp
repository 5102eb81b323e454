/*
 * Checks that ManualClock moves its two readings in step and that setClock(nullptr) brings
 * RealClock back.
 */
#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace foundation {
namespace {

TEST(ClockTest, ManualClockMovesBothReadingsTogetherAndNeverBack)
{
    ManualClock manual;
    auto start = manual.now();
    auto wallStart = manual.wallNow();

    manual.advance(1500ms);
    // A negative step is ignored: both readings stay 1500 ms on, not 8500 ms back.
    manual.advance(-10s);

    EXPECT_EQ(manual.now() - start, 1500ms);
    EXPECT_EQ(manual.wallNow() - wallStart, 1500ms);
}

TEST(ClockTest, InstalledClockServesTheProcessUntilRemoved)
{
    ManualClock manual;
    setClock(&manual);
    EXPECT_EQ(&clock(), &manual);

    // manual is a local, so it must be uninstalled before it goes out of scope.
    setClock(nullptr);
    EXPECT_NE(dynamic_cast<RealClock*>(&clock()), nullptr);
}

} // namespace
} // namespace foundation
