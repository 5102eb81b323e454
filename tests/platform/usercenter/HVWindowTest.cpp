/*
 * Checks HVWindow, the floating ball: its timed online report, what it does with the status that
 * comes back, and how it handles touches, drawing and hiding. The fixture puts its own report and
 * sign-out handlers in place, so a timer beat lands in m_reportTimes and the next entry of
 * m_statuses returns to the ball through the main loop. Time moves only when a test calls settle.
 * Two balls exist: m_hvBall is the real one under test, and m_ball is the plain, hidden window
 * from PanelFixture.
 */
#include "PanelTestSupport.h"

#include "platform/core/HVNotification.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/usercenter/HVSuspensionController.h"
#include "platform/usercenter/HVWindow.h"

#include "platform/core/HVSDKResource.h"

#include "os/foundation/Bundle.h"
#include "os/ui/Automation.h"
#include "os/ui/Surface.h"

namespace platformtest {
namespace {

using namespace std::chrono_literals;

const char* const kPlayTimeText = "根据国家规定，未成年或未实名玩家每日在线时间受限。";
const char* const kBannedText
    = "您的游戏小号已被封禁，请检查您的小号是否处于出售、违规、或者其他状况，若存在疑问请咨询官方微信公众号";

// The panel of a portrait game and a real floating ball, with the entry's
// report and sign-out replaced by recorders. Each report answers the next
// scripted status, or nothing when none is left.
class HVWindowTest : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        openPanel({ 390, 844 }, 2);
        // openPanel leaves the panel showing; hiding it lets a test see whether a tap or a
        // sign-out brought it back.
        m_panel->setHidden(true);
        HVWindow::setOnlineTimeUpload([this](HVWindow::OnlineTimeHandler handler) {
            // Whole seconds since SetUp, rounded down, so a beat that fires at 300.01 s is
            // recorded as 300.
            m_reportTimes.push_back(std::chrono::duration_cast<std::chrono::seconds>(m_clock.now() - m_start).count());
            if (m_statuses.empty())
                return;
            const int64_t status = m_statuses.front();
            m_statuses.erase(m_statuses.begin());
            // Posted and not called directly, so the ball gets its answer in a later step of the
            // main loop, after the report call has returned. The status is captured by value
            // because its entry is already erased.
            foundation::RunLoop::main().post([handler, status] { handler(status); });
        });
        HVWindow::setSignoutHandler([this] {
            ++m_signouts;
            // The entry's sign-out drops the ball and roots the login page
            // on the panel, which then shows.
            if (m_hvBall) {
                m_hvBall->setTimer(nullptr);
                m_hvBall->setHidden(true);
            }
            m_panel->setHidden(false);
        });
        m_start = m_clock.now();
        m_hvBall = makeBall();
    }
    void TearDown() override
    {
        // The ball goes first, so its timer cannot fire in the two seconds the base class settles.
        // The handlers are static and capture this fixture, so they must be cleared before it is
        // destroyed.
        m_hvBall.reset();
        HVWindow::setOnlineTimeUpload(nullptr);
        HVWindow::setSignoutHandler(nullptr);
        PanelFixture::TearDown();
    }

    // Level and tag are those of the floating ball in PanelFixture, but this window has
    // HVSuspensionController at its root and is left showing.
    std::shared_ptr<HVWindow> makeBall()
    {
        auto ball = std::make_shared<HVWindow>(ui::Rect(0, 300, dp(50), dp(50)));
        ball->setWindowLevel(HVConfigure::suspensionWindowLevel());
        ball->setTag(static_cast<int>(HVConfigure::suspensionWindowTag()));
        ball->setRootViewController(std::make_shared<HVSuspensionController>());
        ball->setHidden(false);
        return ball;
    }

    std::vector<int64_t> m_statuses;
    std::vector<int64_t> m_reportTimes;
    int m_signouts = 0;
    std::chrono::steady_clock::time_point m_start;
    std::shared_ptr<HVWindow> m_hvBall;
};

