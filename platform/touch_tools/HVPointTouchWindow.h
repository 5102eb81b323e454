#pragma once

#include "platform/touch_tools/HVPointToolBar.h"
#include "platform/touch_tools/HVTouchToolClose.h"
#include "platform/usercenter/HVTouchToolWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class HVPointTouchPlan;
class HVTouchConfig;
class HVTouchEndView;
class HVTouchGuideView;
class HVTouchPoint;
class HVTouchPointGroup;
class HVTouchVisualizerView;
namespace ui {
class PopupPresenter;
}

// The point auto-clicker's states.
enum HVPointTouchWindowState : uint64_t {
    HVPointTouchWindowStateIdle = 0,
    HVPointTouchWindowStatePaused = 1,
    HVPointTouchWindowStateRunning = 2,
};

// The point auto-clicker: a transparent full-screen window over the game
// that shows the tap points of a point plan's first group as numbered
// markers the player drags, with a bar to run the plan ("播放"), add a point
// ("增加") and open the plan's settings page ("设置"), and a pause bar while
// it runs. A run long-presses each point on the application's first window
// (the game's) in turn, for the plan's run count of passes or until paused.
// Touches that hit nothing of its own fall through to the game. It edits
// the plan object it is given in place, shared with the settings page. The
// manager holds it while it is open; a run holds it only weakly, so a
// window the manager drops leaves the screen and presses no more. Make it
// with std::make_shared; main thread.
class HVPointTouchWindow : public HVTouchToolWindow, public HVPointToolBarDelegate {
public:
    static constexpr const char* kGuideShowKey = "hv_userTouchPointGuideShowKey";
    static constexpr const char* kSaveTipsKey = kHVTouchToolCloseRememberKey;

    // Builds the bars and, once per install, the guide; follows the reload
    // notification of the point list and the marker size of the touch
    // settings' current record.
    explicit HVPointTouchWindow(const ui::Rect& frame);
    ~HVPointTouchWindow() override;

    // The plan shown and run; null gives a new point plan (no name, endless,
    // one group with one point at 0.6 × the screen's width and 0.2 × its
    // height). Its first group is the one shown and run; the markers are
    // made anew.
    void setPlan(std::shared_ptr<HVPointTouchPlan> plan);
    const std::shared_ptr<HVPointTouchPlan>& plan() const { return m_plan; }
    const std::shared_ptr<HVTouchPointGroup>& pointGroup() const { return m_pointGroup; }

    // Puts the window over the whole screen at the point tool's level and
    // tag and shows it, without making it key.
    void show();

    // The markers again, from the points of the group.
    void reloadPoint();
    void showTouchVisualizerViews(bool show);

    int64_t state() const override { return static_cast<int64_t>(m_state); }
    uint64_t times() const { return m_times; }
    uint64_t pointAtIndex() const { return m_pointAtIndex; }
    const std::vector<std::shared_ptr<HVTouchVisualizerView>>& touchVisualizerViews() const { return m_touchVisualizerViews; }
    const std::shared_ptr<HVPointToolBar>& toolBar() const { return m_toolBar; }
    const std::shared_ptr<HVPointToolBar>& pauseBar() const { return m_pauseBar; }
    const std::shared_ptr<HVTouchGuideView>& guideView() const { return m_guideView; }
    const std::shared_ptr<HVTouchEndView>& endView() const { return m_endView; }
    // The close prompt while it is shown.
    std::shared_ptr<ui::PopupPresenter> closeAlert() const { return m_closeAlert.lock(); }

    void pointToolBar(HVPointToolBar& bar, uint64_t event) override;
    void touchToolBar(HVTouchToolBar& bar, int64_t event) override;

    // Hiding the window ends its run: a closed tool never presses again.
    void setHidden(bool hidden) override;
    // Nothing where only the window itself would be hit: the game gets it.
    ui::View* hitTest(ui::Point point, const ui::Event* event) override;

private:
    void setUpUI();
    void followConfig(const std::shared_ptr<HVTouchConfig>& config);
    double markerDiameter() const;
    void resizeMarkers();
    void updateTouchPoints();
    void addTouchPoint(const std::shared_ptr<HVTouchPoint>& point, size_t index);
    void play();
    void addPoint();
    void openSettings();
    void pause();
    void endRun();
    void runPlanWithTimes(int64_t times, std::function<void()> completion, uint64_t generation);
    void tapAtPoint(const std::shared_ptr<HVTouchPoint>& point, int64_t times, std::function<void()> completion,
        uint64_t generation);
    void afterPress(int64_t times, std::function<void()> completion, uint64_t generation);
    void showAlertViewWithToolBar(HVTouchToolBar& bar);
    void confirmClose(bool remember);

    std::shared_ptr<HVPointTouchPlan> m_plan;
    std::shared_ptr<HVTouchPointGroup> m_pointGroup;
    std::vector<std::shared_ptr<HVTouchVisualizerView>> m_touchVisualizerViews;
    std::shared_ptr<HVPointToolBar> m_toolBar;
    std::shared_ptr<HVPointToolBar> m_pauseBar;
    std::shared_ptr<HVTouchGuideView> m_guideView;
    std::shared_ptr<HVTouchEndView> m_endView;
    std::weak_ptr<ui::PopupPresenter> m_closeAlert;
    uint64_t m_state = HVPointTouchWindowStateIdle;
    uint64_t m_times = 0;
    uint64_t m_pointAtIndex = 0;
    // The run a chain of presses belongs to: each play, pause or hiding
    // starts a new one, and a step of an older run ends its chain.
    uint64_t m_generation = 0;
    // The record whose marker size is followed, and its observer.
    std::shared_ptr<HVTouchConfig> m_observedConfig;
    uint64_t m_touchSizeToken = 0;
    uint64_t m_configToken = 0;
};
