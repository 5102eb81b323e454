/*
 * Takes the recorder window through its stages over a game window: start bar and countdown,
 * recording, replay, and closing by dropping a bar on a target. Fingers are sent to the
 * application stamped with the simulated time; the recorder builds its plan from them while the
 * game view logs what reaches the game. Ending a recording brings up the replay bar and pushes the
 * plan's settings page, through which the replay bar's drop saves or quits. The manager, the
 * visualizer, the user defaults and the resource bundle outlast a recorder, so the fixture resets
 * them.
 */
#include "RecorderGameTouchLog.h"
#include "TouchToolsTestSupport.h"

#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVSDKResource.h"
#include "platform/touch_tools/HVEventVisualizer.h"
#include "platform/touch_tools/HVPointTouchPlan.h"
#include "platform/touch_tools/HVTouchConfig.h"
#include "platform/touch_tools/HVTouchEndView.h"
#include "platform/touch_tools/HVTouchGuideView.h"
#include "platform/touch_tools/HVTouchPoint.h"
#include "platform/touch_tools/HVTouchPointGroup.h"
#include "platform/touch_tools/HVTouchRecordSettingView.h"
#include "platform/touch_tools/HVTouchRecordWindow.h"
#include "platform/touch_tools/HVTouchVisualizerView.h"
#include "platform/usercenter/HVContinuousManager.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/UserDefaults.h"
#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Screen.h"
#include "os/ui/Touch.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;
using nlohmann::json;

class HVTouchRecordWindowTest : public TouchToolsTest {
protected:
    void SetUp() override
    {
        TouchToolsTest::SetUp();
        // The SDK's images: the drop target is its circle image.
        foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
        // Dropped after the path is set, because a bundle resolved earlier would still point to
        // the old place. TearDown repeats the pair in the same order.
        hv_resetSDKResourceBundleForTesting();
        auto& defaults = foundation::UserDefaults::standard();
        // Without these two flags the guide shows on the first opening and a drop asks before it
        // closes, whatever an earlier test stored.
        defaults.removeObjectForKey(HVTouchRecordWindow::kGuideShowKey);
        defaults.removeObjectForKey(HVTouchRecordWindow::kSaveTipsKey);
        service->loadScenario(touchScenario(nullptr));
        // The fixture's own window is the game's.
        m_game = window;
        // Made without a clock, so its entries carry no time after an @.
        m_gameView = std::make_shared<RecorderGameTouchLog>();
        m_gameView->setFrame(m_game->bounds());
        m_game->addSubview(m_gameView);
        controller->setRootView(std::make_shared<HVBaseView>());
        m_home = std::make_shared<HVBaseView>();
        controller->pushView(m_home, false);
        // The home page hides the panel before it opens the recorder.
        panel->setHidden(true);
    }
    void TearDown() override
    {
        // The manager lets go before m_recorder does, so the recorder is released here, while the
        // game view and the images are still in place.
        HVContinuousManager::sharedInstance().setRecordTouchWindow(nullptr);
        m_recorder.reset();
        HVEventVisualizer::sharedVisualizer().endVisualizer();
        m_gameView->removeFromSuperview();
        foundation::Bundle::setMainBundlePath("");
        hv_resetSDKResourceBundleForTesting();
        TouchToolsTest::TearDown();
    }

