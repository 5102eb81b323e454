/*
 * Drives the panel controller through its public calls and its bar buttons, then checks the page
 * stack, the frames, the page hooks and the stored settings. A test opens a panel of a given
 * screen size and orientation mask before it touches the page stack. Logging pages write their
 * hooks into a log shared through the fixture, and tests clear it just before the step whose hooks
 * they compare. Positions are checked in points, with dp() applied to the gaps between controls.
 */
#include "PanelTestSupport.h"

#include "platform/core/HVGlobal.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/core/HVUserDefault.h"
#include "platform/core/HVViewFrame.h"
#include "platform/usercenter/HVAdvertView.h"
#include "platform/usercenter/HVNoticeView.h"
#include "platform/usercenter/HVServicePageView.h"

#include "os/foundation/Transcript.h"
#include "os/ui/InterfaceRotation.h"
#include "support/ScopedTempDir.h"

#include <fstream>
#include <functional>

namespace {

using namespace std::chrono_literals;
using platformtest::PanelFixture;

// 844 x 390 with a notch: 47 points on either long side, 21 at the bottom.
const ui::EdgeInsets kNotchedLandscape { 0, 47, 21, 47 };

class HVInterfaceControllerTest : public PanelFixture {};

// A stored true means docked left, which direction() reports as 0; a flip stores false and reports
// 1. Docked right, the page starts at 844 - 375 = 469 and the controls are mirrored: the service
// button ends at 469, and the arrow ends dp(20) before the service button begins.
TEST_F(HVInterfaceControllerTest, DockSideIsStoredAndFlippedByTheArrow)
{
    openPanel({ 844, 390 }, 24);
    m_controller->setRootView(page("root"));
    EXPECT_EQ(m_controller->direction(), 0) << "docked left on the first launch";
    EXPECT_EQ(HVUserDefault::hv_objectForKey("hv_userInterfaceHabitKey"), nlohmann::json(true));
    EXPECT_EQ(hv_left(*m_controller->topView()), 0);
    EXPECT_EQ(hv_left(*m_controller->serviceButton()), 375) << "the service button stands on the page's right";

    m_controller->arrowButton()->sendTouchUpInside();
    settle(700ms);
    EXPECT_EQ(m_controller->direction(), 1);
    EXPECT_EQ(HVUserDefault::hv_objectForKey("hv_userInterfaceHabitKey"), nlohmann::json(false));
    EXPECT_EQ(hv_left(*m_controller->topView()), 844 - 375);
    EXPECT_EQ(hv_right(*m_controller->serviceButton()), 844 - 375);
    EXPECT_EQ(hv_right(*m_controller->arrowButton()), hv_left(*m_controller->serviceButton()) - dp(20));

    // The next launch keeps the side.
    auto next = std::make_shared<HVUserController>();
    // No root page and no arrow tap reach this second controller, so the 1 it reports has to come
    // from the stored side. Its view is asked for before direction() is read.
    next->view();
    EXPECT_EQ(next->direction(), 1);
}

// Going from four pages to the root must look like one change of page: only the old top and the
// root get hooks, while the two pages between leave the view tree without any. The transcript
// still has to record a pop for each of the three pages taken off.
TEST_F(HVInterfaceControllerTest, PopToRootOfFourShowsOnlyTheRoot)
{
    testsupport::ScopedTempDir dir("panel-transcript");
    const std::string path = dir.path() + "/transcript.jsonl";
    ASSERT_TRUE(foundation::Transcript::shared().open(path));

    openPanel({ 390, 844 }, 2);
    auto root = page("root");
    auto second = page("second");
    auto third = page("third");
    m_controller->setRootView(root);
    m_controller->popToRootViewAnimated(false);
    EXPECT_EQ(m_controller->views().size(), 1u) << "one page: nothing to pop";
    m_controller->pushView(second, true);
    m_controller->pushViews({ third, page("fourth") }, false);
    ASSERT_EQ(m_controller->views().size(), 4u);
    EXPECT_EQ(third->frame(), root->frame()) << "a page pushed in a batch stands where the panel stands";
    EXPECT_TRUE(third->isHidden());

    m_log->clear();
    m_controller->popToRootViewAnimated(true);
    settle(500ms);
    foundation::Transcript::shared().close();

    EXPECT_EQ(m_controller->views(), std::vector<std::shared_ptr<HVBaseView>> { root });
    EXPECT_EQ(m_controller->topView(), root);
    EXPECT_FALSE(root->isHidden());
    EXPECT_EQ(*m_log, (std::vector<std::string> { "fourth.willDisAppear", "root.willAppear", "root.didAppear" }));
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(third->superview(), nullptr);

    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        const auto entry = nlohmann::json::parse(line);
        if (entry["kind"] == "panel-page")
            lines.push_back(entry["action"].get<std::string>() + " " + entry["class"].get<std::string>());
    }
    EXPECT_EQ(lines, (std::vector<std::string> { "root LoggingPage", "push LoggingPage", "push LoggingPage",
                         "push LoggingPage", "pop LoggingPage", "pop LoggingPage", "pop LoggingPage" }));
}

