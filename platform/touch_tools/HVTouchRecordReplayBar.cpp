/*
 * Replays a point plan by sending synthesized touches to the game window, while showing countdown,
 * running time and loop count. For each group, runTouch() waits out firstPointTime, presses the
 * first point, moves through the middle ones and lifts at the last; past the last group,
 * finishLoop() starts another loop or ends the run. m_pointGroupAtIndex, m_pointAtIndex and
 * m_touch hold the place, so a resume continues from there. Start, stop, pause and resume raise
 * m_generation, which voids steps already queued. The bar must be owned by a shared_ptr, as queued
 * steps hold it weakly.
 */
#include "platform/touch_tools/HVTouchRecordReplayBar.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVControlInsets.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVImage.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVEventVisualizer.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"

#include "os/foundation/Clock.h"
#include "os/foundation/DispatchTimer.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/host/ViewLayerHost.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/Window.h"
#include "vendors/touch_synthesis/SynthesizedTouch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Both the period of the countdown timer and the amount each beat takes off the wait.
constexpr int64_t kReplayCountdownStepMs = 10;
// A step that runs later than this after its due time found the program
// stalled (not merely a slow main loop): the following steps count from when
// it ran rather than firing in a burst to catch up.
constexpr std::chrono::milliseconds kReplayStallLateness { 100 };

struct HVReplayButtonLook {
    const char* image;
    const char* title;
};

// The buttons' image and title by bar state: first, second.
constexpr HVReplayButtonLook kReplayButtonLooks[3][2] = {
    { { "touch_bar_setting", "设置" }, { "touch_record_replay", "回放" } },
    { { "touch_record_quit", "结束" }, { "touch_bar_pause", "暂停" } },
    { { "touch_record_quit", "结束" }, { "touch_bar_play", "播放" } },
};

// A picture that cannot be found leaves the old one in place under the new title. The arrangement
// is redone last, because it depends on both title and picture.
void applyReplayButtonLook(ui::Button& button, const HVReplayButtonLook& look)
{
    button.setTitle(look.title);
    if (auto picture = hv_imagePathForResource(look.image)) {
        button.setImage(
            *hv_imageResizeTo(*picture, { 22, 22 })->imageWithRenderingMode(ui::ImageRenderingMode::AlwaysTemplate));
    }
    hv_setImagePositionWithType(button, HVButtonImagePositionTop, 2);
}

// The flag only sets the width of the third number: 0, 1, 5 gives "00 : 01 : 05", or "00 : 01 :
// 005" with it. The widths are minimums, so 100 hours prints in full.
std::string replayTimeText(uint64_t a, uint64_t b, uint64_t c, bool milliseconds)
{
    char text[64];
    std::snprintf(text, sizeof text, milliseconds ? "%02llu : %02llu : %03llu" : "%02llu : %02llu : %02llu",
        static_cast<unsigned long long>(a), static_cast<unsigned long long>(b), static_cast<unsigned long long>(c));
    return text;
}

// Meant for counted runs, for example "2/5" above "循环"; showCountLabel() hides the label for an
// endless plan.
std::string replayCountText(uint64_t times, int64_t runCount)
{
    char text[64];
    std::snprintf(text, sizeof text, "%llu/%llu\n循环", static_cast<unsigned long long>(times),
        static_cast<unsigned long long>(runCount));
    return text;
}

// A clock of the bar and the time it has run hold and go on together.
void suspendReplayClock(const std::shared_ptr<foundation::DispatchTimer>& timer, uint64_t& state,
    foundation::Stopwatch& elapsed)
{
    // The state check pairs each suspend with one resume; a repeated call does nothing, and a
    // missing timer is ignored.
    if (timer && state == HVReplayClockStateRunning) {
        timer->suspend();
        state = HVReplayClockStateSuspended;
        elapsed.suspend();
    }
}

