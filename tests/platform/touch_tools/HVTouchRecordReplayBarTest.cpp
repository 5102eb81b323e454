/*
 * Plays recorded touch plans through the replay bar on a hand-driven clock and checks the touches
 * that reach a game window, with their places and times. play() hands the plan to the bar and
 * presses its second button; the bar reports the press to the owner, the owner calls start(), and
 * the countdown then sends simulated touches that the game view logs. Simulated time moves on in
 * settle() and the slow-turn helper, so most results are read after one of them. The visualizer is
 * shared by the process and is ended in TearDown.
 */
#include "platform/core/HVFont.h"
#include "platform/touch_tools/HVEventVisualizer.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchRecordReplayBar.h"

#include "../core/PlatformCoreTestSupport.h"
#include "RecorderGameTouchLog.h"

#include "os/foundation/Clock.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SettleRunLoop.h"
#include "os/host/ViewLayerHost.h"
#include "os/ui/Label.h"
#include "os/ui/Touch.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platformtest::RecorderGameTouchLog;
using platformtest::ScreenScope;

// The recorder window's part: starts the run when told, counts the loops
// and notes the loop counter each loop shows as it starts.
class ReplayBarOwner : public HVTouchRecordReplayBarDelegate {
public:
    void touchRecordReplayBar(HVTouchRecordReplayBar& bar, uint64_t event) override
    {
        events.push_back(event);
        // The event is noted before start() runs inside the bar's own callback, so events keeps
        // the order of the presses. Pause, resume and stop are just noted here: the bar acts on
        // those by itself.
        if (event == HVTouchRecordReplayBarEventReplay)
            bar.start();
    }
    void touchRecordReplayBarRunOnceCircle(HVTouchRecordReplayBar&) override { ++cycles; }

    std::vector<uint64_t> events;
    int cycles = 0;
};

// interval is the time in ms from this point to the next step of the touch. On a group's last
// point it runs after the lift and holds off the next group's wait.
std::shared_ptr<HVTouchPoint> replayPoint(double x, double y, uint64_t interval)
{
    auto point = std::make_shared<HVTouchPoint>();
    point->pointX = x;
    point->pointY = y;
    point->tapInterval = interval;
    return point;
}

std::shared_ptr<HVTouchPointGroup> replayGroup(uint64_t lead, std::vector<std::shared_ptr<HVTouchPoint>> points)
{
    auto group = std::make_shared<HVTouchPointGroup>();
    group->firstPointTime = lead;
    group->setTouchPoints(std::move(points));
    return group;
}

class HVTouchRecordReplayBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock goes in before the window, the log and the bar are made, so that none
        // of them starts on real time.
        foundation::setClock(&m_clock);
        m_game = std::make_shared<ui::Window>();
        m_gameView = std::make_shared<RecorderGameTouchLog>(&m_clock);
        m_gameView->setFrame(m_game->bounds());
        m_game->addSubview(m_gameView);
        m_game->makeKeyAndVisible();
        m_plan = HVPointTouchPlan::recordTouchPlan();
        m_plan->duration = 1200;
        m_bar = std::make_shared<HVTouchRecordReplayBar>(ui::Rect { 500, 150, dp(200), dp(60) });
        m_bar->setState(HVTouchRecordReplayBarStateIdle);
        // The bar is given the address of a fixture member that is destroyed before m_bar, so
        // TearDown has to release the bar first.
        m_bar->setDelegate(&m_owner);
    }
    void TearDown() override
    {
        // The bar goes while its delegate, the window and the clock still exist, and settling lets
        // work it left on the main loop run out. The global clock is cleared last because settle()
        // still moves m_clock, which dies with the fixture.
        m_bar.reset();
        settle(100ms);
        HVEventVisualizer::sharedVisualizer().endVisualizer();
        m_game->setHidden(true);
        foundation::setClock(nullptr);
    }
    void settle(std::chrono::milliseconds duration) { foundation::test::settleMainRunLoop(m_clock, duration); }
    // Presses "回放" as the player does; the owner starts the run.
    void play()
    {
        m_bar->setPlan(m_plan);
        // Sets the log's zero to this press, so the times after @ count from the start of the run,
        // also for a second run in the same test.
        m_gameView->restartClock();
        m_bar->secondButtonEventWithSender();
    }

    ScreenScope m_screen { { 812, 375 }, 2 };
    foundation::ManualClock m_clock;
    std::shared_ptr<ui::Window> m_game;
    std::shared_ptr<RecorderGameTouchLog> m_gameView;
    std::shared_ptr<HVPointTouchPlan> m_plan;
    std::shared_ptr<HVTouchRecordReplayBar> m_bar;
    ReplayBarOwner m_owner;
};

