/*
 * Drives the point touch window as a player does, by tapping its buttons and dragging its markers
 * and bars, and checks the presses the game's view receives. Time is a manual clock that moves in
 * settle() and inside a synthesized press, so the log's millisecond stamps can be compared
 * exactly. A run presses a point, waits out its hold and its interval, then goes to the next. The
 * window is owned by both the fixture and the shared continuous manager, so both must let go
 * before it can be destroyed. Settings, user defaults and the manager are shared too, and are
 * reset around the tests.
 */
#include "RecorderGameTouchLog.h"
#include "TouchToolsTestSupport.h"

#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVPointTouchWindow.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/touch_tools/HVTouchEndView.h"
#include "platform/touch_tools/HVTouchGuideView.h"
#include "platform/touch_tools/HVTouchPlanSettingView.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchVisualizerView.h"
#include "platform/usercenter/HVContinuousManager.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/UserDefaults.h"
#include "os/ui/Application.h"
#include "os/ui/ImageView.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"
#include "vendors/touch_synthesis/SynthesizedTouch.h"

#include <algorithm>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;
using vendors::touch_synthesis::SynthesizedTouch;

// Adds to the base fixture a game view that logs touches, the real resource bundle and helpers to
// open the window and compare presses. Tests take entry counts as starting marks, since the log
// goes on when a second window is opened.
class HVPointTouchWindowTest : public TouchToolsTest {
protected:
    void SetUp() override
    {
        TouchToolsTest::SetUp();
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        hv_resetSDKResourceBundleForTesting();
        auto& defaults = foundation::UserDefaults::standard();
        // Both flags are kept in the user defaults, so a value left from another test would hide
        // the guide or the closing prompt.
        defaults.removeObjectForKey(HVPointTouchWindow::kGuideShowKey);
        defaults.removeObjectForKey(HVPointTouchWindow::kSaveTipsKey);
        service->loadScenario(touchScenario(nullptr));
        // A press lets its time pass on the manual clock.
        SynthesizedTouch::setPressSliceRunner([this](std::chrono::nanoseconds slice) {
            // Moving the clock and turning the loop once per slice lets timers and queued steps
            // that fall within a press come due during it.
            m_clock.advance(slice);
            foundation::RunLoop::main().runOnce(0ms);
        });
        // The fixture's own window is the game's; its view logs every touch.
        m_gameView = std::make_shared<RecorderGameTouchLog>(&m_clock);
        m_gameView->setFrame(window->bounds());
        window->addSubview(m_gameView);
        controller->setRootView(std::make_shared<HVBaseView>());
        panel->setHidden(true);
    }
    void TearDown() override
    {
        // The manager and the fixture each hold the window, so both references go first; the
        // settle below then lets steps still queued come due with the clock and game view in
        // place.
        HVContinuousManager::sharedInstance().setPointTouchWindow(nullptr);
        m_window.reset();
        settle(3s);
        // The runner captures this fixture, so it must be gone before the fixture is.
        SynthesizedTouch::setPressSliceRunner(nullptr);
        m_gameView->removeFromSuperview();
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
        TouchToolsTest::TearDown();
    }

    // Three points at (100, 200), (150, 300), (200, 400), each held 80 ms
    // with 100 ms to the next.
    static std::shared_ptr<HVPointTouchPlan> threePoints(int64_t runCount)
    {
        auto plan = HVPointTouchPlan::pointTouchPlan();
        plan->setRunCount(runCount);
        auto group = std::make_shared<HVTouchPointGroup>();
        for (int i = 0; i < 3; ++i) {
            auto point = HVTouchPoint::touchPoint();
            point->pointX = 100 + 50 * i;
            point->pointY = 200 + 100 * i;
            point->tapDuration = 80;
            point->tapInterval = 100;
            group->addTouchPoint(point);
        }
        plan->groups = { group };
        return plan;
    }

