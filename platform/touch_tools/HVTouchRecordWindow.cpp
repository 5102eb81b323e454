/*
 * Drives the recorder from start bar to replay by delegate calls: each bar or view reports an
 * event, and the window answers by swapping in the next one. While recording, the shared
 * visualizer reports touches here and they are written to m_tempPlan; at the end a copy becomes
 * m_plan, which the replay bar and the settings page both receive. A replay sends its touches
 * through the same three visualizer callbacks, so a fresh m_tempPlan takes them and m_plan stays
 * as it was. Gaps between touches come from touch timestamps, while the first and the last gap
 * come from the steady clock.
 */
#include "platform/touch_tools/HVTouchRecordWindow.h"

#include "platform/core/HVColor.h"
#include "platform/core/HVConfigure.h"
#include "platform/core/HVFont.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/touch_tools/HVEventVisualizer.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/touch_tools/HVTouchEndView.h"
#include "platform/touch_tools/HVTouchGuideView.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchRecordSettingView.h"
#include "platform/touch_tools/HVTouchToolClose.h"
#include "platform/touch_tools/HVTouchVisualizerView.h"
#include "platform/usercenter/HVContinuousManager.h"
#include "platform/usercenter/HVUserController.h"

#include "os/foundation/Clock.h"
#include "os/foundation/UserDefaults.h"
#include "os/ui/PopupPresenter.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"
#include "os/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Marker display settings: none, only the running touch, all touches.
constexpr int64_t kRecordMarkersNone = 0;
constexpr int64_t kRecordMarkersRunning = 1;
constexpr int64_t kRecordMarkersAll = 2;

// Whole milliseconds from a span in seconds, truncated; a span that runs
// backwards (clocks of different sources) counts as 0.
uint64_t recordMillisecondsFromSeconds(double seconds)
{
    // Touch times are seconds of uptime in doubles, so a span of 100 ms may
    // come out a hair short of it; a nanosecond's slack keeps it whole.
    const double ms = seconds * 1000 + 1e-6;
    // Written as a negated test so that NaN, which fails every comparison, gives 0 as well. A span
    // of exactly 0 passes with the slack and is cut to 0 by the cast.
    if (!(ms > 0))
        return 0;
    // As a double the maximum rounds up to 2^64, so whatever gets past this test fits the cast
    // below; converting a larger double to uint64_t would be undefined.
    if (ms >= static_cast<double>(std::numeric_limits<uint64_t>::max()))
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(ms);
}

// Goes through seconds in a double so that clock spans are truncated and clamped by the same rules
// as touch timestamps.
uint64_t recordMillisecondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
{
    return recordMillisecondsFromSeconds(std::chrono::duration<double>(to - from).count());
}

ui::Color recordTraceColor(uint64_t state)
{
    switch (state) {
    case 0:
        return hv_themeColor();
    case 1:
        return hv_mediumWhiteColor();
    // A hidden trace is still stroked, in a clear colour: it keeps its path and its place in
    // m_allTouchs.
    default:
        return ui::Color::clearColor();
    }
}

ui::Rect recordScreenBounds()
{
    return ui::Screen::mainScreen().bounds();
}

// The recorded plan's settings page when it is on top of the panel.
std::shared_ptr<HVTouchRecordSettingView> recordTopSettingPage()
{
    // Null without a panel controller and also when another kind of page is on top, so callers
    // pass on a pointer that may be null.
    auto controller = HVInterfaceHelper::userController();
    return controller ? std::dynamic_pointer_cast<HVTouchRecordSettingView>(controller->topView()) : nullptr;
}

} // namespace

HVTouchRecordWindow::HVTouchRecordWindow(const ui::Rect& frame)
    : HVTouchToolWindow(frame)
{
}

HVTouchRecordWindow::~HVTouchRecordWindow() = default;

void HVTouchRecordWindow::show()
{
    showWithPlan(nullptr);
}

void HVTouchRecordWindow::showWithPlan(const std::shared_ptr<HVPointTouchPlan>& plan)
{
    // Without a plan m_state keeps its initial idle value. With one, m_plan has to be set before
    // the two calls that follow, as both the bar and the page take it from there.
    if (plan) {
        m_state = HVTouchRecordWindowStateRecorded;
        m_plan = plan;
        showReplayBar();
        pushSettingPage();
    } else {
        showStartBar();
        showGuideOnce();
    }
    // The frame is set after the bars are built, which is why they are placed by the screen's
    // bounds or fall back to them. The window is unhidden last, when its content and level are in
    // place.
    setFrame(recordScreenBounds());
    setBackgroundColor(ui::Color::clearColor());
    auto root = std::make_shared<ui::ViewController>();
    root->view()->setAlpha(0);
    setRootViewController(root);
    setWindowLevel(HVConfigure::recordTouchWindowLevel());
    setTag(static_cast<int>(HVConfigure::recordTouchWindowTag()));
    setHidden(false);
}