TEST(HVTouchRecordReplayBarTextTest, TimeTextsByTable)
{
    // The first text rounds ms up to whole seconds: 1001 gives 2 s, 61234 gives 62 s or 01 : 02.
    // The second keeps the ms, and its minutes wrap at the hour, so 3600000 reads as zero. The
    // third shows one second less than the count it is given: 1000 gives 999 s or 16 : 39, while 0
    // stays 0 instead of wrapping below zero.
    struct Row {
        uint64_t value;
        std::string hhmmssFromMs;
        std::string mmssmsFromMs;
        std::string hhmmssFromTicks;
    };
    const Row rows[] = {
        { 0, "00 : 00 : 00", "00 : 00 : 000", "00 : 00 : 00" },
        { 1, "00 : 00 : 01", "00 : 00 : 001", "00 : 00 : 00" },
        { 2, "00 : 00 : 01", "00 : 00 : 002", "00 : 00 : 01" },
        { 1000, "00 : 00 : 01", "00 : 01 : 000", "00 : 16 : 39" },
        { 1001, "00 : 00 : 02", "00 : 01 : 001", "00 : 16 : 40" },
        { 61234, "00 : 01 : 02", "01 : 01 : 234", "17 : 00 : 33" },
        { 3600000, "01 : 00 : 00", "00 : 00 : 000", "999 : 59 : 59" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(HVTouchRecordReplayBar::getHHMMSSFromMS(row.value), row.hhmmssFromMs) << row.value;
        EXPECT_EQ(HVTouchRecordReplayBar::getMMSSMSFromMS(row.value), row.mmssmsFromMs) << row.value;
        EXPECT_EQ(HVTouchRecordReplayBar::getHHMMSSFromSS(row.value), row.hhmmssFromTicks) << row.value;
    }
}

TEST_F(HVTouchRecordReplayBarTest, GroupIsPressedMovedAndLiftedAtThePlanPointsAndTimes)
{
    // A lead of 25 ms ends on the third countdown tick, 20 ms in; the lift
    // takes no place of its own.
    m_plan->setRunCount(1);
    // The press at 20 is followed by the move 30 ms later and the lift 40 ms after that, at 90,
    // logged at 120,220 and not at the third point's 140,240. The third point's 50 ms end at 140,
    // and the second group presses one turn later, at 150.
    m_plan->groups = { replayGroup(25, { replayPoint(100, 200, 30), replayPoint(120, 220, 40), replayPoint(140, 240, 50) }),
        replayGroup(0, { replayPoint(300, 100, 10), replayPoint(310, 110, 0) }) };
    play();
    EXPECT_EQ(m_owner.events, (std::vector<uint64_t> { HVTouchRecordReplayBarEventReplay }));
    // start() ran inside the button press, so the bar and the visualizer are in their run states
    // before any time has passed.
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStateRunning);
    EXPECT_EQ(HVEventVisualizer::sharedVisualizer().state(), HVEventVisualizerStateReplay);
    settle(400ms);

    EXPECT_EQ(m_gameView->entries,
        (std::vector<std::string> { "began 100,200 simulated @20", "moved 120,220 simulated @50", "ended 120,220 simulated @90",
            // The next group's wait begins after the last point's 50 ms; its
            // countdown's first tick comes on the next turn.
            "began 300,100 simulated @150", "ended 300,100 simulated @160" }));
    // One loop played: back to idle with the plan's length shown again.
    EXPECT_EQ(m_owner.cycles, 1);
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStateIdle);
    EXPECT_EQ(m_bar->countLabel()->text(), "0/1\n循环");
    // The plan's 1200 ms are rounded up to 2 s, and the interval label goes back to the first
    // group's lead.
    EXPECT_EQ(m_bar->durationLabel()->text(), "00 : 00 : 02");
    EXPECT_EQ(m_bar->intervalLabel()->text(), "00 : 00 : 025");
}

