#pragma once

#include "platform/touch_tools/HVTouchToolBar.h"

#include "os/foundation/Stopwatch.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class HVPointTouchPlan;
class HVTouchPoint;
class HVTouchRecordReplayBar;
namespace foundation {
class DispatchTimer;
}
namespace ui {
class Button;
class Label;
}
namespace vendors::touch_synthesis {
class SynthesizedTouch;
}

// The replay bar's states: idle ("设置", "回放"), running ("结束", "暂停"),
// paused ("结束", "播放").
enum HVTouchRecordReplayBarState : uint64_t {
    HVTouchRecordReplayBarStateIdle = 0,
    HVTouchRecordReplayBarStateRunning = 1,
    HVTouchRecordReplayBarStatePaused = 2,
};

// What a button press did, as the delegate is told after it.
enum HVTouchRecordReplayBarEvent : uint64_t {
    HVTouchRecordReplayBarEventSetting = 0, // idle "设置": the panel is shown
    HVTouchRecordReplayBarEventReplay = 1,  // idle "回放": the owner calls start()
    HVTouchRecordReplayBarEventStop = 2,    // "结束": the run stopped
    HVTouchRecordReplayBarEventResume = 3,  // "播放": the run goes on
    HVTouchRecordReplayBarEventPause = 4,   // "暂停": the run is held
};

// A clock's state: created and never started or cancelled, running,
// suspended.
enum HVReplayClockState : uint64_t {
    HVReplayClockStateIdle = 0,
    HVReplayClockStateRunning = 1,
    HVReplayClockStateSuspended = 2,
};

// What the replay bar tells the recorder window; both optional.
class HVTouchRecordReplayBarDelegate : public HVTouchToolBarMoveObserver {
public:
    virtual void touchRecordReplayBar(HVTouchRecordReplayBar&, uint64_t /*event*/) { }
    // One loop of the plan has been played.
    virtual void touchRecordReplayBarRunOnceCircle(HVTouchRecordReplayBar&) { }
};

// The replay bar and runner of a recorded plan. For each group it waits the
// group's lead time (a 10 ms countdown shown in `intervalLabel`), presses a
// synthesised finger on the game window at the first point, moves it
// through the others and lifts it, waiting each point's interval after its
// step; it plays the plan `runCount` times, or without end for -1, and
// shows the elapsed time on a 1 s clock. All clocks fire on the main queue,
// and what they show is read off the process clock, so waits and times keep
// real time however slowly the main loop turns; each delay counts from when
// the step before it was due.
// Steps scheduled before a pause, stop or resume belong to an older run
// generation and do nothing. Stopping, or releasing the bar, cancels a
// finger still down; a pause keeps it down. Make it with std::make_shared;
// main thread.
class HVTouchRecordReplayBar : public HVTouchToolBar {
public:
    explicit HVTouchRecordReplayBar(const ui::Rect& frame);
    ~HVTouchRecordReplayBar() override;

    void setDelegate(HVTouchRecordReplayBarDelegate* delegate)
    {
        HVTouchToolBar::setDelegate(delegate);
        m_replayDelegate = delegate;
    }

    uint64_t state() const { return m_state; }
    void setState(uint64_t state);
    // Held weakly: the recorder window owns the plan. Shows its length and
    // first lead time, and follows its run count.
    std::shared_ptr<HVPointTouchPlan> plan() const { return m_plan.lock(); }
    void setPlan(const std::shared_ptr<HVPointTouchPlan>& plan);

    // Begins a run from the first group: loop 1, the 1 s clock from 0.
    void start();
    void firstButtonEventWithSender();
    void secondButtonEventWithSender();

    const std::shared_ptr<ui::Button>& firstButton() const { return m_firstButton; }
    const std::shared_ptr<ui::Button>& secondButton() const { return m_secondButton; }
    const std::shared_ptr<ui::Label>& countLabel() const { return m_countLabel; }
    const std::shared_ptr<ui::Label>& durationLabel() const { return m_durationLabel; }
    const std::shared_ptr<ui::Label>& intervalLabel() const { return m_intervalLabel; }
    uint64_t times() const { return m_times; }
    uint64_t duration() const { return m_duration; }
    int64_t interval() const { return m_interval; }
    uint64_t durationTimerState() const { return m_durationTimerState; }
    uint64_t intervalTimerState() const { return m_intervalTimerState; }
    uint64_t pointAtIndex() const { return m_pointAtIndex; }
    uint64_t pointGroupAtIndex() const { return m_pointGroupAtIndex; }

