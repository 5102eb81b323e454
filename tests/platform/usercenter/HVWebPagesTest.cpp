/*
 * Checks the agreement page HVBackWebView and the HVWebView inside it against a real HTTP server
 * on this machine. The fixture starts the server, points the platform host setting at its port and
 * opens the panel; the tests then push pages onto m_controller or drive a web view directly. Two
 * kinds of waiting are used: waitFor runs the main loop until a page has really loaded, while
 * settle moves the manual clock past delays and fades.
 */
#include "platform/usercenter/HVBackWebView.h"

#include "platform/core/HVAlertHelper.h"
#include "platform/core/HVNetworkHelper.h"
#include "platform/core/HVWebView.h"

#include "PanelTestSupport.h"
#include "tools/standin-server/PlatformService.h"
#include "tools/standin-server/Router.h"
#include "tools/standin-server/RunningServer.h"

#include "os/foundation/Settings.h"
#include "os/ui/ActivityIndicator.h"
#include "os/ui/Automation.h"
#include "os/ui/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The panel in a portrait game, with the stand-in platform serving its
// agreement pages on a loopback port.
class HVWebPagesTest : public platformtest::PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        standin::Router router;
        ASSERT_TRUE(standin::mountPlatformService(router, m_service));
        m_server = std::make_unique<standin::test::RunningServer>(std::move(router));
        ASSERT_TRUE(m_server->listening());
        // The port is known only once the server listens, so the override comes after that check
        // and before a test builds an address.
        foundation::Settings::shared().setOverride("platform.apiHost", "127.0.0.1:" + std::to_string(m_server->port()));
        HVConfigure::setGameId("123");
        openPanel(ui::Size(390, 844), 2);
    }
    void TearDown() override
    {
        foundation::Settings::shared().setOverride("platform.apiHost", nullptr);
        PanelFixture::TearDown();
        // The server goes last, after the base class has released the panel and its pages, so a
        // page still loading does not lose its server first.
        m_server.reset();
    }

    static std::string agreement(const std::string& type)
    {
        return HVNetworkHelper::agreementUrl("v1/Agreement/index?type=" + type);
    }

    // Runs the main loop until done, with a bound far above any real wait.
    static bool waitFor(const std::function<bool()>& done)
    {
        return foundation::RunLoop::main().runUntil(done, std::chrono::seconds(20));
    }

    std::shared_ptr<standin::PlatformService> m_service = std::make_shared<standin::PlatformService>(
        nlohmann::json::object(), standin::PlatformCipher("Kq7WmZx2Rb9TfLp4Yc8NvHs3Ja6DgUe5", "3a5fc3ff44b8bdab2efc3a06d9290ee5"));
    std::unique_ptr<standin::test::RunningServer> m_server;
};

TEST_F(HVWebPagesTest, AnAgreementPageShowsItsTitleUnlessThePageHasOneAndAppearsAfterItsFirstLoad)
{
    struct Row {
        std::string ownTitle;
        std::string shown;
    };
    // With no title of its own the page takes the one from the loaded document; with "服务协议" set
    // beforehand, the label keeps it although the document's title is "用户隐私协议".
    const std::vector<Row> rows { { "", "用户隐私协议" }, { "服务协议", "服务协议" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ownTitle);
        auto page = HVBackWebView::initWithURL(agreement("userPrivacy"));
        page->setTitle(row.ownTitle);
        m_controller->pushView(page, true);
        ui::WebView& web = *page->webView()->webView();
        // Checked before the main loop runs again, so the indicator must start with the push and
        // not wait for an answer from the server.
        EXPECT_TRUE(page->webView()->indicatorView()->isAnimating());
        ASSERT_TRUE(waitFor([&] { return !web.title().empty(); }));
        EXPECT_EQ(web.title(), "用户隐私协议");
        EXPECT_EQ(page->titleLabel()->text(), row.shown);

        // The page stays hidden for a moment after its first load.
        EXPECT_TRUE(web.isHidden());
        // The two waits bracket the delay: still hidden at 150 ms, shown by 250 ms.
        settle(150ms);
        EXPECT_TRUE(web.isHidden());
        settle(100ms);
        EXPECT_FALSE(web.isHidden());
        EXPECT_FALSE(page->webView()->indicatorView()->isAnimating());
        // Popped without animation, so the next row starts with this page already off the stack.
        m_controller->popViewAnimated(false);
    }
}

TEST_F(HVWebPagesTest, ALinkToANewWindowOpensInTheSameView)
{
    auto page = HVBackWebView::initWithURL(agreement("userPrivacy"));
    m_controller->pushView(page, false);
    ui::WebView& web = *page->webView()->webView();
    // The first page must have arrived before the link is opened, so that the next wait can only
    // be met by the second document.
    ASSERT_TRUE(waitFor([&] { return web.title() == "用户隐私协议"; }));

    web.openAsPageInNewWindow(agreement("childPrivacy"));
    ASSERT_TRUE(waitFor([&] { return web.title() == "儿童隐私保护指引"; }));
    // This page was given no title, so its label follows each document that loads.
    EXPECT_EQ(page->titleLabel()->text(), "儿童隐私保护指引");
    EXPECT_EQ(web.url(), agreement("childPrivacy"));
    settle(250ms);
    // One web view in all windows means the new-window request was loaded in place: a second view
    // would make this 2.
    EXPECT_EQ(ui::Automation::findAll({ ui::ViewQuery::By::Class, "WebView" }).size(), 1u);
}