TEST_F(HVTouchRecordReplayBarTest, CountedRunPlaysEachLoopAndTheBarFollowsTheRunCount)
{
    m_plan->setRunCount(-1);
    m_bar->setPlan(m_plan);
    EXPECT_TRUE(m_bar->countLabel()->isHidden());
    EXPECT_EQ(m_bar->frame().size.width, dp(200));
    const double right = m_bar->frame().maxX();
    // Changed on the plan alone: the bar follows its plan object without another setPlan(). It
    // grows to the left to make room for the counter, since its right edge stays put.
    m_plan->setRunCount(5);
    EXPECT_FALSE(m_bar->countLabel()->isHidden());
    EXPECT_EQ(m_bar->frame().size.width, dp(254));
    EXPECT_EQ(m_bar->frame().maxX(), right);
    EXPECT_EQ(m_bar->frame().size.height, dp(60));

    m_plan->setRunCount(3);
    m_plan->groups = { replayGroup(100, { replayPoint(50, 60, 10), replayPoint(50, 60, 10) }) };
    std::vector<std::string> shownAtPress;
    play();
    // Steps of 10 ms catch the label right after a press, before the lift that comes 10 ms later.
    // The bound of 100 turns, or 1 s, ends the test should the run not stop; three loops of a
    // little over 100 ms fit well inside it.
    for (int i = 0; i < 100 && m_bar->state() != HVTouchRecordReplayBarStateIdle; ++i) {
        const size_t before = m_gameView->entries.size();
        settle(10ms);
        if (m_gameView->entries.size() > before && m_gameView->entries.back().rfind("began", 0) == 0)
            shownAtPress.push_back(m_bar->countLabel()->text());
    }
    EXPECT_EQ(shownAtPress, (std::vector<std::string> { "1/3\n循环", "2/3\n循环", "3/3\n循环" }));
    EXPECT_EQ(m_bar->countLabel()->text(), "0/3\n循环");
    EXPECT_EQ(m_owner.cycles, 3);
    EXPECT_EQ(m_gameView->entries.size(), 6u);
}

TEST_F(HVTouchRecordReplayBarTest, PauseFreezesTheWaitAndResumeNeverDoublesTheChain)
{
    m_plan->setRunCount(1);
    m_plan->groups = { replayGroup(500, { replayPoint(10, 20, 100), replayPoint(30, 40, 100), replayPoint(50, 60, 0) }) };
    play();
    settle(100ms);
    m_bar->secondButtonEventWithSender(); // 暂停
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStatePaused);
    const std::string frozen = m_bar->intervalLabel()->text();
    settle(2s);
    EXPECT_TRUE(m_gameView->entries.empty());
    EXPECT_EQ(m_bar->intervalLabel()->text(), frozen);

    m_bar->secondButtonEventWithSender(); // 播放: the wait goes on
    // The 500 ms lead ends 490 ms in and 100 ms were used before the pause, so the press comes
    // about 390 ms after the resume. 450 ms reaches it but stops short of the move 100 ms later.
    settle(450ms);
    ASSERT_EQ(m_gameView->entries.size(), 1u);
    // Pause with the finger down: it stays down; the step due meanwhile
    // belongs to the paused run and does nothing.
    m_bar->secondButtonEventWithSender();
    settle(1s);
    EXPECT_EQ(m_gameView->entries.size(), 1u);
    // Each resume takes one step with the finger: the move, then the lift.
    m_bar->secondButtonEventWithSender();
    // Read before time moves: the resume plays the move within the button call instead of waiting
    // out the rest of the 100 ms.
    EXPECT_EQ(m_gameView->entries.size(), 2u);
    settle(10ms);
    m_bar->secondButtonEventWithSender();
    m_bar->secondButtonEventWithSender();
    // A step left over from an earlier chain would show up in this second as an extra entry.
    settle(1s);

    ASSERT_EQ(m_gameView->entries.size(), 3u);
    EXPECT_EQ(m_gameView->entries[0].substr(0, 11), "began 10,20");
    EXPECT_EQ(m_gameView->entries[1].substr(0, 11), "moved 30,40");
    EXPECT_EQ(m_gameView->entries[2].substr(0, 11), "ended 30,40");
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStateIdle);
    // One start, then three pairs of pause and resume: 1 is the replay press, 4 the pause and 3
    // the resume. The end of the run sends no event.
    EXPECT_EQ(m_owner.events, (std::vector<uint64_t> { 1, 4, 3, 4, 3, 4, 3 }));
}

