#include "GameClientTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// Every road here runs on the real web engine, as the app ships: a page the
// pay road loads must reach the server as the engine sends it.

// The demo game buys 60 gems for 6 yuan as soon as the player is in; the
// channel routes the payment to the platform's pay page.
const nlohmann::json kPayThroughTheBranch = { { "pay", { { "route", 1 } } } };

// The platform server's view of the run: its orders, and the requests its
// WeChat H5 page received.
nlohmann::json platformControl(const std::string& origin, const std::string& operation)
{
    httplib::Client client(origin);
    const auto reply = client.Get("/channel-control/platform/" + operation);
    if (!reply || reply->status != 200)
        return nullptr;
    return nlohmann::json::parse(reply->body, nullptr, false);
}

std::vector<nlohmann::json> linesOfKind(const std::filesystem::path& transcript, const std::string& kind)
{
    std::vector<nlohmann::json> found;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == kind)
            found.push_back(line);
    }
    return found;
}

// The recharge's result line of the channel's block, once logged.
std::string payResultLine(const std::string& log)
{
    const size_t found = log.find("支付结果：code = ");
    if (found == std::string::npos)
        return {};
    const size_t lineStart = log.rfind('\n', found);
    const size_t begin = lineStart == std::string::npos ? 0 : lineStart + 1;
    const size_t end = log.find('\n', found);
    return log.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Waits for the recharge's result; a failed drive step ends the wait (the
// log names its line).
bool waitForPayResult(const GameClientRun& run)
{
    waitUntil([&] {
        const std::string log = run.logText();
        return !payResultLine(log).empty() || log.find("host: drive script") != std::string::npos;
    });
    return !payResultLine(run.logText()).empty();
}

// The order strings never show in the transcript: neither the Alipay order
// nor the text the stand-in signs it with.
void expectOrderStringsMasked(const std::filesystem::path& transcript)
{
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        const std::string text = line.dump();
        EXPECT_EQ(text.find("biz_content"), std::string::npos) << text;
        EXPECT_EQ(text.find("sign=standin"), std::string::npos) << text;
    }
}

// After the login the pay page opens; the player opens the coupon picker
// from the header, chooses the 5-yuan coupon, pays by Alipay and comes back
// through Alipay's return address. The order, placed paid, is checked as
// paid and the app shell hears the success.
TEST(GameClientPayProgramTest, ARechargeWithACouponFromThePickerIsPaidByAlipay)
{
    GameClientRun run(kPayThroughTheBranch, { { "pay", { { "payStatus", 1 } } } });
    ASSERT_TRUE(run.prepare());
    std::string drive = GameClientRun::platformLoginSteps();
    drive += R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "-¥0.00"}})" "\n"
             R"({"after": 1, "wait": {"text": "全平台5元券", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "全平台5元券"}})" "\n"
             R"({"after": 1, "wait": {"text": "-¥5.00", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "确定支付"}})" "\n"
             R"({"after": 1, "wait": {"text": "支付完成", "frames": 3600}})" "\n"
             R"({"after": 90, "open-url": "hovanesdk.aliPay200001://safepay/?resultStatus=9000"})" "\n";
    run.start({ "--web-engine", "hosted", "--drive", run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(waitForPayResult(run)) << run.logText();
    // The app shell's own line follows the channel's.
    ASSERT_TRUE(waitUntil([&] { return run.logText().find("result = {\"code\":\"0\",\"msg\":\"支付成功\"}") != std::string::npos; }))
        << run.logText();
    const nlohmann::json orders = platformControl(run.origin(), "orders");
    EXPECT_EQ(run.stop(), 0);

    EXPECT_NE(payResultLine(run.logText()).find("code = 1 ,msg = 支付成功"), std::string::npos);
    ASSERT_TRUE(orders.is_object() && orders.size() == 1) << orders.dump();
    const std::string tradeNo = orders.begin().key();
    EXPECT_EQ(orders[tradeNo]["payType"], "zfb");
    EXPECT_EQ(orders[tradeNo]["payStatus"], 1);
    EXPECT_NE(payResultLine(run.logText()).find(tradeNo), std::string::npos);

    // The order named the chosen coupon and the full price.
    std::vector<nlohmann::json> placed;
    for (const nlohmann::json& line : linesOfKind(run.transcript(), "http")) {
        if (line.value("url", "").ends_with("/sdk/v1/Pay/index"))
            placed.push_back(line.value("parameters", nlohmann::json::object()));
    }
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].value("remissionId", ""), "901");
    EXPECT_EQ(placed[0].value("amount", ""), "6");
    EXPECT_EQ(placed[0].value("payType", ""), "zfb");
    // Alipay was handed the order through its app, and its answer came back.
    const auto alipay = linesOfKind(run.transcript(), "alipay");
    ASSERT_FALSE(alipay.empty());
    EXPECT_EQ(alipay[0].value("call", ""), "payOrder");
    EXPECT_EQ(alipay[0].value("scheme", ""), "hovanesdk.aliPay200001");
    expectOrderStringsMasked(run.transcript());
}

