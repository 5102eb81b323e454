/*
 * Takes the web recharge page from purchase to close: a purchase with route 2 puts the page into
 * the key window, and closing it removes it at once, then asks the server for the order's state
 * and passes the outcome to app->answers. While open, the page hands payment links to other apps,
 * offers a fallback when the app is missing, and reloads after its web process ends. Further tests
 * build the page directly to check link kinds, layout and address escaping. Installed schemes,
 * screen and opened addresses live in shared objects, so tests reset them or compare with a count
 * taken before.
 */
#include "channel/pay/GoToTarvoSDKLoopUp.h"

#include "PayTestSupport.h"

#include "os/foundation/SystemLog.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/Image.h"
#include "os/ui/Screen.h"
#include "os/ui/Surface.h"
#include "os/ui/WebView.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

namespace {

using namespace paytest;
using namespace std::chrono_literals;

// The web recharge page, opened by purchases whose route is 2.
class LoopUpTest : public PayFixture {
protected:
    LoopUpTest()
        : PayFixture({ { "route", 2 } })
    {
    }
    void SetUp() override
    {
        PayFixture::SetUp();
        // No payment app counts as installed unless a test says so. The list belongs to the shared
        // application and would carry over, so TearDown clears it as well.
        ui::Application::shared().setInstalledSchemes({});
    }
    void TearDown() override
    {
        ui::Application::shared().setInstalledSchemes({});
        PayFixture::TearDown();
    }

    // Looks only at the window's direct subviews and returns the first page found, or null once
    // the page has been removed.
    std::shared_ptr<GoToTarvoSDKLoopUp> page() const
    {
        for (const auto& view : window->subviews()) {
            if (auto found = std::dynamic_pointer_cast<GoToTarvoSDKLoopUp>(view))
                return found;
        }
        return nullptr;
    }
    // Buys, and waits until the page has loaded the pay page.
    std::shared_ptr<GoToTarvoSDKLoopUp> openPage()
    {
        facade->startTarvoSDKRegcharg(purchase());
        std::shared_ptr<GoToTarvoSDKLoopUp> shown;
        // EXPECT is used because a fatal assertion cannot stand in a function that returns a
        // value. On a timeout the result may be null, so callers assert it before use.
        EXPECT_TRUE(runUntil([&] {
            shown = page();
            return shown && !shown->myViewTarvoSDK->url().empty();
        }));
        return shown;
    }
    // Counts requests to open an address, whether or not an app took them.
    size_t openedCount() const { return ui::Application::shared().openURLRequests().size(); }
    // Needs at least one request, as back() on an empty list is undefined; callers check the count
    // first.
    std::string lastOpened() const { return ui::Application::shared().openURLRequests().back().url; }
    // Moves the clock past the review delay and returns the total since the test began, not just
    // the new requests.
    size_t reviewRequestsAfterWait()
    {
        clock.advance(5s);
        settle();
        return requestsTo("TarvoSDKApiIosPraiseQuery").size();
    }
};

TEST_F(LoopUpTest, RouteTwoAsTextOrNumberOpensThePayPageOverTheKeyWindow)
{
    // The server may send the route as a number or as text, and both must lead to the web page
    // instead of the platform's own payment.
    for (const nlohmann::json& route : { nlohmann::json(2), nlohmann::json("2") }) {
        SCOPED_TRACE(route.dump());
        server.service().mergeScenario({ { "pay", { { "route", route } } } });
        auto shown = openPage();
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->frame(), ui::Rect(0, 0, 375, 667));
        EXPECT_EQ(shown->alertViewRegchargTarvoSDK->frame(), ui::Rect(0, 0, 375, 667)) << "no notch";
        // The title bar takes the top 40 points, which leaves 667 - 40 = 627 for the web view.
        EXPECT_EQ(shown->myViewTarvoSDK->frame(), ui::Rect(0, 40, 375, 627));
        EXPECT_TRUE(shown->myViewTarvoSDK->url().ends_with("/pay/page?oderid=" + shown->iapInfoTarvoSDK));
        EXPECT_EQ(shown->myViewTarvoSDK->title(), "收银台");
        EXPECT_TRUE(hovane->pays.empty()) << "the branch is not asked to pay";
        auto close = std::dynamic_pointer_cast<ui::Button>(
            ui::Automation::find({ ui::ViewQuery::By::Identifier, "TarvoSDKLoopUpClose" }));
        ASSERT_TRUE(close);
        // The button ends at 343 + 25 = 368, so it keeps 7 points from the right edge, the same as
        // from the top.
        EXPECT_EQ(close->frame(), ui::Rect(343, 7, 25, 25));
        EXPECT_TRUE(ui::Image::imageNamed("TarvoSDK.bundle/TarvoSDK_title.png")) << "drawn into the bundle";
        EXPECT_TRUE(ui::Image::imageNamed("TarvoSDK.bundle/TarvoSDK_notice_close.png"));
        // Removed so that page(), which returns the first match, finds the new page in the next
        // round.
        shown->removeFromSuperview();
    }
}