TEST_F(HVTouchRecordReplayBarTest, StopMidTouchCancelsTheFingerAndResetsTheRun)
{
    m_plan->setRunCount(-1);
    m_plan->groups = { replayGroup(0, { replayPoint(10, 20, 500), replayPoint(30, 40, 0) }) };
    play();
    settle(100ms);
    m_bar->firstButtonEventWithSender(); // 结束
    // Covers the lift that was due at 500 ms, so a step still pending after the stop would add an
    // entry.
    settle(1s);
    EXPECT_EQ(m_gameView->entries, (std::vector<std::string> { "began 10,20 simulated @0", "cancelled 10,20 simulated @100" }));
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStateIdle);
    EXPECT_EQ(m_bar->times(), 0u);
    EXPECT_EQ(m_bar->durationTimerState(), HVReplayClockStateSuspended);
    EXPECT_EQ(HVEventVisualizer::sharedVisualizer().state(), HVEventVisualizerStateOff);
    EXPECT_EQ(m_owner.events.back(), HVTouchRecordReplayBarEventStop);

    // Released with a finger down, the bar lifts it as cancelled too.
    play();
    settle(50ms);
    m_bar.reset();
    settle(1s);
    EXPECT_EQ(m_gameView->entries.back().substr(0, 15), "cancelled 10,20");
}

TEST_F(HVTouchRecordReplayBarTest, PlansWithoutPointsEndAtOnceAndOnePointGroupsPressAndLift)
{
    m_plan->setRunCount(-1);
    play();
    // An endless run without points has nothing to wait for between loops, so it must end inside
    // start(); the state is read before time moves.
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStateIdle);
    settle(1s);
    EXPECT_TRUE(m_gameView->entries.empty());

    // The empty group costs no time, as the press at 0 shows. A lone point gives both press and
    // lift at the same place, with its 30 ms as the hold.
    m_plan->groups = { replayGroup(0, {}), replayGroup(0, { replayPoint(70, 80, 30) }) };
    m_plan->setRunCount(1);
    play();
    settle(1s);
    EXPECT_EQ(m_gameView->entries, (std::vector<std::string> { "began 70,80 simulated @0", "ended 70,80 simulated @30" }));
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStateIdle);
}

TEST_F(HVTouchRecordReplayBarTest, BackgroundTripDuringAWaitResumesItOnceAndAPauseStaysAPause)
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_plan->setRunCount(1);
    m_plan->groups = { replayGroup(300, { replayPoint(10, 20, 10), replayPoint(10, 20, 0) }) };
    play();
    settle(100ms);
    center.post(host::kApplicationWillResignActiveNotification);
    EXPECT_EQ(m_bar->intervalTimerState(), HVReplayClockStateSuspended);
    EXPECT_EQ(m_bar->durationTimerState(), HVReplayClockStateSuspended);
    settle(2s);
    EXPECT_TRUE(m_gameView->entries.empty());
    center.post(host::kApplicationDidBecomeActiveNotification);
    settle(1s);
    // One press and one lift: a wait resumed twice would have played the group twice.
    EXPECT_EQ(m_gameView->entries.size(), 2u);

    // Paused before the trip: still paused after it.
    m_plan->groups.front()->firstPointTime = 5000;
    // The lead of 5000 ms keeps this run inside its wait through the pause and both notifications.
    play();
    settle(100ms);
    m_bar->secondButtonEventWithSender();
    center.post(host::kApplicationWillResignActiveNotification);
    center.post(host::kApplicationDidBecomeActiveNotification);
    EXPECT_EQ(m_bar->intervalTimerState(), HVReplayClockStateSuspended);
    EXPECT_EQ(m_bar->durationTimerState(), HVReplayClockStateSuspended);
}