void HVTouchRecordWindow::showStartBar()
{
    m_startBar = std::make_shared<HVPointToolBar>(2);
    m_startBar->setFrame(HVTouchToolBar::defaultFrame(recordScreenBounds(), dp(60)));
    m_startBar->setDelegate(this);
    m_startBar->addToToolWindow(*this);
}

void HVTouchRecordWindow::showGuideOnce()
{
    foundation::UserDefaults& defaults = foundation::UserDefaults::standard();
    if (defaults.boolForKey(kGuideShowKey))
        return;
    m_guideView = std::make_shared<HVTouchGuideView>(recordScreenBounds());
    m_guideView->setTipString("点击开启录制");
    m_guideView->setBackgroundColor(ui::Color::colorWithWhite(0, 0.3));
    addSubview(m_guideView);
    bringSubviewToFront(m_guideView.get());
    // The flag is stored as soon as the guide is shown, not when it is dismissed, so a later
    // opening returns early above.
    defaults.setObject(kGuideShowKey, true);
    defaults.synchronize();
}

void HVTouchRecordWindow::showReplayBar()
{
    // When a plan is opened directly this runs before showWithPlan sets the frame, so the window's
    // width may still be 0; the screen's bounds stand in for it then.
    const ui::Rect bounds = this->bounds().size.width > 0 ? this->bounds() : recordScreenBounds();
    m_replayBar = std::make_shared<HVTouchRecordReplayBar>(HVTouchToolBar::defaultFrame(bounds, dp(200)));
    m_replayBar->setState(HVTouchRecordReplayBarStateIdle);
    m_replayBar->setPlan(m_plan);
    m_replayBar->setDelegate(this);
    m_replayBar->addToToolWindow(*this);
}

void HVTouchRecordWindow::pushSettingPage()
{
    auto page = std::make_shared<HVTouchRecordSettingView>();
    // The page builds itself from the plan, so it gets the plan before it is pushed. Without a
    // controller the page is dropped and the replay bar stands alone.
    page->setPlan(m_plan);
    if (auto controller = HVInterfaceHelper::userController())
        controller->pushView(page, true);
}

void HVTouchRecordWindow::becomeObserver()
{
    // The observer interface is a separate base of this class, hence the cast from the shared
    // pointer to the view. The window must already be owned by a shared_ptr, so this can't be
    // called from the constructor.
    auto self = std::dynamic_pointer_cast<HVTouchVisualizerViewCoordinatorObserver>(shared_from_this());
    HVEventVisualizer::sharedVisualizer().coordinator().setObserver(self);
}

void HVTouchRecordWindow::pointToolBar(HVPointToolBar& bar, uint64_t event)
{
    if (event != 4 || &bar != m_startBar.get())
        return;
    // The bar is hidden and not released, because a cancelled countdown shows it again.
    m_startBar->setHidden(true);
    m_timeView = std::make_shared<HVTocuhRecordTimeView>(bounds());
    m_timeView->setBackgroundColor(ui::Color::colorWithWhite(0, 0.3));
    m_timeView->setDelegate(this);
    addSubview(m_timeView);
    bringSubviewToFront(m_timeView.get());
}

void HVTouchRecordWindow::touchRecordTimeViewDidCancel(HVTocuhRecordTimeView&)
{
    // The player changed their mind: the start bar comes back, rather than
    // leaving a tool with nothing to tap.
    m_timeView.reset();
    if (m_startBar)
        m_startBar->setHidden(false);
}

void HVTouchRecordWindow::touchRecordTimeViewDidEnd(HVTocuhRecordTimeView&)
{
    m_timeView.reset();
    // The plan is made before the recording starts: touchVisualizerStarted drops touches as long
    // as m_tempPlan is null.
    m_tempPlan = HVPointTouchPlan::recordTouchPlan();
    m_recordingBar = std::make_shared<HVTouchRecordingBar>();
    m_recordingBar->setFrame(HVTouchToolBar::defaultFrame(recordScreenBounds(), dp(180)));
    m_recordingBar->setDelegate(this);
    m_recordingBar->addToToolWindow(*this);
    m_recordingBar->startRecording();
}

