/*
 * Checks how the SDK sends a player to the companion app: the deep links it builds, the download
 * offer when the app is absent, the browser page for web downloads and the screen chosen for month
 * card members. Each test calls HVRouteHelper directly and reads the outcome from the URLs the
 * shared application recorded, the text on screen or the presented controller. That record
 * outlives a test, so the fixture notes its length at the end of SetUp and reports only later
 * entries. A last test covers the plain sub-page base class without the fixture.
 */
#include "FloatingBallTestSupport.h"

#include "platform/core/HVChannerHelper.h"
#include "platform/usercenter/HVMainSubPageBaseView.h"
#include "platform/usercenter/HVRouteHelper.h"

#include "os/ui/SafariViewController.h"

namespace platformtest {
namespace {

using namespace std::chrono_literals;

// Shared by the test that must not see the prompt and the one that must, so both look for the same
// text.
const char* const kMissingAppMessage = "由于检测到你未下载Pellin手游盒子，请先下载盒子";

// Game 1001 with the companion app installed unless a test says otherwise;
// every URL the SDK opens is kept by the application.
class HVRouteHelperTest : public FloatingBallFixture {
protected:
    void SetUp() override
    {
        FloatingBallFixture::SetUp();
        // The id shows up twice in each link: as gameId=1001 and at the end of
        // hovanesdk.callscheme1001.
        HVConfigure::setGameId("1001");
        openPanel({ 390, 844 }, 2);
        ui::Application::shared().setInstalledSchemes({ "BoxPellin" });
        // Taken last, so a URL opened while the panel was being set up is not counted.
        m_openedBefore = ui::Application::shared().openURLRequests().size();
    }
    // The schemes and the settings override belong to shared objects and would carry over into the
    // next test. The controller is checked for null because gtest runs TearDown even after a SetUp
    // that failed.
    void TearDown() override
    {
        ui::Application::shared().setInstalledSchemes({});
        foundation::Settings::shared().setOverride("platform.gameBoxScreens", nullptr);
        if (m_controller && m_controller->presentedViewController())
            m_controller->presentedViewController()->dismissViewController(false);
        FloatingBallFixture::TearDown();
    }

    // The URLs opened since the test began.
    std::vector<std::string> opened() const
    {
        // Lists each request, whether or not the application could open it, so an empty result
        // means that the SDK did not even try.
        std::vector<std::string> urls;
        const auto requests = ui::Application::shared().openURLRequests();
        for (size_t i = m_openedBefore; i < requests.size(); ++i)
            urls.push_back(requests[i].url);
        return urls;
    }