    // Opens the window as the home page does, past its guide.
    void openWindow(const std::shared_ptr<HVPointTouchPlan>& plan, bool guideShown = true)
    {
        // The presses go to the window this helper finds, so it has to be the fixture's or the log
        // would stay empty. A fatal check here leaves only this helper; the calling test goes on.
        ASSERT_EQ(HVInterfaceHelper::hv_gameWindow(), window);
        if (guideShown)
            foundation::UserDefaults::standard().setObject(HVPointTouchWindow::kGuideShowKey, true);
        // On a second call the manager still holds the earlier window at this point and drops it
        // when it is given the new one.
        m_window = std::make_shared<HVPointTouchWindow>(ui::Screen::mainScreen().bounds());
        HVContinuousManager::sharedInstance().setPointTouchWindow(m_window);
        // The plan is set before the window is shown. With a null plan the window makes its own,
        // which the first test examines.
        m_window->setPlan(plan);
        m_window->show();
        settle(50ms);
        m_window->layoutIfNeeded();
    }
    void play()
    {
        ASSERT_TRUE(ui::Automation::tap(*m_window->toolBar()->subviews().front()) || tapText("播放"));
    }
    static bool tapTitle(const std::string& title) { return tapText(title); }

    // What the game received from `from` on.
    std::vector<std::string> received(size_t from = 0) const
    {
        // The start is limited to the log's size, so a mark past the end gives an empty list and
        // not an invalid range.
        const auto& all = m_gameView->entries;
        return { all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end() };
    }
    static std::vector<std::string> presses(const std::vector<std::tuple<int, int, int>>& at)
    {
        // Turns (x, y, start) into the two log lines of a press. (150, 300, 260) gives "began
        // 150,300 simulated @260" and the same with "ended" and @340; the 80 is the tapDuration of
        // threePoints().
        std::vector<std::string> lines;
        for (const auto& [x, y, ms] : at) {
            const std::string place = std::to_string(x) + "," + std::to_string(y) + " simulated @";
            lines.push_back("began " + place + std::to_string(ms));
            lines.push_back("ended " + place + std::to_string(ms + 80));
        }
        return lines;
    }
    // Lets time pass in small steps until the game got `count` presses
    // after its first `from` entries.
    bool settleUntilPresses(size_t count, size_t from = 0)
    {
        // At most 2000 steps of 10 ms, so a run that stops pressing ends in false after 20 s of
        // settling and not in an endless loop.
        for (int step = 0; step < 2000; ++step) {
            // A press leaves two entries, began and ended: 7 presses from mark 0 need 14.
            if (m_gameView->entries.size() >= from + 2 * count)
                return true;
            settle(10ms);
        }
        return false;
    }
    std::vector<bool> markersShown() const
    {
        std::vector<bool> shown;
        for (const auto& marker : m_window->touchVisualizerViews())
            shown.push_back(!marker->isHidden());
        return shown;
    }
    static void setConfig(int64_t touch, int64_t touchSize)
    {
        // Puts a whole new settings record in place; changing a field of the current record is a
        // different path, which the size test covers as well.
        HVTouchGlobalConfig::shared().setConfig(
            HVTouchConfig::configFromData({ { "touch", touch }, { "touchSize", touchSize } }));
    }

    std::shared_ptr<RecorderGameTouchLog> m_gameView;
    std::shared_ptr<HVPointTouchWindow> m_window;
};

