#include "engine/base/FpsCounter.h"

#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using ostrel::FpsCounter;

// Ticks the counter at a steady interval from a start time; returns the result
// of the last tick.
bool runFrames(FpsCounter& counter, int frames, int64_t intervalMicros, int64_t& nowMicros)
{
    bool changed = false;
    for (int i = 0; i < frames; ++i) {
        nowMicros += intervalMicros;
        changed = counter.update(nowMicros / 1000000, nowMicros % 1000000);
    }
    return changed;
}

TEST(FpsCounterTest, ReportsRateOncePerSecond)
{
    FpsCounter counter;
    int64_t now = 1000000000LL * 1000000;
    EXPECT_FALSE(counter.update(now / 1000000, 0)) << "the first frame only marks the start";
    EXPECT_FALSE(runFrames(counter, 59, 16667, now));
    EXPECT_EQ(counter.fps(), 0);
    EXPECT_TRUE(runFrames(counter, 1, 16667, now));
    EXPECT_EQ(counter.fps(), 60);

    // The same rate again is no change.
    EXPECT_FALSE(runFrames(counter, 60, 16667, now));
    EXPECT_EQ(counter.fps(), 60);

    // Half the rate: 30 frames in a second.
    EXPECT_TRUE(runFrames(counter, 30, 33334, now));
    EXPECT_EQ(counter.fps(), 30);
}

TEST(FpsCounterTest, RoundsToNearestWholeRate)
{
    FpsCounter counter;
    EXPECT_FALSE(counter.update(100, 0));
    // 3 frames in 1.2 seconds: 2.5 frames per second rounds to 3.
    EXPECT_FALSE(counter.update(100, 400000));
    EXPECT_FALSE(counter.update(100, 800000));
    EXPECT_TRUE(counter.update(101, 200000));
    EXPECT_EQ(counter.fps(), 3);
}

TEST(FpsCounterTest, ClockSteppingBackSubtractsTime)
{
    FpsCounter counter;
    EXPECT_FALSE(counter.update(50, 900000));
    EXPECT_FALSE(counter.update(50, 100000)); // 0.8 s back
    EXPECT_FALSE(counter.update(51, 500000)); // 1.4 s on: 0.6 s in total
    EXPECT_EQ(counter.fps(), 0);
    EXPECT_TRUE(counter.update(51, 900000)); // 1.0 s in total, 3 frames
    EXPECT_EQ(counter.fps(), 3);
}

TEST(FpsCounterTest, ResetForgetsEverything)
{
    FpsCounter counter;
    int64_t now = 5000000;
    counter.update(5, 0);
    runFrames(counter, 60, 16667, now);
    ASSERT_EQ(counter.fps(), 60);
    counter.reset();
    EXPECT_EQ(counter.fps(), 0);
    EXPECT_FALSE(counter.update(500, 0)) << "no last time after a reset";
    EXPECT_FALSE(counter.update(500, 500000));
}

TEST(FpsCounterTest, TickReadsTheProcessClock)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    FpsCounter counter;
    counter.tick();
    bool changed = false;
    for (int i = 0; i < 20; ++i) {
        clock.advance(std::chrono::milliseconds(50));
        changed = counter.tick();
    }
    foundation::setClock(nullptr);
    EXPECT_TRUE(changed);
    EXPECT_EQ(counter.fps(), 20);
}

TEST(FpsCounterTest, TimevalToSeconds)
{
    EXPECT_DOUBLE_EQ(ostrel::timevalToSeconds(3, 250000), 3.25);
    EXPECT_DOUBLE_EQ(ostrel::timevalToSeconds(0, 1), 0.000001);
}

} // namespace
