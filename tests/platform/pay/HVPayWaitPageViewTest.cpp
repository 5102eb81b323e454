/*
 * Follows the payment wait page from its push, through the hand-over to a payment app, to the
 * result it reports. openWait pushes a page with a filled puller and lets its delayed start run;
 * returnWith then plays the app's return through the shared plug. The plug's result reaches the
 * page, which calls the back block, and that block writes to the reports. A "check" entry asks for
 * the order's status to be queried, while a "final" entry already carries the outcome.
 */
#include "CouponTestSupport.h"

#include "platform/pay/HVPayPageView.h"
#include "platform/pay/HVPayPlug.h"
#include "platform/pay/HVPayPuller.h"
#include "platform/pay/HVPayWaitPageView.h"

#include "vendors/pay/AlipayClient.h"

#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/WebView.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVPayWaitPageViewTest : public CouponPagesTest {
protected:
    void SetUp() override
    {
        CouponPagesTest::SetUp();
        vendors::pay::AlipayClient::defaultService().resetForTesting();
        ui::Application::shared().setInstalledSchemes({ "alipay", "uppay", "weixin" });
        // The root lies beneath the wait page, so closing the wait page shows up as a change of
        // topView.
        controller->setRootView(std::make_shared<HVPayPageView>());
    }
    void TearDown() override
    {
        // The plug outlives the test, so blocks stored by a page's start must not stay behind for
        // the next one.
        HVPayPlug::payPlug().setPaySuccess(nullptr);
        HVPayPlug::payPlug().setPayError(nullptr);
        ui::Application::shared().setInstalledSchemes({});
        CouponPagesTest::TearDown();
    }

    // The wait page for the puller, pushed as the pay page does, its start
    // run; reports land in `reports` as "check code message".
    template<typename Puller> std::shared_ptr<HVPayWaitPageView> openWait(int64_t payType, std::string Puller::*field,
        const std::string& value)
    {
        // The member pointer lets one helper fill aliPay, unionPay or weChatPay on the matching
        // record, with no branch per channel.
        auto puller = std::make_shared<Puller>();
        puller->payType = payType;
        puller->tradeNo = "T1";
        (*puller).*field = value;
        auto page = std::make_shared<HVPayWaitPageView>();
        page->setPuller(puller);
        page->setBackBlock([this](bool check, const std::shared_ptr<HVPayPuller>& from, int64_t code,
                               const std::string& message) {
            // A missing puller leaves the trade number blank, so such an entry ends in a space
            // instead of T1.
            reports.push_back((check ? "check " : "final ") + std::to_string(code) + " " + message + " "
                + (from ? from->tradeNo : std::string()));
        });
        controller->pushView(page, true);
        opensBefore = ui::Application::shared().openURLRequests().size();
        // 400 ms stays below the half-second delay, and the further 200 ms below bring the total
        // to 600 ms, just past it.
        settle(400ms);
        EXPECT_EQ(ui::Application::shared().openURLRequests().size(), opensBefore) << "started before 0.5 s";
        settle(200ms);
        return page;
    }
    std::vector<std::string> opened() const
    {
        // Entries before opensBefore were there before this page's start and are skipped.
        std::vector<std::string> urls;
        const auto all = ui::Application::shared().openURLRequests();
        for (size_t i = opensBefore; i < all.size(); ++i)
            urls.push_back(all[i].url);
        return urls;
    }
    void returnWith(const std::string& url)
    {
        HVPayPlug::payPlug().handleOpenURL(url);
        // The plug queues its result on the main queue, so the reports are complete only after
        // this wait.
        settle(10ms);
    }

    std::vector<std::string> reports;
    size_t opensBefore = 0;
};

