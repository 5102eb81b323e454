/*
 * Checks how the main page switches between its tabs and what it tells others while doing so. The
 * page is driven by posted notifications and simulated taps, and the outcome is read back from the
 * hooks that the routed tab pages write into a shared log, the show flags caught by an observer,
 * and the frames and badges of the tab bar. Tabs must be installed in the route and the observer
 * added before the main page is made, because the page builds its chat tab at once.
 */
#include "PanelTestSupport.h"

#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/usercenter/HVMainPageView.h"
#include "platform/usercenter/HVMainSubPageBaseView.h"
#include "platform/usercenter/HVSegmentView.h"
#include "platform/usercenter/HVUserPageView.h"

#include "os/foundation/NotificationCenter.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"

#include <nlohmann/json.hpp>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// A tab page that writes its hooks into the shared log as "<name>.<hook>".
class LoggingTabPage : public HVMainSubPageBaseView {
public:
    LoggingTabPage(std::string name, std::shared_ptr<std::vector<std::string>> log)
        : m_name(std::move(name))
        , m_log(std::move(log))
    {
    }
    void pageDidLoad() override { m_log->push_back(m_name + ".load"); }
    void pageDidShow() override { m_log->push_back(m_name + ".show"); }
    void pageDidDismiss() override { m_log->push_back(m_name + ".dismiss"); }
    void selectedAtSubPageIndex(int64_t index) override
    {
        HVMainSubPageBaseView::selectedAtSubPageIndex(index);
        m_log->push_back(m_name + ".sub" + std::to_string(index));
    }

private:
    std::string m_name;
    std::shared_ptr<std::vector<std::string>> m_log;
};

// The main page as the panel's root, its routed tabs logging their hooks,
// and every "HVNotification_chatView_show" kept.
class HVMainPageViewTest : public PanelFixture {
protected:
    // Undoes what outlives a test. The observer's callback holds a pointer to this fixture and
    // must go before the fixture does, and the installed tabs stay in the static route until
    // reset(), where they could reach the next test. The fixture's own page reference is dropped
    // before the base tears down the panel.
    void TearDown() override
    {
        m_main.reset();
        foundation::NotificationCenter::defaultCenter().removeObserver(m_showToken);
        HVPageRoute::reset();
        PanelFixture::TearDown();
    }

    std::shared_ptr<HVMainPageView> openMainPage(ui::Size screen = { 844, 390 }, uint64_t mask = 24)
    {
        openPanel(screen, mask);
        const std::pair<HVTabPageName, const char*> tabs[] = { { HVTabPageName::Chat, "chat" },
            { HVTabPageName::Gift, "gift" }, { HVTabPageName::Coupon, "coupon" } };
        for (const auto& [name, text] : tabs) {
            HVPageRoute::installTab(name, [log = m_log, text = std::string(text)] {
                return std::make_shared<LoggingTabPage>(text, log);
            });
        }
        m_showToken = foundation::NotificationCenter::defaultCenter().addObserver(HVNotification_chatView_show,
            [this](const foundation::Notification& notification) {
                m_shows.push_back(notification.userInfo.at("show").get<bool>());
            });
        return freshMainPage();
    }
    // A new main page as the root; the old one goes away.
    std::shared_ptr<HVMainPageView> freshMainPage()
    {
        m_main = std::make_shared<HVMainPageView>();
        m_controller->setRootView(m_main, false);
        m_panel->layoutIfNeeded();
        return m_main;
    }

    static void showPanel(const nlohmann::json& userInfo = nullptr)
    {
        HVNotification::postNotificationName(HVNotification_userInterface_show, {}, userInfo);
    }
    static nlohmann::json tip(const std::string& type) { return { { "tipsModel", { { "info", "hint" }, { "type", type } } } }; }

    std::shared_ptr<HVMainPageView> m_main;
    std::vector<bool> m_shows;
    foundation::ObserverToken m_showToken;
};

// The chat page gets its load hook but no show hook here; that one waits until the panel is shown
// or the tab is tapped.
TEST_F(HVMainPageViewTest, TheChatTabIsBuiltFirstAndNothingIsSentOrPostedAtCreation)
{
    auto main = openMainPage();
    EXPECT_EQ(*m_log, std::vector<std::string> { "chat.load" });
    EXPECT_EQ(main->showView(), main->chat());
    EXPECT_EQ(main->segmentView()->axis(), ui::LayoutAxis::Vertical);
    EXPECT_EQ(main->segmentView()->arrangedSubviews().size(), 4u);
    EXPECT_TRUE(main->segmentView()->buttonAtIndex(0)->isSelected());
    EXPECT_TRUE(m_shows.empty());
}