void resumeReplayClock(const std::shared_ptr<foundation::DispatchTimer>& timer, uint64_t& state,
    foundation::Stopwatch& elapsed)
{
    // Anything but running may be resumed, which includes the idle state of a clock that has not
    // started yet.
    if (timer && state != HVReplayClockStateRunning) {
        timer->resume();
        state = HVReplayClockStateRunning;
        elapsed.resume();
    }
}

// Null groups and groups without points do not count. runTouch() relies on this to be sure that
// skipping empty groups comes to an end.
bool replayPlanHasPoints(const HVPointTouchPlan& plan)
{
    return std::any_of(plan.groups.begin(), plan.groups.end(),
        [](const auto& group) { return group && !group->touchPoints().empty(); });
}

} // namespace

HVTouchRecordReplayBar::HVTouchRecordReplayBar(const ui::Rect& frame)
    : HVTouchToolBar(frame)
{
    buildButtons();
    auto& center = foundation::NotificationCenter::defaultCenter();
    m_becomeActiveToken = center.addObserver(host::kApplicationDidBecomeActiveNotification,
        [this](const foundation::Notification&) { applicationDidBecomeActiveNotification(); }).id;
    m_resignActiveToken = center.addObserver(host::kApplicationWillResignActiveNotification,
        [this](const foundation::Notification&) { applicationWillResignActiveNotification(); }).id;
    // This clock is made once and then only suspended and resumed, unlike the countdown timer,
    // which is made anew for each wait.
    createTimer();
}

HVTouchRecordReplayBar::~HVTouchRecordReplayBar()
{
    auto& center = foundation::NotificationCenter::defaultCenter();
    // The handlers capture this, so they have to go before the bar does.
    center.removeObserver({ m_becomeActiveToken });
    center.removeObserver({ m_resignActiveToken });
    stopObservingPlan();
    // A finger the replay left down would stay on the game for good.
    cancelTouchInProgress();
    // The countdown's handler captures this as well.
    cancelIntervalTimer();
    if (m_durationTimer)
        m_durationTimer->cancel();
}

void HVTouchRecordReplayBar::buildButtons()
{
    auto makeButton = [this](std::function<void()> action) {
        auto button = std::make_shared<ui::Button>();
        button->setTitleColor(hv_themeColor());
        button->setTitleFont(hv_regularFontOfSize(11));
        button->setTintColor(hv_themeColor());
        button->addTouchUpInsideAction([action = std::move(action)](ui::Button&) { action(); });
        addSubview(button);
        return button;
    };
    m_firstButton = makeButton([this] { firstButtonEventWithSender(); });
    m_secondButton = makeButton([this] { secondButtonEventWithSender(); });

    auto makeLabel = [this](const ui::Font& font, ui::TextAlignment alignment) {
        auto label = std::make_shared<ui::Label>();
        label->setFont(font);
        label->setTextColor(hv_themeColor());
        label->setTextAlignment(alignment);
        addSubview(label);
        return label;
    };
    m_countLabel = makeLabel(hv_regularFontOfSize(12), ui::TextAlignment::Center);
    // The count text holds a line break: the numbers above, the word below.
    m_countLabel->setNumberOfLines(2);
    m_durationLabel = makeLabel(hv_mediumFontOfSize(14), ui::TextAlignment::Left);
    m_intervalLabel = makeLabel(hv_mediumFontOfSize(13), ui::TextAlignment::Left);
    // Dresses both buttons through the table of looks, so it has to come after they are made.
    setState(HVTouchRecordReplayBarStateIdle);
}

// Changes the state and the looks only; clocks, touch and position are the caller's business. A
// state above 2 takes the last row of the table, which keeps the index in range.
void HVTouchRecordReplayBar::setState(uint64_t state)
{
    m_state = state;
    const auto& looks = kReplayButtonLooks[std::min<uint64_t>(state, 2)];
    applyReplayButtonLook(*m_firstButton, looks[0]);
    applyReplayButtonLook(*m_secondButton, looks[1]);
}