TEST_F(HVWindowTest, TheTimerReportsAtOnceThenEvery300SecondsAndARestartReplacesIt)
{
    m_hvBall->startTimer();
    // Runs the loop without moving the clock, which is enough for the report at 0 s.
    settle(0ms);
    // The extra 10 ms is one clock step, so the beat due at exactly 600 s is inside the wait.
    settle(std::chrono::milliseconds(600s + 10ms));
    EXPECT_EQ(m_reportTimes, (std::vector<int64_t> { 0, 300, 600 }));

    // A second game entry restarts the timer on the same ball: one report at
    // once, and the old beat at 900 s is gone.
    settle(100s);
    m_reportTimes.clear();
    m_hvBall->startTimer();
    auto first = m_hvBall->timer();
    settle(std::chrono::milliseconds(300s + 10ms));
    // The clock stood at about 700 s at the restart, so the new beats fall at 700 and 1000. A
    // leftover from the first timer would add 900 between them.
    EXPECT_EQ(m_reportTimes, (std::vector<int64_t> { 700, 1000 }));

    // Sign-out clears the timer; a released ball reports no more either.
    m_hvBall->setTimer(nullptr);
    // The test's own reference keeps the timer object alive, so it can be seen that clearing it
    // from the ball also invalidates it.
    EXPECT_FALSE(first->isValid());
    m_hvBall->startTimer();
    settle(0ms);
    auto last = m_hvBall->timer();
    m_hvBall.reset();
    EXPECT_FALSE(last->isValid());
    // Drops the report made by the last start, so that anything found after a full period could
    // only come from the released ball.
    m_reportTimes.clear();
    settle(std::chrono::milliseconds(300s + 10ms));
    EXPECT_TRUE(m_reportTimes.empty());
}

TEST_F(HVWindowTest, StopStatusesSignOutAndShowTheirAlertWhichOnlyItsButtonCloses)
{
    const struct {
        int64_t status;
        const char* title;
        const char* message;
    } cases[] = { { 0, "防沉迷提示", kPlayTimeText }, { 2, "封禁提示", kBannedText } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        m_signouts = 0;
        // The sign-out of the case before hid the ball and showed the panel, so both are put back.
        m_hvBall->setHidden(false);
        m_panel->setHidden(true);
        m_statuses = { row.status };
        m_hvBall->startTimer();
        settle(0ms);
        // 50 ms is enough for the posted status to arrive and sign out, yet stays short of the
        // alert's 0.1 s delay.
        settle(50ms);
        EXPECT_EQ(m_signouts, 1);
        EXPECT_FALSE(ui::Automation::isTextShown(row.title)) << "the alert waits 0.1 s";
        settle(1s);
        EXPECT_TRUE(ui::Automation::isTextShown(row.title));
        EXPECT_TRUE(ui::Automation::isTextShown(row.message));
        // On the panel, over the login page.
        EXPECT_EQ(ui::Automation::find({ ui::ViewQuery::By::Text, row.title })->window(), m_panel.get());

        // A point in the corner, away from the alert's card, so the touch lands on the mask.
        tap({ 5, 5 });
        settle(1s);
        EXPECT_TRUE(ui::Automation::isTextShown(row.title)) << "a tap on the mask leaves it";
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "我已知晓" }));
        settle(1s);
        EXPECT_FALSE(ui::Automation::isTextShown(row.title));
    }
}

TEST_F(HVWindowTest, OtherStatusesChangeNothing)
{
    // The first report is answered with 1 and the one at 300 s with 3. Neither may sign out, hide
    // the ball or stop the timer.
    m_statuses = { 1, 3 };
    m_hvBall->startTimer();
    settle(std::chrono::milliseconds(300s + 1s));
    EXPECT_EQ(m_reportTimes.size(), 2u);
    EXPECT_EQ(m_signouts, 0);
    EXPECT_FALSE(m_hvBall->isHidden());
    EXPECT_TRUE(m_panel->isHidden());
    EXPECT_TRUE(m_hvBall->timer()->isValid());
}