// When a tip changes the tab, the new page gets the show hook twice, once for the switch and once
// for the panel being shown. Leaving the chat tab posts a single false. "coupon" asks for sub-page
// 1 and "remission" for 0, both on tab 2, while "welfare" stays on the chat tab, which gets one
// show hook and posts nothing.
TEST_F(HVMainPageViewTest, AWelfareTipOpensItsTabAndAsksTheCouponTabForItsSubPage)
{
    struct Row {
        std::string type;
        int64_t tab;
        std::vector<std::string> hooks;
        std::vector<bool> shows;
    };
    const Row rows[] = {
        { "gift", 1, { "chat.dismiss", "gift.load", "gift.show", "gift.show" }, { false } },
        { "coupon", 2, { "chat.dismiss", "coupon.load", "coupon.show", "coupon.show", "coupon.sub1" }, { false } },
        { "remission", 2, { "chat.dismiss", "coupon.load", "coupon.show", "coupon.show", "coupon.sub0" }, { false } },
        { "welfare", 0, { "chat.show" }, {} },
    };
    // The returned page is not kept, so that the test holds no earlier page while a row posts its
    // tip; an old page still listening would add its own hooks to the log.
    openMainPage();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        auto main = freshMainPage();
        m_log->clear();
        m_shows.clear();
        showPanel(tip(row.type));
        EXPECT_EQ(main->currentSegmentIndex(), row.tab);
        EXPECT_EQ(main->segmentView()->segmentIndex(), row.tab);
        EXPECT_EQ(main->tipsType(), std::optional<std::string>(row.type));
        EXPECT_EQ(*m_log, row.hooks);
        EXPECT_EQ(m_shows, row.shows);
        EXPECT_FALSE(main->showView()->isHidden());
    }
}

TEST_F(HVMainPageViewTest, ShowingAgainKeepsTheTabAndTheCouponTabRemembersTheLastTip)
{
    auto main = openMainPage();
    showPanel(tip("coupon"));
    m_log->clear();
    // A "coupon" tip on the coupon tab does not switch and shows it once.
    showPanel(tip("coupon"));
    EXPECT_EQ(*m_log, (std::vector<std::string> { "coupon.show", "coupon.sub1" }));
    m_log->clear();
    // Only the first of these two shows carries a tip. The plain one asks for sub-page 0 again
    // because the type of the last tip is kept, not cleared once used.
    showPanel(tip("remission"));
    showPanel();
    EXPECT_EQ(*m_log, (std::vector<std::string> { "coupon.show", "coupon.sub0", "coupon.show", "coupon.sub0" }));
    EXPECT_EQ(m_shows, std::vector<bool> { false });
}

TEST_F(HVMainPageViewTest, TappingTabsSwitchesPagesAndPostsShowOnlyForTheChatTab)
{
    auto main = openMainPage();
    auto& bar = *main->segmentView();
    ASSERT_TRUE(ui::Automation::tap(*bar.buttonAtIndex(1)));
    EXPECT_EQ(main->showView(), main->gift());
    const ui::Rect chatFrame = main->chat()->frame();
    EXPECT_EQ(main->gift()->frame(), chatFrame);
    EXPECT_TRUE(main->chat()->isHidden());
    ASSERT_TRUE(ui::Automation::tap(*bar.buttonAtIndex(1)));
    ASSERT_TRUE(ui::Automation::tap(*bar.buttonAtIndex(3)));
    EXPECT_TRUE(std::dynamic_pointer_cast<HVUserPageView>(main->showView()));
    ASSERT_TRUE(ui::Automation::tap(*bar.buttonAtIndex(0)));
    EXPECT_EQ(m_shows, (std::vector<bool> { false, false, true }));
    EXPECT_EQ(*m_log, (std::vector<std::string> { "chat.load", "chat.dismiss", "gift.load", "gift.show",
                          "gift.dismiss", "chat.show" }));
    EXPECT_EQ(main->currentSegmentIndex(), 0);
    EXPECT_TRUE(bar.buttonAtIndex(0)->isSelected());
    EXPECT_FALSE(bar.buttonAtIndex(3)->isSelected());
    // A tab page is made once and kept.
    EXPECT_EQ(std::count(m_log->begin(), m_log->end(), "gift.load"), 1);
}

