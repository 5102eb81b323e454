#include "CouponTestSupport.h"

#include "platform/core/HVAlertView.h"
#include "platform/core/HVInterfaceHelper.h"
#include "platform/pay/HVPayMethodCell.h"
#include "platform/pay/HVPayPageProductHeaderView.h"
#include "platform/pay/HVPayPageView.h"
#include "platform/pay/HVPayPlug.h"
#include "platform/pay/HVPayWaitPageView.h"

#include "vendors/pay/AlipayClient.h"

#include "os/ui/Application.h"
#include "os/ui/Button.h"
#include "os/ui/Label.h"
#include "os/ui/TableView.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVPayPageViewTest : public CouponPagesTest {
protected:
    void SetUp() override
    {
        CouponPagesTest::SetUp();
        vendors::pay::AlipayClient::defaultService().resetForTesting();
        vendors::analytics::Analytics::shared().reset();
        ui::Application::shared().setInstalledSchemes({ "alipay", "uppay" });
        controller->setRootView(std::make_shared<HVBaseView>());
    }
    void TearDown() override
    {
        HVPayPlug::payPlug().setPaySuccess(nullptr);
        HVPayPlug::payPlug().setPayError(nullptr);
        ui::Application::shared().setInstalledSchemes({});
        CouponPagesTest::TearDown();
    }

    static nlohmann::json ok(const nlohmann::json& data)
    {
        return { { "json", { { "code", 200 }, { "msg", "成功" }, { "data", data } } } };
    }
    // Balances without "ptb", the default coupon 12 of 1 yuan, orders
    // answered with trade number T9 and the status replies given.
    void loadScenario(const nlohmann::json& statusReply, const std::string& tradeNo = "T9")
    {
        service->loadScenario({ { "replies",
            { { "v1/Pay/getMoney", { ok({ { "djq", "3" } }) } },
                { "v1/Remission/getDefault", { ok({ { "id", "12" }, { "money", "1" } }) } },
                { "v1/Pay/index", { ok({ { "tradeNo", tradeNo }, { "aliPay", "biz=secret" }, { "unionPay", "tn1" } }) } },
                { "v1/Pay/getTradeNo", nlohmann::json::array({ statusReply }) } } } });
    }

    // The pay page for 6 yuan pushed as the entry does, balances and the
    // default coupon arrived.
    std::shared_ptr<HVPayPageView> openPay()
    {
        const size_t balancesBefore = requestsTo("v1/Pay/getMoney").size();
        auto page = std::make_shared<HVPayPageView>();
        auto info = std::make_shared<HVProductPayInfo>();
        info->roleId = "r1";
        info->serviceId = "s1";
        info->productName = "60钻石";
        info->money = "6";
        page->setPayInfo(info);
        page->setCallBack([this](long code, const std::string& msg, const std::string& tradeNo) {
            results.push_back(std::to_string(code) + " " + msg + " " + tradeNo);
        });
        controller->pushView(page, false);
        panel->layoutIfNeeded();
        if (!settleUntil([&] {
                return page->selectedCoupon() && requestsTo("v1/Pay/getMoney").size() >= balancesBefore + 1
                    && page->headerView()->couponLabel()->text() == "-¥1.00";
            })) {
            ADD_FAILURE() << "balances " << requestsTo("v1/Pay/getMoney").size() << " coupon "
                          << page->headerView()->couponLabel()->text();
            return nullptr;
        }
        settle(50ms);
        return page;
    }
    // The lower rows lie below the table's fold.
    void scrollToEnd(HVPayPageView& page)
    {
        panel->layoutIfNeeded();
        ui::TableView& table = *page.tableView();
        table.setContentOffset(ui::Point(0, std::max(0.0, table.contentSize().height - table.bounds().size.height)));
        panel->layoutIfNeeded();
    }
    bool selectRow(HVPayPageView& page, size_t row)
    {
        scrollToEnd(page);
        auto cell = page.tableView()->cellForRowAtIndexPath(ui::IndexPath { 0, row });
        return cell && ui::Automation::tap(*cell);
    }
    static std::shared_ptr<HVAlertView> findAlert(const ui::View& view)
    {
        for (const auto& subview : view.subviews()) {
            if (auto alert = std::dynamic_pointer_cast<HVAlertView>(subview))
                return alert;
            if (auto found = findAlert(*subview))
                return found;
        }
        return nullptr;
    }
    // The alert's message, once shown.
    std::string alertMessage()
    {
        std::string found;
        settleUntil([&] {
            for (const auto& window : HVInterfaceHelper::hv_allWindows())
                if (auto alert = findAlert(*window); alert && alert->messageLabel())
                    found = alert->messageLabel()->text();
            return !found.empty();
        });
        // The alert has grown to its size.
        settle(500ms);
        return found;
    }

    std::vector<std::string> results;
};

