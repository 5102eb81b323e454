/*
 * Shows the agreement alert in a window of its own and checks its layout, its two answers and its
 * links. Taps go to the buttons directly or, for links, through the application as touches. Time
 * is a manual clock that moves only in runFor, so a fade can be stopped partway and examined. The
 * agreement pages come from a local server that SetUp starts and enters as the API host. Accept
 * calls, the stored flag and the quit status are recorded in members which the tests read
 * afterwards.
 */
#include "platform/login/HVAgreementController.h"

#include "platform/core/HVConfigure.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVUserDefault.h"

#include "../core/PlatformCoreTestSupport.h"
#include "tools/standin-server/PlatformService.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/RunningServer.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Settings.h"
#include "os/ui/WebView.h"
#include "os/ui/Application.h"
#include "os/ui/Transition.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// The agreement controller at the root of a shown, key window on a 390 × 844
// screen, on the manual clock, with the quit request caught.
class HVAgreementTest : public ::testing::Test {
protected:
    // The order matters: the port is known only once the server listens, and the host and game ID
    // must be set before links build addresses from them. The window is shown last, so the alert
    // is laid out with everything in place.
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        standin::Router router;
        ASSERT_TRUE(standin::mountPlatformService(router, m_service));
        m_server = std::make_unique<standin::test::RunningServer>(std::move(router));
        ASSERT_TRUE(m_server->listening());
        foundation::Settings::shared().setOverride("platform.apiHost", "127.0.0.1:" + std::to_string(m_server->port()));
        HVConfigure::setGameId("123");
        // Records the status in place of ending the process, which would take the test run with
        // it.
        ui::Application::shared().setTerminateHandler([this](int status) { m_exitStatus = status; });
        m_controller->setAcceptBlock([this] {
            ++m_accepts;
            // Reads the flag from inside the block, which lets a test tell whether it was stored
            // before or after the call.
            m_flagDuringBlock = HVUserDefault::hv_objectForKey("hovanesdk.agreement");
        });
        m_window->setRootViewController(m_controller);
        m_window->makeKeyAndVisible();
        m_window->layoutIfNeeded();
    }
    // Time runs on first, so that transitions and timers finish while the window, the server and
    // the clock still exist. The clock is a member, so the global pointer to it must be cleared
    // before the fixture is destroyed.
    void TearDown() override
    {
        runFor(1s);
        m_window->setHidden(true);
        ui::Application::shared().setTerminateHandler(nullptr);
        foundation::Settings::shared().setOverride("platform.apiHost", nullptr);
        m_server.reset();
        HVConfigure::resetForTesting();
        foundation::setClock(nullptr);
    }
    // Moves the clock in steps of 10 ms with a run loop pass after each, so timers fire near their
    // due time and in order, not all at the end. The pass before the loop handles work already
    // waiting: runFor(500ms) makes 51 passes for 50 steps.
    void runFor(std::chrono::milliseconds total)
    {
        foundation::RunLoop::main().runOnce(0ms);
        for (auto done = 0ms; done < total; done += 10ms) {
            m_clock.advance(10ms);
            foundation::RunLoop::main().runOnce(0ms);
        }
    }
    HVAgreementAlertView& alert() { return *m_controller->alertView(); }

    // Taps the text view where it shows the link, as a player would.
    bool tapLink(const std::string& url)
    {
        // Tries points 2 apart in both directions and taps the first that lies on the wanted link.
        // The result is false when there is none, so callers must assert it.
        ui::TextView& text = *alert().textView();
        const ui::Size size = text.bounds().size;
        for (double y = 1; y < size.height; y += 2) {
            for (double x = 1; x < size.width; x += 2) {
                const ui::TextLink* link = text.linkAtPoint({ x, y });
                if (!link || link->url != url)
                    continue;
                const ui::Point point = text.convertPoint({ x, y }, nullptr);
                ui::Application::shared().sendTouch(7, ui::TouchPhase::Began, point, 0);
                ui::Application::shared().sendTouch(7, ui::TouchPhase::Ended, point, 0.05);
                return true;
            }
        }
        return false;
    }

    // Members are built in this order: the screen and sandbox come before the controller and
    // window, which then see the 390 × 844 size from the start.
    platformtest::ScreenScope m_screen { { 390, 844 }, 3 };
    platformtest::SandboxScope m_sandbox;
    foundation::ManualClock m_clock;
    std::shared_ptr<HVAgreementController> m_controller = std::make_shared<HVAgreementController>();
    std::shared_ptr<ui::Window> m_window = std::make_shared<ui::Window>();
    int m_accepts = 0;
    nlohmann::json m_flagDuringBlock;
    std::optional<int> m_exitStatus;
    std::shared_ptr<standin::PlatformService> m_service = std::make_shared<standin::PlatformService>(
        nlohmann::json::object(), standin::PlatformCipher("Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5", "3a5fc3ff44b8bdab2efc3a06d9290ee5"));
    std::unique_ptr<standin::test::RunningServer> m_server;
};