    // A null plan opens the start bar for a new recording. A given plan opens in the recorded
    // state, with its settings page on the panel.
    void openRecorder(const std::shared_ptr<HVPointTouchPlan>& plan = nullptr)
    {
        // The lookup must find the fixture's window while the panel is hidden; otherwise the
        // checks on the game's touches would concern the wrong window.
        ASSERT_EQ(HVInterfaceHelper::hv_gameWindow(), m_game);
        m_recorder = std::make_shared<HVTouchRecordWindow>(ui::Screen::mainScreen().bounds());
        HVContinuousManager::sharedInstance().setRecordTouchWindow(m_recorder);
        m_recorder->showWithPlan(plan);
        settle(50ms);
        m_recorder->layoutIfNeeded();
    }
    // Opens the recorder and starts recording, skipping the countdown.
    void startRecording()
    {
        // Keeps the guide from coming up over the start bar. A failed ASSERT returns from this
        // helper alone, so the tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        foundation::UserDefaults::standard().setObject(HVTouchRecordWindow::kGuideShowKey, true);
        openRecorder();
        ASSERT_TRUE(tapText("录制"));
        settle(500ms);
        ASSERT_TRUE(tapText("跳过倒计时"));
        ASSERT_EQ(m_recorder->state(), HVTouchRecordWindowStateRecording);
    }
    void finger(int64_t id, ui::TouchPhase phase, ui::Point at)
    {
        // The stamp comes from the clock that settle() moves, so settle(50ms) between two phases
        // of a finger turns into a tapInterval of 50.
        const double now = std::chrono::duration<double>(foundation::clock().now().time_since_epoch()).count();
        ui::Application::shared().sendTouch(id, phase, at, now);
    }
    // A finger down, moved half-way and lifted.
    void stroke(int64_t id, ui::Point from, ui::Point to)
    {
        finger(id, ui::TouchPhase::Began, from);
        settle(50ms);
        // From 100,200 to 140,240 the move lands on 120,220. A stroke takes 100 ms, 50 before the
        // move and 50 before the lift.
        finger(id, ui::TouchPhase::Moved, { (from.x + to.x) / 2, (from.y + to.y) / 2 });
        settle(50ms);
        finger(id, ui::TouchPhase::Ended, to);
    }
    // Drags a bar by its centre onto a point of the screen.
    void drag(const ui::View& bar, ui::Point onto)
    {
        const ui::Rect frame = bar.frame();
        const ui::Point from { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
        // Finger 90 keeps clear of the ids 1 to 3 used on the game. No time passes during the
        // drag, so it does not lengthen a recording.
        finger(90, ui::TouchPhase::Began, from);
        finger(90, ui::TouchPhase::Moved, { (from.x + onto.x) / 2, (from.y + onto.y) / 2 });
        finger(90, ui::TouchPhase::Moved, onto);
        finger(90, ui::TouchPhase::Ended, onto);
    }
    ui::Point dropTarget() const
    {
        // Needs the end view, so the tests drag a bar to 100,100 before they ask for the target.
        // The circle's bounds are its own, hence the conversion to the recorder's coordinates.
        const auto& circle = m_recorder->endView()->circleImageView();
        const ui::Rect target = circle->convertRect(circle->bounds(), m_recorder.get());
        return { target.origin.x + target.size.width / 2, target.origin.y + target.size.height / 2 };
    }
    bool recorderClosed() const
    {
        return !HVContinuousManager::sharedInstance().recordTouchWindow() && m_recorder->isHidden();
    }
    static void setMarkers(int64_t touch)
    {
        // This setting is shared by the process, so a test that looks at markers sets it before it
        // opens the recorder.
        HVTouchGlobalConfig::shared().setConfig(HVTouchConfig::configFromData({ { "touch", touch } }));
    }

    std::shared_ptr<ui::Window> m_game;
    std::shared_ptr<RecorderGameTouchLog> m_gameView;
    std::shared_ptr<HVBaseView> m_home;
    std::shared_ptr<HVTouchRecordWindow> m_recorder;
};

TEST_F(HVTouchRecordWindowTest, OpensOnTheStartBarWithTheGuideOnceAndCancelBringsTheBarBack)
{
    openRecorder();
    EXPECT_EQ(m_recorder->windowLevel(), ui::kWindowLevelNormal + 10);
    EXPECT_EQ(m_recorder->tag(), 200);
    EXPECT_EQ(m_recorder->state(), HVTouchRecordWindowStateIdle);
    ASSERT_TRUE(m_recorder->guideView());
    EXPECT_EQ(m_recorder->guideView()->tipString(), "点击开启录制");
    // The flag is stored when the guide appears, before it is tapped away.
    EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey(HVTouchRecordWindow::kGuideShowKey));
    ASSERT_TRUE(ui::Automation::tap(*m_recorder->guideView()));
    settle(500ms);

    // Where only the window is, the game gets the touch.
    finger(1, ui::TouchPhase::Began, { 30, 40 });
    finger(1, ui::TouchPhase::Ended, { 30, 40 });
    EXPECT_EQ(m_gameView->entries, (std::vector<std::string> { "began 30,40", "ended 30,40" }));

    ASSERT_TRUE(tapText("录制"));
    EXPECT_TRUE(m_recorder->startBar()->isHidden());
    settle(1500ms);
    ASSERT_TRUE(tapText("取消"));
    EXPECT_FALSE(m_recorder->startBar()->isHidden());
    EXPECT_EQ(m_recorder->state(), HVTouchRecordWindowStateIdle);
    // Time enough for a countdown that survived the cancel to run out and bring up the recording
    // bar.
    settle(5s);
    EXPECT_FALSE(m_recorder->recordingBar());

