#include "FloatingBallTestSupport.h"

#include "platform/core/HVGlobal.h"
#include "platform/usercenter/HVGameListView.h"
#include "platform/usercenter/HVMainPageView.h"

#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Keyboard.h"
#include "os/ui/TextField.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// Touches on the open panel of a game in play, sent by screen position
// through the host's path, with the floating ball where the SDK puts it
// (the screen's top-left corner).
class HVPanelTouchesTest : public FloatingBallFixture {
protected:
    void TearDown() override
    {
        if (auto responder = ui::Application::shared().firstResponder())
            responder->resignFirstResponder();
        ui::Keyboard::shared().setHeight(0);
        FloatingBallFixture::TearDown();
    }

    void openInGame(ui::Size screen, uint64_t mask, ui::InterfaceOrientation status)
    {
        setReply("v1/game/index", { { "list", nlohmann::json::array() } });
        openGame(screen, mask, status, {}, { 0, 0 });
        HVGlobal::global().setLoginState(HVLoginStateInGame);
        m_controller->setRootView(std::make_shared<HVMainPageView>(), false);
        settle(100ms);
        // The player taps the ball, which opens the panel.
        touchPath(m_hvBall->center(), {});
        settle(100ms);
    }
};

TEST_F(HVPanelTouchesTest, APageBackButtonInThePanelsCornerTakesTheTap)
{
    const struct {
        const char* name;
        ui::Size screen;
        uint64_t mask;
        ui::InterfaceOrientation status;
    } rows[] = {
        { "landscape", { 844, 390 }, 24, ui::InterfaceOrientation::LandscapeRight },
        { "portrait", { 390, 844 }, 2, ui::InterfaceOrientation::Portrait },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openInGame(row.screen, row.mask, row.status);
        ASSERT_FALSE(m_panel->isHidden());
        ASSERT_TRUE(m_hvBall->isHidden());
        auto list = std::make_shared<HVGameListView>();
        m_controller->pushView(list, false);
        settle(100ms);
        ASSERT_EQ(m_controller->topView(), list);
        ASSERT_TRUE(ui::Automation::tap(*list->backButton()));
        settle(100ms);
        EXPECT_NE(m_controller->topView(), list);
    }
}

TEST_F(HVPanelTouchesTest, ABackButtonTappedRightAfterThePushTakesTheTap)
{
    // A person taps what the screen shows, and the screen shows the page
    // laid out: a tap straight after the push must not find the button still
    // waiting at the page's origin with no size.
    openInGame({ 390, 844 }, 2, ui::InterfaceOrientation::Portrait);
    auto list = std::make_shared<HVGameListView>();
    m_controller->pushView(list, false);
    ASSERT_TRUE(ui::Automation::tap(*list->backButton()));
    EXPECT_NE(m_controller->topView(), list);
}

TEST_F(HVPanelTouchesTest, ATapBesideTheOpenPanelClosesItAndBringsTheBallBack)
{
    const struct {
        const char* name;
        ui::Size screen;
        uint64_t mask;
        ui::InterfaceOrientation status;
        ui::Point beside;
    } rows[] = {
        { "landscape", { 844, 390 }, 24, ui::InterfaceOrientation::LandscapeRight, { 700, 200 } },
        { "portrait", { 390, 844 }, 2, ui::InterfaceOrientation::Portrait, { 200, 100 } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        openInGame(row.screen, row.mask, row.status);
        ASSERT_FALSE(m_panel->isHidden());
        touchPath(row.beside, {});
        settle(100ms);
        EXPECT_TRUE(m_panel->isHidden());
        EXPECT_FALSE(m_hvBall->isHidden());
    }
}

TEST_F(HVPanelTouchesTest, ATapBesideThePanelClosesItAfterALoginTypedWithTheKeyboard)
{
    // The player types on a login page, and the login enters the game while
    // the keyboard is still up: the panel is hidden first, then the main
    // page replaces the login page, which ends the editing.
    openGame({ 390, 844 }, 2, ui::InterfaceOrientation::Portrait, {}, { 0, 0 });
    m_hvBall->setHidden(true);
    m_panel->setHidden(false);
    HVGlobal::global().setLoginState(HVLoginStateVerified);
    auto login = page("login");
    auto field = std::make_shared<ui::TextField>(ui::Rect(20, 20, 200, 40));
    login->addSubview(field);
    m_controller->setRootView(login);
    settle(100ms);
    // A keyboard tall enough to lift the panel.
    ui::Keyboard::shared().setHeight(600);
    ASSERT_TRUE(field->becomeFirstResponder());
    settle(1s);
    ASSERT_TRUE(m_controller->keyboardShow());
    ASSERT_FALSE(m_controller->view()->transform().isIdentity());

    m_panel->setHidden(true);
    m_hvBall->setHidden(false);
    HVGlobal::global().setLoginState(HVLoginStateInGame);
    m_controller->setRootView(std::make_shared<HVMainPageView>(), false);
    settle(1s);
    EXPECT_FALSE(field->isFirstResponder());

    touchPath(m_hvBall->center(), {});
    settle(100ms);
    ASSERT_FALSE(m_panel->isHidden());
    // The panel stands where it stood before the keyboard came.
    EXPECT_TRUE(m_controller->view()->transform().isIdentity());
    touchPath({ 370, 100 }, {});
    settle(100ms);
    EXPECT_TRUE(m_panel->isHidden());
    EXPECT_FALSE(m_hvBall->isHidden());
}

} // namespace