TEST_F(HVInterfaceControllerTest, StackEdgesLeaveThePanelSound)
{
    openPanel({ 390, 844 }, 2);
    // A push onto an empty stack takes the root frame.
    auto first = page("first");
    m_controller->pushView(first, false);
    auto root = page("root");
    m_controller->setRootView(root);
    EXPECT_EQ(first->superview(), nullptr) << "a new root replaces the stack";
    EXPECT_EQ(root->frame(), ui::Rect(0, 844 - 0.65 * 844, 327, 0.65 * 844));

    m_log->clear();
    m_controller->pushViews({}, true);
    EXPECT_TRUE(m_log->empty()) << "no pages: the top page is neither told nor hidden";
    EXPECT_FALSE(root->isHidden());

    m_controller->popToView(page("stranger"), false);
    EXPECT_EQ(m_controller->topView(), root);

    m_controller->popViewAnimated(false);
    EXPECT_EQ(m_controller->topView(), nullptr);
    EXPECT_EQ(root->superview(), nullptr);
    m_controller->popViewAnimated(false);
    EXPECT_TRUE(m_controller->views().empty()) << "popping an empty stack does nothing";
}

// Which bar controls stand beside each kind of page, in a portrait game.
TEST_F(HVInterfaceControllerTest, PageTypesDecideTheBarControls)
{
    // The four flags say whether a control is visible, the reverse of isHidden(). The page comes
    // from a factory so that it is built in the loop, after the panel has been opened, and not
    // while the table is filled.
    struct Row {
        const char* name;
        std::function<std::shared_ptr<HVBaseView>()> make;
        HVPageType type;
        bool service, close, arrow, strip;
    };
    const Row rows[] = {
        { "plain page", [] { return std::make_shared<HVBaseView>(); }, HVPageTypeNormal, true, false, true, true },
        { "notice", [] { return std::make_shared<HVNoticeView>(); }, HVPageTypeNotice, false, true, true, true },
        { "advert", [] { return std::make_shared<HVAdvertView>(); }, HVPageTypeAdvert, false, false, false, false },
        { "service", [] { return std::make_shared<HVServicePageView>(); }, HVPageTypeService, false, false, true,
            true },
    };
    openPanel({ 390, 844 }, 2);
    // One controller takes the rows in turn, so controls have to come back as well as go: the
    // advert hides all four, and the service page after it must show the arrow and the strip
    // again.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto shown = row.make();
        m_controller->setRootView(shown);
        EXPECT_EQ(shown->pageType(), row.type);
        EXPECT_EQ(!m_controller->serviceButton()->isHidden(), row.service);
        EXPECT_EQ(!m_controller->closeButton()->isHidden(), row.close);
        EXPECT_EQ(!m_controller->arrowButton()->isHidden(), row.arrow);
        EXPECT_EQ(!m_controller->topToolView()->isHidden(), row.strip);
    }
    EXPECT_EQ(m_controller->topView()->frame(), ui::Rect(0, 844 - 0.65 * 844, 327, 0.65 * 844));
    m_controller->setRootView(std::make_shared<HVAdvertView>());
    EXPECT_EQ(m_controller->topView()->frame(), m_controller->view()->bounds()) << "the advert fills the panel";
}