void HVTouchRecordReplayBar::setPlan(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    // Must run before m_plan changes, because it finds the plan to leave through m_plan.
    stopObservingPlan();
    m_plan = plan;
    showCountLabel();
    showIdleTimes();
    observePlan(plan);
}

void HVTouchRecordReplayBar::observePlan(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    if (!plan)
        return;
    // The count can change during a run. The label and the bar's width follow at once, and
    // finishLoop() reads the new count at the end of the loop.
    m_runCountObserver = plan->addRunCountObserver([this](const int64_t&) { showCountLabel(); });
}

void HVTouchRecordReplayBar::stopObservingPlan()
{
    // The plan is held weakly. If it is gone, its observers are gone with it and only the token is
    // cleared; 0 stands for no observer.
    if (auto plan = m_plan.lock(); plan && m_runCountObserver)
        plan->removeRunCountObserver(m_runCountObserver);
    m_runCountObserver = 0;
}

// Shows the plan's length and the wait before its first group: 61500 ms reads "00 : 01 : 02",
// rounded up, and a wait of 1500 ms reads "00 : 01 : 500". Without a plan both show zeros.
void HVTouchRecordReplayBar::showIdleTimes()
{
    auto plan = m_plan.lock();
    m_durationLabel->setText(getHHMMSSFromMS(plan ? plan->duration : 0));
    const uint64_t lead = plan && !plan->groups.empty() && plan->groups.front() ? plan->groups.front()->firstPointTime : 0;
    m_intervalLabel->setText(getMMSSMSFromMS(lead));
}

void HVTouchRecordReplayBar::showCountText()
{
    auto plan = m_plan.lock();
    m_countLabel->setText(replayCountText(m_times, plan ? plan->runCount() : 0));
}

void HVTouchRecordReplayBar::showCountLabel()
{
    auto plan = m_plan.lock();
    const bool counted = plan && plan->runCount() > 0;
    const ui::Rect old = frame();
    // The extra 54 hold the count label, 36 wide, and a gap of 18. With dp() at 1:1, a bar at x
    // 100 and 200 wide moves to x 46 when it grows, so its right edge stays at 300.
    const double width = dp(counted ? 254 : 200);
    if (counted)
        showCountText();
    m_countLabel->setHidden(!counted);
    // The bar grows and shrinks to the left: its right edge and top stay.
    setFrame({ old.origin.x + old.size.width - width, old.origin.y, width, dp(60) });
    setNeedsLayout();
}

void HVTouchRecordReplayBar::createTimer()
{
    // The clocks belong to the bar, so `this` is alive whenever one ticks.
    m_durationTimer = foundation::DispatchTimer::create(std::chrono::seconds(1), [this] {
        // The seconds are read off the clock, not counted: a busy main loop
        // skips the beats it missed.
        m_duration = m_durationElapsed.beats(std::chrono::seconds(1));
        m_durationLabel->setText(getHHMMSSFromSS(m_duration));
    });
    // The timer is made but not started; resumeDurationTimer() sets it going.
    m_durationTimerState = HVReplayClockStateIdle;
}

void HVTouchRecordReplayBar::suspendDurationTimer()
{
    suspendReplayClock(m_durationTimer, m_durationTimerState, m_durationElapsed);
}

void HVTouchRecordReplayBar::resumeDurationTimer()
{
    resumeReplayClock(m_durationTimer, m_durationTimerState, m_durationElapsed);
}

void HVTouchRecordReplayBar::start()
{
    // Voids steps still queued from an earlier run, which would otherwise run beside the new ones.
    ++m_generation;
    // A new run counts its time from 0.
    m_duration = 0;
    resumeDurationTimer();
    // Resuming does nothing if the clock is already running, so the elapsed time is reset
    // separately.
    m_durationElapsed.restart();
    // All waits of the run are chained from this moment.
    m_stepDue = foundation::clock().now();
    // m_times is the number of the loop in progress, counted from 1; it is 0 while no run is on.
    m_times = 1;
    showCountText();
    m_pointAtIndex = 0;
    m_pointGroupAtIndex = 0;
    m_touch.reset();
    // Has to come before runTouch(), which returns at once in any other state.
    setState(HVTouchRecordReplayBarStateRunning);
    runTouch(nullptr);
}

