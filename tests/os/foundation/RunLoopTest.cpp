/*
 * Drives a RunLoop one turn at a time under a ManualClock, so that most timing here is exact and
 * costs no real waiting. The fixture installs the manual clock for the whole process and takes it
 * out again after each test; blocks and timers then become due only when a test advances that
 * clock. Tests record what ran in m_events or in local counters, and read the result of runOnce as
 * "did something run in this turn". Two tests bring in a second thread to wake or stop the loop,
 * and the last one leaves the fixture to use the process-wide main loop.
 */
#include "os/foundation/RunLoop.h"

#include "os/foundation/Clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace foundation {
namespace {

class RunLoopTest : public ::testing::Test {
protected:
    void SetUp() override { setClock(&m_clock); }
    void TearDown() override { setClock(nullptr); }

    // Advances the manual clock, then runs one turn without waiting.
    bool advanceAndRun(std::chrono::nanoseconds step)
    {
        // The clock must move before the turn, since the turn compares fire dates with the time it
        // finds. A zero wait makes the result mean "something was due now".
        m_clock.advance(step);
        return m_loop.runOnce(0ms);
    }

    // Declared before the loop, so the loop and what is still queued in it are destroyed first,
    // while the clock object exists.
    ManualClock m_clock;
    RunLoop m_loop;
    std::vector<std::string> m_events;
};

TEST_F(RunLoopTest, PostedBlocksRunInOrderAndTheirOwnPostsWaitForTheNextTurn)
{
    m_loop.post([&] { m_events.push_back("a"); });
    m_loop.post([&] {
        m_events.push_back("b");
        // Posted in the middle of a turn. If the loop drained its queue until empty, this would
        // run in the first turn and the list checked below would have four entries.
        m_loop.post([&] { m_events.push_back("posted by b"); });
    });
    m_loop.post([&] { m_events.push_back("c"); });

    EXPECT_TRUE(m_loop.runOnce(0ms));
    EXPECT_EQ(m_events, (std::vector<std::string> { "a", "b", "c" }));

    EXPECT_TRUE(m_loop.runOnce(0ms));
    EXPECT_EQ(m_events.back(), "posted by b");
    // A third turn finds nothing left, which shows that the nested post ran just once.
    EXPECT_FALSE(m_loop.runOnce(0ms));
}

TEST_F(RunLoopTest, DelayedBlocksAndTimersRunInFireTimeOrderOnlyWhenDue)
{
    // Scheduled out of order on purpose (30, 10, 20), so that running in order of scheduling would
    // fail the checks below.
    m_loop.postAfter(30ms, [&] { m_events.push_back("30ms block"); });
    auto timer = m_loop.scheduleTimer(10ms, TimerRepeat::Once, [&](Timer&) { m_events.push_back("10ms timer"); });
    m_loop.postAfter(20ms, [&] { m_events.push_back("20ms block"); });

    // One millisecond short of the earliest date, so the turn must report that nothing ran.
    EXPECT_FALSE(advanceAndRun(9ms));
    EXPECT_TRUE(m_events.empty());

    EXPECT_TRUE(advanceAndRun(1ms));
    EXPECT_EQ(m_events, (std::vector<std::string> { "10ms timer" }));
    EXPECT_FALSE(timer->isValid());

    // The clock goes from 10 ms to 35 ms, which makes both blocks due in the same turn. They must
    // still run by date, 20 ms before 30 ms, although the 30 ms block was posted first.
    EXPECT_TRUE(advanceAndRun(25ms));
    EXPECT_EQ(m_events, (std::vector<std::string> { "10ms timer", "20ms block", "30ms block" }));
    EXPECT_FALSE(advanceAndRun(1h));
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsBeatAndSkipsMissedOnes)
{
    int fired = 0;
    auto timer = m_loop.scheduleTimer(1s, TimerRepeat::Repeating, [&](Timer&) { ++fired; });

    EXPECT_TRUE(advanceAndRun(1s));
    EXPECT_EQ(fired, 1);

    // Three and a half beats pass while the loop is busy: one fire, no burst.
    EXPECT_TRUE(advanceAndRun(3500ms));
    // The clock stands at 4.5 s, so the beats at 2, 3 and 4 s were all missed and count as a
    // single fire.
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(m_loop.runOnce(0ms));

    // The next beat stays on the original grid (5 s), not 1 s after the late fire.
    EXPECT_FALSE(advanceAndRun(400ms));
    // 4.5 s plus 400 ms is 4.9 s, still too early; these 100 ms reach 5.0 s. Counting 1 s from the
    // late fire would give 5.5 s and fail here.
    EXPECT_TRUE(advanceAndRun(100ms));
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(RunLoopTest, TimerInvalidatedFromItsOwnCallbackStopsAndReleasesIt)
{
    int fired = 0;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    auto timer = m_loop.scheduleTimer(1s, TimerRepeat::Repeating, [&fired, captured](Timer& self) {
        if (++fired == 2)
            self.invalidate();
    });
    // Leaves the copy inside the callback as the only owner, so that `watch` tells whether the
    // callback itself has been destroyed.
    captured.reset();

    // Five beats for a timer that stops itself at the second: the other three prove that it stays
    // stopped.
    for (int i = 0; i < 5; ++i)
        advanceAndRun(1s);

    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(timer->isValid());
    // `timer` is still held here, so the captures can only have gone because invalidate() dropped
    // the callback, not because the timer was destroyed.
    EXPECT_TRUE(watch.expired()) << "the callback's captures outlived invalidate()";
}

TEST_F(RunLoopTest, TimerParkedFromItsCallbackWaitsForItsNewFireDate)
{
    // A countdown's pattern: each firing parks the timer; a later step sets
    // the date to now, and the timer goes on at its interval from there.
    int fired = 0;
    auto timer = m_loop.scheduleTimer(200ms, TimerRepeat::Repeating, [&](Timer& self) {
        ++fired;
        self.setFireDate(std::chrono::steady_clock::time_point::max());
    });
    // Moves the first fire from 200 ms ahead to the present, so the next turn fires without any
    // advance of the clock.
    timer->setFireDate(m_clock.now());
    EXPECT_TRUE(m_loop.runOnce(0ms));
    EXPECT_EQ(fired, 1);

    // Ten seconds would be fifty intervals. Nothing fires, because the date set inside the
    // callback wins over the next regular beat.
    EXPECT_FALSE(advanceAndRun(10s));
    EXPECT_EQ(fired, 1);

    timer->setFireDate(m_clock.now());
    EXPECT_TRUE(m_loop.runOnce(0ms));
    EXPECT_EQ(fired, 2);
    EXPECT_FALSE(advanceAndRun(1s));

    // A date moved later drops the earlier one.
    timer->setFireDate(m_clock.now() + 100ms);
    timer->setFireDate(m_clock.now() + 500ms);
    // At 100 ms the replaced date would have come due; the fire comes at 500 ms, after the further
    // 400 ms below.
    EXPECT_FALSE(advanceAndRun(100ms));
    EXPECT_TRUE(advanceAndRun(400ms));
    EXPECT_EQ(fired, 3);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(RunLoopTest, InvalidatedTimerNeverFires)
{
    int fired = 0;
    auto timer = m_loop.scheduleTimer(1s, TimerRepeat::Once, [&](Timer&) { ++fired; });
    timer->invalidate();

    EXPECT_FALSE(advanceAndRun(2s));
    EXPECT_EQ(fired, 0);
}

TEST_F(RunLoopTest, PostFromAnotherThreadWakesAWaitingLoop)
{
    bool ran = false;
    std::thread poster([&] {
        std::this_thread::sleep_for(50ms);
        m_loop.post([&] { ran = true; });
    });

    // The generous bounds only tell a wake-up from sleeping out the wait.
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_loop.runOnce(60s));
    // Measured with the real steady clock, because the manual one stands still throughout this
    // test and would show no time passing.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    EXPECT_TRUE(ran);
    poster.join();
}

TEST_F(RunLoopTest, RunReturnsAfterStopFromAnotherThread)
{
    // Either thread may be first: stop() can come before run() has been entered. The test passes
    // in both cases only if such a stop is not lost and the block posted ahead of it still runs.
    std::thread stopper([&] {
        m_loop.post([&] { m_events.push_back("before stop"); });
        m_loop.stop();
    });
    m_loop.run();
    stopper.join();
    EXPECT_EQ(m_events, (std::vector<std::string> { "before stop" }));
}

TEST_F(RunLoopTest, RunUntilReturnsWhenDoneOrTimedOut)
{
    bool done = false;
    m_loop.postAfter(5s, [&] { done = true; });
    // The block is due in 5 s of manual time, which does not move here, so the 20 ms limit has to
    // run out in real time for this call to return.
    EXPECT_FALSE(m_loop.runUntil([&] { return done; }, 20ms));

    m_clock.advance(5s);
    EXPECT_TRUE(m_loop.runUntil([&] { return done; }, 30s));
}

TEST(MainRunLoopTest, MainThreadIsTheProcessThreadAndRunsTheMainQueue)
{
    ASSERT_TRUE(RunLoop::isMainThread());
    bool otherThreadIsMain = true;
    // Joining before the read orders the other thread's write ahead of the check, so a plain bool
    // is enough.
    std::thread([&] { otherThreadIsMain = RunLoop::isMainThread(); }).join();
    EXPECT_FALSE(otherThreadIsMain);

    bool ranOnMain = false;
    // The join guarantees that the block has been handed over before the main loop runs. The flag
    // is set from within the block, so it becomes true only if the block runs on the main thread.
    std::thread([&] { dispatchMainAsync([&] { ranOnMain = RunLoop::isMainThread(); }); }).join();
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return ranOnMain; }, 30s));
}

} // namespace
} // namespace foundation