TEST_F(LoopUpTest, ThePageRisesAboveAFloatingBallOverItsTitleBarUntilItCloses)
{
    // A floating ball as the platform keeps one over the game (normal + 20),
    // dragged onto the close button, in a colour the page never shows.
    auto ball = std::make_shared<ui::Window>(ui::Rect(330, 0, 50, 50));
    // Above the normal level, so the ball would cover the page's corner if the page did not lift
    // its window.
    ball->setWindowLevel(20);
    ball->setBackgroundColor(ui::Color::rgba(0, 1, 0));
    ball->setHidden(false);
    auto shown = openPage();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(ui::Automation::isTextShown("游戏中心")) << "the title bar's title";

    const ui::Surface screen = ui::Automation::snapshotScreen();
    const double scale = ui::Screen::mainScreen().scale();
    // Where the ball lies, the title bar's orange shows beside the close
    // button, and the button's white cross in its middle.
    const ui::Color bar = screen.pixelAt(static_cast<int>(333 * scale), static_cast<int>(3 * scale));
    // The point (333, 3) lies under the ball but left of the button, which starts at 343. Were the
    // ball on top, its pure green would give red 0 and green 1.
    EXPECT_GT(bar.red, 0.9);
    EXPECT_LT(bar.green, 0.7);
    // The middle of the button: 343 + 12.5 = 355.5 and 7 + 12.5 = 19.5, in points and then scaled
    // to pixels.
    const ui::Color cross = screen.pixelAt(static_cast<int>(355.5 * scale), static_cast<int>(19.5 * scale));
    EXPECT_GT(cross.red, 0.8);
    EXPECT_GT(cross.blue, 0.8);

    // The close button takes the player's tap; the ball comes back on top.
    auto close = ui::Automation::find({ ui::ViewQuery::By::Identifier, "TarvoSDKLoopUpClose" });
    ASSERT_TRUE(close);
    ASSERT_TRUE(ui::Automation::tap(*close));
    EXPECT_FALSE(page()) << "the close button took the tap";
    // Removing the page must put the window back to its normal level, otherwise the game would
    // stay above the ball.
    EXPECT_EQ(window->windowLevel(), ui::kWindowLevelNormal);
    ASSERT_TRUE(runUntil([&] { return !app->answers.empty(); }));
    EXPECT_EQ(ui::Application::shared().windows().back(), ball);

    // With two pages shown the window stays lifted until both are gone.
    ui::Automation::advance(clock, 10s);
    auto first = openPage();
    ASSERT_TRUE(first);
    // Built from the first page's parameters instead of a second purchase, so two pages share the
    // window.
    auto second = GoToTarvoSDKLoopUp::initTarvoSDKLoopUpWithSize(first->iapParamTarvoSDK, "second", nullptr);
    second->showTarvoSDKLoopUp(nullptr);
    first->removeFromSuperview();
    // Removing the first page alone must not lower the window, as the second still needs the lift.
    EXPECT_EQ(window->windowLevel(), GoToTarvoSDKLoopUp::kLoopUpWindowLevel);
    second->removeFromSuperview();
    EXPECT_EQ(window->windowLevel(), ui::kWindowLevelNormal);
    ball->setHidden(true);
}

