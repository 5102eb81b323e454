#include "os/foundation/DispatchTimer.h"

#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace foundation {
namespace {

class DispatchTimerTest : public ::testing::Test {
protected:
    void SetUp() override { setClock(&m_clock); }
    void TearDown() override { setClock(nullptr); }

    // Moves the clock on and runs the loop's due work (the turn that runs a
    // tick may post the next one for the same moment, hence two turns).
    void advance(std::chrono::nanoseconds step)
    {
        m_clock.advance(step);
        m_loop.runOnce(0ms);
        m_loop.runOnce(0ms);
    }

    std::shared_ptr<DispatchTimer> makeTimer()
    {
        return DispatchTimer::create(10ms, [this] { ++m_ticks; }, m_loop);
    }

    ManualClock m_clock;
    RunLoop m_loop;
    int m_ticks = 0;
};

TEST_F(DispatchTimerTest, MadeSuspendedThenTicksAtOnceAndOnEveryInterval)
{
    auto timer = makeTimer();
    advance(50ms);
    EXPECT_EQ(m_ticks, 0);
    EXPECT_EQ(timer->state(), DispatchTimer::State::Suspended);

    timer->resume();
    advance(0ms);
    EXPECT_EQ(m_ticks, 1);
    advance(9ms);
    EXPECT_EQ(m_ticks, 1);
    advance(1ms);
    EXPECT_EQ(m_ticks, 2);
    for (int i = 0; i < 5; ++i)
        advance(10ms);
    EXPECT_EQ(m_ticks, 7);
}

TEST_F(DispatchTimerTest, SuspendHoldsTheBeatAndResumeCatchesUpOnce)
{
    auto timer = makeTimer();
    timer->resume();
    advance(0ms);
    advance(4ms);
    timer->suspend();
    advance(100ms);
    EXPECT_EQ(m_ticks, 1);
    // The beat due at 10 ms passed while suspended: one tick at once, then
    // the cadence goes on without a burst.
    timer->resume();
    advance(0ms);
    EXPECT_EQ(m_ticks, 2);
    advance(10ms);
    EXPECT_EQ(m_ticks, 3);
}

TEST_F(DispatchTimerTest, CancelEndsForGoodAndAHandlerMayCancelItsOwnTimer)
{
    std::shared_ptr<DispatchTimer> timer;
    timer = DispatchTimer::create(10ms, [&] {
        if (++m_ticks == 3)
            timer->cancel();
    }, m_loop);
    timer->resume();
    for (int i = 0; i < 10; ++i)
        advance(10ms);
    EXPECT_EQ(m_ticks, 3);
    EXPECT_EQ(timer->state(), DispatchTimer::State::Cancelled);
    timer->resume();
    advance(10ms);
    EXPECT_EQ(m_ticks, 3);
}

TEST_F(DispatchTimerTest, ReleasedTimerNeverTicks)
{
    auto timer = makeTimer();
    timer->resume();
    timer.reset();
    advance(50ms);
    EXPECT_EQ(m_ticks, 0);
}

} // namespace
} // namespace foundation