void HVTouchRecordReplayBar::endRun()
{
    auto plan = m_plan.lock();
    showIdleTimes();
    m_pointAtIndex = 0;
    m_pointGroupAtIndex = 0;
    // Steps still queued find another generation and do nothing.
    ++m_generation;
    setState(HVTouchRecordReplayBarStateIdle);
    suspendDurationTimer();
    m_times = 0;
    showCountText();
}

bool HVTouchRecordReplayBar::finishLoop()
{
    auto plan = m_plan.lock();
    // Now the number of the loop that would come next. With a run count of 3 it becomes 4 after
    // the third loop, and the run ends. An endless plan skips the comparison, and a plan that is
    // gone counts as 0 and ends the run.
    m_times += 1;
    const int64_t runCount = plan ? plan->runCount() : 0;
    if (runCount != HVPointTouchPlan::kEndless && m_times > static_cast<uint64_t>(runCount)) {
        endRun();
    } else {
        const uint64_t lead = plan && !plan->groups.empty() && plan->groups.front() ? plan->groups.front()->firstPointTime : 0;
        m_intervalLabel->setText(getMMSSMSFromMS(lead));
        m_pointAtIndex = 0;
        m_pointGroupAtIndex = 0;
        // m_stepDue is left alone, so the next loop's first wait counts from when the last step
        // was due and loops do not drift.
        runTouch(nullptr);
    }
    // Told after every loop, the last one included, and only once the next loop has begun or the
    // run has ended.
    if (m_replayDelegate)
        m_replayDelegate->touchRecordReplayBarRunOnceCircle(*this);
    return true;
}

// Performs the one step that the two indexes point at and arranges the next. `touch` is the finger
// now down, or null when none is.
void HVTouchRecordReplayBar::runTouch(const Touch& touch)
{
    if (m_state != HVTouchRecordReplayBarStateRunning)
        return;
    auto plan = m_plan.lock();
    if (!plan || !replayPlanHasPoints(*plan)) {
        // Nothing to press: a loop would end at once, and an endless run
        // would start the next one without end.
        endRun();
        return;
    }
    // Also covers a plan that lost groups during the run.
    if (m_pointGroupAtIndex >= plan->groups.size()) {
        finishLoop();
        return;
    }
    const auto& group = plan->groups[m_pointGroupAtIndex];
    // A copy of the list, so the points used in this step stay the same whatever happens to the
    // group meanwhile.
    const auto points = group ? group->touchPoints() : HVTouchPointGroup::TouchPoints {};
    const uint64_t n = points.size();
    if (n == 0) {
        // A group without points is skipped.
        m_pointGroupAtIndex += 1;
        m_pointAtIndex = 0;
        runTouch(nullptr);
        return;
    }
    if (m_pointAtIndex == 0 && m_pointGroupAtIndex == 0)
        showCountText();
    // The start of a group: wait its firstPointTime, then press. Even a wait of 0 goes through the
    // countdown timer, so the press comes from its first tick.
    if (m_pointAtIndex == 0 && !touch) {
        // The stored time is unsigned and the countdown signed, so it is capped before the cast.
        m_interval = static_cast<int64_t>(std::min<uint64_t>(group->firstPointTime, INT64_MAX));
        // The plan is looked up again when the wait ends, since it may have changed or gone in the
        // meantime.
        fireIntervalTimerCompletion([](HVTouchRecordReplayBar& bar) {
            auto plan = bar.m_plan.lock();
            if (!plan || bar.m_pointGroupAtIndex >= plan->groups.size())
                return;
            const auto group = plan->groups[bar.m_pointGroupAtIndex];
            const auto points = group->touchPoints();
            if (points.empty())
                return;
            Touch pressed = bar.touchesBeganAtTouchPoint(*points.front());
            bar.m_touch = pressed;
            // Says the press is done. The next step is then a move with three or more points, and
            // a lift with one or two.
            bar.m_pointAtIndex = 1;
            bar.scheduleStep(points.front()->tapInterval, [pressed](HVTouchRecordReplayBar& later) {
                later.runTouch(pressed);
            });
        });
        return;
    }
    if (!touch)
        return;
    // The points between the first and the last are moves: of four points, indexes 1 and 2 move
    // and index 3 lifts. n is at least 1 here, so n - 1 cannot wrap.
    if (m_pointAtIndex != 0 && m_pointAtIndex < n - 1) {
        const auto& point = points[m_pointAtIndex];
        touchesMovedAtTouchPoint(*point, touch);
        m_pointAtIndex += 1;
        scheduleStep(point->tapInterval, [touch](HVTouchRecordReplayBar& later) { later.runTouch(touch); });
        return;
    }
    // For intervals of 10, 20 and 30 ms the press is at 0, the move at 10, the lift at 30, and the
    // next group's wait starts at 60. A single point with 50 ms is pressed at 0 and lifted at 50,
    // and the next group follows at once.
    if (m_pointAtIndex != 0) {
        // The lift, at the last point; a one-point group lifts where it
        // pressed without a second wait.
        const uint64_t wait = m_pointAtIndex == n - 1 ? points.back()->tapInterval : 0;
        touchesEndAtTouchPoint(touch);
        // The group is over at once, so a resume during the wait after the
        // lift goes on with the next group rather than lifting again.
        m_touch.reset();
        m_pointAtIndex = 0;
        m_pointGroupAtIndex += 1;
        scheduleStep(wait, [](HVTouchRecordReplayBar& later) { later.runTouch(nullptr); });
    }
}