TEST_F(HVTouchRecordReplayBarTest, WaitsKeepRealTimeWhenTheMainLoopTurnsEvery33Milliseconds)
{
    // A main loop at 30 frames a second misses most beats of the 10 ms
    // countdown and many of the 1 s clock's.
    m_plan->setRunCount(1);
    // Gives seven touches: press and lift, then press, move and lift, then press and lift. The run
    // takes about 3350 ms, so the label check at 2500 ms falls inside it and the second stretch
    // outlasts it.
    m_plan->groups = { replayGroup(1900, { replayPoint(10, 20, 100), replayPoint(10, 20, 0) }),
        replayGroup(1000, { replayPoint(30, 40, 40), replayPoint(50, 60, 40), replayPoint(70, 80, 0) }),
        replayGroup(300, { replayPoint(90, 100, 0), replayPoint(90, 100, 0) }) };
    play();
    foundation::test::runMainLoopInSlowTurns(m_clock, 2500ms, 33ms);
    EXPECT_EQ(m_bar->durationLabel()->text(), "00 : 00 : 02");
    foundation::test::runMainLoopInSlowTurns(m_clock, 2500ms, 33ms);
    ASSERT_EQ(m_gameView->entries.size(), 7u);
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStateIdle);

    std::vector<int> at;
    for (const std::string& entry : m_gameView->entries)
        at.push_back(std::stoi(entry.substr(entry.find('@') + 1)));
    // {entry that ends the gap, entry that starts it (-1: the start), recorded gap}
    struct Gap {
        int to;
        int from;
        int recorded;
    };
    // Entry 3, the move, is left out, so the gap from 2 to 4 covers two steps of 40 ms. The
    // indices follow the order of touches in the plan above and must change with it.
    const Gap gaps[] = { { 0, -1, 1900 }, { 1, 0, 100 }, { 2, 1, 1000 }, { 4, 2, 80 }, { 5, 4, 300 } };
    for (const Gap& gap : gaps) {
        const int played = at[gap.to] - (gap.from < 0 ? 0 : at[gap.from]);
        // The limit is the larger of 5 % and one 33 ms turn: 95 ms for the 1900 wait, but 33 ms
        // for the 300 one, whose 5 % would be 15.
        EXPECT_NEAR(played, gap.recorded, std::max(gap.recorded * 0.05, 33.0))
            << "gap before " << m_gameView->entries[gap.to];
    }
    // Nor does the lateness of the turns add up over the run: a wait of F ms
    // ends on its countdown's ⌈F / 10⌉-th beat, (⌈F / 10⌉ - 1) × 10 ms in.
    EXPECT_NEAR(at[6] - at[0], 100 + 990 + 80 + 290, 33) << m_gameView->entries[6];
}

TEST_F(HVTouchRecordReplayBarTest, ElapsedClockCountsEachRunFromZero)
{
    m_plan->setRunCount(1);
    m_plan->groups = { replayGroup(2500, { replayPoint(10, 20, 0), replayPoint(10, 20, 0) }) };
    play();
    settle(1500ms);
    EXPECT_EQ(m_bar->durationLabel()->text(), "00 : 00 : 01");
    settle(2s);
    EXPECT_EQ(m_bar->state(), HVTouchRecordReplayBarStateIdle);
    play();
    // The seconds counted by the first run must be gone as soon as the second starts, not at its
    // first beat.
    EXPECT_EQ(m_bar->duration(), 0u);
    settle(20ms);
    EXPECT_EQ(m_bar->durationLabel()->text(), "00 : 00 : 00");
}

} // namespace
