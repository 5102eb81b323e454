/*
 * Runs the point auto-clicker: it draws a numbered marker for each point of the plan's first group
 * and, on play, presses the points in turn as synthesized touches in the game window. A run is a
 * chain of main-queue callbacks, from runPlanWithTimes to tapAtPoint to afterPress and back, with
 * m_pointAtIndex and m_times as its position. Starting a run, pausing it or hiding the visible
 * window raises m_generation, and a link carrying an older number goes no further. Markers are
 * matched to points by index, so a list changed elsewhere needs reloadPoint.
 */
#include "platform/touch_tools/HVPointTouchWindow.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/touch_tools/HVTouchEndView.h"
#include "platform/touch_tools/HVTouchGuideView.h"
#include "platform/touch_tools/HVTouchPlanSettingView.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchToolClose.h"
#include "platform/touch_tools/HVTouchVisualizerView.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/UserDefaults.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"
#include "vendors/touch_synthesis/SynthesizedTouch.h"

#include <chrono>
#include <string>

namespace {

// Marker display settings during a run: none, only the pressed one, all.
constexpr int64_t kPointMarkersRunning = 1;
constexpr int64_t kPointMarkersAll = 2;

ui::Rect pointWindowScreenBounds()
{
    return ui::Screen::mainScreen().bounds();
}

std::chrono::milliseconds pointWindowMilliseconds(uint64_t ms)
{
    // Plan times are not range-checked; a huge one waits as long as the
    // clock can say rather than overflowing into the past.
    constexpr uint64_t most = static_cast<uint64_t>(std::chrono::milliseconds::max().count() / 1000000);
    // Dividing the maximum by 1000000 leaves room for a conversion to nanoseconds. With a 64-bit
    // count the cap is 9223372036854 ms, about 292 years.
    return std::chrono::milliseconds(static_cast<int64_t>(ms < most ? ms : most));
}

// The point plan's settings page when it is on top of the panel.
std::shared_ptr<HVTouchPlanSettingView> pointWindowTopSettingPage()
{
    // Null both when there is no controller and when another page is on top; the callers pass that
    // null on.
    auto controller = HVInterfaceHelper::userController();
    return controller ? std::dynamic_pointer_cast<HVTouchPlanSettingView>(controller->topView()) : nullptr;
}

} // namespace

// Marker size is watched on two levels: the holder tells when the whole config object is replaced,
// and followConfig watches the touch size inside the current one. A replacement also resizes at
// once, since the new config may carry another size. The last call attaches to the config that is
// already there.
HVPointTouchWindow::HVPointTouchWindow(const ui::Rect& frame)
    : HVTouchToolWindow(frame)
{
    setUpUI();
    HVNotification::registerNotification(HVNotification_TouchPoint_Setting_Reload, this,
        [this](const foundation::Notification&) { reloadPoint(); });
    HVTouchGlobalConfig& holder = HVTouchGlobalConfig::shared();
    m_configToken = holder.addConfigObserver([this](const std::shared_ptr<HVTouchConfig>& config) {
        followConfig(config);
        resizeMarkers();
    });
    followConfig(holder.config());
}

// The notification and config callbacks capture a bare this, so each registration has to be gone
// before the members are destroyed.
HVPointTouchWindow::~HVPointTouchWindow()
{
    HVNotification::unRegisterAllNotificationObserver(this);
    HVTouchGlobalConfig::shared().removeConfigObserver(m_configToken);
    if (m_observedConfig)
        m_observedConfig->removeTouchSizeObserver(m_touchSizeToken);
}