// Queues a step on the main loop. The delay is capped so that, counted in nanoseconds and added to
// the clock's time, it stays within 64 bits.
void HVTouchRecordReplayBar::scheduleStep(uint64_t delayMs, std::function<void(HVTouchRecordReplayBar&)> step)
{
    // A queued step neither keeps the bar alive nor reaches a destroyed one.
    std::weak_ptr<ui::View> weakBar = weak_from_this();
    const uint64_t generation = m_generation;
    // Each delay counts from when the previous step was due, not from when
    // the main loop got round to it, so the lateness of the turns does not
    // add up over a group's points.
    const auto due = m_stepDue + std::chrono::milliseconds(std::min<uint64_t>(delayMs, INT64_MAX / 1'000'000 / 2));
    const auto now = foundation::clock().now();
    // A step already overdue is queued with no delay rather than a negative one.
    foundation::dispatchMainAfter(std::max<std::chrono::steady_clock::duration>(due - now, {}),
        [weakBar, generation, due, step = std::move(step)] {
            auto bar = std::static_pointer_cast<HVTouchRecordReplayBar>(weakBar.lock());
            // A step of an older generation was overtaken by a pause, stop or
            // resume, which started (or will start) the chain afresh.
            if (!bar || bar->m_generation != generation)
                return;
            // Must come before the step, because the step queues its successor from m_stepDue.
            bar->takeStepDue(due);
            step(*bar);
        });
}

// A step 40 ms late keeps its due time, so the next wait is 40 ms shorter and the lateness is made
// up. A step 250 ms late counts as a stall, and the next wait runs in full from now.
void HVTouchRecordReplayBar::takeStepDue(std::chrono::steady_clock::time_point due)
{
    const auto now = foundation::clock().now();
    m_stepDue = now - due > kReplayStallLateness ? now : due;
}