    // The guide shows once per installation.
    openRecorder();
    EXPECT_FALSE(m_recorder->guideView());
}

TEST_F(HVTouchRecordWindowTest, RecordsOneGroupPerSingleFingerTouchOnTheGameOnly)
{
    ASSERT_NO_FATAL_FAILURE(startRecording());
    EXPECT_TRUE(HVContinuousManager::sharedInstance().isRecording());
    EXPECT_EQ(HVEventVisualizer::sharedVisualizer().state(), HVEventVisualizerStateRecording);

    // Recording time stands at 200 ms at the press, 350 at the lift, 450 at the drag of the bar,
    // 550 at the two-finger touch and 650 at the end. The intervals checked below follow from
    // these.
    settle(200ms);
    finger(1, ui::TouchPhase::Began, { 100, 200 });
    settle(100ms);
    finger(1, ui::TouchPhase::Moved, { 120, 220 });
    settle(50ms);
    finger(1, ui::TouchPhase::Ended, { 140, 240 });
    settle(100ms);

    // A drag of the bar and a two-finger touch add nothing; neither does the
    // finger left after it.
    drag(*m_recorder->recordingBar(), { 150, 500 });
    settle(100ms);
    // Finger 2 is alone when it lands, so its press at 300,100 still opens a group. Once finger 3
    // is down nothing more of this touch is taken, neither the lift of finger 2 nor the moves of
    // finger 3.
    finger(2, ui::TouchPhase::Began, { 300, 100 });
    finger(3, ui::TouchPhase::Began, { 310, 110 });
    finger(2, ui::TouchPhase::Ended, { 300, 100 });
    finger(3, ui::TouchPhase::Moved, { 320, 120 });
    finger(3, ui::TouchPhase::Ended, { 330, 130 });
    settle(100ms);
    ASSERT_TRUE(ui::Automation::tap(*m_recorder->recordingBar()->quitButton()));

    EXPECT_EQ(m_recorder->state(), HVTouchRecordWindowStateRecorded);
    EXPECT_EQ(HVEventVisualizer::sharedVisualizer().state(), HVEventVisualizerStateRecordEnded);
    EXPECT_FALSE(HVContinuousManager::sharedInstance().isRecording());
    const auto plan = m_recorder->plan();
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->type, HVPointTouchPlan::kRecordPlan);
    // 14 ticks of the 50 ms clock over 650 ms, the first at the start.
    EXPECT_EQ(plan->duration, 700u);
    // One group from the stroke and one from the first press of the two-finger touch; the drag of
    // the bar gives none.
    ASSERT_EQ(plan->groups.size(), 2u);
    const auto& first = plan->groups[0];
    EXPECT_EQ(first->firstPointTime, 200u);
    ASSERT_EQ(first->touchPoints().size(), 3u);
    const std::vector<std::tuple<double, double, uint64_t>> expected = { { 100, 200, 100 }, { 120, 220, 50 },
        { 140, 240, 0 } };
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first->touchPoints()[i]->pointX, std::get<0>(expected[i])) << i;
        EXPECT_EQ(first->touchPoints()[i]->pointY, std::get<1>(expected[i])) << i;
        EXPECT_EQ(first->touchPoints()[i]->tapInterval, std::get<2>(expected[i])) << i;
    }
    EXPECT_EQ(first->touchPoints()[2]->pointX, 140);
    EXPECT_EQ(first->touchPoints()[2]->tapInterval, 0u);
    // The time between two groups is kept in the later one: 200 ms from the lift at 350 to the
    // press at 550. That is why the stroke's last point has an interval of 0.
    EXPECT_EQ(plan->groups[1]->firstPointTime, 200u);
    // This point's 300 ms run from the stroke's lift at 350 to the end at 650, since the lift of
    // finger 2 was not taken.
    ASSERT_EQ(plan->groups[1]->touchPoints().size(), 1u);
    EXPECT_EQ(plan->groups[1]->touchPoints()[0]->pointX, 300);
    // The last point holds the time from the last lift taken to the end.
    EXPECT_EQ(plan->groups[1]->touchPoints()[0]->tapInterval, 300u);

    // Every touch on the game reached it.
    EXPECT_EQ(m_gameView->entries,
        (std::vector<std::string> { "began 100,200", "moved 120,220", "ended 140,240", "began 300,100",
            "began 310,110", "ended 300,100", "moved 320,120", "ended 330,130" }));
    // The replay bar waits and the plan's settings page is on the panel.
    ASSERT_TRUE(m_recorder->replayBar());
    // Pointers are compared: bar and page share one plan object, so a run count set on the page is
    // the one the bar plays.
    EXPECT_EQ(m_recorder->replayBar()->plan(), plan);
    auto page = topAs<HVTouchRecordSettingView>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->plan(), plan);
}