// Opens without a plan and with the guide not yet seen, then drags the marker, touches the game
// beside the tool, adds a point and opens a second window.
TEST_F(HVPointTouchWindowTest, OpensWithNumberedDraggableMarkersAtTheToolLevelAndANewPlanHasOnePoint)
{
    openWindow(nullptr, false);
    EXPECT_EQ(m_window->windowLevel(), ui::kWindowLevelNormal + 10);
    EXPECT_EQ(m_window->tag(), 100);
    ASSERT_TRUE(m_window->guideView());
    EXPECT_EQ(m_window->guideView()->tipString(), "点击设置连点");
    const auto plan = m_window->plan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->type, HVPointTouchPlan::kPointPlan);
    EXPECT_EQ(plan->runCount(), -1);
    EXPECT_EQ(plan->name, "");
    ASSERT_EQ(m_window->touchVisualizerViews().size(), 1u);
    const auto& marker = m_window->touchVisualizerViews()[0];
    EXPECT_EQ(marker->number(), "1");
    const ui::Size screen = ui::Screen::mainScreen().bounds().size;
    EXPECT_DOUBLE_EQ(marker->center().x, 0.6 * screen.width);
    EXPECT_DOUBLE_EQ(marker->center().y, 0.2 * screen.height);
    EXPECT_EQ(marker->bounds().width(), dp(20));
    ASSERT_TRUE(ui::Automation::tap(*m_window->guideView()));
    settle(500ms);

    // Dragging the marker moves its point; touches beside the tool reach
    // the game.
    m_gameView->restartClock();
    const double now = std::chrono::duration<double>(foundation::clock().now().time_since_epoch()).count();
    auto& app = ui::Application::shared();
    app.sendTouch(5, ui::TouchPhase::Began, marker->center(), now);
    app.sendTouch(5, ui::TouchPhase::Moved, { marker->center().x - 40, marker->center().y + 30 }, now);
    // The centre is read again after the move, so the finger lifts where the marker now is and
    // adds no further shift. That is why the point ends up at exactly -40 and +30.
    app.sendTouch(5, ui::TouchPhase::Ended, { marker->center().x, marker->center().y }, now);
    const auto& point = plan->groups[0]->touchPoints()[0];
    EXPECT_DOUBLE_EQ(point->pointX, 0.6 * screen.width - 40);
    EXPECT_DOUBLE_EQ(point->pointY, 0.2 * screen.height + 30);
    // (20, 30) lies on neither a marker nor a bar. The list compared below holds these two entries
    // alone, so the drag before them did not reach the game.
    app.sendTouch(6, ui::TouchPhase::Began, { 20, 30 }, now);
    app.sendTouch(6, ui::TouchPhase::Ended, { 20, 30 }, now);
    EXPECT_EQ(received(), (std::vector<std::string> { "began 20,30 @0", "ended 20,30 @0" }));

    // "增加" appends a point numbered after the last.
    ASSERT_TRUE(tapTitle("增加"));
    ASSERT_EQ(plan->groups[0]->touchPoints().size(), 2u);
    ASSERT_EQ(m_window->touchVisualizerViews().size(), 2u);
    EXPECT_EQ(m_window->touchVisualizerViews()[1]->number(), "2");

    // The guide shows once per installation.
    openWindow(nullptr, false);
    // This call did not set the flag either, so it was the first window that kept it.
    EXPECT_FALSE(m_window->guideView());
}

// The starts are 260 ms apart: 80 for the press itself, 80 for the hold that follows it and 100
// for the interval. A pass of three points takes 780 ms, so the second pass starts at @780.
TEST_F(HVPointTouchWindowTest, ARunPressesEachPointForItsDurationPassByPassThenReturnsToIdle)
{
    struct Row {
        int64_t runCount;
        std::vector<std::tuple<int, int, int>> presses;
    };
    const Row rows[] = {
        { 1, { { 100, 200, 0 }, { 150, 300, 260 }, { 200, 400, 520 } } },
        { 2, { { 100, 200, 0 }, { 150, 300, 260 }, { 200, 400, 520 }, { 100, 200, 780 }, { 150, 300, 1040 },
                 { 200, 400, 1300 } } },
    };
    for (const Row& row : rows) {
        openWindow(threePoints(row.runCount));
        // Entries of the row before stay in the log, so the comparison starts here.
        const size_t start = m_gameView->entries.size();
        ASSERT_TRUE(tapTitle("播放"));
        // No time passes between the tap and this line, so the first press is stamped @0.
        m_gameView->restartClock();
        EXPECT_EQ(m_window->state(), HVPointTouchWindowStateRunning);
        EXPECT_TRUE(m_window->toolBar()->isHidden());
        EXPECT_FALSE(m_window->pauseBar()->isHidden());
        // The longer run's last press ends at 1380 ms, so 3 s also cover the return to idle and
        // leave room for a surplus press to show.
        settle(3s);
        EXPECT_EQ(received(start), presses(row.presses)) << row.runCount;
        EXPECT_EQ(m_window->state(), HVPointTouchWindowStateIdle) << row.runCount;
        EXPECT_FALSE(m_window->toolBar()->isHidden());
        EXPECT_TRUE(m_window->pauseBar()->isHidden());
        EXPECT_EQ(markersShown(), std::vector<bool>(3, true));
    }
}