// Starts the wait of m_interval milliseconds and calls `completion` when it is over. One wait runs
// at a time, so an earlier one is cancelled first.
void HVTouchRecordReplayBar::fireIntervalTimerCompletion(std::function<void(HVTouchRecordReplayBar&)> completion)
{
    cancelIntervalTimer();
    // The wait is measured on the clock from when it was due to begin.
    m_intervalFrom = m_interval;
    // Starting the stopwatch at the due time takes any lateness of the previous step off this
    // wait.
    m_intervalElapsed.restart(m_stepDue);
    m_intervalTimer = foundation::DispatchTimer::create(std::chrono::milliseconds(kReplayCountdownStepMs),
        [this, completion = std::move(completion)] { intervalTick(completion); });
    m_intervalTimer->resume();
    m_intervalTimerState = HVReplayClockStateRunning;
}

void HVTouchRecordReplayBar::intervalTick(const std::function<void(HVTouchRecordReplayBar&)>& completion)
{
    // The 10 ms beats that have come due, read off the clock: a busy main
    // loop skips the beats it missed, and counting ticks would stretch the
    // wait by as much.
    const uint64_t beats = m_intervalElapsed.beats(std::chrono::milliseconds(kReplayCountdownStepMs));
    // Beats beyond the end of the wait are cut off, which keeps the product below small after a
    // long stall: a wait of 25 ms needs at most 3.
    const uint64_t counted = std::min<uint64_t>(beats, static_cast<uint64_t>(m_intervalFrom / kReplayCountdownStepMs) + 1);
    // A wait of 25 ms shows 15, 5 and 0 on its first three beats.
    m_interval = std::max<int64_t>(m_intervalFrom - static_cast<int64_t>(counted) * kReplayCountdownStepMs, 0);
    // Kept alive for the rest of the tick: cancelling drops the bar's
    // reference to the clock that is running this.
    auto running = m_intervalTimer;
    // Copied because the original lives in the timer's handler, which cancelling may release.
    const auto done = completion;
    // Cancelled before the completion runs, so it cannot tick again and the completion is free to
    // start another wait.
    if (m_interval == 0 && m_intervalTimerState == HVReplayClockStateRunning)
        cancelIntervalTimer();
    if (m_state == HVTouchRecordReplayBarStatePaused && m_intervalTimer
        && m_intervalTimerState == HVReplayClockStateRunning) {
        suspendIntervalTimer();
        return;
    }
    m_intervalLabel->setText(getMMSSMSFromMS(static_cast<uint64_t>(m_interval)));
    if (m_interval == 0) {
        // The wait ended on the beat that took it to 0; the press and the
        // steps after it count from then.
        const int64_t beatsToEnd = (m_intervalFrom + kReplayCountdownStepMs - 1) / kReplayCountdownStepMs;
        // The first beat falls at 0, so the last of three falls at 20 ms. If that tick runs at 27
        // ms, it is 7 ms late, and the due time passed on is 7 ms before now.
        const auto end = std::chrono::milliseconds(std::max<int64_t>(beatsToEnd - 1, 0) * kReplayCountdownStepMs);
        const auto late = std::max<std::chrono::steady_clock::duration>(m_intervalElapsed.elapsed() - end, {});
        takeStepDue(foundation::clock().now() - late);
        done(*this);
    }
}

void HVTouchRecordReplayBar::suspendIntervalTimer()
{
    suspendReplayClock(m_intervalTimer, m_intervalTimerState, m_intervalElapsed);
}

void HVTouchRecordReplayBar::resumeIntervalTimer()
{
    resumeReplayClock(m_intervalTimer, m_intervalTimerState, m_intervalElapsed);
}

// May be called with no timer. The idle state it leaves behind keeps
// applicationDidBecomeActiveNotification() from resuming a wait that no longer exists.
void HVTouchRecordReplayBar::cancelIntervalTimer()
{
    if (m_intervalTimer)
        m_intervalTimer->cancel();
    m_intervalTimer.reset();
    m_intervalTimerState = HVReplayClockStateIdle;
}

// Forgets the finger too, so that no later resume goes on with it.
void HVTouchRecordReplayBar::cancelTouchInProgress()
{
    if (m_touch)
        m_touch->cancel();
    m_touch.reset();
}

