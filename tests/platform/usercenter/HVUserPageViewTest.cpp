/*
 * Exercises the user tab of the main page: the grid of tiles, the balances, the avatar frame, the
 * account switch and the trade banner. The fixture puts a user in game, installs named marker
 * pages for the routes and counts sign-outs, then opens the tab by a real tap. Showing the panel
 * again is simulated by posting the notification, upon which the tab asks for the balances and
 * rebuilds its grid. User info, switches, routes, installed schemes and settings are shared by the
 * whole process, so they are set before the action that reads them. Small pages built outside the
 * panel cover label and layout rules that need no navigation.
 */
#include "../login/LoginRoadTestSupport.h"

#include "platform/core/HVLogManager.h"
#include "platform/core/HVLoginRoute.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVNotificationNames.h"
#include "platform/core/HVPageRoute.h"
#include "platform/core/HVUserInfo.h"
#include "platform/usercenter/HVGameListView.h"
#include "platform/usercenter/HVMainPageView.h"
#include "platform/usercenter/HVRouteHelper.h"
#include "platform/usercenter/HVUserNoticeView.h"
#include "platform/usercenter/HVUserPageCell.h"
#include "platform/usercenter/HVUserPageCellData.h"
#include "platform/usercenter/HVUserPageView.h"

#include "os/foundation/SystemLog.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/ImageView.h"
#include "os/ui/Label.h"
#include "os/ui/SafariViewController.h"

#include <algorithm>

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