    size_t m_openedBefore = 0;
};

TEST_F(HVRouteHelperTest, AJumpOpensTheDeepLinkAsTheCompanionAppReadsIt)
{
    const std::string base = "BoxPellin://callBoxApp?coulmn=";
    // An absent optional differs from an empty one: without vcName the link says vcname=(null),
    // without params the field is left out, while an empty object still gives params=%7B%7D. The
    // JSON is ordered because the whole URL is compared and its keys have to keep their order.
    struct Row {
        const char* name;
        int64_t column;
        std::optional<std::string> vcName;
        std::optional<nlohmann::ordered_json> params;
        HVGameBoxLogin login;
        std::string url;
    };
    const Row rows[] = {
        { "a player group", 1, "J", nlohmann::ordered_json { { "groupId", "@USER#42" } }, HVGameBoxLogin::Needed,
            base + "1&vcname=J&gameId=1001&gameScheme=hovanesdk.callscheme1001"
                   "&params=%7B%22groupId%22:%22@USER%2342%22%7D&needLogin=1" },
        // A value from a chat message cannot add or override a field.
        { "a value with link fields", 1, "J", nlohmann::ordered_json { { "groupId", "1&needLogin=0" } },
            HVGameBoxLogin::Needed,
            base + "1&vcname=J&gameId=1001&gameScheme=hovanesdk.callscheme1001"
                   "&params=%7B%22groupId%22:%221%26needLogin%3D0%22%7D&needLogin=1" },
        { "numbers stay numbers, ':' '/' '?' stay", 0, "G",
            nlohmann::ordered_json { { "gid", 1001 }, { "url", "http://a/b?c" }, { "type", 0 } }, HVGameBoxLogin::NotNeeded,
            base + "0&vcname=G&gameId=1001&gameScheme=hovanesdk.callscheme1001"
                   "&params=%7B%22gid%22:1001,%22url%22:%22http://a/b?c%22,%22type%22:0%7D&needLogin=0" },
        { "no params, no screen", 2, std::nullopt, std::nullopt, HVGameBoxLogin::NotNeeded,
            base + "2&vcname=(null)&gameId=1001&gameScheme=hovanesdk.callscheme1001&needLogin=0" },
        { "empty params", 4, "F", nlohmann::ordered_json::object(), HVGameBoxLogin::Needed,
            base + "4&vcname=F&gameId=1001&gameScheme=hovanesdk.callscheme1001&params=%7B%7D&needLogin=1" },
    };
    // In the params, braces, quotes, "#", "&" and "=" are escaped, while ":", ",", "@", "/" and
    // "?" stay. So "@USER#42" becomes @USER%2342, and "1&needLogin=0" becomes 1%26needLogin%3D0,
    // which leaves the real needLogin at the end as the only one.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The list grows from row to row; comparing with before + 1 ties one new URL to each jump.
        const size_t before = opened().size();
        HVRouteHelper::jumpRouteCoulmn(row.column, row.vcName, row.params, row.login);
        settle(1s);
        ASSERT_EQ(opened().size(), before + 1);
        EXPECT_EQ(opened().back(), row.url);
    }
    EXPECT_FALSE(ui::Automation::isTextShown(kMissingAppMessage));
}

TEST_F(HVRouteHelperTest, WithoutTheAppAJumpOffersTheDownloadAndOpensNothing)
{
    // Takes back the scheme that SetUp installed.
    ui::Application::shared().setInstalledSchemes({});
    setReply("v1/Toolbox/downBox", { { "downUrl", "itms-services://?action=download-manifest&url=https://d/m.plist" } });
    EXPECT_FALSE(HVRouteHelper::isInstallGameBox());
    HVRouteHelper::jumpRouteCoulmn(1, "J", nlohmann::ordered_json { { "groupId", "7" } }, HVGameBoxLogin::Needed);
    settle(1s);
    EXPECT_TRUE(ui::Automation::isTextShown(kMissingAppMessage));
    EXPECT_TRUE(opened().empty());

    // "立即下载" fetches the app's link (for this channel) and hands an
    // enterprise install to the system as it came; the jump is not redone.
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "立即下载" }));
    // The link has to come from the server first, so the URL does not appear at once after the
    // tap.
    ASSERT_TRUE(waitFor([&] { return !opened().empty(); }));
    EXPECT_EQ(opened(), (std::vector<std::string> { "itms-services://?action=download-manifest&url=https://d/m.plist" }));
    const auto requests = requestsTo("v1/Toolbox/downBox");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["parameters"], (nlohmann::ordered_json { { "cpsName", HVConfigure::chanelName() } }));

    // A caller's own message.
    settle(1s);
    // Still answers false, but the prompt shows the text passed in.
    EXPECT_FALSE(HVRouteHelper::isInstallGameBoxWithAlertMessage("先装盒子"));
    settle(1s);
    EXPECT_TRUE(ui::Automation::isTextShown("先装盒子"));
}