TEST_F(HVPayWaitPageViewTest, AlipayStartsAfterHalfASecondAndReportsEachResult)
{
    auto page = openWait<HVAliPayPuller>(0, &HVAliPayPuller::aliPay, "biz=1");
    EXPECT_EQ(page->titleLabel()->text(), "支付宝支付");
    EXPECT_EQ(page->tipLabel()->text(), "请在支付宝支付中进行支付\n支付完成请点击支付完成按钮或返回");
    ASSERT_EQ(opened().size(), 1u);
    EXPECT_EQ(opened()[0].rfind("alipay://", 0), 0u);

    const std::string ali = HVConfigure::aliPayScheme();
    // Even a successful return is not final: it gives code 100 with the check flag, whereas cancel
    // and failure end the payment without a query.
    returnWith(ali + "://safepay/?resultStatus=9000");
    returnWith(ali + "://safepay/?resultStatus=6001");
    returnWith(ali + "://safepay/?resultStatus=4000");
    EXPECT_EQ(reports, (std::vector<std::string> { "check 100 需查询订单支付状态 T1", "final 3 支付取消 T1",
                           "final 2 支付失败 T1" }));
    // A result leaves the page on the stack.
    EXPECT_EQ(controller->topView(), page);

    // "支付完成" closes the page and asks for a check; later results of a
    // closed page are dropped.
    reports.clear();
    panel->layoutIfNeeded();
    ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
    settle(500ms);
    EXPECT_EQ(reports, std::vector<std::string> { "check 100 需查询订单支付状态 T1" });
    EXPECT_NE(controller->topView(), page);
    // The test's own reference would keep the closed page alive, so it is released before the late
    // return is sent.
    page.reset();
    reports.clear();
    returnWith(ali + "://safepay/?resultStatus=9000");
    EXPECT_TRUE(reports.empty());
}

TEST_F(HVPayWaitPageViewTest, UnionPayResultsBecomeFinalCodes)
{
    auto page = openWait<HVUnionPayPuller>(3, &HVUnionPayPuller::unionPay, "tn9");
    EXPECT_EQ(page->titleLabel()->text(), "银联支付");
    ASSERT_EQ(opened().size(), 1u);
    const std::string scheme = HVConfigure::unionPayScheme();
    // One start is enough for all four returns. "strange" shares final code 2 with "fail" and
    // differs only in its message.
    for (const char* code : { "success", "fail", "cancel", "strange" })
        returnWith(scheme + "://uppayresult?code=" + code);
    EXPECT_EQ(reports, (std::vector<std::string> { "check 100 需查询订单支付状态 T1", "final 2 支付失败 T1",
                           "final 3 支付取消 T1", "final 2 支付失败-未知错误 T1" }));
}

TEST_F(HVPayWaitPageViewTest, WeChatLoadsTheH5PageHiddenAndAnswersItsNavigations)
{
    auto page = openWait<HVWeChatPayPuller>(1, &HVWeChatPayPuller::weChatPay, "http://127.0.0.1:" + std::to_string(server->port()) + "/h5pay?x=a%20b");
    ASSERT_TRUE(page->webView());
    // Zero width keeps the H5 page out of sight while it still loads and navigates.
    EXPECT_EQ(page->webView()->frame().size.width, 0);

    // The H5 page hands over to WeChat: opened through the application.
    page->webView()->navigateAsPage("weixin://wap/pay?prepay=1");
    // Exactly one entry also shows that loading the H5 page itself did not go through the
    // application.
    EXPECT_EQ(opened(), std::vector<std::string> { "weixin://wap/pay?prepay=1" });
    ui::Application::shared().setInstalledSchemes({});
    page->webView()->navigateAsPage("weixin://wap/pay?prepay=2");
    settle(10ms);
    EXPECT_TRUE(toastShown("请先安装微信客户端"));
    EXPECT_EQ(controller->topView(), page);

    // The return from WeChat, whatever its query, asks for a check.
    returnWith(HVConfigure::wxPayH5Refer() + "://pay?done=1");
    // The reports were not cleared before this, so a single entry also proves that neither the
    // hand-over nor the missing app reported anything.
    EXPECT_EQ(reports, std::vector<std::string> { "check 100 需查询订单支付状态 T1" });

    // "backtohome" closes the page and asks again.
    reports.clear();
    // The host has nothing to do with the payment server; the marker in the query is what closes
    // the page.
    page->webView()->navigateAsPage("https://example.com/x?backtohome=1");
    settle(500ms);
    EXPECT_NE(controller->topView(), page);
    EXPECT_EQ(reports, std::vector<std::string> { "check 100 需查询订单支付状态 T1" });
}

TEST_F(HVPayWaitPageViewTest, OtherPayTypesStartNothing)
{
    // The record is an Alipay one with its field filled, yet type 4 starts nothing: the type
    // number decides, not the record's class.
    auto page = openWait<HVAliPayPuller>(4, &HVAliPayPuller::aliPay, "biz=1");
    // Together with the 600 ms in openWait this makes 1.2 s, well beyond the delay after which a
    // start would have shown.
    settle(600ms);
    EXPECT_TRUE(opened().empty());
    EXPECT_FALSE(page->webView());
    EXPECT_TRUE(reports.empty());
}

} // namespace