TEST_F(HVMainPageViewTest, TheUnreadCountDrivesTheChatBadge)
{
    struct Row {
        nlohmann::json userInfo;
        std::optional<std::string> badge; // none: hidden
    };
    const Row rows[] = {
        { { { "unReadCount", 0 } }, std::nullopt },
        { { { "unReadCount", -1 } }, std::nullopt },
        { nlohmann::json::object(), std::nullopt },
        { { { "unReadCount", 7 } }, "7" },
        { { { "unReadCount", 99 } }, "99" },
        { { { "unReadCount", 100 } }, "99+" },
        { { { "unReadCount", 12345 } }, "99+" },
    };
    auto main = openMainPage();
    ASSERT_TRUE(ui::Automation::tap(*main->segmentView()->buttonAtIndex(1)));
    auto chatTabButton = main->segmentView()->buttonAtIndex(0);
    ui::Button& chatTab = *chatTabButton;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.userInfo.dump());
        // A visible badge with an old text is put on before each post, so a hidden result must
        // come from the post and not from the row before.
        chatTab.setBadge(ui::Badge { "old", {}, false });
        HVNotification::postNotificationName(HVNotification_chatView_unReadCount, {}, row.userInfo);
        ASSERT_TRUE(chatTab.badge());
        EXPECT_EQ(chatTab.badge()->hidden, !row.badge);
        if (row.badge) {
            EXPECT_EQ(chatTab.badge()->text, *row.badge);
            EXPECT_EQ(chatTab.badge()->offset, ui::Point(dp(-18), dp(30)));
        }
    }
    // Any count while the chat tab is on show hides the badge.
    ASSERT_TRUE(ui::Automation::tap(chatTab));
    HVNotification::postNotificationName(HVNotification_chatView_unReadCount, {}, { { "unReadCount", 5 } });
    EXPECT_TRUE(chatTab.badge()->hidden);
    // A tab outside the bar is ignored.
    main->segmentView()->setBage("5", 5);
    main->segmentView()->setBage("5", -1);
    for (int64_t index = 1; index < 4; ++index)
        EXPECT_FALSE(main->segmentView()->buttonAtIndex(index)->badge());
}

// The strip takes 52 points on the side of the screen edge and the page the other 323, both in the
// main page's own coordinates. After the flip the strip starts at 375 - 52 = 323 and the page at
// 0; the maxX of 844 shows that the main page itself now reaches the right edge of the screen.
TEST_F(HVMainPageViewTest, TheTabStripLiesOnTheScreenEdgeSideOrAtTheBottom)
{
    // Landscape 844 × 390: the panel is dp(360) = 375 wide and 390 high.
    auto main = openMainPage();
    EXPECT_EQ(main->segmentView()->frame(), ui::Rect(0, 0, 52, 390));
    EXPECT_EQ(main->showView()->frame(), ui::Rect(52, 0, 375 - 52, 390));
    m_controller->arrowButtonEvent();
    settle(1s);
    m_panel->layoutIfNeeded();
    EXPECT_EQ(main->segmentView()->frame(), ui::Rect(375 - 52, 0, 52, 390));
    EXPECT_EQ(main->showView()->frame(), ui::Rect(0, 0, 375 - 52, 390));
    EXPECT_EQ(main->frame().maxX(), 844);
}

// The panel is 548.6 high here, so the strip of 42 starts at 506.6, which is also the height left
// for the page. A button gets a quarter of the width, 81.75.
TEST_F(HVMainPageViewTest, APortraitGameHasTheStripUnderThePage)
{
    // Portrait 390 × 844: the panel is 390 - dp(60) = 327 wide, 0.65 × 844 high.
    auto main = openMainPage({ 390, 844 }, 2);
    const double height = 0.65 * 844;
    EXPECT_EQ(main->segmentView()->axis(), ui::LayoutAxis::Horizontal);
    EXPECT_EQ(main->segmentView()->frame(), ui::Rect(0, height - 42, 327, 42));
    EXPECT_EQ(main->showView()->frame(), ui::Rect(0, 0, 327, height - 42));
    // The buttons share the strip.
    EXPECT_DOUBLE_EQ(main->segmentView()->buttonAtIndex(3)->frame().width(), 327.0 / 4);
}

} // namespace