HVTouchRecordReplayBar::Touch HVTouchRecordReplayBar::touchesBeganAtTouchPoint(const HVTouchPoint& point)
{
    auto game = HVInterfaceHelper::hv_gameWindow();
    // Without a game window there is no touch; the move and lift methods ignore a null one.
    if (!game)
        return nullptr;
    return vendors::touch_synthesis::SynthesizedTouch::touchAtPoint(*game, { point.pointX, point.pointY });
}

void HVTouchRecordReplayBar::touchesMovedAtTouchPoint(const HVTouchPoint& point, const Touch& touch)
{
    if (touch)
        touch->moveTo({ point.pointX, point.pointY });
}

void HVTouchRecordReplayBar::touchesEndAtTouchPoint(const Touch& touch)
{
    // The finger lifts where the last press or move put it.
    if (touch)
        touch->end();
}

// Opens the settings panel while idle; while running or paused it stops the run.
void HVTouchRecordReplayBar::firstButtonEventWithSender()
{
    if (m_state == HVTouchRecordReplayBarStateIdle) {
        if (auto ball = HVInterfaceHelper::hv_suspensionWindow())
            ball->setHidden(true);
        if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
            panel->setHidden(false);
        if (m_replayDelegate)
            m_replayDelegate->touchRecordReplayBar(*this, HVTouchRecordReplayBarEventSetting);
        return;
    }
    // Raised first, so that no queued step can act on the finger cancelled next.
    ++m_generation;
    cancelTouchInProgress();
    showIdleTimes();
    m_pointAtIndex = 0;
    m_pointGroupAtIndex = 0;
    m_times = 0;
    showCountText();
    suspendDurationTimer();
    cancelIntervalTimer();
    HVEventVisualizer::sharedVisualizer().endVisualizer();
    setState(HVTouchRecordReplayBarStateIdle);
    // The delegate hears last, when the bar is idle and fully reset.
    if (m_replayDelegate)
        m_replayDelegate->touchRecordReplayBar(*this, HVTouchRecordReplayBarEventStop);
}

// Pauses a running replay, resumes a paused one, and when idle asks for a new one.
void HVTouchRecordReplayBar::secondButtonEventWithSender()
{
    switch (m_state) {
    case HVTouchRecordReplayBarStateRunning:
        ++m_generation;
        // The indexes and m_touch are kept, so the finger stays down through the pause and a
        // resume finds its place.
        suspendDurationTimer();
        // Only the wait before a group is frozen with its remaining time. A wait between points is
        // voided by the generation, so on resume the next step runs at once.
        if (m_interval > 0)
            suspendIntervalTimer();
        setState(HVTouchRecordReplayBarStatePaused);
        if (m_replayDelegate)
            m_replayDelegate->touchRecordReplayBar(*this, HVTouchRecordReplayBarEventPause);
        return;
    case HVTouchRecordReplayBarStatePaused:
        ++m_generation;
        resumeDurationTimer();
        // Set before runTouch() below, which does nothing in the paused state.
        setState(HVTouchRecordReplayBarStateRunning);
        if (m_interval > 0 && m_intervalTimer && m_intervalTimerState != HVReplayClockStateRunning) {
            // A wait goes on with its countdown where it stopped.
            resumeIntervalTimer();
        } else {
            // The chain starts again from now; otherwise the length of the pause would count as
            // lateness.
            m_stepDue = foundation::clock().now();
            runTouch(m_touch);
        }
        if (m_replayDelegate)
            m_replayDelegate->touchRecordReplayBar(*this, HVTouchRecordReplayBarEventResume);
        return;
    default:
        // No touch starts here: the delegate is told that a replay is wanted, and the run itself
        // begins with start().
        setState(HVTouchRecordReplayBarStateIdle);
        HVEventVisualizer::sharedVisualizer().replayVisualizer();
        if (m_replayDelegate)
            m_replayDelegate->touchRecordReplayBar(*this, HVTouchRecordReplayBarEventReplay);
        return;
    }
}

