/*
 * Checks the floating ball from the player's side: where it rests after a drag, what a tap opens,
 * which hint it carries and how it is hidden and brought back. The ball tests open a game through
 * the fixture, send touches through the application, let time pass and then read the ball, the
 * panel and the texts shown. A drop on the target hides the ball and may bring up a hint; once the
 * ball is put away, a shake restores it and ends motion detection. The last test works on the
 * motion manager alone, with its own clock and source.
 */
#include "FloatingBallTestSupport.h"

#include "platform/core/HVLogManager.h"
#include "platform/core/HVUserDefault.h"
#include "platform/usercenter/HVSuspensionTipsView.h"

#include "os/foundation/NotificationCenter.h"
#include "os/foundation/SystemLog.h"
#include "os/host/ViewLayerHost.h"
#include "os/ui/Button.h"

namespace platformtest {
namespace {

using namespace std::chrono_literals;
using Orientation = ui::InterfaceOrientation;

// A recorder window in the state given.
class RecorderInState : public HVTouchToolWindow {
public:
    explicit RecorderInState(int64_t state)
        : m_state(state)
    {
    }
    int64_t state() const override { return m_state; }

private:
    int64_t m_state;
};

// Views are found by these exact texts. If a view's wording changed, the checks that a text is not
// shown would pass for nothing, so the checks that it is shown are what keep them meaningful.
const char* const kTargetText = "拖到此处隐藏";
const char* const kHintTitle = "摇一摇手机可恢复显示悬浮球";
const char* const kRecordingText = "当前正在录制，请结束录制！";

class HVFloatingBallTest : public FloatingBallFixture {
protected:
    // Looks from two sides: the ball must hold no tips view, and the text must be nowhere on
    // screen, which also catches a view the ball has let go of but left in a window.
    void expectNoTarget()
    {
        EXPECT_FALSE(m_hvBall->shownTipsView());
        EXPECT_FALSE(ui::Automation::isTextShown(kTargetText));
    }
    // The ball is shown at full size, wholly on the screen.
    void expectRestoredOnScreen()
    {
        // A dropped ball is shrunk to zero size and kept away by its user-hidden flag, its hidden
        // flag and its alpha, so each of these has to be back for the ball to be usable.
        EXPECT_FALSE(m_hvBall->isUserHiden());
        EXPECT_FALSE(m_hvBall->isHidden());
        EXPECT_EQ(m_hvBall->alpha(), 1);
        EXPECT_EQ(m_hvBall->frame().size, ui::Size(side(), side()));
        const ui::Rect frame = m_hvBall->frame();
        // Stricter than the snapped position, where the centre lies on an edge and half the ball
        // is beyond it.
        EXPECT_TRUE(ui::Screen::mainScreen().bounds().containsRect(frame))
            << frame.minX() << ", " << frame.minY() << ", " << frame.width() << ", " << frame.height();
    }
};

TEST_F(HVFloatingBallTest, AReleasedBallSnapsItsCentreOntoTheNearestEdgeOfItsOrientation)
{
    const ui::Size landscape { 844, 390 };
    const ui::Size portrait { 390, 844 };
    struct Row {
        const char* name;
        ui::Size screen;
        Orientation orientation;
        ui::EdgeInsets safeArea;
        ui::Point releasedOrigin;
        ui::Point centre;
    };
    // Insets are given as top, left, bottom, right. The bottom values 21 and 34 don't show up in
    // the expected centres: a ball snapped to the bottom edge rests at the full screen height, 390
    // or 844.
    const ui::EdgeInsets left44 { 0, 44, 21, 0 };
    const ui::EdgeInsets right44 { 0, 0, 21, 44 };
    const ui::EdgeInsets top47 { 47, 0, 34, 0 };
    // On these screens side() is 52, so a released origin of (30, 100) means a centre of (56,
    // 126). The nearer edge follows from distances to the screen's edges, the inset only moves the
    // resting place: in the first row 56 < 126 picks the left, and the centre lands on x = 44. In
    // the second the centre is (56, 46), and 46 < 56 picks the top, although the inset left edge
    // would be just 12 away. On the midline row, 169 + 26 = 195 is exactly half of 390.
    const Row rows[] = {
        { "3: top left, nearer the left", landscape, Orientation::LandscapeLeft, left44, { 30, 100 }, { 44, 126 } },
        { "3: top left, nearer the top", landscape, Orientation::LandscapeLeft, left44, { 30, 20 }, { 56, 0 } },
        { "3: bottom left", landscape, Orientation::LandscapeLeft, left44, { 100, 328 }, { 126, 390 } },
        { "3: top right", landscape, Orientation::LandscapeLeft, left44, { 772, 100 }, { 844, 126 } },
        { "4: top right", landscape, Orientation::LandscapeRight, right44, { 772, 100 }, { 800, 126 } },
        { "4: top left", landscape, Orientation::LandscapeRight, right44, { 30, 100 }, { 0, 126 } },
        { "1: top left", portrait, Orientation::Portrait, top47, { 100, 20 }, { 126, 47 } },
        // The centre on the vertical midline belongs to the right half.
        { "1: on the midline", portrait, Orientation::Portrait, top47, { 169, 300 }, { 390, 326 } },
        { "1: bottom right", portrait, Orientation::Portrait, top47, { 300, 787 }, { 326, 844 } },
        { "2: not snapped", portrait, Orientation::PortraitUpsideDown, {}, { 30, 100 }, { 56, 126 } },
        { "0: not snapped", portrait, Orientation::Unknown, {}, { 30, 100 }, { 56, 126 } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const uint64_t mask = row.screen.width > row.screen.height ? 16 : 2;
        // The ball starts away from every released position in the table, so the drag is a real
        // one in each row.
        openGame(row.screen, mask, row.orientation, row.safeArea, { 200, 150 });
        // The rows give the ball's origin while dragBallTo takes a centre, hence the added half
        // side.
        dragBallTo({ row.releasedOrigin.x + side() / 2, row.releasedOrigin.y + side() / 2 });
        // The snap takes time; the centre is compared only after it has finished.
        settle(1s);
        EXPECT_NEAR(m_hvBall->center().x, row.centre.x, 0.01);
        EXPECT_NEAR(m_hvBall->center().y, row.centre.y, 0.01);
        EXPECT_FALSE(m_hvBall->isHidden());
        expectNoTarget();
        EXPECT_TRUE(m_panelShows.empty());
    }
}

TEST_F(HVFloatingBallTest, ATapOrACancelledDragLeavesNoTargetAndATapWhileRecordingOnlyWarns)
{
    struct Row {
        const char* name;
        bool recording;
        bool cancelled;
        bool panelOpens;
        std::optional<int64_t> recorderState;
    };
    const Row rows[] = {
        { "a drag back to within 4 points is a tap", false, false, true, std::nullopt },
        { "a tap while recording", true, false, false, 1 },
        { "a tap while a recording waits for its replay", false, false, true, 2 },
        { "a drag the system cancels", false, true, false, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new ball and a hidden panel for each row, since a row that opens the panel leaves the
        // ball hidden.
        openGame({ 390, 844 }, 2, Orientation::Portrait);
        m_panelShows.clear();
        // Passing null also removes the recorder of the row before. State 1 makes a tap warn
        // instead of opening the panel, state 2 lets it through.
        HVContinuousManager::sharedInstance().setRecordTouchWindow(
            row.recorderState ? std::make_shared<RecorderInState>(*row.recorderState) : nullptr);

        ui::Application& app = ui::Application::shared();
        const ui::Point start = m_hvBall->center();
        // Sent phase by phase rather than with touchPath, because the target has to be checked
        // while the finger is still down.
        app.sendTouch(77, ui::TouchPhase::Began, start, 0);
        app.sendTouch(77, ui::TouchPhase::Moved, { start.x + 30, start.y }, 0.1);
        EXPECT_TRUE(ui::Automation::isTextShown(kTargetText)) << "a drag shows the target";
        // The tap rows end 3 points right of and 4 points above the start. That is 5 points away
        // in a straight line, yet still a tap, as neither axis is off by more than 4.
        const ui::Point end = row.cancelled ? ui::Point { start.x + 30, start.y } : ui::Point { start.x + 3, start.y - 4 };
        app.sendTouch(77, ui::TouchPhase::Moved, end, 0.2);
        app.sendTouch(77, row.cancelled ? ui::TouchPhase::Cancelled : ui::TouchPhase::Ended, end, 0.3);
        settle(1s);

        expectNoTarget();
        EXPECT_EQ(m_panelShows.size(), row.panelOpens ? 1u : 0u);
        // Opening the panel hides the ball, so the two are expected in opposite states in each
        // row.
        EXPECT_EQ(m_hvBall->isHidden(), row.panelOpens);
        EXPECT_EQ(m_panel->isHidden(), !row.panelOpens);
        EXPECT_EQ(ui::Automation::isTextShown(kRecordingText), row.recording);
        // Neither a tap nor a cancelled drag snaps the ball.
        EXPECT_EQ(m_hvBall->center(), end);
        // Gives the recording warning time to go, as the next row expects its text not to be
        // shown.
        settle(3s);
    }
}

TEST_F(HVFloatingBallTest, ThePillShowsTheHintAndOnlyTheFirstTapCarriesIt)
{
    // Set before the ball is made, because a new ball asks for its hint by itself. The extra
    // "other" field is there to show that only "info" and "type" reach the panel.
    setReply("v1/Tips/welfare", { { "info", "礼包待领" }, { "type", "gift" }, { "other", 1 } });
    HVConfigure::setGameId("1001");
    openGame({ 390, 844 }, 2, Orientation::Portrait);
    auto controller = std::dynamic_pointer_cast<HVSuspensionController>(m_hvBall->rootViewController());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(waitFor([&] { return !controller->tipLabel()->isHidden(); }));
    EXPECT_EQ(controller->tipLabel()->text(), "礼包待领");
    EXPECT_TRUE(ui::Automation::isTextShown("礼包待领"));
    const auto requests = requestsTo("v1/Tips/welfare");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["parameters"], (nlohmann::ordered_json { { "gameId", "1001" }, { "userId", "501" } }));
    // Half of the pill lies beyond the ball's right edge.
    m_hvBall->layoutIfNeeded();
    // In the ball's own coordinates the right edge is at x = side(), so a centre there puts half
    // of the label outside.
    EXPECT_DOUBLE_EQ(controller->tipLabel()->center().x, side());

    tap(m_hvBall->center());
    EXPECT_TRUE(controller->tipLabel()->isHidden());
    // The first tap opened the panel and hid the ball; both are put back by hand so that the
    // second tap can reach the same ball, whose hint is already used up.
    m_panel->setHidden(true);
    m_hvBall->setHidden(false);
    tap(m_hvBall->center());
    ASSERT_EQ(m_panelShows.size(), 2u);
    EXPECT_EQ(m_panelShows[0], (nlohmann::json { { "tipsModel", { { "info", "礼包待领" }, { "type", "gift" } } } }));
    EXPECT_TRUE(m_panelShows[1].is_null());

    // A new ball whose reply comes while another screen hides it drops the
    // reply: no pill, and its first tap carries nothing.
    // The client logs each reply just before handing it on, in the same turn.
    m_panelShows.clear();
    // The capture starts after the first ball's reply has been handled, so a match below can only
    // come from the second ball's request.
    foundation::SystemLogCapture log;
    HVLogManager::setLogEnable(true);
    openGame({ 390, 844 }, 2, Orientation::Portrait);
    // Hidden before waitFor turns the loop for the reply, so that the reply finds the ball hidden.
    m_hvBall->setHidden(true);
    controller = std::dynamic_pointer_cast<HVSuspensionController>(m_hvBall->rootViewController());
    // The label can't serve as the signal here, as it is expected to stay hidden; the logged reply
    // shows that the answer has arrived.
    ASSERT_TRUE(waitFor([&] { return log.contains("v1/Tips/welfare \n响应数据"); }));
    HVLogManager::setLogEnable(false);
    m_hvBall->setHidden(false);
    EXPECT_TRUE(controller->tipLabel()->isHidden());
    // Without a model the reply is really dropped, not just kept back until the ball shows again.
    EXPECT_FALSE(controller->model());
    tap(m_hvBall->center());
    ASSERT_EQ(m_panelShows.size(), 1u);
    EXPECT_TRUE(m_panelShows[0].is_null());
}

TEST_F(HVFloatingBallTest, ADropHidesTheBallAndAfterTheTickedHintAShakeBringsItBack)
{
    openGame({ 390, 844 }, 2, Orientation::Portrait, {}, { 0, 300 });
    dropBallOnTarget();
    // Checked before any time passes: the ball shrinks and hides on release, while the hint is
    // looked for only after settling.
    EXPECT_EQ(m_hvBall->frame().size, ui::Size(0, 0));
    EXPECT_TRUE(m_hvBall->isHidden());
    settle(1s);
    EXPECT_TRUE(ui::Automation::isTextShown(kHintTitle));
    EXPECT_FALSE(ui::Automation::isTextShown(kTargetText)) << "the target empties under the hint";

    // The tick comes before the confirmation, and the stored key is read after both. Without the
    // tick a confirmation stores nothing, as the next test shows.
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "不再显示此提示" }));
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "确定" }));
    settle(1s);
    EXPECT_FALSE(ui::Automation::isTextShown(kHintTitle));
    EXPECT_EQ(HVUserDefault::hv_objectForKey(HVSuspensionTipsView::kRemindMotionKey), 1);
    EXPECT_TRUE(m_hvBall->isUserHiden());
    expectNoTarget();
    // Other screens showing the ball leave it invisible.
    m_hvBall->setHidden(false);
    // Clearing the hidden flag is not enough to reveal a ball the user put away, since its alpha
    // stays at 0 until it is restored.
    EXPECT_EQ(m_hvBall->alpha(), 0);

    // Detection stops in the background and runs again in the foreground.
    foundation::NotificationCenter::defaultCenter().post(host::kApplicationDidEnterBackgroundNotification);
    EXPECT_FALSE(HVMotionManager::defaultManager().isRunning());
    foundation::NotificationCenter::defaultCenter().post(host::kApplicationWillEnterForegroundNotification);
    EXPECT_TRUE(HVMotionManager::defaultManager().isRunning());

    // Each axis below 1 g is no shake, whatever the vector's length.
    m_motion.pushUserAcceleration(0.9, 0.9, 0.9);
    settle(500ms);
    EXPECT_TRUE(m_hvBall->isUserHiden());
    EXPECT_EQ(m_hvBall->alpha(), 0);
    m_motion.pushUserAcceleration(1.05, 0, 0);
    settle(500ms);
    expectRestoredOnScreen();
    // Detection ends with the shake that restored the ball, so further movement has nothing left
    // to trigger.
    EXPECT_FALSE(HVMotionManager::defaultManager().isRunning());

    // The hint is off now: the next drop puts the ball away at once.
    dropBallOnTarget();
    settle(1s);
    EXPECT_FALSE(ui::Automation::isTextShown(kHintTitle));
    EXPECT_TRUE(m_hvBall->isUserHiden());
    // With the hint skipped, detection has to start without a confirmation, or nothing would bring
    // the ball back.
    EXPECT_TRUE(HVMotionManager::defaultManager().isRunning());
    expectNoTarget();
    // A sign-out releases the ball, and its detection with it.
    m_hvBall.reset();
    EXPECT_FALSE(HVMotionManager::defaultManager().isRunning());
}