void HVPointTouchWindow::setUpUI()
{
    const ui::Rect screen = pointWindowScreenBounds();
    m_toolBar = std::make_shared<HVPointToolBar>(0);
    m_toolBar->setFrame(HVTouchToolBar::defaultFrame(screen, dp(180)));
    m_toolBar->setDelegate(this);
    m_toolBar->addToToolWindow(*this);
    // The pause bar stands where the tool bar starts.
    m_pauseBar = std::make_shared<HVPointToolBar>(1);
    m_pauseBar->setFrame({ m_toolBar->frame().origin, { dp(60), dp(60) } });
    m_pauseBar->setHidden(true);
    m_pauseBar->setDelegate(this);
    m_pauseBar->addToToolWindow(*this);

    // The guide is shown once per installation's defaults: the flag is stored as soon as the guide
    // is built, not when the user dismisses it.
    foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
    if (defaults.boolForKey(kGuideShowKey))
        return;
    m_guideView = std::make_shared<HVTouchGuideView>(screen);
    m_guideView->setTipString("点击设置连点");
    m_guideView->setBackgroundColor(ui::Color::colorWithWhite(0, 0.3));
    addSubview(m_guideView);
    defaults.setObject(kGuideShowKey, true);
    defaults.synchronize();
}

void HVPointTouchWindow::followConfig(const std::shared_ptr<HVTouchConfig>& config)
{
    if (config == m_observedConfig)
        return;
    // The token belongs to the old config, so it has to be removed there before m_observedConfig
    // changes. A null config is allowed and leaves the token at 0.
    if (m_observedConfig)
        m_observedConfig->removeTouchSizeObserver(m_touchSizeToken);
    m_observedConfig = config;
    m_touchSizeToken = 0;
    if (m_observedConfig)
        m_touchSizeToken = m_observedConfig->addTouchSizeObserver([this](const int64_t&) { resizeMarkers(); });
}

double HVPointTouchWindow::markerDiameter() const
{
    // Size 0 gives dp(20), size 1 dp(30) and size 2 dp(40).
    return dp(static_cast<double>(HVTouchGlobalConfig::shared().touchSize()) * 10 + 20);
}

void HVPointTouchWindow::resizeMarkers()
{
    const double diameter = markerDiameter();
    for (const auto& marker : m_touchVisualizerViews)
        marker->updateDiameter(diameter);
}

void HVPointTouchWindow::setPlan(std::shared_ptr<HVPointTouchPlan> plan)
{
    // No plan means a fresh one with a single default point, so that the tool has something to
    // show. Its name is set to empty text rather than left unset, so the JSON form contains the
    // key.
    if (!plan) {
        plan = HVPointTouchPlan::pointTouchPlan();
        plan->name = "";
        auto group = std::make_shared<HVTouchPointGroup>();
        group->addTouchPoint(HVTouchPoint::touchPoint());
        plan->groups.push_back(group);
    }
    m_plan = std::move(plan);
    // Only the first group is worked on. The pointer is shared with the plan, so points added or
    // moved here change the plan itself.
    m_pointGroup = m_plan->groups.empty() ? nullptr : m_plan->groups.front();
    reloadPoint();
    // The markers just added lie above the guide, which has to be raised over them again.
    if (m_guideView)
        bringSubviewToFront(m_guideView.get());
}

// The root controller is a placeholder whose view is fully transparent; bars and markers are
// subviews of the window itself. Frame, level and tag are set before the window becomes visible.
void HVPointTouchWindow::show()
{
    setFrame(pointWindowScreenBounds());
    auto root = std::make_shared<ui::ViewController>();
    root->view()->setAlpha(0);
    setRootViewController(root);
    setBackgroundColor(ui::Color::clearColor());
    setWindowLevel(HVConfigure::pointTouchWindowLevel());
    setTag(static_cast<int>(HVConfigure::pointTouchWindowTag()));
    setHidden(false);
}

// Rebuilds the markers from scratch instead of patching them, so that numbers and tags are again
// without gaps after a point was deleted.
void HVPointTouchWindow::reloadPoint()
{
    for (const auto& marker : m_touchVisualizerViews)
        marker->removeFromSuperview();
    m_touchVisualizerViews.clear();
    updateTouchPoints();
    // Markers made during a run follow the run's display setting.
    if (m_state == HVPointTouchWindowStateRunning)
        showTouchVisualizerViews(HVTouchGlobalConfig::shared().touch() == kPointMarkersAll);
}