// The page goes at once, while the app's answer waits for the order query. The three closings
// cover an unpaid order, a paid one and a server that cannot be reached.
TEST_F(LoopUpTest, ClosingRemovesThePageAtOnceAndReportsTheOrdersState)
{
    auto shown = openPage();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, "TarvoSDKLoopUpClose" }));
    EXPECT_EQ(page(), nullptr) << "removed before the query answers";
    // Still empty straight after the tap: the answer depends on the query's reply.
    EXPECT_TRUE(app->answers.empty());
    ASSERT_TRUE(runUntil([&] { return !app->answers.empty(); }));
    EXPECT_EQ(app->answers[0], (std::pair<std::string, nlohmann::json>("fail",
        { { k("TarvoSDKcode"), "1" }, { k("TarvoSDKmsg"), k("TarvoSDKPayFail") } })));
    EXPECT_TRUE(toastShown(k("TarvoSDKPayFail")));
    EXPECT_EQ(reviewRequestsAfterWait(), 0u);

    // Paid: success, the toast and the review prompt.
    ui::Automation::advance(clock, 10s);
    shown = openPage();
    ASSERT_TRUE(shown);
    // The page's iapInfoTarvoSDK is the order number the server knows, so the query on closing
    // finds the order paid.
    ASSERT_TRUE(server.service().markOrderPaid(shown->iapInfoTarvoSDK));
    shown->closeTarvoSDKPressed();
    ASSERT_TRUE(runUntil([&] { return app->answers.size() == 2; }));
    EXPECT_EQ(app->answers[1], (std::pair<std::string, nlohmann::json>("success",
        { { k("TarvoSDKcode"), "0" }, { k("TarvoSDKmsg"), k("TarvoSDKPaySuccess") } })));
    EXPECT_TRUE(toastShown(k("TarvoSDKPaySuccess")));
    EXPECT_EQ(reviewRequestsAfterWait(), 1u);

    // Offline: the page still goes at once, and the answer is "1".
    shown = openPage();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(server.service().markOrderPaid(shown->iapInfoTarvoSDK));
    // Changed only after the page has opened, so that just the closing query fails. Although the
    // order is paid, the app then gets "1", because its state could not be learned.
    TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = "http://127.0.0.1:1/";
    shown->closeTarvoSDKPressed();
    EXPECT_EQ(page(), nullptr);
    ASSERT_TRUE(runUntil([&] { return app->answers.size() == 3; }));
    EXPECT_EQ(app->answers[2].first, "fail");
    EXPECT_EQ(app->answers[2].second[k("TarvoSDKcode")], "1");
}

TEST_F(LoopUpTest, ACloseMessageFromAPageOfAnotherOriginClosesItAndLogsTheOrigin)
{
    auto shown = openPage();
    ASSERT_TRUE(shown);
    foundation::SystemLogCapture log;
    // The cashier moved the page to another origin.
    std::string other = shown->myViewTarvoSDK->url();
    // Swaps the nine characters of the IP address for a host name. It still reaches the same
    // server, but counts as a different origin.
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    shown->myViewTarvoSDK->navigateAsPage(other);
    ASSERT_TRUE(runUntil([&] { return shown->myViewTarvoSDK->url() == other; }));
    EXPECT_TRUE(shown->myViewTarvoSDK->postScriptMessage("closeJHWebView", "close"));
    EXPECT_EQ(page(), nullptr);
    // Cuts the address before its path, leaving scheme, host and port. Only that part may be
    // logged, since the full address also carries the order number.
    const std::string origin = other.substr(0, other.find("/cs/"));
    EXPECT_TRUE(log.contains("from " + origin)) << origin;
    EXPECT_FALSE(log.contains("from " + other)) << "the address itself stays out";
    EXPECT_TRUE(runUntil([&] { return !app->answers.empty(); }));
}

TEST_F(LoopUpTest, AnEndedContentProcessReloadsThePayPage)
{
    auto shown = openPage();
    ASSERT_TRUE(shown);
    // Capturing starts after the first load, so the finished navigation awaited below can only be
    // the reload's.
    foundation::SystemLogCapture log;
    shown->myViewTarvoSDK->terminateContentProcess();
    EXPECT_TRUE(log.contains("TarvoSDK webViewWebContentProcessDidTerminate^^^^^^^"));
    ASSERT_TRUE(runUntil([&] { return log.contains("TarvoSDK didFinishNavigation^^^^^^^"); }));
    EXPECT_TRUE(shown->myViewTarvoSDK->url().ends_with("/pay/page?oderid=" + shown->iapInfoTarvoSDK));
}