TEST_F(HVTouchRecordWindowTest, LastPointHoldsTheTimeToTheEndOfTheRecording)
{
    ASSERT_NO_FATAL_FAILURE(startRecording());
    settle(100ms);
    stroke(1, { 100, 200 }, { 140, 240 });
    settle(300ms);
    ASSERT_TRUE(ui::Automation::tap(*m_recorder->recordingBar()->quitButton()));
    // With no group after it, the last point takes the 300 ms from the lift to the tap on the quit
    // button. The two before it hold the 50 ms steps of stroke().
    const auto& points = m_recorder->plan()->groups.at(0)->touchPoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0]->tapInterval, 50u);
    EXPECT_EQ(points[1]->tapInterval, 50u);
    EXPECT_EQ(points[2]->tapInterval, 300u);
}

TEST_F(HVTouchRecordWindowTest, MarkersFollowTheDisplaySetting)
{
    struct Row {
        int64_t setting;
        std::vector<uint64_t> states;
        std::vector<bool> visible; // start and end marker of each trace
    };
    // In these rows state 2 goes with hidden markers, 0 with the newest trace when shown, and 1
    // with an older one that stays visible. Setting 1 thus leaves just the second stroke on screen
    // and setting 2 both. visible lists start and end of the first trace, then of the second,
    // hence the indices 2 * i and 2 * i + 1.
    const Row rows[] = {
        { 0, { 2, 2 }, { false, false, false, false } },
        { 1, { 2, 0 }, { false, false, true, true } },
        { 2, { 1, 0 }, { true, true, true, true } },
    };
    for (const Row& row : rows) {
        setMarkers(row.setting);
        ASSERT_NO_FATAL_FAILURE(startRecording());
        stroke(1, { 100, 200 }, { 140, 240 });
        settle(50ms);
        stroke(2, { 200, 300 }, { 240, 340 });
        const auto& traces = m_recorder->allTouchs();
        ASSERT_EQ(traces.size(), 2u) << row.setting;
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(traces[i].state, row.states[i]) << row.setting << " trace " << i;
            ASSERT_TRUE(traces[i].startVisualizerView && traces[i].endVisualizerView);
            EXPECT_EQ(!traces[i].startVisualizerView->isHidden(), row.visible[2 * i]) << row.setting << " trace " << i;
            EXPECT_EQ(!traces[i].endVisualizerView->isHidden(), row.visible[2 * i + 1]) << row.setting << " trace " << i;
            EXPECT_EQ(traces[i].startVisualizerView->number(), std::to_string(i + 1));
            EXPECT_EQ(traces[i].endVisualizerView->number(), std::to_string(i + 1));
            // Markers lie where fingers go down, so one that accepted touches could take them from
            // the game.
            EXPECT_FALSE(traces[i].startVisualizerView->isHitEnable());
        }
        // Points are recorded whatever is shown.
        EXPECT_EQ(m_recorder->tempPlan()->groups.size(), 2u);
        // The next row opens a recorder of its own. This one is taken from the manager and hidden
        // so that its bar is not in the way of the next taps.
        HVContinuousManager::sharedInstance().setRecordTouchWindow(nullptr);
        m_recorder->setHidden(true);
        HVEventVisualizer::sharedVisualizer().endVisualizer();
    }
}