void HVPointTouchWindow::updateTouchPoints()
{
    if (!m_pointGroup)
        return;
    const auto points = m_pointGroup->touchPoints();
    for (size_t i = 0; i < points.size(); ++i)
        addTouchPoint(points[i], i);
}

void HVPointTouchWindow::addTouchPoint(const std::shared_ptr<HVTouchPoint>& point, size_t index)
{
    auto marker = std::make_shared<HVTouchVisualizerView>(ui::Point { point->pointX, point->pointY }, markerDiameter());
    marker->setHitEnable(true);
    marker->setNumber(std::to_string(index + 1));
    // The tag is the zero-based list index and the label is one higher: the first point has tag 0
    // and shows "1".
    marker->setTag(static_cast<int>(index));
    // The marker keeps this block and the window keeps the marker, so strong pointers here would
    // form cycles and neither would be freed.
    std::weak_ptr<ui::View> weakWindow = weak_from_this();
    std::weak_ptr<ui::View> weakMarker = marker;
    marker->setMoveEndBlock([weakWindow, weakMarker](ui::Point center) {
        auto window = std::static_pointer_cast<HVPointTouchWindow>(weakWindow.lock());
        auto moved = weakMarker.lock();
        if (!window || !moved || !window->m_pointGroup)
            return;
        // The point is looked up when the drag ends, not when the marker is made. A tag beyond a
        // list that has since become shorter is ignored.
        const auto& points = window->m_pointGroup->touchPoints();
        const auto at = static_cast<size_t>(moved->tag());
        if (at < points.size()) {
            points[at]->pointX = center.x;
            points[at]->pointY = center.y;
        }
    });
    addSubview(marker);
    m_touchVisualizerViews.push_back(marker);
}

void HVPointTouchWindow::showTouchVisualizerViews(bool show)
{
    for (const auto& marker : m_touchVisualizerViews)
        marker->setHidden(!show);
}

void HVPointTouchWindow::pointToolBar(HVPointToolBar&, uint64_t event)
{
    switch (event) {
    case 0:
        play();
        break;
    case 1:
        addPoint();
        break;
    case 2:
        openSettings();
        break;
    case 3:
        pause();
        break;
    default:
        // The record button belongs to the recorder.
        break;
    }
}

void HVPointTouchWindow::play()
{
    // A plan without points has nothing to press.
    if (!m_plan || !m_pointGroup || m_pointGroup->touchPoints().empty())
        return;
    m_state = HVPointTouchWindowStateRunning;
    m_times = 0;
    m_pointAtIndex = 0;
    // Cuts off callbacks still waiting from an earlier run. If that run had number 5, pausing made
    // it 6 and this play makes it 7, so a late callback carrying 5 returns without pressing.
    const uint64_t generation = ++m_generation;
    showTouchVisualizerViews(HVTouchGlobalConfig::shared().touch() == kPointMarkersAll);
    m_toolBar->setHidden(true);
    m_pauseBar->setHidden(false);
    std::weak_ptr<ui::View> weakWindow = weak_from_this();
    auto completion = [weakWindow] {
        if (auto window = std::static_pointer_cast<HVPointTouchWindow>(weakWindow.lock()))
            window->endRun();
    };
    // Read once for the whole run: a count changed in the settings meanwhile takes effect at the
    // next play.
    const int64_t runCount = m_plan->runCount();
    // The first press starts on the next turn of the main queue, outside
    // the touch dispatch that delivered the play button's tap.
    foundation::dispatchMainAsync([weakWindow, runCount, completion, generation] {
        if (auto window = std::static_pointer_cast<HVPointTouchWindow>(weakWindow.lock()))
            window->runPlanWithTimes(runCount, completion, generation);
    });
}

// Ends a run through the state alone and leaves the generation as it is; the state check in
// runPlanWithTimes is what then stops the chain.
void HVPointTouchWindow::endRun()
{
    showTouchVisualizerViews(true);
    m_pauseBar->setHidden(true);
    m_toolBar->setHidden(false);
    m_state = HVPointTouchWindowStateIdle;
}