TEST_F(LoopUpTest, PayAppLinksAreHandedOverAndOtherLinksFollowTheirScheme)
{
    auto shown = openPage();
    ASSERT_TRUE(shown);
    ui::WebView& web = *shown->myViewTarvoSDK;
    const std::string payPage = web.url();
    // With all payment schemes installed, links go straight to their app without the install
    // prompt.
    ui::Application::shared().setInstalledSchemes(GoToTarvoSDKLoopUp::payAppSchemes());

    struct Row {
        const char* url;
        bool handedOver;
    };
    // The last rows probe the matching: an address too short for a prefix, a foreign scheme, and
    // "weixi", one letter short. They are cancelled as well, but not handed over.
    const Row rows[] = {
        { "weixin://wap/pay?prepayid=1", true },
        { "alipays://platformapi/startapp", true },
        { "alipay://pay", true },
        { "uppay://x", true },
        { "ab:c", false },          // shorter than every prefix, not http
        { "ftp://host/file", false },
        { "weixi", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const size_t before = openedCount();
        web.navigateAsPage(row.url);
        // Gives the navigation time to take effect, so that an unchanged address afterwards shows
        // it was cancelled.
        settle();
        EXPECT_EQ(web.url(), payPage) << "cancelled: the pay page stays";
        ASSERT_EQ(openedCount(), before + (row.handedOver ? 1 : 0));
        if (row.handedOver) {
            EXPECT_EQ(lastOpened(), row.url);
            EXPECT_TRUE(ui::Application::shared().openURLRequests().back().opened);
        }
    }
}

// SetUp left no schemes installed, so these links find no app. WeChat and Alipay links then wait
// for the player's choice.
TEST_F(LoopUpTest, AMissingPayAppGivesTheInstallPromptWhoseButtonOpensTheFallback)
{
    auto shown = openPage();
    ASSERT_TRUE(shown);
    struct Row {
        const char* url;
        const char* prompt;
        const char* fallbackSetting;
    };
    const Row rows[] = {
        { "weixin://wap/pay?prepayid=1", "未检测到微信客户端，请安装后重试", "ChannelPayFallbackWeChat" },
        { "alipays://platformapi/startapp", "未检测到支付宝客户端，请安装后重试", "ChannelPayFallbackAlipay" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        const size_t before = openedCount();
        shown->myViewTarvoSDK->navigateAsPage(row.url);
        ASSERT_TRUE(runUntil([&] { return ui::Automation::isTextShown(row.prompt); }));
        EXPECT_EQ(openedCount(), before) << "nothing opened before the player chooses";
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, "立即安装" }));
        ASSERT_EQ(openedCount(), before + 1);
        // The address to open is read from the settings under the row's key, so the test follows
        // whatever is configured there.
        EXPECT_EQ(lastOpened(), foundation::Settings::shared().stringForKey(row.fallbackSetting));
    }
    // A direct pay link has no prompt: it is opened anyway, and the platform
    // decides.
    const size_t beforeDirect = openedCount();
    shown->myViewTarvoSDK->navigateAsPage("uppay://pay?tn=1");
    ASSERT_TRUE(runUntil([&] { return openedCount() == beforeDirect + 1; }));
    EXPECT_EQ(lastOpened(), "uppay://pay?tn=1");

    // Cancelling leaves the page as it was.
    shown->myViewTarvoSDK->navigateAsPage("weixin://wap/pay");
    ASSERT_TRUE(runUntil([] { return ui::Automation::isTextShown("未检测到微信客户端，请安装后重试"); }));
    // Counted once the prompt is up, so the comparison after the tap covers just what cancelling
    // does.
    const size_t before = openedCount();
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, k("TarvoSDKCancel") }));
    EXPECT_EQ(openedCount(), before);
    EXPECT_EQ(page(), shown);
}