TEST_F(HVWindowTest, ATapOpensThePanelAndADragDoesNot)
{
    int shows = 0;
    // Only the address matters: it identifies the observer when registering and again when
    // removing it. The block refers to shows, a local, so it must be removed before the test
    // returns.
    const int observer = 0;
    HVNotification::registerNotification(HVNotification_userInterface_show, &observer,
        [&](const foundation::Notification&) { ++shows; });

    const double side = dp(50);
    // A drag of 30 points moves the ball along and opens nothing.
    ui::Application::shared().sendTouch(1, ui::TouchPhase::Began, { 10, 310 }, 0);
    ui::Application::shared().sendTouch(1, ui::TouchPhase::Moved, { 40, 310 }, 0.1);
    ui::Application::shared().sendTouch(1, ui::TouchPhase::Ended, { 40, 310 }, 0.2);
    // The ball moves by the finger's travel: from x 0 by 40 - 10 = 30, with y unchanged at 300.
    EXPECT_EQ(m_hvBall->frame(), ui::Rect(30, 300, side, side));
    EXPECT_FALSE(m_hvBall->isHidden());
    EXPECT_EQ(shows, 0);

    // A sequence that moves 4 points or less is a tap.
    ui::Application::shared().sendTouch(2, ui::TouchPhase::Began, { 40, 310 }, 1);
    // This moves 4 points on both axes, about 5.7 in a straight line, and still counts as a tap,
    // so the limit applies to each axis by itself.
    ui::Application::shared().sendTouch(2, ui::TouchPhase::Moved, { 44, 306 }, 1.1);
    ui::Application::shared().sendTouch(2, ui::TouchPhase::Ended, { 44, 306 }, 1.2);
    EXPECT_TRUE(m_hvBall->isHidden());
    EXPECT_EQ(m_hvBall->alpha(), 0);
    EXPECT_FALSE(m_panel->isHidden());
    EXPECT_EQ(shows, 1);
    HVNotification::unRegisterAllNotificationObserver(&observer);
}

TEST_F(HVWindowTest, TheBallIsTheBallImageStretchedOverTheWindow)
{
    foundation::Bundle::setMainBundlePath(OSTREL_BUNDLE_DIR);
    // Follows the change of path, here and at the end, so that the next resource lookup starts
    // from the new path.
    hv_resetSDKResourceBundleForTesting();
    const int side = static_cast<int>(dp(50));
    // At scale 1 a pixel is a point, so the width can be compared with side, which is cut to a
    // whole number.
    const ui::Surface drawn = m_hvBall->snapshot(1);
    ASSERT_EQ(drawn.width(), side);
    // Makes a missing image file fail here and not as an unexplained empty pixel below.
    const auto image = hv_imagePathForResource("hv_suspension_icon");
    ASSERT_TRUE(image);
    const ui::Color centre = drawn.pixelAt(side / 2, side / 2);
    EXPECT_GT(centre.alpha, 0.5);
    // A window without the image draws nothing there.
    const ui::Surface plain = m_ball->snapshot(1);
    EXPECT_EQ(plain.pixelAt(side / 2, side / 2).alpha, 0);
    foundation::Bundle::setMainBundlePath("");
    hv_resetSDKResourceBundleForTesting();
}

TEST_F(HVWindowTest, ABallThePlayerPutAwayStaysInvisibleWhenShown)
{
    m_hvBall->setIsUserHiden(true);
    // makeBall has already shown the ball, so its hidden state stays the same throughout. What
    // changes is alpha: 0 while the player's flag is set, 1 once it is cleared and the ball is
    // shown again.
    m_hvBall->setHidden(false);
    EXPECT_EQ(m_hvBall->alpha(), 0);
    m_hvBall->setIsUserHiden(false);
    m_hvBall->setHidden(false);
    EXPECT_EQ(m_hvBall->alpha(), 1);
}

} // namespace
} // namespace platformtest