void HVPointTouchWindow::pause()
{
    m_state = HVPointTouchWindowStatePaused;
    // Drops the callbacks that are still waiting. The position is not kept for later, because play
    // sets both counters back to zero and begins at the first point.
    ++m_generation;
    showTouchVisualizerViews(true);
    m_pauseBar->setHidden(true);
    m_toolBar->setHidden(false);
}

void HVPointTouchWindow::addPoint()
{
    if (!m_plan)
        return;
    // A plan that came without groups gets the one the tool works on, so
    // that its add button is not dead.
    if (!m_pointGroup) {
        m_pointGroup = std::make_shared<HVTouchPointGroup>();
        m_plan->groups.push_back(m_pointGroup);
    }
    // Through the group, so that the point list hears of the new point.
    m_pointGroup->addTouchPoint(HVTouchPoint::touchPoint());
    const auto& points = m_pointGroup->touchPoints();
    // The new point is the last in the list, so a third point gets index 2 and the label "3", and
    // the existing markers keep theirs.
    addTouchPoint(points.back(), points.size() - 1);
}

void HVPointTouchWindow::openSettings()
{
    if (auto panel = HVInterfaceHelper::hv_interfaceWindow())
        panel->setHidden(false);
    if (auto ball = HVInterfaceHelper::hv_suspensionWindow())
        ball->setHidden(true);
}

void HVPointTouchWindow::runPlanWithTimes(int64_t times, std::function<void()> completion, uint64_t generation)
{
    // Both tests are needed: a newer run or a pause shows in the generation, a run that completed
    // normally only in the state.
    if (generation != m_generation || m_state != HVPointTouchWindowStateRunning)
        return;
    // The settings page may have deleted points during the run.
    if (!m_pointGroup || m_pointGroup->touchPoints().empty()) {
        completion();
        return;
    }
    const auto& points = m_pointGroup->touchPoints();
    // afterPress already wraps the index; this keeps the subscript below in range whoever calls.
    if (m_pointAtIndex >= points.size())
        m_pointAtIndex = 0;
    tapAtPoint(points[m_pointAtIndex], times, std::move(completion), generation);
}

void HVPointTouchWindow::tapAtPoint(const std::shared_ptr<HVTouchPoint>& point, int64_t times,
    std::function<void()> completion, uint64_t generation)
{
    if (generation != m_generation || m_state != HVPointTouchWindowStateRunning)
        return;
    auto target = HVInterfaceHelper::hv_gameWindow();
    if (!target)
        return;
    // The marker is found by the same index as the point. A missing marker only costs the
    // highlight; the press still takes place.
    const size_t index = m_pointAtIndex;
    const bool onlyPressed = HVTouchGlobalConfig::shared().touch() == kPointMarkersRunning;
    if (index < m_touchVisualizerViews.size()) {
        m_touchVisualizerViews[index]->setHighlight(true);
        if (onlyPressed)
            m_touchVisualizerViews[index]->setHidden(false);
    }
    // Kept through the press: the manager may let the window go meanwhile.
    auto self = shared_from_this();
    const auto held = pointWindowMilliseconds(point->tapDuration);
    vendors::touch_synthesis::SynthesizedTouch::longPressAtPoint(*target, { point->pointX, point->pointY }, held);

    // From here on only weak pointers are held, so waiting callbacks do not keep a closed window
    // or a replaced marker alive.
    std::weak_ptr<ui::View> weakWindow = weak_from_this();
    std::weak_ptr<ui::View> weakMarker;
    if (index < m_touchVisualizerViews.size())
        weakMarker = m_touchVisualizerViews[index];
    const auto interval = pointWindowMilliseconds(point->tapInterval);
    // Two waits follow each other: the press time, after which the highlight goes, then the pause
    // before the next point. With a tapDuration of 100 and a tapInterval of 500, the marker is lit
    // for about 100 ms and the next press comes about 600 ms after this call.
    foundation::dispatchMainAfter(held,
        [weakWindow, weakMarker, onlyPressed, interval, times, completion = std::move(completion), generation]() mutable {
            auto window = std::static_pointer_cast<HVPointTouchWindow>(weakWindow.lock());
            if (!window)
                return;
            if (auto marker = std::static_pointer_cast<HVTouchVisualizerView>(weakMarker.lock())) {
                // Done whatever the generation, so that a marker pressed just before a pause does
                // not stay lit.
                marker->setHighlight(false);
                // After a pause every marker stays shown.
                if (onlyPressed && generation == window->m_generation)
                    marker->setHidden(true);
            }
            // The completion is moved on into the inner callback, which is why the outer lambda is
            // mutable.
            foundation::dispatchMainAfter(interval, [weakWindow, times, completion = std::move(completion), generation] {
                if (auto again = std::static_pointer_cast<HVPointTouchWindow>(weakWindow.lock()))
                    again->afterPress(times, completion, generation);
            });
        });
}

