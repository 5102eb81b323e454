#include "FloatingBallTestSupport.h"

#include "platform/core/HVGlobal.h"
#include "platform/usercenter/HVGameListView.h"
#include "platform/usercenter/HVMainPageView.h"

#include "os/ui/Automation.h"
#include "os/ui/Button.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// Touches on the open panel of a game in play, sent by screen position
// through the host's path, with the floating ball where the SDK puts it
// (the screen's top-left corner).
class HVPanelTouchesTest : public FloatingBallFixture {
protected:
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

} // namespace