// The service page is pushed over the root and popped by its own back button, whereas closing the
// notice replaces the whole stack: root and notice both go and the advert stands alone, hence the
// size of 1.
TEST_F(HVInterfaceControllerTest, BarButtonsOpenTheServicePageAndCloseTheNotice)
{
    openPanel({ 844, 390 }, 24);
    auto root = std::make_shared<HVBaseView>();
    m_controller->setRootView(root);
    m_controller->serviceButton()->sendTouchUpInside();
    auto service = std::dynamic_pointer_cast<HVServicePageView>(m_controller->topView());
    ASSERT_TRUE(service);
    EXPECT_EQ(service->frame(), root->frame());
    service->backButton()->sendTouchUpInside();
    EXPECT_EQ(m_controller->topView(), root) << "the service page's back button pops it";

    // Docked right in landscape, the arrow stands beside the notice's close
    // button; closing a notice for a user due an advert shows the advert,
    // given the notice's account rather than the user's default.
    m_controller->arrowButton()->sendTouchUpInside();
    auto user = std::make_shared<HVUserInfo>();
    user->isAdverts = true;
    // Two separate account objects are in play, the user's default here and the notice's own
    // below. The advert's account is compared by pointer, so it can match only one of them.
    user->altaccount = std::make_shared<HVGameAccountModel>();
    HVGlobal::global().setUserInfo(user);
    auto notice = std::make_shared<HVNoticeView>();
    auto picked = std::make_shared<HVGameAccountModel>();
    notice->setAltaccount(picked);
    m_controller->pushView(notice, false);
    const auto& close = *m_controller->closeButton();
    // Docked right, the controls run leftwards from the page: first the close button, then the
    // arrow.
    EXPECT_EQ(hv_right(close), hv_left(*notice) - dp(10));
    EXPECT_EQ(hv_right(*m_controller->arrowButton()), hv_left(close) - dp(20));

    m_controller->closeButton()->sendTouchUpInside();
    auto advert = std::dynamic_pointer_cast<HVAdvertView>(m_controller->topView());
    ASSERT_TRUE(advert);
    EXPECT_EQ(m_controller->views().size(), 1u);
    EXPECT_EQ(advert->altaccount(), picked);
    EXPECT_EQ(HVGlobal::global().loginState(), HVLoginStateVerified);
}

// The switch goes off before the root page is set, so the page is shown with no service button
// from the start. In the arrow's position, 375 is the panel's width, dp(36) the room still kept
// for the hidden button and dp(20) the gap after it.
TEST_F(HVInterfaceControllerTest, ServiceButtonHiddenWithTheSwitchOffKeepsTheArrowInPlace)
{
    openPanel({ 844, 390 }, 24);
    auto feature = HVFeature::feature();
    feature->service = false;
    HVFeatureSettingHelper::defaultFeature().setFeature(feature);
    m_controller->setRootView(std::make_shared<HVBaseView>());
    EXPECT_TRUE(m_controller->serviceButton()->isHidden());
    EXPECT_FALSE(m_controller->arrowButton()->isHidden());
    EXPECT_EQ(hv_left(*m_controller->arrowButton()), 375 + dp(36) + dp(20));
}

// Panel sizes on an iPhone 14's screen; a game of both landscapes lays out
// for the home side on the right until it turns, whatever the status bar says.
TEST_F(HVInterfaceControllerTest, SizesAndTheOrientationOfALandscapeGame)
{
    {
        openPanel({ 390, 844 }, 2);
        EXPECT_EQ(HVInterfaceHelper::hv_interfaceWidth(), 327);
        EXPECT_NEAR(HVInterfaceHelper::hv_interfaceHeight(), 548.6, 1e-9);
        EXPECT_EQ(m_controller->orientation(), 1);
    }
    openPanel({ 844, 390 }, 24, kNotchedLandscape, ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(HVInterfaceHelper::hv_interfaceWidth(), 375);
    EXPECT_EQ(HVInterfaceHelper::hv_interfaceHeight(), 390);
    EXPECT_EQ(m_controller->orientation(), 3);
    auto root = std::make_shared<HVBaseView>();
    m_controller->setRootView(root);
    // The insets are 47 on both long sides before and after the turn, so they cannot tell the
    // sides apart; the orientation does. At 3 the page moves in by 47, at 4 it starts at 0.
    EXPECT_EQ(root->frame(), ui::Rect(47, 0, 375, 390)) << "clear of the notch on the left";

    // A turn reads the orientation again: home side on the left now.
    ui::rotateInterface({ 844, 390 }, kNotchedLandscape);
    settle(450ms);
    EXPECT_EQ(m_controller->orientation(), 4);
    EXPECT_EQ(root->frame(), ui::Rect(0, 0, 375, 390));
}

} // namespace