void HVPointTouchWindow::afterPress(int64_t times, std::function<void()> completion, uint64_t generation)
{
    // A chain of an older run leaves the counters of the current one alone.
    if (generation != m_generation)
        return;
    m_pointAtIndex += 1;
    // Counted afresh after each press, since points may have been added or deleted while it was
    // held.
    const size_t count = m_pointGroup ? m_pointGroup->touchPoints().size() : 0;
    if (m_pointAtIndex >= count) {
        m_pointAtIndex = 0;
        // With 3 points and a count of 2, the index wraps after the third press with m_times at 1,
        // and after the sixth m_times reaches 2 and the run completes. The test comes after a full
        // pass, so a count of 0 still gives one pass. An endless run skips the counting.
        if (times != HVPointTouchPlan::kEndless) {
            m_times += 1;
            if (static_cast<int64_t>(m_times) >= times)
                completion();
        }
    }
    // Also reached after completion, which has set the state to idle by then, so this call returns
    // at its first check. A completion that left the state running would let the pressing go on.
    runPlanWithTimes(times, std::move(completion), generation);
}

void HVPointTouchWindow::setHidden(bool hidden)
{
    // Acts only on the change from visible to hidden. Raising the generation stops presses while
    // the window is out of sight, and endRun puts the tool bar back so that the window does not
    // reappear with the pause bar.
    if (hidden && !isHidden()) {
        ++m_generation;
        if (m_state == HVPointTouchWindowStateRunning)
            endRun();
    }
    HVTouchToolWindow::setHidden(hidden);
}

// A hit on the window's own empty area is reported as no hit, so touches between the bars and
// markers pass to the windows below and the game stays playable. Hits on subviews are returned
// unchanged.
ui::View* HVPointTouchWindow::hitTest(ui::Point point, const ui::Event* event)
{
    ui::View* hit = HVTouchToolWindow::hitTest(point, event);
    return hit == this ? nullptr : hit;
}

void HVPointTouchWindow::touchToolBar(HVTouchToolBar& bar, int64_t event)
{
    if (!hvTrackToolBarOverEndView(*this, m_endView, bar, event))
        return;
    // A remembered choice is tried first, and the alert appears only when that returns false. The
    // temporary shared pointer keeps the page alive until the call has returned.
    if (!hvQuitRememberedToolClose(pointWindowTopSettingPage().get()))
        showAlertViewWithToolBar(bar);
}

void HVPointTouchWindow::showAlertViewWithToolBar(HVTouchToolBar&)
{
    // The answer comes later, when the window may be gone; it is then dropped.
    std::weak_ptr<ui::View> weakWindow = weak_from_this();
    m_closeAlert = hvShowToolCloseAlert(*this, "pointCloseRemember", [weakWindow](bool remember) {
        if (auto window = std::static_pointer_cast<HVPointTouchWindow>(weakWindow.lock()))
            window->confirmClose(remember);
    });
}

void HVPointTouchWindow::confirmClose(bool remember)
{
    // The top page is looked up again here, because it may have changed while the alert was open.
    hvSaveConfirmedToolClose(pointWindowTopSettingPage().get(), remember);
}