void HVTouchRecordWindow::touchStartRecordingBar(HVTouchRecordingBar&)
{
    becomeObserver();
    HVEventVisualizer::sharedVisualizer().startVisualizer();
    m_state = HVTouchRecordWindowStateRecording;
    // Zero point for the first touch's firstPointTime. If recording starts at 10.0 s on the clock
    // and the first finger comes down at 10.8 s, that group waits 800 ms.
    m_startRecordDate = foundation::clock().now();
}

void HVTouchRecordWindow::touchEndRecordingBar(HVTouchRecordingBar&, uint64_t duration)
{
    m_state = HVTouchRecordWindowStateRecorded;
    HVEventVisualizer::sharedVisualizer().recordEndVisualizer();
    // Makes sure there is a plan to copy; with no touches recorded it simply has no groups.
    if (!m_tempPlan)
        m_tempPlan = HVPointTouchPlan::recordTouchPlan();
    m_tempPlan->duration = duration;
    // The last point holds the time from the last lift to the end.
    if (!m_tempPlan->groups.empty() && m_lastPointRecordDate) {
        const auto& points = m_tempPlan->groups.back()->touchPoints();
        if (!points.empty())
            points.back()->tapInterval = recordMillisecondsBetween(*m_lastPointRecordDate, foundation::clock().now());
    }
    // The bar and the page get this copy, not m_tempPlan, which is replaced on each replay and
    // after each round. The followed touch is forgotten, so a finger still down adds nothing more.
    m_plan = m_tempPlan->copy();
    m_followedTouch.reset();
    showReplayBar();
    pushSettingPage();
}

std::shared_ptr<HVTouchVisualizerView> HVTouchRecordWindow::addMarker(ui::Point at, bool hidden)
{
    auto marker = std::make_shared<HVTouchVisualizerView>(at, dp(30));
    // Markers lie where the fingers go down. Taking them out of hit testing lets touches there
    // reach the game and not end at the marker.
    marker->setHitEnable(false);
    // The number is the count of groups so far. Callers add the marker after pushing its group, so
    // the first touch is numbered 1, and numbering restarts whenever m_tempPlan is replaced.
    marker->setNumber(std::to_string(m_tempPlan ? m_tempPlan->groups.size() : 0));
    marker->setHidden(hidden);
    addSubview(marker);
    sendSubviewToBack(marker.get());
    return marker;
}

void HVTouchRecordWindow::touchVisualizerStarted(const std::shared_ptr<ui::Touch>& touch)
{
    if (!touch || !m_tempPlan)
        return;
    const int64_t markers = HVTouchGlobalConfig::shared().touch();
    // Retires the previous trace before the new one is added. With "all" it stays visible as an
    // earlier trace (state 1); with "running" it and its markers are hidden (state 2). With "none"
    // nothing changes here, as the trace was created hidden.
    if (!m_allTouchs.empty()) {
        HVRecordTouch& last = m_allTouchs.back();
        const bool show = markers == kRecordMarkersAll;
        if (markers == kRecordMarkersRunning || markers == kRecordMarkersAll) {
            for (const auto& marker : { last.startVisualizerView, last.endVisualizerView }) {
                if (marker)
                    marker->setHidden(!show);
            }
            last.state = show ? 1 : 2;
        }
    }
    const ui::Point at = touch->locationInView(this);
    auto group = std::make_shared<HVTouchPointGroup>();
    auto point = HVTouchPoint::touchPoint();
    point->pointX = at.x;
    point->pointY = at.y;
    point->tapInterval = 0;
    point->timestamp = touch->timestamp();
    // Later groups count from the last sample of the touch before: with a lift at 12.00 s and the
    // next touch-down at 12.35 s, firstPointTime is 350. The first group has no earlier sample and
    // counts from the start of the recording.
    if (!m_tempPlan->groups.empty())
        group->firstPointTime = recordMillisecondsFromSeconds(touch->timestamp() - m_lastTimestamp);
    else
        group->firstPointTime = recordMillisecondsBetween(m_startRecordDate, foundation::clock().now());
    group->addTouchPoint(point);
    // Must come before addMarker, which takes the marker's number from the count of groups.
    m_tempPlan->groups.push_back(group);
    m_lastTimestamp = touch->timestamp();
    // A second finger coming down takes over from the first: it opens its own group, and the first
    // finger's later moves and lift are ignored.
    m_followedTouch = touch;

    HVRecordTouch trace;
    trace.path.moveToPoint(at);
    trace.startVisualizerView = addMarker(at, markers == kRecordMarkersNone);
    trace.state = markers == kRecordMarkersNone ? 2 : 0;
    m_allTouchs.push_back(std::move(trace));
    m_previousPoint = at;
    setNeedsDisplay();
}

