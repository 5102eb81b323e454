#pragma once

#include "platform/touch_tools/HVPointToolBar.h"
#include "platform/touch_tools/HVTocuhRecordTimeView.h"
#include "platform/touch_tools/HVTouchRecordReplayBar.h"
#include "platform/touch_tools/HVTouchRecordingBar.h"
#include "platform/touch_tools/HVTouchToolClose.h"
#include "platform/touch_tools/HVTouchVisualizerViewCoordinator.h"
#include "platform/usercenter/HVTouchToolWindow.h"

#include "os/ui/ShapePath.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class HVPointTouchPlan;
class HVTouchEndView;
class HVTouchGuideView;
class HVTouchVisualizerView;
namespace ui {
class PopupPresenter;
}

// One drawn trace of a recorded or replayed touch.
struct HVRecordTouch {
    std::shared_ptr<HVTouchVisualizerView> startVisualizerView;
    std::shared_ptr<HVTouchVisualizerView> endVisualizerView;
    ui::ShapePath path;
    // 0 the current trace (theme colour), 1 an earlier one (white at 0.6),
    // 2 hidden.
    uint64_t state = 0;
};

// The recorder's states.
enum HVTouchRecordWindowState : int64_t {
    HVTouchRecordWindowStateIdle = 0,      // start bar, or the countdown
    HVTouchRecordWindowStateRecording = 1,
    HVTouchRecordWindowStateRecorded = 2,  // the replay bar waits
    HVTouchRecordWindowStateReplaying = 3, // never left once entered
};

// The touch recorder: a transparent full-screen window over the game that
// records the player's single-finger touches on the game into a recorded
// plan (one group per touch: down, each move, lift), draws their traces and
// numbered markers as the marker setting says, hands the plan to its
// settings page and replays it through the replay bar, drawing the replayed
// touches the same way. Touches that hit nothing of its own fall through to
// the game. The manager holds it while it is open. Make it with
// std::make_shared; main thread.
class HVTouchRecordWindow : public HVTouchToolWindow,
                            public HVPointToolBarDelegate,
                            public HVTocuhRecordTimeViewDelegate,
                            public HVTouchRecordingBarDelegate,
                            public HVTouchVisualizerViewCoordinatorObserver,
                            public HVTouchRecordReplayBarDelegate {
public:
    static constexpr const char* kSaveTipsKey = kHVTouchToolCloseRememberKey;
    static constexpr const char* kGuideShowKey = "hv_userTouchRecordGuideShowKey";

    explicit HVTouchRecordWindow(const ui::Rect& frame);
    ~HVTouchRecordWindow() override;

    // Opens the recorder on its start bar (and the guide, once).
    void show();
    // With a plan: opens on the replay bar and pushes the plan's settings
    // page; without: as show().
    void showWithPlan(const std::shared_ptr<HVPointTouchPlan>& plan);

    int64_t state() const override { return m_state; }
    const std::shared_ptr<HVPointTouchPlan>& plan() const { return m_plan; }
    const std::shared_ptr<HVPointTouchPlan>& tempPlan() const { return m_tempPlan; }
    const std::vector<HVRecordTouch>& allTouchs() const { return m_allTouchs; }
    const std::shared_ptr<HVPointToolBar>& startBar() const { return m_startBar; }
    const std::shared_ptr<HVTocuhRecordTimeView>& timeView() const { return m_timeView; }
    const std::shared_ptr<HVTouchRecordingBar>& recordingBar() const { return m_recordingBar; }
    const std::shared_ptr<HVTouchRecordReplayBar>& replayBar() const { return m_replayBar; }
    const std::shared_ptr<HVTouchEndView>& endView() const { return m_endView; }
    const std::shared_ptr<HVTouchGuideView>& guideView() const { return m_guideView; }
    // The close alert while it is shown, and its "不再需要提醒" button.
    std::shared_ptr<ui::PopupPresenter> closeAlert() const { return m_closeAlert.lock(); }

    void pointToolBar(HVPointToolBar& bar, uint64_t event) override;
    void touchRecordTimeViewDidEnd(HVTocuhRecordTimeView& view) override;
    void touchRecordTimeViewDidCancel(HVTocuhRecordTimeView& view) override;
    void touchStartRecordingBar(HVTouchRecordingBar& bar) override;
    void touchEndRecordingBar(HVTouchRecordingBar& bar, uint64_t duration) override;
    void touchVisualizerStarted(const std::shared_ptr<ui::Touch>& touch) override;
    void touchVisualizerMoved(const std::shared_ptr<ui::Touch>& touch) override;
    void touchVisualizerEnded(const std::shared_ptr<ui::Touch>& touch) override;
    void touchRecordReplayBar(HVTouchRecordReplayBar& bar, uint64_t event) override;
    void touchRecordReplayBarRunOnceCircle(HVTouchRecordReplayBar& bar) override;
    void touchToolBar(HVTouchToolBar& bar, int64_t event) override;

    // Nothing where only the window itself would be hit: the game gets it.
    ui::View* hitTest(ui::Point point, const ui::Event* event) override;
    void draw(cairo_t* cr, const ui::Rect& rect) override;

private:
    void showStartBar();
    void showGuideOnce();
    void showReplayBar();
    void pushSettingPage();
    void becomeObserver();
    void recordPointAt(const std::shared_ptr<ui::Touch>& touch);
    std::shared_ptr<HVTouchVisualizerView> addMarker(ui::Point at, bool hidden);
    void clearTraces();
    void showAlertViewWithToolBar(HVTouchToolBar& bar);
    void confirmClose(HVTouchToolBar* bar, bool remember);
    void closeRecorder();
    bool isFollowed(const std::shared_ptr<ui::Touch>& touch) const;

    int64_t m_state = HVTouchRecordWindowStateIdle;
    std::shared_ptr<HVPointTouchPlan> m_plan;
    std::shared_ptr<HVPointTouchPlan> m_tempPlan;
    double m_lastTimestamp = 0;
    std::chrono::steady_clock::time_point m_startRecordDate;
    std::optional<std::chrono::steady_clock::time_point> m_lastPointRecordDate;
    std::vector<HVRecordTouch> m_allTouchs;
    ui::Point m_previousPoint;
    // The finger taken at the last touch-down: moves and lifts of any other
    // are not recorded.
    std::weak_ptr<ui::Touch> m_followedTouch;

    std::shared_ptr<HVPointToolBar> m_startBar;
    std::shared_ptr<HVTouchGuideView> m_guideView;
    std::shared_ptr<HVTocuhRecordTimeView> m_timeView;
    std::shared_ptr<HVTouchRecordingBar> m_recordingBar;
    std::shared_ptr<HVTouchRecordReplayBar> m_replayBar;
    std::shared_ptr<HVTouchEndView> m_endView;
    std::weak_ptr<ui::PopupPresenter> m_closeAlert;
};