// WeChat H5 pay as the app ships, on the real web engine against the shipped
// scenarios: the hidden web view loads the stand-in's H5 page with the
// Referer and the app's agent, the page's redirect opens WeChat, and the
// player's return from WeChat (once WeChat was opened) asks for the order's
// check, which finds it unpaid.
TEST(GameClientPayProgramTest, AWeChatH5RechargeGoesThroughTheRedirectAndIsCheckedOnReturn)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    std::string drive = GameClientRun::platformLoginSteps();
    drive += R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 290], "to": [180, 100], "frames": 20}})" "\n"
             R"({"after": 90, "tap": {"text": "微信"}})" "\n"
             R"({"after": 30, "tap": {"text": "确定支付"}})" "\n"
             R"({"after": 1, "wait": {"text": "支付完成", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"opened": "weixin://", "frames": 3600}})" "\n"
             R"({"after": 60, "open-url": "hovanesdk.wePay200001.hovane.test://pay"})" "\n";
    run.start({ "--web-engine", "hosted", "--drive", run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(waitForPayResult(run)) << run.logText();
    const nlohmann::json requests = platformControl(run.origin(), "requests");
    const nlohmann::json orders = platformControl(run.origin(), "orders");
    EXPECT_EQ(run.stop(), 0);

    ASSERT_TRUE(orders.is_object() && orders.size() == 1) << orders.dump();
    const std::string tradeNo = orders.begin().key();
    EXPECT_EQ(orders[tradeNo]["payType"], "wx");
    EXPECT_NE(payResultLine(run.logText()).find("code = 0 ,msg = 订单未支付 ,orderNumber = " + tradeNo), std::string::npos)
        << payResultLine(run.logText());

    // The H5 page was asked with the order's address as the server gave it
    // and the return scheme as Referer.
    nlohmann::json h5;
    int checks = 0;
    for (const nlohmann::json& request : requests) {
        if (request.value("path", "") == "h5pay/wechat")
            h5 = request;
        if (request.value("path", "") == "v1/Pay/getTradeNo")
            ++checks;
    }
    ASSERT_TRUE(h5.is_object()) << requests.dump();
    EXPECT_EQ(h5.value("target", ""), "/sdk/h5pay/wechat?tradeNo=" + tradeNo + "&body=Game%20Recharge");
    EXPECT_EQ(h5.value("referer", ""), "hovanesdk.wePay200001.hovane.test://");
    // The wait page's web view sent the app's agent, not the engine's own.
    EXPECT_EQ(h5.value("userAgent", "").rfind("Mozilla/5.0 (iPhone;", 0), 0u) << h5.dump();
    EXPECT_EQ(checks, 1);
    // Its redirect went to WeChat through the application.
    bool openedWeChat = false;
    for (const nlohmann::json& line : linesOfKind(run.transcript(), "open-url"))
        openedWeChat = openedWeChat || line.value("url", "").starts_with("weixin://wap/pay?prepayid=wx" + tradeNo);
    EXPECT_TRUE(openedWeChat);
    expectOrderStringsMasked(run.transcript());
}

} // namespace