// A run count of -1 never ends by itself. Seven presses are two full passes and the first of a
// third, which starts at 2 x 780 = 1560 ms.
TEST_F(HVPointTouchWindowTest, AnEndlessRunGoesOnUntilPauseAndPlayStartsAgainFromTheFirstPoint)
{
    openWindow(threePoints(-1));
    ASSERT_TRUE(tapTitle("播放"));
    m_gameView->restartClock();
    ASSERT_TRUE(settleUntilPresses(7));
    EXPECT_EQ(received(), presses({ { 100, 200, 0 }, { 150, 300, 260 }, { 200, 400, 520 }, { 100, 200, 780 },
                              { 150, 300, 1040 }, { 200, 400, 1300 }, { 100, 200, 1560 } }));
    // Two passes are done, yet the count stays 0 in an endless run.
    EXPECT_EQ(m_window->times(), 0u);
    EXPECT_EQ(m_window->state(), HVPointTouchWindowStateRunning);

    // Paused right after point 1's press: its waits are still queued.
    ASSERT_TRUE(tapTitle("暂停"));
    EXPECT_EQ(m_window->state(), HVPointTouchWindowStatePaused);
    EXPECT_FALSE(m_window->toolBar()->isHidden());
    EXPECT_EQ(markersShown(), std::vector<bool>(3, true));
    // The queued waits come due within the next 2 s; they must neither press nor hide a marker.
    const size_t paused = m_gameView->entries.size();
    settle(2s);
    EXPECT_EQ(m_gameView->entries.size(), paused);
    EXPECT_EQ(markersShown(), std::vector<bool>(3, true));

    // Paused and played again while an older step still waits: only the new
    // chain presses, from point 1.
    openWindow(threePoints(-1));
    const size_t start = m_gameView->entries.size();
    ASSERT_TRUE(tapTitle("播放"));
    ASSERT_TRUE(settleUntilPresses(2, start));
    ASSERT_TRUE(tapTitle("暂停"));
    ASSERT_TRUE(tapTitle("播放"));
    // Marked after play was tapped again, so a press from the older chain would appear among the
    // new entries and break the comparison.
    const size_t restarted = m_gameView->entries.size();
    m_gameView->restartClock();
    ASSERT_TRUE(settleUntilPresses(3, restarted));
    // The third press ends at 600 ms and the next would start at 780, so 100 ms more show a stray
    // press without reaching the next pass. The index is therefore still 2, the third point.
    settle(100ms);
    EXPECT_EQ(received(restarted), presses({ { 100, 200, 0 }, { 150, 300, 260 }, { 200, 400, 520 } }));
    EXPECT_EQ(m_window->pointAtIndex(), 2u);
}

// The touch setting picks the markers seen during a run: 0 none, 1 the pressed one, 2 all three.
// The highlight follows the press in each mode, even when the marker is hidden, and after the run
// all markers are back.
TEST_F(HVPointTouchWindowTest, DisplayModesShowNoneOnlyThePressedOrAllMarkersDuringARun)
{
    struct Row {
        int64_t touch;
        std::vector<bool> atStart;   // right after point 1's press
        std::vector<bool> afterHold; // tapDuration after it
    };
    const Row rows[] = {
        { 0, { false, false, false }, { false, false, false } },
        { 1, { true, false, false }, { false, false, false } },
        { 2, { true, true, true }, { true, true, true } },
    };
    for (const Row& row : rows) {
        setConfig(row.touch, 0);
        openWindow(threePoints(1));
        ASSERT_TRUE(tapTitle("播放"));
        // One turn: point 1 is pressed and held its 80 ms.
        settle(0ms);
        EXPECT_EQ(markersShown(), row.atStart) << row.touch;
        EXPECT_TRUE(m_window->touchVisualizerViews()[0]->isHighlight()) << row.touch;
        // The press took 80 ms and the hold takes 80 more, so at about 180 ms point 1 is released
        // while point 2, due at 260, has not started. Mode 1 thus shows no marker at this moment.
        settle(100ms);
        EXPECT_EQ(markersShown(), row.afterHold) << row.touch;
        EXPECT_FALSE(m_window->touchVisualizerViews()[0]->isHighlight()) << row.touch;
        settle(2s);
        EXPECT_EQ(markersShown(), std::vector<bool>(3, true)) << row.touch;
    }
}