// A page a route hands out, known by its name.
class UserPageRoutedPage : public HVBaseView {
public:
    explicit UserPageRoutedPage(std::string name)
        : m_name(std::move(name))
    {
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

// The main page as the panel's root with user "u1" (a phone number as user
// name) in game; the user tab is opened by a tap, as a player would.
class HVUserPageViewTest : public LoginRoadTest {
protected:
    void SetUp() override
    {
        LoginRoadTest::SetUp();
        auto user = std::make_shared<HVUserInfo>();
        user->userId = "u1";
        user->username = "13800138000";
        user->ptb = "5";
        user->djq = "1.5";
        HVGlobal::global().setUserInfo(user);
        HVGlobal::global().setLoginState(HVLoginStateInGame);
        const std::pair<HVPageName, const char*> routes[] = { { HVPageName::AccountManagement, "account" },
            { HVPageName::RealNameForm, "realname-form" }, { HVPageName::RealNameStatus, "realname-status" },
            { HVPageName::Setting, "settings" } };
        // The text is copied into a string owned by the factory, which runs only when a tile or
        // button is tapped, long after this loop.
        for (const auto& [name, text] : routes)
            HVPageRoute::install(name, [text = std::string(text)] { return std::make_shared<UserPageRoutedPage>(text); });
        // The callback only counts, so a test can tell no sign-out from one or several. It
        // captures the fixture and must be removed before the fixture goes away, which TearDown
        // does first.
        HVLoginRoute::installSignout([this] { ++signouts; });
    }
    void TearDown() override
    {
        HVLoginRoute::installSignout(nullptr);
        HVPageRoute::reset();
        ui::Application::shared().setInstalledSchemes({});
        // A test that stops at a failed assertion can leave the browser presented. It is dismissed
        // without animation while the controller still exists; the null check covers a setup that
        // did not get that far.
        if (controller && controller->presentedViewController())
            controller->presentedViewController()->dismissViewController(false);
        // Gives up the fixture's own hold on the main page before the base fixture takes down the
        // panel that showed it.
        main.reset();
        LoginRoadTest::TearDown();
    }

    // Wraps the balances in an accepted reply. The data is passed through as given, so a test may
    // leave a balance out to see what a missing one does.
    static nlohmann::json money(const nlohmann::json& data)
    {
        return { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", data } } } };
    }

    // The user tab, opened by a tap on its button, with the first balance
    // reply arrived.
    std::shared_ptr<HVUserPageView> openUserTab(size_t requestsBefore = 0)
    {
        // A fresh main page for each opening. It is laid out before the tap so that the tab's
        // button has a place to be hit, and again afterwards for the tab's content.
        main = std::make_shared<HVMainPageView>();
        controller->setRootView(main, false);
        panel->layoutIfNeeded();
        if (!ui::Automation::tap(*main->segmentView()->buttonAtIndex(3)))
            return nullptr;
        panel->layoutIfNeeded();
        // Waits for one request more than the caller says were sent before. The count shows that a
        // request went out, not that its reply was handled, which is why a short settle follows.
        if (!waitForRequests("v1/Pay/getMoney", requestsBefore + 1))
            return nullptr;
        settle(100ms);
        // Null if the tap brought up some other tab, so callers assert the result.
        return std::dynamic_pointer_cast<HVUserPageView>(main->showView());
    }
    // Shows the panel again on the tab, as the floating ball's tap does.
    bool showAgain(HVUserPageView&, size_t requests)
    {
        // The second parameter is the total number of balance requests expected, with the one from
        // opening the tab included: 2 for the first time the panel is shown again.
        HVNotification::postNotificationName(HVNotification_userInterface_show);
        if (!waitForRequests("v1/Pay/getMoney", requests))
            return false;
        settle(100ms);
        panel->layoutIfNeeded();
        return true;
    }

    static std::vector<std::string> titles(HVUserPageView& page)
    {
        std::vector<std::string> found;
        for (const auto& data : page.dataSource())
            found.push_back(data->title);
        return found;
    }
    // Lays out first so that tiles changed by the last showing are up to date. The result is null
    // when the grid has no such item, which the test of the empty grid relies on.
    std::shared_ptr<HVUserPageCell> cell(HVUserPageView& page, size_t item)
    {
        panel->layoutIfNeeded();
        return std::dynamic_pointer_cast<HVUserPageCell>(page.collectionView()->cellForItemAtIndexPath({ 0, item }));
    }
    bool toastShown(const std::string& text) const
    {
        const auto shown = panelToasts();
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }
    static bool tapText(const std::string& text)
    {
        return ui::Automation::tap(ui::ViewQuery { ui::ViewQuery::By::Text, text });
    }
    // An empty name means that the top view is not one of the marker pages, so a comparison with a
    // route's text fails without touching a null pointer.
    std::string topName() const
    {
        auto page = std::dynamic_pointer_cast<UserPageRoutedPage>(controller->topView());
        return page ? page->name() : std::string();
    }
    // Changes the switches but not a grid already on screen: tests call it before opening the tab,
    // or follow it with showAgain, before they read the tiles.
    void setSwitches(const std::function<void(HVFeature&)>& change)
    {
        auto feature = HVFeature::feature();
        change(*feature);
        HVFeatureSettingHelper::defaultFeature().setFeature(feature);
    }

    std::shared_ptr<HVMainPageView> main;
    int signouts = 0;
};

TEST_F(HVUserPageViewTest, TheGridFollowsTheSwitchesAtEachShowing)
{
    service->loadScenario({ { "replies", { { "v1/Pay/getMoney", { money({ { "ptb", "1" }, { "djq", "1" } }) } } } } });
    auto page = openUserTab();
    ASSERT_TRUE(page);
    EXPECT_EQ(titles(*page),
        (std::vector<std::string> { "小号管理", "打开盒子", "实名认证", "活动公告", "更多游戏" }));
    auto first = cell(*page, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->titleLabel()->text(), "小号管理");
    // Three tiles to a row.
    auto fourth = cell(*page, 3);
    ASSERT_TRUE(fourth);
    // Item 3 is the first of the second row: it lies below the first tile and starts at the same
    // left edge.
    EXPECT_GT(fourth->frame().minY(), first->frame().maxY());
    EXPECT_EQ(fourth->frame().minX(), first->frame().minX());

    setSwitches([](HVFeature& feature) { feature.continuousClick = true; });
    ASSERT_TRUE(showAgain(*page, 2));
    EXPECT_EQ(titles(*page),
        (std::vector<std::string> { "小号管理", "连点器", "打开盒子", "实名认证", "活动公告", "更多游戏" }));
    // The new tile goes in second place, between account management and the box, and is not
    // appended at the end. Its type is checked as well as its title.
    EXPECT_EQ(page->dataSource()[1]->cellType, HVUserPageCellData::kContinuousClick);

    setSwitches([](HVFeature& feature) {
        // Pointers to members let one loop turn off all eleven switches named here. A tile that
        // depended on a switch left out of the list would remain and fail the check for an empty
        // grid below.
        for (bool HVFeature::*flag : { &HVFeature::service, &HVFeature::bindMobile, &HVFeature::changePassword,
                 &HVFeature::moreGame, &HVFeature::openApp, &HVFeature::RealName, &HVFeature::activityNotice,
                 &HVFeature::altAccountManage, &HVFeature::continuousClick, &HVFeature::altAccountRecovery,
                 &HVFeature::altAccountSell })
            feature.*flag = false;
    });
    ASSERT_TRUE(showAgain(*page, 3));
    EXPECT_TRUE(page->dataSource().empty());
    EXPECT_FALSE(cell(*page, 0));
    // The header, the capsule and the banner stay.
    EXPECT_FALSE(page->tradeBanner()->isHidden());
    // A button has a window only while it is part of a shown view tree, so this proves more than
    // that the object still exists.
    EXPECT_TRUE(page->switchButton()->window());
}

TEST_F(HVUserPageViewTest, EveryShowingAsksForTheBalancesAndKeepsANegativeOne)
{
    // Each reply changes something on show, so the test knows it arrived.
    service->loadScenario({ { "replies",
        { { "v1/Pay/getMoney",
            { money({ { "ptb", "12" }, { "djq", "3.5" } }), money({ { "ptb", "-1" }, { "djq", "4" } }),
                money({ { "ptb", "7" }, { "djq", "-0.5" } }), money({ { "ptb", "0" } }),
                { { "json", { { "code", 500 }, { "msg", "服务器忙" } } } } } } } } });
    auto page = openUserTab();
    ASSERT_TRUE(page);
    // The user name is a phone number, so its middle four digits are masked: 13800138000 keeps 138
    // and 8000.
    EXPECT_EQ(page->accountLabel()->text(), "138****8000");
    // Each balance line begins with a picture inside the text, which reads back as this one
    // character, followed by two spaces.
    const std::string icon = ui::AttributedString::kAttachmentCharacter;
    // Compares both lines in full, so a reply that wrongly changed the other balance would be
    // noticed too.
    auto shows = [&](const std::string& ptb, const std::string& djq) {
        return page->ptbLabel()->text() == icon + "  平台币：" + ptb && page->couponLabel()->text() == icon + "  代金券：" + djq;
    };
    // Posts a single showing and then polls for its visible effect. Counting requests would not do
    // here, as a request is counted before its reply has changed the labels.
    auto showUntil = [&](const std::function<bool()>& done) {
        HVNotification::postNotificationName(HVNotification_userInterface_show);
        return waitFor([&] {
            settle(10ms);
            return done();
        });
    };
    ASSERT_TRUE(waitFor([&] {
        settle(10ms);
        return shows("12", "3.5");
    }));
    const auto request = requestsTo("v1/Pay/getMoney").at(0)["parameters"];
    EXPECT_EQ(request["userId"], "u1");
    EXPECT_EQ(request["gameId"], "123");

    // A negative balance keeps the old one; the other is taken.
    ASSERT_TRUE(showUntil([&] { return shows("12", "4"); }));
    // The third reply is the mirror of the second. After -1 and 4 the lines read 12 and 4; now 7
    // is taken, and -0.5 leaves the 4 standing.
    ASSERT_TRUE(showUntil([&] { return shows("7", "4"); }));
    // A missing balance clears it; a zero one is taken.
    ASSERT_TRUE(showUntil([&] { return shows("0", ""); }));
    // The stored user loses the balance as well, not just the label, so a later redraw does not
    // bring the old 4 back.
    EXPECT_EQ(HVGlobal::global().userInfo()->djq, "");
    // A refused request keeps the balances and redraws them.
    ASSERT_TRUE(showUntil([&] { return toastShown("服务器忙"); }));
    // The balances are already 0 and empty, so only the toast can tell that the refusal arrived;
    // the lines are compared once it has.
    EXPECT_TRUE(shows("0", ""));
    // One request from opening the tab and one for each of the four showings: none is skipped and
    // none is sent twice.
    EXPECT_EQ(requestsTo("v1/Pay/getMoney").size(), 5u);
}

TEST_F(HVUserPageViewTest, AMonthCardMemberWearsTheFrameAroundASmallerAvatar)
{
    // The radius is half the avatar's side in each case, which makes the picture a circle at both
    // sizes. An empty expiry must count as no card, just like one in the past.
    const struct {
        const char* expiry;
        bool framed;
        double avatar;
        double radius;
    } rows[] = {
        { "4102444800", true, dp(35), dp(35) / 2 }, // 2100
        { "1600000000", false, dp(60), dp(30) },   // 2020, expired
        { "", false, dp(60), dp(30) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.expiry);
        HVGlobal::global().userInfo()->vip_expiry_time = row.expiry;
        // This page is never pushed, so the steps a controller would see to are done by hand: a
        // frame, pageDidLoad, then a layout. The user's expiry has to be set before them.
        auto page = std::make_shared<HVUserPageView>();
        page->setFrame({ 0, 0, 327, 500 });
        page->pageDidLoad();
        page->layoutIfNeeded();
        EXPECT_EQ(page->avatarBoxImageView()->isHidden(), !row.framed);
        // The frame keeps its place and size even while hidden; the avatar alone changes with the
        // card.
        EXPECT_EQ(page->avatarBoxImageView()->frame(), ui::Rect(dp(20), dp(20), dp(60), dp(60)));
        const ui::Rect avatar = page->avatarImageView()->frame();
        EXPECT_EQ(avatar.size, ui::Size(row.avatar, row.avatar));
        // Both avatar sizes share the frame's centre, so the smaller one sits in its middle and
        // not in its corner.
        EXPECT_DOUBLE_EQ(avatar.midX(), dp(20) + dp(60) / 2);
        EXPECT_DOUBLE_EQ(page->avatarImageView()->cornerRadius(), row.radius);
        // The balance lines stand right of the frame, the name above them.
        EXPECT_EQ(page->ptbLabel()->frame().minX(), dp(20) + dp(60) + dp(10));
        EXPECT_LT(page->accountLabel()->frame().maxY(), page->ptbLabel()->frame().minY());
        EXPECT_GT(page->couponLabel()->frame().minY(), page->ptbLabel()->frame().maxY());
    }
}

TEST_F(HVUserPageViewTest, AnOtherUserNameIsShownAsItIsAndNoUserSendsNothing)
{
    // Only the first name is masked. The second has eleven digits but does not begin with 1, the
    // third begins with 1 but has ten digits, and the last is no number at all.
    const std::pair<const char*, const char*> names[] = { { "13800138000", "138****8000" },
        { "23800138000", "23800138000" }, { "1380013800", "1380013800" }, { "player_one", "player_one" } };
    for (const auto& [name, shown] : names) {
        HVGlobal::global().userInfo()->username = name;
        HVUserPageView page;
        page.comfigureLabel();
        EXPECT_EQ(page.accountLabel()->text(), shown) << name;
    }
    HVGlobal::global().setUserInfo(nullptr);
    HVUserPageView page;
    bool ended = false;
    page.sendCheckPersonalAssetRequestWithHandler([&] { ended = true; });
    // The handler must run even though nothing is sent, and before the call returns, since no
    // settling comes in between. A caller that continues in the handler would otherwise be left
    // waiting.
    EXPECT_TRUE(ended);
    // Leaves time for a request that might be sent late, so the empty list below means that none
    // was sent at all.
    settle(100ms);
    EXPECT_TRUE(requestsTo("v1/Pay/getMoney").empty());
}

TEST_F(HVUserPageViewTest, TheSwitchAlertSignsOutOnlyOnConfirm)
{
    service->loadScenario({ { "replies", { { "v1/Pay/getMoney", { money({ { "ptb", "1" }, { "djq", "1" } }) } } } } });
    auto page = openUserTab();
    ASSERT_TRUE(page);
    ASSERT_TRUE(ui::Automation::tap(*page->switchButton()));
    settle(500ms);
    ASSERT_TRUE(ui::Automation::isTextShown("您确定要立即切换登录账号吗？"));
    ASSERT_TRUE(tapText("继续玩"));
    settle(500ms);
    EXPECT_FALSE(ui::Automation::isTextShown("您确定要立即切换登录账号吗？"));
    // Closing the question is not enough to pass: the count shows that declining did not sign out
    // behind it. The same button is then tapped again, so declining must not use it up.
    EXPECT_EQ(signouts, 0);
    ASSERT_TRUE(ui::Automation::tap(*page->switchButton()));
    settle(500ms);
    ASSERT_TRUE(tapText("确定"));
    settle(500ms);
    EXPECT_EQ(signouts, 1);
    EXPECT_FALSE(ui::Automation::isTextShown("您确定要立即切换登录账号吗？"));
}

TEST_F(HVUserPageViewTest, TheTradeBannerRoutesIntoTheAppOrOpensTheWebTradePageWithTheToken)
{
    service->loadScenario({ { "replies", { { "v1/Pay/getMoney", { money({ { "ptb", "1" }, { "djq", "1" } }) } } } } });
    // Gives the app's trade screen the name that the expected route below is built from. The
    // browser half of the test does not depend on it.
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", { { "tradeList", "TradeListVC" } });
    // The web host's site: its scheme is https unless the settings name one.
    foundation::Settings::shared().setOverride("platform.webScheme", "");
    foundation::Settings::shared().setOverride("platform.webHost", "pages.example:8443");
    auto page = openUserTab();
    ASSERT_TRUE(page);
    // No app scheme is installed at this point, so the banner falls back to the web page in a
    // browser.
    ASSERT_TRUE(ui::Automation::tap(*page->tradeBanner()));
    settle(500ms);
    auto browser = std::dynamic_pointer_cast<ui::SafariViewController>(controller->presentedViewController());
    ASSERT_TRUE(browser);
    // Worked out again from the same user id, so equal tokens in the comparisons below also show
    // that the token does not change from call to call.
    const std::string token = HVNetworkHelper::pageToken("u1");
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(browser->url(), "https://pages.example:8443/Wap/Trade/index?gameId=123&sdkUserId=" + token);
    foundation::Settings::shared().setOverride("platform.webScheme", "http");
    // Asked of the helper directly, without another tap. The changed scheme shows up at once, so
    // the setting is read on each call and not kept from the first.
    EXPECT_EQ(HVNetworkHelper::tradeListUrl("u1"), "http://pages.example:8443/Wap/Trade/index?gameId=123&sdkUserId=" + token);
    // The fixture's own TearDown does not touch these settings, so the test gives them up as soon
    // as the web addresses have been compared.
    foundation::Settings::shared().setOverride("platform.webScheme", nullptr);
    foundation::Settings::shared().setOverride("platform.webHost", nullptr);
    // The address identifies the user by the token alone; the plain user id must not appear
    // anywhere in it.
    EXPECT_EQ(browser->url().find("u1"), std::string::npos);
    // Dismissed before the second half, so the final check for a presented controller speaks only
    // of the tap made with the app installed.
    browser->dismissViewController(false);

    ui::Application::shared().setInstalledSchemes({ "BoxPellin" });
    // The application object is shared and keeps earlier requests, so the test compares against
    // the count from before the tap.
    const size_t opened = ui::Application::shared().openURLRequests().size();
    ASSERT_TRUE(ui::Automation::tap(*page->tradeBanner()));
    settle(500ms);
    const auto requests = ui::Application::shared().openURLRequests();
    ASSERT_EQ(requests.size(), opened + 1);
    // The expected address comes from the route helper itself. What is checked is therefore the
    // banner's choice of screen, game id and login need, not the way an address is encoded.
    EXPECT_EQ(requests.back().url,
        HVRouteHelper::routeUrl(0, std::string("TradeListVC"), nlohmann::ordered_json { { "gameId", "123" } },
            HVGameBoxLogin::NotNeeded));
    EXPECT_FALSE(controller->presentedViewController());
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", nullptr);
}

TEST_F(HVUserPageViewTest, GridTapsOpenTheirPages)
{
    service->loadScenario({ { "replies", { { "v1/Pay/getMoney", { money({ { "ptb", "1" }, { "djq", "1" } }) } } } } });
    // Set before the tab opens, so that the touch tools' tile is already in the grid for the taps
    // further down.
    setSwitches([](HVFeature& feature) { feature.continuousClick = true; });
    auto page = openUserTab();
    ASSERT_TRUE(page);
    // Finds the tile by its title and turns the position into an item index, so the test does not
    // depend on the order of the grid. A missing title, cell or tap gives false, and the long
    // settle lets the pushed page arrive.
    auto tapItem = [&](const std::string& title) {
        const auto& data = page->dataSource();
        const auto found = std::find_if(data.begin(), data.end(), [&](const auto& item) { return item->title == title; });
        if (found == data.end())
            return false;
        auto tile = cell(*page, static_cast<size_t>(found - data.begin()));
        if (!tile || !ui::Automation::tap(*tile))
            return false;
        settle(1s);
        return true;
    };
    auto back = [&] {
        controller->popViewAnimated(false);
        settle(100ms);
    };
    ASSERT_TRUE(tapItem("小号管理"));
    EXPECT_EQ(topName(), "account");
    back();
    ASSERT_TRUE(tapItem("实名认证"));
    EXPECT_EQ(topName(), "realname-form");
    back();
    HVGlobal::global().userInfo()->isrealname = true;
    // The same tile leads elsewhere once the user has a real name. The flag is changed without
    // showing the tab again, so it has to be read at the tap.
    ASSERT_TRUE(tapItem("实名认证"));
    EXPECT_EQ(topName(), "realname-status");
    back();
    ASSERT_TRUE(tapItem("活动公告"));
    EXPECT_TRUE(topAs<HVUserNoticeView>());
    back();
    ASSERT_TRUE(tapItem("更多游戏"));
    EXPECT_TRUE(topAs<HVGameListView>());
    back();
    ASSERT_TRUE(ui::Automation::tap(*page->settingButton()));
    settle(1s);
    EXPECT_EQ(topName(), "settings");
    back();
    // Every page opened so far has been popped again, which leaves the main page as the known
    // start for the stack checks below.
    EXPECT_EQ(controller->topView(), main);

    // The touch tools give their pages through the route: nothing opens
    // while none is installed; otherwise every page the route gives is
    // pushed, the last on top, in one go.
    HVLogManager::setLogEnable(true);
    // The capture has to exist before the tap to hold its message, and logging is on only for this
    // one step.
    foundation::SystemLogCapture log;
    ASSERT_TRUE(tapItem("连点器"));
    EXPECT_EQ(controller->topView(), main);
    EXPECT_TRUE(log.contains("no pages installed for the touch tools"));
    HVLogManager::setLogEnable(false);
    for (const std::vector<std::string>& names :
        { std::vector<std::string> { "touch-home" }, std::vector<std::string> { "touch-home", "point-settings" } }) {
        // The list is captured by value because the factory stays installed after this round's
        // loop variable has gone.
        HVPageRoute::installStack(HVPageStackName::TouchTool, [names] {
            std::vector<std::shared_ptr<HVBaseView>> pages;
            for (const std::string& name : names)
                pages.push_back(std::make_shared<UserPageRoutedPage>(name));
            return pages;
        });
        const size_t before = controller->views().size();
        ASSERT_TRUE(tapItem("连点器"));
        // Counts the pages as well as naming the top one: the first round adds one page, the
        // second two. Pushing only the last page would pass the name check but not this one.
        EXPECT_EQ(controller->views().size(), before + names.size());
        EXPECT_EQ(topName(), names.back());
        // Goes straight back to the main page, because a single pop in the second round would
        // leave "touch-home" on the stack.
        controller->popToView(main, false);
        settle(100ms);
    }

    // "打开盒子" asks first; "取消" only closes the question.
    ASSERT_TRUE(tapItem("打开盒子"));
    EXPECT_TRUE(ui::Automation::isTextShown("当前操作需前往Pellin手游盒子进行，是否下载并安装？"));
    ASSERT_TRUE(tapText("取消"));
    settle(500ms);
    EXPECT_FALSE(ui::Automation::isTextShown("当前操作需前往Pellin手游盒子进行"));
    // With the app's scheme installed, the same tile offers to open the app instead of downloading
    // it. The wording is chosen at the tap, since the grid is not rebuilt in between.
    ui::Application::shared().setInstalledSchemes({ "BoxPellin" });
    const size_t opened = ui::Application::shared().openURLRequests().size();
    ASSERT_TRUE(tapItem("打开盒子"));
    EXPECT_TRUE(ui::Automation::isTextShown("当前操作需前往Pellin手游盒子进行，是否立即打开？"));
    ASSERT_TRUE(tapText("确定"));
    settle(500ms);
    // Confirming hands exactly one address to the system; the question alone must not have sent
    // any.
    EXPECT_EQ(ui::Application::shared().openURLRequests().size(), opened + 1);
}

} // namespace