    // ms as "HH : MM : SS", the seconds taken up to the next whole one.
    static std::string getHHMMSSFromMS(uint64_t ms);
    // ms as "MM : SS : mmm"; whole hours drop out.
    static std::string getMMSSMSFromMS(uint64_t ms);
    // The whole seconds before the n-th tick of the 1 s clock (its first
    // tick comes at the start), as "HH : MM : SS".
    static std::string getHHMMSSFromSS(uint64_t ticks);

    void layoutSubviews() override;

private:
    using Touch = std::shared_ptr<vendors::touch_synthesis::SynthesizedTouch>;

    void buildButtons();
    void showCountLabel();
    void showCountText();
    void showIdleTimes();
    void createTimer();
    void runTouch(const Touch& touch);
    bool finishLoop();
    void endRun();
    void scheduleStep(uint64_t delayMs, std::function<void(HVTouchRecordReplayBar&)> step);
    // The step running now was due at `due`; the next delays count from it.
    void takeStepDue(std::chrono::steady_clock::time_point due);
    void fireIntervalTimerCompletion(std::function<void(HVTouchRecordReplayBar&)> completion);
    void intervalTick(const std::function<void(HVTouchRecordReplayBar&)>& completion);
    void suspendIntervalTimer();
    void resumeIntervalTimer();
    void cancelIntervalTimer();
    void cancelTouchInProgress();
    void suspendDurationTimer();
    void resumeDurationTimer();
    Touch touchesBeganAtTouchPoint(const HVTouchPoint& point);
    void touchesMovedAtTouchPoint(const HVTouchPoint& point, const Touch& touch);
    void touchesEndAtTouchPoint(const Touch& touch);
    void applicationDidBecomeActiveNotification();
    void applicationWillResignActiveNotification();
    void observePlan(const std::shared_ptr<HVPointTouchPlan>& plan);
    void stopObservingPlan();

    HVTouchRecordReplayBarDelegate* m_replayDelegate = nullptr;
    uint64_t m_state = HVTouchRecordReplayBarStateIdle;
    std::weak_ptr<HVPointTouchPlan> m_plan;
    uint64_t m_runCountObserver = 0;

    std::shared_ptr<ui::Button> m_firstButton;
    std::shared_ptr<ui::Button> m_secondButton;
    std::shared_ptr<ui::Label> m_countLabel;
    std::shared_ptr<ui::Label> m_durationLabel;
    std::shared_ptr<ui::Label> m_intervalLabel;

    std::shared_ptr<foundation::DispatchTimer> m_durationTimer;
    uint64_t m_duration = 0;
    // Runs while the 1 s clock does.
    foundation::Stopwatch m_durationElapsed;
    uint64_t m_durationTimerState = HVReplayClockStateIdle;
    std::shared_ptr<foundation::DispatchTimer> m_intervalTimer;
    int64_t m_interval = 0;
    // The current wait's full length, and the time it has run.
    int64_t m_intervalFrom = 0;
    foundation::Stopwatch m_intervalElapsed;
    uint64_t m_intervalTimerState = HVReplayClockStateIdle;
    // The clocks that ran when the app resigned active: only these resume.
    bool m_durationRanAtResign = false;
    bool m_intervalRanAtResign = false;

    uint64_t m_times = 0;
    uint64_t m_pointAtIndex = 0;
    uint64_t m_pointGroupAtIndex = 0;
    Touch m_touch;
    // Renewed by start, pause, resume and stop.
    uint64_t m_generation = 0;
    // When the step running now was due.
    std::chrono::steady_clock::time_point m_stepDue;

    // The application notifications' observer ids.
    uint64_t m_becomeActiveToken = 0;
    uint64_t m_resignActiveToken = 0;
};