// Only counts the taps and does not pop the page, so a page that leaves the stack while this is
// set did so by itself.
struct BackRecorder : HVBackWebViewDelegate {
    void webViewDidTapBack(HVBackWebView&) override { ++taps; }
    int taps = 0;
};

TEST_F(HVWebPagesTest, BackPopsThePageUnlessADelegateDecides)
{
    // This calls the fixture's page() helper. The local variable named page declared below hides
    // that helper, so the root has to be made first.
    auto root = page("root");
    m_controller->setRootView(root);
    // A page that never loads still goes back.
    auto page = HVBackWebView::initWithURL("http://127.0.0.1:1/nothing here");
    m_controller->pushView(page, false);
    auto delegate = std::make_shared<BackRecorder>();
    // The local shared_ptr keeps the recorder alive until the test ends, whatever kind of
    // reference the page holds.
    page->setDelegate(delegate);
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, "hv_web_back" }));
    settle(500ms);
    EXPECT_EQ(delegate->taps, 1);
    // With a delegate set, the tap is reported once and the page stays on top; the decision to
    // leave is the delegate's.
    EXPECT_EQ(m_controller->topView(), page);

    // Without a delegate, the same button falls back to popping the page, which uncovers root.
    page->setDelegate({});
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, "hv_web_back" }));
    settle(500ms);
    EXPECT_EQ(m_controller->topView(), root);
}

// Every way out of a page's alert or confirm ends it exactly once: the
// buttons, a tap on the backdrop, and the page's end (its content process
// gone), each followed by a late tap on the fading card's button.
TEST_F(HVWebPagesTest, APageDialogEndsOnceWhicheverWayItCloses)
{
    enum class Kind { Alert, Confirm };
    struct Row {
        const char* name;
        Kind kind;
        const char* tapped; // an identifier, or null for the backdrop
        // A list and not a single value, so that a second call shows: an alert ended twice would
        // give { 1, 1 }.
        std::vector<int> answers; // 1 for YES or an alert's end, 0 for NO
        bool pageEnds = false; // the page's content process ends instead
    };
    // Closing a confirm without choosing counts as NO, by the backdrop or by the page's end. An
    // alert has just one outcome, so each of its rows expects 1.
    const std::vector<Row> rows {
        { "alert, 确定", Kind::Alert, HVAlertHelper::kConfirmIdentifier, { 1 } },
        { "alert, backdrop", Kind::Alert, nullptr, { 1 } },
        { "confirm, 确定", Kind::Confirm, HVAlertHelper::kConfirmIdentifier, { 1 } },
        { "confirm, 取消", Kind::Confirm, HVAlertHelper::kCancelIdentifier, { 0 } },
        { "confirm, backdrop", Kind::Confirm, nullptr, { 0 } },
        { "alert, its page ends", Kind::Alert, nullptr, { 1 }, true },
        { "confirm, its page ends", Kind::Confirm, nullptr, { 0 }, true },
    };
    // One view serves all the rows, so it must be able to show another dialog after its content
    // process has ended. It is never added to a window here, and the dialogs appear all the same.
    auto view = std::make_shared<HVWebView>(ui::Rect(0, 0, 300, 300));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The callbacks hold this list by reference, so each dialog has to be finished before its
        // row ends.
        std::vector<int> answers;
        if (row.kind == Kind::Alert)
            view->webView()->runScriptAlert("页面消息", [&] { answers.push_back(1); });
        else
            view->webView()->runScriptConfirm("页面消息", [&](bool yes) { answers.push_back(yes ? 1 : 0); });
        settle(300ms);
        ASSERT_TRUE(ui::Automation::isTextShown("页面消息"));
        EXPECT_TRUE(ui::Automation::isTextShown("提示"));
        if (row.tapped) {
            ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Identifier, row.tapped }));
        } else {
            // Both cases have a null identifier; pageEnds tells them apart.
            if (row.pageEnds)
                view->webView()->terminateContentProcess();
            else
                tap(ui::Point(4, 4));
            // Compared with no settle in between: the answer must be given during the tap or the
            // termination itself, not when the fade is over.
            EXPECT_EQ(answers, row.answers);
            // The result is ignored on purpose, since the fading button may or may not still be
            // found. What counts is that answers does not grow.
            ui::Automation::tap({ ui::ViewQuery::By::Identifier, HVAlertHelper::kConfirmIdentifier });
        }
        settle(500ms);
        EXPECT_EQ(answers, row.answers);
        EXPECT_FALSE(ui::Automation::isTextShown("页面消息"));
    }
}

} // namespace
