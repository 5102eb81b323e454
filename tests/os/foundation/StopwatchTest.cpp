/*
 * Checks that a stopwatch counts running time only, using a manual clock that the fixture installs
 * and removes around the test. One watch goes through restart, suspend, resume and reset in turn,
 * so each expected value builds on the steps before it.
 */
#include "os/foundation/Stopwatch.h"

#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace foundation {
namespace {

class StopwatchTest : public ::testing::Test {
protected:
    void SetUp() override { setClock(&m_clock); }
    void TearDown() override { setClock(nullptr); }

    ManualClock m_clock;
};

TEST_F(StopwatchTest, CountsOnlyTheTimeItRan)
{
    Stopwatch watch;
    EXPECT_EQ(watch.elapsed(), 0ns);
    EXPECT_EQ(watch.beats(50ms), 1u) << "a clock's first beat comes at once";

    watch.restart();
    m_clock.advance(120ms);
    watch.suspend();
    m_clock.advance(5s);
    EXPECT_EQ(watch.elapsed(), 120ms) << "suspended time does not count";
    watch.resume();
    m_clock.advance(30ms);
    EXPECT_EQ(watch.elapsed(), 150ms);
    // 150 ms holds three whole intervals of 50 ms, and the beat at time zero makes four.
    EXPECT_EQ(watch.beats(50ms), 4u);
    // A zero interval gives no beats, rather than a division by zero.
    EXPECT_EQ(watch.beats(0ms), 0u);

    // Started from a moment already past, it counts from there.
    watch.restart(m_clock.now() - 40ms);
    EXPECT_EQ(watch.elapsed(), 40ms);
    watch.reset();
    m_clock.advance(1s);
    EXPECT_FALSE(watch.isRunning());
    EXPECT_EQ(watch.elapsed(), 0ns);
}

} // namespace
} // namespace foundation
