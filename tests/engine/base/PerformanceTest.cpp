/*
 * Checks a millisecond timer against a clock moved by hand. It reads zero until started, and then
 * counts from the latest start.
 */
#include "engine/base/Performance.h"

#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(PerformanceTest, MillisecondsSinceStart)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    ostrel::Performance performance;
    EXPECT_EQ(performance.now(), 0.0) << "not started";
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(performance.now(), 0.0);

    performance.start();
    EXPECT_EQ(performance.now(), 0.0);
    // 16,667 microseconds and 500 nanoseconds make 16.6675 ms, so fractions below a microsecond
    // must survive.
    clock.advance(std::chrono::microseconds(16667) + std::chrono::nanoseconds(500));
    EXPECT_DOUBLE_EQ(performance.now(), 16.6675);

    performance.start();
    EXPECT_EQ(performance.now(), 0.0) << "a new start moves the origin";
    // The manual clock is a local variable, so it is uninstalled before it goes out of scope.
    foundation::setClock(nullptr);
}

} // namespace