TEST_F(LoopUpTest, TheSettingsDigestsMatchTheirPrefixes)
{
    struct Row {
        const char* url;
        std::optional<GoToTarvoSDKLoopUp::LinkKind> kind;
    };
    // "alipay" and "alipays" share a beginning yet must give different kinds. "uppay" matches
    // without a colon, while an https address that merely contains "weixin" matches nothing, as
    // only the start counts.
    const Row rows[] = {
        { "weixin://x", GoToTarvoSDKLoopUp::LinkKind::WeChat },
        { "alipay://x", GoToTarvoSDKLoopUp::LinkKind::AlipayA },
        { "alipays://x", GoToTarvoSDKLoopUp::LinkKind::AlipayB },
        { "uppay", GoToTarvoSDKLoopUp::LinkKind::Direct },
        { "https://weixin.qq.com/", std::nullopt },
        { "", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.url);
        EXPECT_EQ(GoToTarvoSDKLoopUp::payLinkKind(row.url), row.kind);
    }
    EXPECT_EQ(GoToTarvoSDKLoopUp::MyTarvoSDKMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // The length of 7 keeps the zero byte and "def" in the string. The digest still equals that of
    // "abc", so hashing stops at the first zero byte.
    EXPECT_EQ(GoToTarvoSDKLoopUp::MyTarvoSDKMd5(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
}

TEST_F(LoopUpTest, NotchedLayoutsLeaveThirtyFourPoints)
{
    struct Row {
        bool landscape;
        double safeBottom;
        ui::Size screen;
        ui::Rect container;
    };
    // A bottom inset above zero marks a notched screen; its size does not matter, as 21 and 34
    // both give a margin of 34. Landscape loses it on both sides, 812 - 68 = 744, portrait only at
    // the top, 812 - 34 = 778. In the last row 778.7 is cut to 778 and 375.5 to 375.
    const Row rows[] = {
        { true, 21, { 812, 375 }, { 34, 0, 744, 375 } },
        { false, 34, { 375, 812 }, { 0, 34, 375, 778 } },
        { true, 0, { 667, 375 }, { 0, 0, 667, 375 } },
        { false, 0, { 375, 667 }, { 0, 0, 375, 667 } },
        { false, 34, { 375.5, 812.7 }, { 0, 34, 375, 778 } }, // whole points
    };
    // The screen object is shared by the tests, so its insets are kept here and put back at the
    // end.
    const ui::EdgeInsets saved = ui::Screen::mainScreen().safeAreaInsets();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.landscape) + " " + std::to_string(row.safeBottom));
        nlohmann::json info = foundation::Bundle::mainBundle().infoDictionary();
        // The page takes its orientation from this bundle entry, given as YES or NO text, so it
        // has to be set before the page is built.
        info["TarvoSDKParams"]["TarvoSDK_landscape"] = row.landscape ? "YES" : "NO";
        server.bundle().setInfo(info);
        ui::Screen::mainScreen().setBounds(row.screen);
        ui::Screen::mainScreen().setSafeAreaInsets({ 0, 0, row.safeBottom, 0 });
        window->setFrame(ui::Rect(0, 0, row.screen.width, row.screen.height));
        auto shown = GoToTarvoSDKLoopUp::initTarvoSDKLoopUpWithSize({ { k("TarvoSDKPath"), "about:blank" } }, "JH1", nullptr);
        // The page keeps the screen's exact size, fractions included; only the container inside is
        // moved and cut to whole points.
        EXPECT_EQ(shown->frame(), ui::Rect(0, 0, row.screen.width, row.screen.height)) << "the page covers the window";
        EXPECT_EQ(shown->alertViewRegchargTarvoSDK->frame(), row.container);
    }
    ui::Screen::mainScreen().setSafeAreaInsets(saved);
}

TEST_F(LoopUpTest, TheAddressKeepsItsEscapesAndDismissRemovesThePage)
{
    foundation::SystemLogCapture log;
    auto shown = GoToTarvoSDKLoopUp::initTarvoSDKLoopUpWithSize(
        { { k("TarvoSDKPath"), "http://127.0.0.1:1/pay?sign=a%2Bb&name=钻 石" } }, "JH1", nullptr);
    settle();
    // The existing %2B must not turn into %252B, while the raw characters and the space are
    // escaped: the space becomes %20 and the two Chinese characters three UTF-8 bytes each.
    EXPECT_TRUE(log.contains("TarvoSDK grl = http://127.0.0.1:1/pay?sign=a%2Bb&name=%E9%92%BB%20%E7%9F%B3"));
    shown->showTarvoSDKLoopUp(nullptr);
    EXPECT_EQ(page(), shown);
    // The page must be gone when this call returns, as the next line looks for it without waiting.
    shown->dismissTarvoSDKView(true);
    EXPECT_EQ(page(), nullptr);
}

} // namespace
