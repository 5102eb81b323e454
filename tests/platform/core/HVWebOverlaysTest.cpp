#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVButtonWebView.h"
#include "platform/core/HVSafariViewController.h"

#include "PlatformCoreTestSupport.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Automation.h"
#include "os/ui/Button.h"
#include "os/ui/WebView.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(HVWebOverlays, TheKnownButtonFadesTheOverlayOutAndThenRemovesIt)
{
    foundation::ManualClock clock;
    foundation::setClock(&clock);
    {
        auto window = std::make_shared<ui::Window>(ui::Rect(0, 0, 390, 844));
        window->makeKeyAndVisible();
        // A page that never loads: the overlay still goes.
        auto overlay = HVButtonWebView::initWithURL("http://127.0.0.1:1/rules", ui::Rect(20, 100, 350, 500));
        window->addSubview(overlay);
        window->layoutIfNeeded();
        ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, "hv_web_known" }));
        ui::Automation::advance(clock, 200ms);
        EXPECT_EQ(overlay->superview(), window.get());
        EXPECT_GT(overlay->alpha(), 0);
        ui::Automation::advance(clock, 200ms);
        EXPECT_EQ(overlay->superview(), nullptr);
        window->setHidden(true);
    }
    foundation::RunLoop::main().runOnce(0ms);
    foundation::setClock(nullptr);
}

TEST(HVWebOverlays, TheBrowserEncodesItsAddressStaysPortraitAndClosesInTheThemeColour)
{
    auto browser = HVSafariViewController::initWithURL("https://trade.example/详情 页?id=7");
    EXPECT_EQ(browser->url(), "https://trade.example/%E8%AF%A6%E6%83%85%20%E9%A1%B5?id=7");
    EXPECT_EQ(browser->supportedInterfaceOrientations(), ui::kInterfaceOrientationMaskPortrait);
    EXPECT_FALSE(browser->shouldAutorotate());
    browser->view();
    EXPECT_EQ(browser->dismissButtonStyle(), ui::SafariDismissButtonStyle::Close);
}

// The in-app browser presented from a window's root controller on a manual
// clock, on a page that never loads (its dialogs come from the page hooks).
class HVBrowserDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::setClock(&m_clock);
        m_window->setRootViewController(m_root);
        m_window->makeKeyAndVisible();
        ASSERT_TRUE(m_root->presentViewController(m_browser, true));
    }
    void TearDown() override
    {
        m_root->dismissViewController(false);
        m_window->setHidden(true);
        ui::Automation::advance(m_clock, 1s);
        foundation::setClock(nullptr);
    }

    // The page asks; `answers` hears 1 for YES or an alert's end, 0 for NO.
    void ask(bool confirm, const std::string& message)
    {
        ui::WebView& web = *m_browser->webView();
        if (confirm)
            web.runScriptConfirm(message, [this](bool yes) { answers.push_back(yes ? 1 : 0); });
        else
            web.runScriptAlert(message, [this] { answers.push_back(1); });
        ui::Automation::advance(m_clock, 300ms);
    }

    foundation::ManualClock m_clock;
    platformtest::ScreenScope m_screen { ui::Size(812, 375), 2 };
    std::shared_ptr<ui::Window> m_window = std::make_shared<ui::Window>();
    std::shared_ptr<ui::ViewController> m_root = std::make_shared<ui::ViewController>();
    std::shared_ptr<HVSafariViewController> m_browser = HVSafariViewController::initWithURL("http://127.0.0.1:1/trade");
    std::vector<int> answers;
};