TEST_F(HVRouteHelperTest, AWebDownloadLinkOpensInTheInAppBrowserWithTheDeviceModel)
{
    // The expected links append the model just as the helper returns it.
    const std::string model = HVChannerHelper::deviceModel();
    struct Row {
        const char* downUrl;
        std::string link;
    };
    // Escapes in the link are kept; a link with a query gets one more field.
    const Row rows[] = {
        { "https://d/x?a=1%20b", "https://d/x?a=1%20b&deviceModel=" + model },
        { "http://d/box app", "http://d/box%20app?deviceModel=" + model },
        { "itms-services://?action=download-manifest", "itms-services://?action=download-manifest" },
        { "market://details?id=box", "market://details?id=box" },
    };
    // Only http and https links gain deviceModel, joined by "&" after a query and by "?"
    // otherwise. A raw space becomes %20, yet an existing %20 does not turn into %2520. The other
    // schemes come back unchanged, even when they have a query.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.downUrl);
        EXPECT_EQ(HVRouteHelper::downloadLinkWithURL(row.downUrl), row.link);
    }

    setReply("v1/Toolbox/downBox", { { "downUrl", "https://d/x?a=1%20b" } });
    HVRouteHelper::downloadGameBox();
    ASSERT_TRUE(waitFor([&] { return m_controller->presentedViewController() != nullptr; }));
    auto browser = std::dynamic_pointer_cast<ui::SafariViewController>(m_controller->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->url(), "https://d/x?a=1%20b&deviceModel=" + model);
    // The page was shown inside the app, so nothing may have been handed to the system as well.
    EXPECT_TRUE(opened().empty());
}

TEST_F(HVRouteHelperTest, TheMonthCardPromptRoutesMembersAndOthersToTheirScreen)
{
    // Fixed names keep the expected links independent of the shipped settings.
    foundation::Settings::shared().setOverride("platform.gameBoxScreens",
        nlohmann::json { { "privilege", "VipPrivilege" }, { "monthCard", "MonthCard" } });
    const auto user = HVGlobal::global().userInfo();
    struct Row {
        const char* name;
        std::string expiry;
        const char* screen;
    };
    // An empty expiry counts as no membership and leads to the monthCard screen; the other one
    // counts as a membership and leads to privilege.
    const Row rows[] = { { "not a member", "", "MonthCard" }, { "a member", "4102444800", "VipPrivilege" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        user->vip_expiry_time = row.expiry;
        HVRouteHelper::jumpMonthCardPage();
        settle(1s);
        EXPECT_TRUE(ui::Automation::isTextShown("此礼包为月卡会员专属礼包，是否立即开通会员？"));
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "立即开通" }));
        ASSERT_FALSE(opened().empty());
        // The last entry is compared, since the second row finds the first row's URL still in the
        // list. The two screens differ, so a stale entry cannot match.
        EXPECT_EQ(opened().back(),
            std::string("BoxPellin://callBoxApp?coulmn=4&vcname=") + row.screen
                + "&gameId=1001&gameScheme=hovanesdk.callscheme1001&needLogin=0");
        // Gives the prompt time to go, as the next row looks for the same text.
        settle(1s);
    }
    // The shipped settings name a screen for each target.
    foundation::Settings::shared().setOverride("platform.gameBoxScreens", nullptr);
    // Checks only that a screen is set for each target, not which one.
    for (const char* target : { "giftList", "discountCouponList", "voucherList", "tradeList", "momentVideo",
             "tradeDetail", "joinGroup", "chooseGame", "feedback", "accountCancellation", "privilege", "monthCard" })
        EXPECT_TRUE(HVRouteHelper::gameBoxScreen(target)) << target;
}

// Needs no panel or controller: the page is built on the stack and its hooks are called by hand.
// The index is still 0 after all three hooks, and after 1 and then 3 it is 3.
TEST(HVMainSubPageBaseViewTest, ThePlainPageIgnoresItsHooksAndKeepsTheLastSubPageAskedFor)
{
    HVMainSubPageBaseView page;
    page.pageDidLoad();
    page.pageDidShow();
    page.pageDidDismiss();
    EXPECT_EQ(page.subPageIndex(), 0);
    page.selectedAtSubPageIndex(1);
    page.selectedAtSubPageIndex(3);
    EXPECT_EQ(page.subPageIndex(), 3);
}

} // namespace
} // namespace platformtest