TEST_F(HVFloatingBallTest, TheHintsCancelAndAMaskTapRestoreTheBallAtOnceAndAnUntickedConfirmKeepsTheHint)
{
    openGame({ 390, 844 }, 2, Orientation::Portrait, {}, { 0, 300 });
    struct Row {
        const char* name;
        std::function<void()> choose;
    };
    // An ASSERT inside a lambda returns from the lambda only, so a failed tap is recorded and the
    // checks after choose() still run. The rows share one ball, so the second depends on the first
    // having restored it.
    const Row rows[] = {
        { "取消", [] { ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "取消" })); } },
        { "a tap on the mask", [this] { tap({ 5, 5 }); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dropBallOnTarget();
        // Let the hint come in and the snap of the zero-size ball finish on
        // the right edge.
        settle(1s);
        ASSERT_TRUE(ui::Automation::isTextShown(kHintTitle));
        row.choose();
        // Read before any time passes: the ball has to be back at once, while the hint may still
        // be on its way out until the settle below.
        EXPECT_FALSE(m_hvBall->isUserHiden());
        expectRestoredOnScreen();
        expectNoTarget();
        settle(1s);
        EXPECT_FALSE(ui::Automation::isTextShown(kHintTitle));
        EXPECT_EQ(m_hvBall->alpha(), 1);
    }

    // Confirmed without the tick: the ball is away, and the next drop asks
    // again.
    dropBallOnTarget();
    settle(1s);
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "确定" }));
    settle(1s);
    EXPECT_TRUE(m_hvBall->isUserHiden());
    // Nothing was stored, which is why the drop at the end shows the hint again.
    EXPECT_TRUE(HVUserDefault::hv_objectForKey(HVSuspensionTipsView::kRemindMotionKey).is_null());
    // A negative value on another axis: the sign doesn't matter, just the size on a single axis.
    m_motion.pushUserAcceleration(0, 0, -1.5);
    settle(500ms);
    expectRestoredOnScreen();
    dropBallOnTarget();
    settle(1s);
    EXPECT_TRUE(ui::Automation::isTextShown(kHintTitle));
}