// Sizes 0, 1 and 2 give diameters of dp(20), dp(30) and dp(40). Markers already on the screen
// change at once, without a reload.
TEST_F(HVPointTouchWindowTest, MarkersFollowTheSizeOfTheCurrentSettingsRecord)
{
    setConfig(2, 0);
    openWindow(threePoints(1));
    const auto diameters = [&] {
        std::vector<double> sizes;
        for (const auto& marker : m_window->touchVisualizerViews())
            sizes.push_back(marker->bounds().width());
        return sizes;
    };
    EXPECT_EQ(diameters(), std::vector<double>(3, dp(20)));
    HVTouchGlobalConfig::shared().config()->setTouchSize(2);
    EXPECT_EQ(diameters(), std::vector<double>(3, dp(40)));
    // The home page puts a new record in place: the window follows it.
    setConfig(2, 1);
    EXPECT_EQ(diameters(), std::vector<double>(3, dp(30)));
    // Changes the record that was put in place last: the window has to listen to the new record
    // and not just take over its size once.
    HVTouchGlobalConfig::shared().config()->setTouchSize(0);
    EXPECT_EQ(diameters(), std::vector<double>(3, dp(20)));
}

// Edits the plan's group from outside and posts the reload, as a result of which the markers are
// built from the points' new order.
TEST_F(HVPointTouchWindowTest, APlanWithoutPointsDoesNothingAndTheReloadRenumbersTheMarkers)
{
    auto plan = threePoints(1);
    openWindow(plan);
    const auto group = plan->groups[0];
    // The third point, at x = 200, moves to the front, so after the reload marker "1" stands at
    // 200 and not at 100.
    group->moveTouchPoint(2, 0);
    HVNotification::postNotificationName(HVNotification_TouchPoint_Setting_Reload);
    ASSERT_EQ(m_window->touchVisualizerViews().size(), 3u);
    EXPECT_EQ(m_window->touchVisualizerViews()[0]->number(), "1");
    EXPECT_DOUBLE_EQ(m_window->touchVisualizerViews()[0]->center().x, 200);

    // Removing index 0 shifts the rest down, so the loop empties the group from the front.
    while (!group->touchPoints().empty())
        group->removeTouchPointAtIndex(0);
    HVNotification::postNotificationName(HVNotification_TouchPoint_Setting_Reload);
    EXPECT_TRUE(m_window->touchVisualizerViews().empty());
    // With no point to press, play leaves the window idle and its tool bar visible, as there is no
    // run to pause.
    ASSERT_TRUE(tapTitle("播放"));
    settle(1s);
    EXPECT_EQ(m_window->state(), HVPointTouchWindowStateIdle);
    EXPECT_FALSE(m_window->toolBar()->isHidden());
    EXPECT_TRUE(received().empty());
}

// Ends an endless run in two ways, with and without hiding the window first. In both cases the
// presses must stop and nothing may keep the window alive.
TEST_F(HVPointTouchWindowTest, ClosingTheWindowMidRunStopsThePressesAndTakesItOffTheScreen)
{
    openWindow(threePoints(-1));
    ASSERT_TRUE(tapTitle("播放"));
    settle(300ms);
    const size_t pressed = m_gameView->entries.size();
    // Two presses began within 300 ms, at 0 and at 260, and give four entries; the third is due at
    // 520.
    EXPECT_EQ(pressed, 4u);
    // As the settings page closes it: hidden, then let go by the manager.
    std::weak_ptr<HVPointTouchWindow> weak = m_window;
    m_window->setHidden(true);
    HVContinuousManager::sharedInstance().setPointTouchWindow(nullptr);
    m_window.reset();
    settle(3s);
    EXPECT_EQ(m_gameView->entries.size(), pressed);
    EXPECT_TRUE(weak.expired());
    // The application's own window list must not hold the closed window either.
    for (const auto& shown : ui::Application::shared().windows())
        EXPECT_FALSE(std::dynamic_pointer_cast<HVPointTouchWindow>(shown));

    // Let go without being hidden: no queued step keeps it alive.
    openWindow(threePoints(-1));
    ASSERT_TRUE(tapTitle("播放"));
    settle(300ms);
    const size_t again = m_gameView->entries.size();
    weak = m_window;
    HVContinuousManager::sharedInstance().setPointTouchWindow(nullptr);
    m_window.reset();
    // Checked with no settle in between: the steps queued by the run are still waiting here, so an
    // owning reference in one of them would fail this line.
    EXPECT_TRUE(weak.expired());
    settle(3s);
    EXPECT_EQ(m_gameView->entries.size(), again);
}