// Each dialog shows over the browser (the player's tap reaches its button
// there, not the page under it) and the page waits until it is answered.
TEST_F(HVBrowserDialogsTest, ThePagesDialogsShowOverTheBrowserAndWaitForThePlayer)
{
    struct Row {
        const char* name;
        bool confirm;
        const char* tapped;
        std::vector<int> answers;
        std::vector<const char*> buttons;
    };
    const Row rows[] = {
        { "alert, 确定", false, HVAlertHelper::kConfirmIdentifier, { 1 }, { "确定" } },
        { "confirm, 确定", true, HVAlertHelper::kConfirmIdentifier, { 1 }, { "取消", "确定" } },
        { "confirm, 取消", true, HVAlertHelper::kCancelIdentifier, { 0 }, { "取消", "确定" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        answers.clear();
        ask(row.confirm, "确定购买？");
        ui::Automation::advance(m_clock, 2s);
        EXPECT_TRUE(answers.empty()) << "the page went on before the player answered";
        EXPECT_TRUE(ui::Automation::isTextShown("提示"));
        EXPECT_TRUE(ui::Automation::isTextShown("确定购买？"));
        for (const char* button : row.buttons)
            EXPECT_TRUE(ui::Automation::find({ ui::ViewQuery::By::Text, button })) << button;
        EXPECT_EQ(ui::Automation::findAll({ ui::ViewQuery::By::Identifier, HVAlertHelper::kCancelIdentifier }).size(),
            row.buttons.size() - 1);
        const auto button = ui::Automation::find({ ui::ViewQuery::By::Identifier, row.tapped });
        ASSERT_TRUE(button);
        EXPECT_EQ(button->window(), m_browser->view()->window());
        ASSERT_TRUE(ui::Automation::tap(*button));
        ui::Automation::advance(m_clock, 500ms);
        EXPECT_EQ(answers, row.answers);
        EXPECT_FALSE(ui::Automation::isTextShown("确定购买？"));
        EXPECT_EQ(m_root->presentedViewController(), m_browser) << "the browser stays";
    }
}

// The browser closed under a dialog answers it as its backdrop would, once;
// a page that asks while the browser is off screen goes on at once.
TEST_F(HVBrowserDialogsTest, ClosingTheBrowserEndsItsDialog)
{
    ask(true, "确定购买？");
    ASSERT_TRUE(ui::Automation::isTextShown("确定购买？"));
    m_root->dismissViewController(true);
    ui::Automation::advance(m_clock, 500ms);
    EXPECT_EQ(answers, std::vector<int> { 0 });
    EXPECT_FALSE(ui::Automation::isTextShown("确定购买？"));

    answers.clear();
    ask(false, "已关闭");
    ask(true, "已关闭");
    EXPECT_EQ(answers, (std::vector<int> { 1, 0 }));
    EXPECT_FALSE(ui::Automation::isTextShown("已关闭"));
}

// The page's end under a dialog (its content process gone) closes the
// dialog as its backdrop would: a confirm answers NO, and the browser stays.
TEST_F(HVBrowserDialogsTest, ThePagesEndClosesItsDialogs)
{
    for (const bool confirm : { false, true }) {
        SCOPED_TRACE(confirm ? "confirm" : "alert");
        answers.clear();
        ask(confirm, "确定购买？");
        ASSERT_TRUE(ui::Automation::isTextShown("确定购买？"));
        m_browser->webView()->terminateContentProcess();
        ui::Automation::advance(m_clock, 500ms);
        EXPECT_EQ(answers, std::vector<int> { confirm ? 0 : 1 });
        EXPECT_FALSE(ui::Automation::isTextShown("确定购买？"));
        EXPECT_EQ(m_root->presentedViewController(), m_browser);
    }
}

// A link or script that asks for a new window loads its page in the
// browser, beside the page's dialogs the browser shows.
TEST_F(HVBrowserDialogsTest, ALinkToANewWindowLoadsInTheBrowser)
{
    ui::WebView& web = *m_browser->webView();
    std::vector<std::string> started;
    ui::WebNavigationDelegate navigation;
    navigation.didStartProvisionalNavigation = [&](const std::string& url) { started.push_back(url); };
    web.setNavigationDelegate(navigation);
    web.openAsPageInNewWindow("http://127.0.0.1:1/trade/7");
    EXPECT_EQ(started, std::vector<std::string> { "http://127.0.0.1:1/trade/7" });
    ask(false, "仍可提示");
    EXPECT_TRUE(ui::Automation::isTextShown("仍可提示"));
}

} // namespace