TEST_F(HVPayPageViewTest, CoinsAfterTheDefaultCouponOrderWithTheFullPrice)
{
    loadScenario(ok({ { "payStatus", 1 } }));
    auto page = openPay();
    ASSERT_TRUE(page);
    // "ptb" missing from the balances: the coin row shows the label alone.
    scrollToEnd(*page);
    auto coinCell = std::dynamic_pointer_cast<HVPayMethodCell>(page->tableView()->cellForRowAtIndexPath({ 0, 4 }));
    ASSERT_TRUE(coinCell);
    EXPECT_EQ(coinCell->extraLabel()->text(), "平台币：");

    ASSERT_TRUE(selectRow(*page, 4));
    EXPECT_EQ(page->headerView()->realPayLabel()->text(), "需支付50 平台币");
    ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
    EXPECT_EQ(alertMessage(), "是否确定使用50.00平台币进行支付？");
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(settleUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0], "1 支付成功 T9");
    const auto orders = parametersTo("v1/Pay/index");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["payType"], "ptb");
    EXPECT_EQ(orders[0]["remissionId"], "12");
    EXPECT_EQ(orders[0]["discount"], "1.0");
    EXPECT_EQ(orders[0]["amount"], "6");
    EXPECT_EQ(orders[0]["originalPrice"], "6");
    EXPECT_EQ(orders[0]["roleId"], "r1");
    // The balances are asked again after a coin order.
    EXPECT_TRUE(settleUntil([&] { return requestsTo("v1/Pay/getMoney").size() == 2; }));
}

TEST_F(HVPayPageViewTest, VouchersNameNoCouponAndWeChatNeedsTheApp)
{
    loadScenario(ok({ { "payStatus", 0 } }));
    auto page = openPay();
    ASSERT_TRUE(page);
    ASSERT_TRUE(selectRow(*page, 3));
    ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
    EXPECT_EQ(alertMessage(), "是否确定使用6代金券进行支付？");
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(settleUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0], "0 订单未支付 T9");
    const auto orders = parametersTo("v1/Pay/index");
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["payType"], "djq");
    EXPECT_FALSE(orders[0].contains("remissionId"));

    // WeChat without "weixin" installed: a toast and no order. The panel
    // closed 1.5 s after the answer; the next recharge opens it again.
    settle(1600ms);
    EXPECT_TRUE(panel->isHidden());
    panel->setHidden(false);
    auto again = openPay();
    ASSERT_TRUE(again);
    ASSERT_TRUE(selectRow(*again, 1));
    ASSERT_TRUE(ui::Automation::tap(*again->confirmButton()));
    settle(50ms);
    EXPECT_TRUE(toastShown("请先安装微信客户端！"));
    EXPECT_EQ(parametersTo("v1/Pay/index").size(), 1u);
}

TEST_F(HVPayPageViewTest, AlipayPaidOnceWithAnalyticsAndTheBallBack)
{
    loadScenario(ok({ { "payStatus", 1 } }));
    HVGlobal::global().userInfo()->create_time = "";
    // The ball window as the game shows it, hidden while the panel is up.
    ball->setHidden(false);
    ball->setHidden(true);
    auto page = openPay();
    ASSERT_TRUE(page);
    ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
    ASSERT_TRUE(settleUntil([&] { return std::dynamic_pointer_cast<HVPayWaitPageView>(controller->topView()) != nullptr; }));
    settle(600ms);

    const std::string paid = HVConfigure::aliPayScheme() + "://safepay/?resultStatus=9000";
    HVPayPlug::payPlug().handleOpenURL(paid);
    // A second return while the check runs is ignored.
    HVPayPlug::payPlug().handleOpenURL(paid);
    ASSERT_TRUE(settleUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0], "1 支付成功 T9");
    EXPECT_TRUE(toastShown("支付成功"));
    const auto events = analyticsEvents();
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const std::string& e) { return e.rfind("pay ", 0) == 0; }));
    EXPECT_FALSE(panel->isHidden());
    settle(1500ms);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(ball->isHidden());

    // A repeated return after the paid result reaches nobody.
    HVPayPlug::payPlug().handleOpenURL(paid);
    settle(1000ms);
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(requestsTo("v1/Pay/getTradeNo").size(), 1u);
}