bool HVTouchRecordWindow::isFollowed(const std::shared_ptr<ui::Touch>& touch) const
{
    // The null test matters: once the followed touch has gone, lock() gives null, and a null
    // argument would otherwise count as a match.
    return touch && m_followedTouch.lock() == touch;
}

// Adds one sample to the current trace and to the last group, for moves and for the lift alike.
// Callers must have checked that m_tempPlan exists and has a group.
void HVTouchRecordWindow::recordPointAt(const std::shared_ptr<ui::Touch>& touch)
{
    const ui::Point at = touch->locationInView(this);
    if (!m_allTouchs.empty()) {
        // m_previousPoint is where the path ends, so the control point is the middle of the new
        // segment: from (0, 0) to (10, 20) it is (5, 10). Both have to advance together.
        const ui::Point control { (m_previousPoint.x + at.x) / 2, (m_previousPoint.y + at.y) / 2 };
        m_allTouchs.back().path.addQuadCurveToPoint(at, control);
    }
    m_previousPoint = at;
    setNeedsDisplay();
    const auto& group = m_tempPlan->groups.back();
    auto point = HVTouchPoint::touchPoint();
    point->pointX = at.x;
    point->pointY = at.y;
    point->tapInterval = 0;
    point->timestamp = touch->timestamp();
    // A point's tapInterval is the time until the next one, so it is filled in only when that next
    // point arrives. Touch-down at 5.00 s, a move at 5.10 s and a lift at 5.25 s give 100, 150 and
    // 0. The timestamp must be read here before m_lastTimestamp is overwritten below.
    if (!group->touchPoints().empty())
        group->touchPoints().back()->tapInterval = recordMillisecondsFromSeconds(touch->timestamp() - m_lastTimestamp);
    group->addTouchPoint(point);
    m_lastTimestamp = touch->timestamp();
}

void HVTouchRecordWindow::touchVisualizerMoved(const std::shared_ptr<ui::Touch>& touch)
{
    // Only the finger taken at the last touch-down is followed: another
    // finger left after a two-finger touch would add its path to this one.
    if (!m_tempPlan || m_tempPlan->groups.empty() || !isFollowed(touch))
        return;
    recordPointAt(touch);
}

void HVTouchRecordWindow::touchVisualizerEnded(const std::shared_ptr<ui::Touch>& touch)
{
    if (!m_tempPlan || m_tempPlan->groups.empty() || !isFollowed(touch))
        return;
    // The lift is recorded as a point of its own, so even a tap without moves has a second point
    // and gets an end marker.
    recordPointAt(touch);
    m_followedTouch.reset();
    const auto& group = m_tempPlan->groups.back();
    if (group->touchPoints().size() > 1 && !m_allTouchs.empty()) {
        const int64_t markers = HVTouchGlobalConfig::shared().touch();
        m_allTouchs.back().endVisualizerView = addMarker(m_previousPoint, markers == kRecordMarkersNone);
        // The end marker carries the number of its start marker.
        if (m_allTouchs.back().startVisualizerView)
            m_allTouchs.back().endVisualizerView->setNumber(m_allTouchs.back().startVisualizerView->number());
    }
    // Taken from the steady clock because touchEndRecordingBar measures the closing gap with it: a
    // lift at 8.0 s and an end at 9.5 s leave 1500 ms on the last point.
    m_lastPointRecordDate = foundation::clock().now();
}

void HVTouchRecordWindow::touchRecordReplayBar(HVTouchRecordReplayBar& bar, uint64_t event)
{
    switch (event) {
    case HVTouchRecordReplayBarEventReplay:
        becomeObserver();
        HVEventVisualizer::sharedVisualizer().replayVisualizer();
        m_state = HVTouchRecordWindowStateReplaying;
        // Takes the replayed touches, so that they are numbered from 1 and drawn. A recorder
        // opened on a saved plan has no m_tempPlan until here. The bar is started last, when the
        // observer and this plan are ready for its first touch.
        m_tempPlan = HVPointTouchPlan::recordTouchPlan();
        bar.start();
        break;
    case HVTouchRecordReplayBarEventResume:
        becomeObserver();
        HVEventVisualizer::sharedVisualizer().replayVisualizer();
        break;
    case HVTouchRecordReplayBarEventStop:
        // Stopping clears the screen just as the end of a round does.
        touchRecordReplayBarRunOnceCircle(bar);
        break;
    default:
        // "设置" opened the panel itself; a pause needs nothing here.
        break;
    }
}

