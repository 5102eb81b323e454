/*
 * Sends return URLs and direct library answers to the shared payment plug and checks which result
 * block receives which code. A start call stores a success and an error block, and a later return
 * URL is turned into a code for one of them. Delivery goes through the main queue, so a check
 * clears the reports, sends the URL, settles and only then compares. The fixture empties the
 * plug's blocks around each test because the plug outlives the fixture.
 */
#include "CouponTestSupport.h"

#include "platform/pay/HVPayPlug.h"

#include "vendors/pay/AlipayClient.h"
#include "vendors/pay/PayURL.h"

#include "os/foundation/Transcript.h"
#include "os/ui/Application.h"

namespace {

using namespace platformtest;
using namespace std::chrono_literals;

class HVPayPlugTest : public CouponPagesTest {
protected:
    void SetUp() override
    {
        CouponPagesTest::SetUp();
        vendors::pay::AlipayClient::defaultService().resetForTesting();
        HVPayPlug::payPlug().setPaySuccess(nullptr);
        HVPayPlug::payPlug().setPayError(nullptr);
    }
    void TearDown() override
    {
        // Blocks made by keep() hold a bare pointer to this fixture, so the plug must let go of
        // them before the fixture is destroyed.
        HVPayPlug::payPlug().setPaySuccess(nullptr);
        HVPayPlug::payPlug().setPayError(nullptr);
        CouponPagesTest::TearDown();
    }

    // Blocks that keep what reaches them, "ok 1101" or "error 1103".
    HVPayPlug::ResultBlock keep(const std::string& which)
    {
        // The label is copied into the block, which runs long after keep() has returned.
        return [this, which](int64_t code) {
            EXPECT_TRUE(foundation::RunLoop::isMainThread());
            reports.push_back(which + " " + std::to_string(code));
        };
    }
    // The reports after the URL, once the main queue has run.
    std::vector<std::string> reportsFor(const std::string& url)
    {
        reports.clear();
        HVPayPlug::payPlug().handleOpenURL(url);
        // Queued, not called from inside the hand-over.
        EXPECT_TRUE(reports.empty()) << url;
        settle(10ms);
        return reports;
    }

    std::vector<std::string> reports;
};

TEST_F(HVPayPlugTest, ReturnURLsTurnIntoResultCodesByExactSchemeAndHost)
{
    HVPayPlug& plug = HVPayPlug::payPlug();
    const std::string ali = HVConfigure::aliPayScheme();
    const std::string union_ = HVConfigure::unionPayScheme();
    std::string upperAli = ali;
    // Only the case of the first letter changes, so the empty result expected for this scheme
    // shows that schemes are compared case-sensitively.
    upperAli[0] = static_cast<char>(std::toupper(upperAli[0]));

    // One start serves the whole table: the blocks stay stored after a report, so the same pair
    // answers 9000 with "ok 1101" and then 6001 with "error 1103".
    plug.aliPayWithPayParam("order=1", keep("ok"), keep("error"));
    struct Case {
        std::string url;
        std::vector<std::string> expected;
    };
    // A return without a status counts as a failure, 1102, just like status 4000. An unknown host
    // reports nothing at all, even with 9000.
    const std::vector<Case> aliCases = {
        { ali + "://safepay/?resultStatus=9000", { "ok 1101" } },
        { ali + "://safepay/?resultStatus=6001", { "error 1103" } },
        { ali + "://safepay/?resultStatus=4000", { "error 1102" } },
        { ali + "://safepay/", { "error 1102" } },
        { ali + "://platformapi/?resultStatus=9000", { "ok 1101" } },
        { ali + "://other/?resultStatus=9000", {} },
        { upperAli + "://safepay/?resultStatus=9000", {} },
        { "https://example.com/?resultStatus=9000", {} },
    };
    for (const Case& c : aliCases)
        EXPECT_EQ(reportsFor(c.url), c.expected) << c.url;

    plug.unionPayWithPayTN("tn1", keep("ok"), keep("error"));
    // An unknown code on an accepted host still reports, as 2104, so the caller is not left
    // waiting. An unknown host stays silent.
    const std::vector<Case> unionCases = {
        { union_ + "://uppayresult?code=success", { "ok 2101" } },
        { union_ + "://uppayresult?code=fail", { "error 2102" } },
        { union_ + "://paydemo?code=cancel", { "error 2103" } },
        { union_ + "://uppayresult?code=odd", { "error 2104" } },
        { union_ + "://elsewhere?code=success", {} },
    };
    for (const Case& c : unionCases)
        EXPECT_EQ(reportsFor(c.url), c.expected) << c.url;

    // WeChat replaces the success block only; any host or query is a return.
    plug.wePayInWebViewReferHandler(keep("wechat"));
    EXPECT_EQ(reportsFor(HVConfigure::wxPayH5Refer() + "://anything?x=1"), std::vector<std::string> { "wechat 3101" });
    // The error block from the UnionPay start is still in place after the WeChat call.
    EXPECT_EQ(reportsFor(union_ + "://uppayresult?code=fail"), std::vector<std::string> { "error 2102" });
}

TEST_F(HVPayPlugTest, StartsHandOffToTheServicesAndTheirOwnAnswerGoesToThatCall)
{
    HVPayPlug& plug = HVPayPlug::payPlug();
    ui::Application::shared().setInstalledSchemes({ "alipay", "uppay" });
    // The application's list of opened URLs is shared, so the two new entries are found by
    // counting from here.
    const size_t before = ui::Application::shared().openURLRequests().size();
    // An order string is itself a query; it reaches Alipay whole.
    const std::string order = R"(app_id=1&biz_content={"subject":"60 钻石"}&sign=secret+/=)";
    plug.aliPayWithPayParam(order, keep("first ok"), keep("first error"));
    plug.unionPayWithPayTN("tn42", keep("ok"), keep("error"));
    const auto opened = ui::Application::shared().openURLRequests();
    // Fatal on purpose, since the lines below index both entries.
    ASSERT_EQ(opened.size(), before + 2);
    EXPECT_EQ(opened[before].url.rfind("alipay://", 0), 0u);
    EXPECT_TRUE(opened[before].opened);
    EXPECT_NE(opened[before + 1].url.find("mode=00"), std::string::npos);
    // The order contains "&" and "=", so it has to be escaped inside the URL. Unescaped, a split
    // at "&" would cut it down to "app_id=1".
    EXPECT_EQ(vendors::pay::PayURL::parse(opened[before].url).query["orderString"], order);
    EXPECT_EQ(foundation::Transcript::shared().maskedText(opened[before].url).find("secret"), std::string::npos);
    EXPECT_EQ(foundation::Transcript::shared().maskedText(opened[before].url).find("subject"), std::string::npos);

    // The library answering the Alipay call itself reaches that call's
    // blocks, not the UnionPay ones stored since.
    reports.clear();
    vendors::pay::AlipayClient::defaultService().answerPayForTesting({ { "resultStatus", "9000" } });
    // The status is a number here and text in the answer before; both forms are understood.
    vendors::pay::AlipayClient::defaultService().answerPayForTesting({ { "resultStatus", 6001 } });
    vendors::pay::AlipayClient::defaultService().answerPayForTesting(nlohmann::json::object());
    settle(10ms);
    EXPECT_EQ(reports, (std::vector<std::string> { "first ok 1101", "first error 1103", "first error 1102" }));
    // TearDown in this fixture leaves the schemes alone, so the test removes the ones it
    // installed.
    ui::Application::shared().setInstalledSchemes({});
}

} // namespace