// Drops the tool bar on the closing target three times: the prompt is refused, then confirmed with
// the reminder switched off, then skipped because of the kept flag. The plan's settings page has
// to be on the controller, since the closing goes through it.
TEST_F(HVPointTouchWindowTest, ABarDroppedOnTheTargetClosesThroughTheSettingsPage)
{
    openWindow(threePoints(1));
    auto page = std::make_shared<HVTouchPlanSettingView>();
    page->setPlan(m_window->plan());
    controller->pushView(page, false);
    settle(100ms);
    const auto drop = [&](ui::View& bar) {
        const double now = std::chrono::duration<double>(foundation::clock().now().time_since_epoch()).count();
        // Read anew on each drop, since the bar need not be where it was before the last one.
        const ui::Rect frame = bar.frame();
        // Beside the bar's buttons.
        const ui::Point from { frame.origin.x + 2, frame.midY() };
        auto& app = ui::Application::shared();
        app.sendTouch(90, ui::TouchPhase::Began, from, now);
        // The target appears as soon as the finger is down on the bar, before it moves; its place
        // can be read only then.
        ASSERT_TRUE(m_window->endView());
        const auto& circle = m_window->endView()->circleImageView();
        // The circle lies inside the end view, so its bounds are converted to the window's
        // coordinates before they serve as a touch position.
        const ui::Rect target = circle->convertRect(circle->bounds(), m_window.get());
        app.sendTouch(90, ui::TouchPhase::Moved, { target.midX(), target.midY() }, now);
        EXPECT_TRUE(m_window->endView()->highlight());
        app.sendTouch(90, ui::TouchPhase::Ended, { target.midX(), target.midY() }, now);
    };
    drop(*m_window->toolBar());
    EXPECT_TRUE(m_window->endView()->isHidden());
    settle(500ms);
    ASSERT_TRUE(m_window->closeAlert());
    // Cancelling takes the prompt away and leaves the window with the manager, so the same bar can
    // be dropped again.
    ASSERT_TRUE(tapText("取消"));
    settle(500ms);
    EXPECT_FALSE(m_window->closeAlert());
    EXPECT_TRUE(HVContinuousManager::sharedInstance().pointTouchWindow());

    // "确定" with "不再需要提醒": the page saves the plan and closes with the
    // window; the flag is kept.
    drop(*m_window->toolBar());
    settle(500ms);
    ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Identifier, "pointCloseRemember" }));
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(waitForRequests("v1/MouseClicker/save", 1));
    // The manager lets go once the page has closed. The fixture's own reference keeps the object,
    // so that its hidden state can still be checked.
    ASSERT_TRUE(settleUntil([&] { return !HVContinuousManager::sharedInstance().pointTouchWindow(); }));
    EXPECT_TRUE(m_window->isHidden());
    EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey(HVPointTouchWindow::kSaveTipsKey));

    // With the flag a drop goes to the page without the prompt: a new plan's
    // page asks first.
    openWindow(threePoints(1));
    // The first page closed along with its window, so the new window's plan needs a page of its
    // own.
    page = std::make_shared<HVTouchPlanSettingView>();
    page->setPlan(m_window->plan());
    controller->pushView(page, false);
    settle(100ms);
    drop(*m_window->toolBar());
    settle(500ms);
    // No prompt from the window this time; the question answered below with "退出" comes from the
    // page.
    EXPECT_FALSE(m_window->closeAlert());
    ASSERT_TRUE(tapText("退出"));
    settle(500ms);
    EXPECT_FALSE(HVContinuousManager::sharedInstance().pointTouchWindow());
    EXPECT_TRUE(m_window->isHidden());
}

} // namespace