// Runs without the fixture, so it installs its own clock and motion source and has to withdraw
// both itself.
TEST(HVMotionManagerTest, ASecondStartKeepsTheFirstHandlerAndNoSensorMeansNoDetection)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    media::MotionSourceScripted source;
    HVMotionManager& manager = HVMotionManager::defaultManager();

    // Without user acceleration nothing starts.
    manager.startMotionUpdatesWithHandler([] { });
    EXPECT_FALSE(manager.isRunning());

    media::setMotionSource(&source);
    std::vector<std::string> ran;
    manager.startMotionUpdatesWithHandler([&] { ran.push_back("first"); });
    // Detection is already running, so this handler is dropped rather than replacing or joining
    // the first.
    manager.startMotionUpdatesWithHandler([&] { ran.push_back("second"); });
    source.pushUserAcceleration(0, -1.2, 0);
    // Moves the clock on by 30 x 10 ms = 300 ms in small steps, turning the loop without waiting
    // after each, so that work falling due along the way gets its turn.
    for (int i = 0; i < 30; ++i) {
        clock.advance(10ms);
        foundation::RunLoop::main().runOnce(0ms);
    }
    EXPECT_EQ(ran, (std::vector<std::string> { "first" }));
    // One shake ends detection, so a new start is needed before another can be noticed.
    EXPECT_FALSE(manager.isRunning());
    // Both objects are locals of this test, so the global pointers to them must be cleared before
    // it returns.
    media::setMotionSource(nullptr);
    foundation::setClock(nullptr);
}

} // namespace
} // namespace platformtest