void HVTouchRecordWindow::touchRecordReplayBarRunOnceCircle(HVTouchRecordReplayBar&)
{
    // A new empty plan makes the next round's markers start at 1 again and keeps groups from
    // piling up over endless replays.
    m_tempPlan = HVPointTouchPlan::recordTouchPlan();
    clearTraces();
}

void HVTouchRecordWindow::clearTraces()
{
    for (HVRecordTouch& trace : m_allTouchs) {
        for (const auto& marker : { trace.startVisualizerView, trace.endVisualizerView }) {
            if (marker)
                marker->removeFromSuperview();
        }
        trace.state = 2;
    }
    m_allTouchs.clear();
    // A touch still under way has lost its trace, so its remaining moves must not be recorded.
    m_followedTouch.reset();
    // Any marker left over (a touch cut short) goes as well.
    const auto children = subviews();
    // Walks a copy of the child list, since removing a marker changes the window's own list during
    // the loop.
    for (const auto& child : children) {
        if (auto marker = std::dynamic_pointer_cast<HVTouchVisualizerView>(child)) {
            marker->setHidden(true);
            marker->removeFromSuperview();
        }
    }
    setNeedsDisplay();
}

void HVTouchRecordWindow::draw(cairo_t* cr, const ui::Rect& rect)
{
    // The base draws first, so the traces lie over it, later ones over earlier ones.
    HVTouchToolWindow::draw(cr, rect);
    for (const HVRecordTouch& trace : m_allTouchs) {
        ui::ShapeStroke stroke;
        stroke.color = recordTraceColor(trace.state);
        stroke.lineWidth = dp(10);
        stroke.roundCaps = true;
        ui::strokeShape(cr, trace.path, stroke);
    }
}

ui::View* HVTouchRecordWindow::hitTest(ui::Point point, const ui::Event* event)
{
    ui::View* hit = HVTouchToolWindow::hitTest(point, event);
    // Hits on the bars, the countdown and other children are passed on unchanged.
    return hit == this ? nullptr : hit;
}

void HVTouchRecordWindow::touchToolBar(HVTouchToolBar& bar, int64_t event)
{
    // Most bar events end here; closing goes on only when the tracking call returns true. The
    // alert then appears only if hvQuitRememberedToolClose returns false.
    if (!hvTrackToolBarOverEndView(*this, m_endView, bar, event))
        return;
    if (!hvQuitRememberedToolClose(recordTopSettingPage().get()))
        showAlertViewWithToolBar(bar);
}

void HVTouchRecordWindow::showAlertViewWithToolBar(HVTouchToolBar& bar)
{
    // The alert's callback holds weak pointers, so it keeps neither the window nor the bar alive.
    // If the window is gone nothing happens; if only the bar is gone, confirmClose gets null and
    // takes its branch without a save.
    std::weak_ptr<ui::View> weakWindow = weak_from_this();
    std::weak_ptr<ui::View> weakBar = bar.weak_from_this();
    m_closeAlert = hvShowToolCloseAlert(*this, "recordCloseRemember", [weakWindow, weakBar](bool remember) {
        auto window = std::static_pointer_cast<HVTouchRecordWindow>(weakWindow.lock());
        auto dropped = std::dynamic_pointer_cast<HVTouchToolBar>(weakBar.lock());
        if (window)
            window->confirmClose(dropped.get(), remember);
    });
}

void HVTouchRecordWindow::confirmClose(HVTouchToolBar* bar, bool remember)
{
    if (bar && bar == m_replayBar.get()) {
        // The recorder isn't closed here: for a finished recording that follows when the settings
        // page is left. The temporary shared pointer keeps the page alive until the call returns.
        hvSaveConfirmedToolClose(recordTopSettingPage().get(), remember);
        return;
    }
    // The start bar or the recording bar: what was recorded is dropped.
    if (auto controller = HVInterfaceHelper::userController())
        controller->popViewAnimated(true);
    closeRecorder();
}

void HVTouchRecordWindow::closeRecorder()
{
    // Kept until the end of this call: the manager may hold the last
    // reference.
    auto self = shared_from_this();
    // The window is hidden while the manager still holds it, and only then released.
    HVContinuousManager& manager = HVContinuousManager::sharedInstance();
    if (const auto& window = manager.recordTouchWindow())
        window->setHidden(true);
    manager.setRecordTouchWindow(nullptr);
}