void HVTouchRecordReplayBar::applicationWillResignActiveNotification()
{
    // Both flags are taken before anything is suspended, as afterwards neither clock would count
    // as running. The bar's state does not change.
    m_durationRanAtResign = m_durationTimerState == HVReplayClockStateRunning;
    m_intervalRanAtResign = m_intervalTimer && m_intervalTimerState == HVReplayClockStateRunning;
    suspendDurationTimer();
    if (m_intervalRanAtResign)
        suspendIntervalTimer();
}

void HVTouchRecordReplayBar::applicationDidBecomeActiveNotification()
{
    // Only what ran at the resign goes on: a pause stays a pause.
    if (std::exchange(m_durationRanAtResign, false))
        resumeDurationTimer();
    // The wait may have been cancelled while the application was inactive, so it must still be
    // suspended to go on. Clearing the flags means a second activation resumes nothing.
    if (std::exchange(m_intervalRanAtResign, false) && m_intervalTimerState == HVReplayClockStateSuspended)
        resumeIntervalTimer();
}

std::string HVTouchRecordReplayBar::getHHMMSSFromMS(uint64_t ms)
{
    // A started second counts as a whole one: 1000 ms gives 1 and 1001 ms gives 2.
    const uint64_t seconds = ms / 1000 + (ms % 1000 != 0 ? 1 : 0);
    return replayTimeText(seconds / 3600, (seconds % 3600) / 60, seconds % 60, false);
}

std::string HVTouchRecordReplayBar::getMMSSMSFromMS(uint64_t ms)
{
    // 65250 ms reads "01 : 05 : 250". There is no place for hours, so whole hours are dropped.
    const uint64_t seconds = ms / 1000;
    return replayTimeText((seconds % 3600) / 60, seconds % 60, ms % 1000, true);
}

std::string HVTouchRecordReplayBar::getHHMMSSFromSS(uint64_t ticks)
{
    // The first beat falls at the very start, so the beats are one ahead of the seconds passed: 62
    // beats read "00 : 01 : 01". The check keeps 0 from wrapping.
    const uint64_t seconds = ticks > 0 ? ticks - 1 : 0;
    return replayTimeText(seconds / 3600, (seconds % 3600) / 60, seconds % 60, false);
}

void HVTouchRecordReplayBar::layoutSubviews()
{
    HVTouchToolBar::layoutSubviews();
    const ui::Size size = bounds().size;
    const double buttonWidth = dp(24);
    m_firstButton->setFrame({ dp(18), 0, buttonWidth, size.height });
    m_secondButton->setFrame({ dp(18) + buttonWidth + dp(18), 0, buttonWidth, size.height });
    // Repeated here because the arrangement of picture and title depends on the frames just set.
    hv_setImagePositionWithType(*m_firstButton, HVButtonImagePositionTop, 2);
    hv_setImagePositionWithType(*m_secondButton, HVButtonImagePositionTop, 2);
    const double countLeft = m_secondButton->frame().origin.x + buttonWidth + dp(18);
    const double countHeight = m_countLabel->sizeThatFits({ dp(36), size.height }).height;
    // Placed even while hidden. In the narrow bar this spot overlaps the time labels, so the label
    // may only be shown once showCountLabel() has widened the bar.
    m_countLabel->setFrame({ countLeft, (size.height - countHeight) / 2, dp(36), countHeight });
    // The time labels are measured from the right edge, the edge that stays put when the bar
    // changes width.
    const double labelLeft = size.width - dp(18) - dp(84);
    const double durationHeight = m_durationLabel->sizeThatFits({ dp(84), size.height }).height;
    m_durationLabel->setFrame({ labelLeft, dp(10), dp(84), durationHeight });
    const double intervalHeight = m_intervalLabel->sizeThatFits({ dp(84), size.height }).height;
    m_intervalLabel->setFrame({ labelLeft, size.height - dp(10) - intervalHeight, dp(84), intervalHeight });
}