TEST_F(HVTouchRecordWindowTest, ReplayDrawsTheSynthesisedTouchesAndStopClearsThem)
{
    setMarkers(2);
    auto plan = HVPointTouchPlan::recordTouchPlan();
    plan->planID = "9";
    // Endless, so the tap on 结束 below stops a run that is still going.
    plan->setRunCount(-1);
    auto group = std::make_shared<HVTouchPointGroup>();
    group->firstPointTime = 100;
    auto down = HVTouchPoint::touchPoint();
    down->pointX = 50;
    down->pointY = 60;
    down->tapInterval = 40;
    auto up = HVTouchPoint::touchPoint();
    up->pointX = 70;
    up->pointY = 80;
    up->tapInterval = 200;
    group->setTouchPoints({ down, up });
    plan->groups = { group };
    openRecorder(plan);
    EXPECT_EQ(m_recorder->state(), HVTouchRecordWindowStateRecorded);
    ASSERT_TRUE(topAs<HVTouchRecordSettingView>());

    ASSERT_TRUE(tapText("回放"));
    EXPECT_EQ(m_recorder->state(), HVTouchRecordWindowStateReplaying);
    // The press comes 90 ms in, on the tenth beat of the 100 ms lead, and the lift 40 ms later, at
    // 50,60 rather than the second point's place. That point's 200 ms then last until about 330,
    // so one touch has been played when the log is read.
    settle(200ms);
    EXPECT_EQ(m_gameView->entries, (std::vector<std::string> { "began 50,60 simulated", "ended 50,60 simulated" }));
    // The replayed touch was drawn, numbered from 1, and taken into a new
    // scratch plan.
    ASSERT_EQ(m_recorder->allTouchs().size(), 1u);
    EXPECT_EQ(m_recorder->allTouchs()[0].startVisualizerView->number(), "1");
    ASSERT_EQ(m_recorder->tempPlan()->groups.size(), 1u);

    ASSERT_TRUE(tapText("结束"));
    // Stopping clears the drawn traces together with the touches gathered from the replay, though
    // the recorder's state does not change.
    EXPECT_TRUE(m_recorder->allTouchs().empty());
    EXPECT_TRUE(m_recorder->tempPlan()->groups.empty());
    // State 3 is never left.
    EXPECT_EQ(m_recorder->state(), HVTouchRecordWindowStateReplaying);
}

TEST_F(HVTouchRecordWindowTest, DroppingABarOnTheTargetAsksThenClosesOrSavesThroughThePage)
{
    // The recording bar, confirmed: the tool closes and the recording goes.
    ASSERT_NO_FATAL_FAILURE(startRecording());
    // A drop away from the target leaves the tool open. The drag also provides the end view that
    // dropTarget() reads, which is hidden again once the finger is up.
    drag(*m_recorder->recordingBar(), { 100, 100 });
    ASSERT_TRUE(m_recorder->endView());
    EXPECT_TRUE(m_recorder->endView()->isHidden());
    // The target is worked out before the drag begins, from the end view left by the drag above.
    drag(*m_recorder->recordingBar(), dropTarget());
    settle(500ms);
    ASSERT_TRUE(m_recorder->closeAlert());
    ASSERT_TRUE(ui::Automation::isTextShown("在【工具箱】中可以重新唤起连点器"));
    ASSERT_TRUE(tapText("确定"));
    settle(500ms);
    EXPECT_TRUE(recorderClosed());
    // Closing from the recording bar takes the home page off the panel as well, so it is pushed
    // again for the next part.
    EXPECT_NE(controller->topView(), m_home);

    // The replay bar with "不再需要提醒": the page saves the plan, and the
    // flag is kept.
    controller->pushView(m_home, false);
    ASSERT_NO_FATAL_FAILURE(startRecording());
    stroke(1, { 100, 200 }, { 140, 240 });
    ASSERT_TRUE(ui::Automation::tap(*m_recorder->recordingBar()->quitButton()));
    // The replay bar has just been added, and drag() starts from its frame, so layout must run
    // first.
    m_recorder->layoutIfNeeded();
    drag(*m_recorder->replayBar(), { 100, 100 });
    drag(*m_recorder->replayBar(), dropTarget());
    settle(500ms);
    // Ticked before confirming, since the choice is stored with the answer. Confirming sends the
    // plan through the page's save, so the recorder closes after the answer and the page's delay,
    // not at once.
    ASSERT_TRUE(ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Identifier, "recordCloseRemember" }));
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(waitForRequests("v1/MouseClicker/save", 1));
    ASSERT_TRUE(settleUntil([&] { return recorderClosed(); }));
    EXPECT_TRUE(foundation::UserDefaults::standard().boolForKey(HVTouchRecordWindow::kSaveTipsKey));

    // With the flag, a drop quits through the page without the alert: a new
    // plan's page asks first.
    ASSERT_NO_FATAL_FAILURE(startRecording());
    // Ends a recording without a touch on the game. Its plan has no id, so quitting through the
    // page brings up the page's own question, and the recorder stays open until that is answered.
    ASSERT_TRUE(ui::Automation::tap(*m_recorder->recordingBar()->quitButton()));
    m_recorder->layoutIfNeeded();
    drag(*m_recorder->replayBar(), { 100, 100 });
    drag(*m_recorder->replayBar(), dropTarget());
    settle(500ms);
    EXPECT_FALSE(m_recorder->closeAlert());
    EXPECT_TRUE(ui::Automation::isTextShown("当前方案为保存，是否确认退出？"));
    EXPECT_FALSE(recorderClosed());
}

} // namespace