TEST_F(HVAgreementTest, TheAlertIsACentredSquareWithItsButtonsAlongTheBottom)
{
    // dp(80) = 84, so the square is 306; each button (390 - 136) / 2 wide.
    EXPECT_EQ(alert().frame(), ui::Rect(42, 269, 306, 306));
    EXPECT_EQ(alert().rejectButton()->frame(), ui::Rect(21, 306 - 21 - 42, 127, 42));
    // The reject button ends at 21 + 127 = 148 and this one starts at 158, which leaves 10 between
    // them.
    EXPECT_EQ(alert().acceptButton()->frame(), ui::Rect(306 - 21 - 127, 306 - 21 - 42, 127, 42));
    const ui::Rect text = alert().textView()->frame();
    EXPECT_EQ(text.origin.x, 21);
    EXPECT_EQ(text.size.width, 306 - 42);
    // The text ends at 226, 17 above the buttons, whose top is at 306 - 21 - 42 = 243. It begins
    // right under the title.
    EXPECT_EQ(text.origin.y + text.size.height, 306 - 80);
    EXPECT_EQ(text.origin.y, alert().titleLabel()->frame().origin.y + alert().titleLabel()->frame().size.height);
}

TEST_F(HVAgreementTest, AgreeingRunsTheBlockOnceThenStoresTheFlag)
{
    // Three answers arrive before any time passes, and only the first may count. The second that
    // follows is longer than a refusal needs to quit, so a refusal that got through would show in
    // the exit status.
    alert().acceptButton()->sendTouchUpInside();
    alert().acceptButton()->sendTouchUpInside();
    alert().rejectButton()->sendTouchUpInside();
    runFor(1s);
    EXPECT_EQ(m_accepts, 1);
    EXPECT_TRUE(m_flagDuringBlock.is_null()) << "the flag is stored after the block";
    EXPECT_EQ(HVUserDefault::hv_objectForKey("hovanesdk.agreement"), "1");
    EXPECT_FALSE(m_exitStatus) << "a refusal after agreeing is ignored";
}

TEST_F(HVAgreementTest, RefusingFadesTheAppOutThenQuitsWithStatusOne)
{
    alert().rejectButton()->sendTouchUpInside();
    // Brackets the quit: not yet at 500 ms, but done by 700 ms, when the window and the alert are
    // both fully transparent.
    runFor(500ms);
    EXPECT_FALSE(m_exitStatus);
    runFor(200ms);
    EXPECT_EQ(m_exitStatus, 1);
    EXPECT_EQ(m_window->alpha(), 0);
    EXPECT_EQ(alert().alpha(), 0);
    EXPECT_TRUE(HVUserDefault::hv_objectForKey("hovanesdk.agreement").is_null());
    EXPECT_EQ(m_accepts, 0);
}

TEST_F(HVAgreementTest, EachTitleInTheTextLinksToItsAgreementPage)
{
    const auto& text = alert().textView()->attributedText();
    const std::string whole = text.string();
    const struct {
        const char* title;
        const char* link;
        const char* page;
    } cases[] = {
        { "《第三方信息共享清单》", "thirdList://", "v1/Agreement/index?type=thirdInfo" },
        { "《儿童隐私保护协议》", "child://", "v1/Agreement/index?type=childPrivacy" },
        { "《用户隐私协议》", "user://", "v1/Agreement/index?type=userPrivacy" },
        { "《用户注册协议》", "userRegister://", "v1/Agreement/index?type=userRegister" },
    };
    // The exact count guards against a link that the table below does not list.
    ASSERT_EQ(text.links().size(), 4u);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        const size_t at = whole.find(row.title);
        const ui::TextLink* link = text.linkAt(at);
        ASSERT_TRUE(link);
        EXPECT_EQ(link->url, row.link);
        // Offsets and lengths are in UTF-8 bytes, as find and size give them, and include the
        // title marks: 《用户隐私协议》 is 8 characters but 24 bytes long.
        EXPECT_EQ(link->range, (ui::TextRange { at, std::string(row.title).size() }));
        EXPECT_EQ(HVAgreementAlertView::agreementAddress(row.link),
            HVNetworkHelper::baseUrl() + row.page + "&gameId=123");
    }
    // An address outside the four known ones gives no result at all, not a default page.
    EXPECT_FALSE(HVAgreementAlertView::agreementAddress("other://"));
}

TEST_F(HVAgreementTest, ALinkFlipsToItsAgreementPageAndBackReturnsToTheAlert)
{
    ASSERT_TRUE(tapLink("child://"));
    auto page = alert().agreementPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->superview(), &alert());
    EXPECT_EQ(page->frame(), alert().bounds());
    // Looked at before the clock moves, while the flip has started but cannot have ended.
    EXPECT_TRUE(ui::hasRunningTransition(alert()));
    ui::WebView& web = *page->webView()->webView();
    // The page comes from the server, so this waits for a condition and not for a fixed stretch of
    // the manual clock.
    ASSERT_TRUE(foundation::RunLoop::main().runUntil([&] { return !web.url().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(web.url(), HVNetworkHelper::baseUrl() + "v1/Agreement/index?type=childPrivacy&gameId=123");
    runFor(1s);

    page->backButton()->sendTouchUpInside();
    // The page is detached as soon as back is tapped; the time that follows only lets the
    // transition end.
    EXPECT_EQ(page->superview(), nullptr);
    EXPECT_FALSE(alert().agreementPage());
    runFor(1s);
    // Reading an agreement is neither an acceptance nor a refusal, so the alert still waits for an
    // answer.
    EXPECT_EQ(m_accepts, 0);
    EXPECT_FALSE(m_exitStatus);
}

} // namespace