TEST_F(HVPayPageViewTest, AlipayCancelAndStatusAnswersReachTheBlock)
{
    // Cancelled in Alipay: reported at once, no check.
    loadScenario(ok({ { "payStatus", 1 } }));
    auto page = openPay();
    ASSERT_TRUE(page);
    ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
    ASSERT_TRUE(settleUntil([&] { return std::dynamic_pointer_cast<HVPayWaitPageView>(controller->topView()) != nullptr; }));
    settle(600ms);
    HVPayPlug::payPlug().handleOpenURL(HVConfigure::aliPayScheme() + "://safepay/?resultStatus=6001");
    settle(10ms);
    EXPECT_EQ(results, std::vector<std::string> { "3 支付取消 T9" });
    EXPECT_TRUE(requestsTo("v1/Pay/getTradeNo").empty());

    struct Case {
        nlohmann::json reply;
        std::string expected;
        std::string tradeNo = "T9";
    };
    const std::vector<Case> cases = {
        { ok({ { "payStatus", 7 } }), "7 支付失败 T9" },
        { ok(nlohmann::json::object()), "-1 订单状态查询，返回数据异常 T9" },
        { { { "json", { { "code", 500 }, { "msg", "错" } } } }, "-1 订单状态查询失败 T9" },
        { { { "status", 502 }, { "raw", "Bad Gateway" } }, "-1 订单状态查询，请求失败 T9" },
        { ok({ { "payStatus", 1 } }), "-1 订单号不能为空 ", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        results.clear();
        panel->setHidden(false);
        loadScenario(c.reply, c.tradeNo);
        auto shown = openPay();
        ASSERT_TRUE(shown);
        ASSERT_TRUE(selectRow(*shown, 4));
        ASSERT_TRUE(ui::Automation::tap(*shown->confirmButton()));
        alertMessage();
        ASSERT_TRUE(tapText("确定"));
        ASSERT_TRUE(settleUntil([&] { return results.size() == 1; }));
        EXPECT_EQ(results[0], c.expected);
        settle(1600ms);
    }
    EXPECT_EQ(requestsTo("v1/Pay/getTradeNo").size(), cases.size() - 1) << "a blank order number is never asked about";
}

// WeChat H5 pay against the stand-in's own H5 page: the order's address
// reaches it with its escape kept and the pay return scheme as Referer; its
// redirect to WeChat opens the app, and the return asks for the check. When
// the H5 page sends the player back home instead, the wait page closes and
// the check reports the order unpaid.
TEST_F(HVPayPageViewTest, WeChatH5PaysThroughTheStandInsPageAndItsRedirect)
{
    ui::Application::shared().setInstalledSchemes({ "alipay", "uppay", "weixin" });
    service->setWebDomain(foundation::Settings::shared().stringForKey("platform.webDomain"));
    const std::string referer = HVConfigure::wxPayH5Refer() + "://";
    for (const char* h5 : { "weixin", "backtohome" }) {
        SCOPED_TRACE(h5);
        results.clear();
        panel->setHidden(false);
        service->loadScenario({ { "pay", { { "payStatus", 0 }, { "weChatH5", h5 } } },
            { "replies",
                { { "v1/Pay/getMoney", { ok({ { "djq", "3" } }) } },
                    { "v1/Remission/getDefault", { ok({ { "id", "12" }, { "money", "1" } }) } } } } });
        const size_t opensBefore = ui::Application::shared().openURLRequests().size();
        const size_t h5Before = requestsTo("h5pay/wechat").size();
        const size_t checksBefore = requestsTo("v1/Pay/getTradeNo").size();
        auto page = openPay();
        ASSERT_TRUE(page);
        ASSERT_TRUE(selectRow(*page, 1));
        ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
        std::shared_ptr<HVPayWaitPageView> wait;
        ASSERT_TRUE(settleUntil([&] { return (wait = std::dynamic_pointer_cast<HVPayWaitPageView>(controller->topView())) != nullptr; }));
        const auto orders = service->orders();
        ASSERT_EQ(orders.size(), 1u);
        const std::string tradeNo = orders.begin().key();
        EXPECT_EQ(orders[tradeNo]["payType"], "wx");

        ASSERT_TRUE(settleUntil([&] { return requestsTo("h5pay/wechat").size() > h5Before; }));
        const auto h5Request = requestsTo("h5pay/wechat").back();
        EXPECT_NE(h5Request.value("target", "").find("body=Game%20Recharge"), std::string::npos) << h5Request.dump();
        EXPECT_EQ(h5Request.value("referer", ""), referer);

        if (std::string(h5) == "weixin") {
            ASSERT_TRUE(settleUntil([&] { return ui::Application::shared().openURLRequests().size() > opensBefore; }));
            const std::string opened = ui::Application::shared().openURLRequests().back().url;
            EXPECT_EQ(opened.rfind("weixin://wap/pay?", 0), 0u) << opened;
            EXPECT_EQ(controller->topView(), wait) << "the hand-over leaves the wait page up";
            EXPECT_EQ(requestsTo("v1/Pay/getTradeNo").size(), checksBefore);
            ASSERT_TRUE(service->markOrderPaid(tradeNo));
            HVPayPlug::payPlug().handleOpenURL(referer + "pay?from=wechat");
            ASSERT_TRUE(settleUntil([&] { return results.size() == 1; }));
            EXPECT_EQ(results[0], "1 支付成功 " + tradeNo);
        } else {
            ASSERT_TRUE(settleUntil([&] { return results.size() == 1; }));
            EXPECT_EQ(results[0], "0 订单未支付 " + tradeNo);
            EXPECT_NE(controller->topView(), wait);
            EXPECT_EQ(ui::Application::shared().openURLRequests().size(), opensBefore) << "WeChat was not opened";
        }
        EXPECT_EQ(requestsTo("v1/Pay/getTradeNo").size(), checksBefore + 1);
        settle(1600ms);
        service->loadScenario(nlohmann::json::object());
    }
}

// The IM service signs the player out while WeChat is in front: the login
// page becomes the panel's root. WeChat's return still reaches the wait
// page's block, but the order belongs to the finished login: no check, no
// result, and the panel keeps showing the login page.
TEST_F(HVPayPageViewTest, AWeChatReturnAfterASignOutReachesNobody)
{
    ui::Application::shared().setInstalledSchemes({ "alipay", "uppay", "weixin" });
    service->setWebDomain(foundation::Settings::shared().stringForKey("platform.webDomain"));
    service->loadScenario({ { "pay", { { "payStatus", 1 }, { "weChatH5", "weixin" } } },
        { "replies",
            { { "v1/Pay/getMoney", { ok({ { "djq", "3" } }) } },
                { "v1/Remission/getDefault", { ok({ { "id", "12" }, { "money", "1" } }) } } } } });
    ball->setHidden(false);
    ball->setHidden(true);
    const size_t opensBefore = ui::Application::shared().openURLRequests().size();
    auto page = openPay();
    ASSERT_TRUE(page);
    ASSERT_TRUE(selectRow(*page, 1));
    ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
    ASSERT_TRUE(settleUntil([&] { return ui::Application::shared().openURLRequests().size() > opensBefore; }));

    // The sign-out as the SDK makes it.
    HVGlobal::global().setUserInfo(nullptr);
    auto login = std::make_shared<HVBaseView>();
    controller->setRootView(login);
    HVPayPlug::payPlug().handleOpenURL(HVConfigure::wxPayH5Refer() + "://pay?from=wechat");
    settle(2000ms);
    EXPECT_TRUE(results.empty()) << results[0];
    EXPECT_TRUE(requestsTo("v1/Pay/getTradeNo").empty());
    EXPECT_FALSE(toastShown("支付状态查询中..."));
    EXPECT_EQ(controller->topView(), login);
    EXPECT_FALSE(panel->isHidden());
    // The pay page's own way back leaves the login page up as well.
    page->back();
    settle(500ms);
    EXPECT_FALSE(panel->isHidden());
    EXPECT_TRUE(ball->isHidden());
    EXPECT_EQ(controller->topView(), login);
}

// A sign-out while a coin order's status check is on its way (a play-time
// stop shows its notice as a popup, which leaves the check's spinner up):
// the answer reaches nobody, and only the spinner goes.
TEST_F(HVPayPageViewTest, AStatusAnswerAfterASignOutOnlyTakesItsSpinnerDown)
{
    nlohmann::json slow = ok({ { "payStatus", 1 } });
    slow["delayMs"] = 400;
    loadScenario(slow);
    auto page = openPay();
    ASSERT_TRUE(page);
    ASSERT_TRUE(selectRow(*page, 4));
    ASSERT_TRUE(ui::Automation::tap(*page->confirmButton()));
    alertMessage();
    ASSERT_TRUE(tapText("确定"));
    ASSERT_TRUE(settleUntil([&] { return requestsTo("v1/Pay/getTradeNo").size() == 1; }));
    ASSERT_TRUE(toastShown("支付状态查询中..."));

    HVGlobal::global().setUserInfo(nullptr);
    auto login = std::make_shared<HVBaseView>();
    controller->setRootView(login);
    ASSERT_TRUE(settleUntil([&] { return !toastShown("支付状态查询中..."); }));
    settle(2000ms);
    EXPECT_TRUE(results.empty()) << results[0];
    EXPECT_FALSE(toastShown("支付成功"));
    EXPECT_FALSE(panel->isHidden());
    EXPECT_EQ(controller->topView(), login);
}

} // namespace
