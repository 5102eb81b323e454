#include "GameClientTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gameclienttest::imLoggedInUser;
using gameclienttest::GameClientRun;
using gameclienttest::keepSnapshots;
using gameclienttest::readFile;
using gameclienttest::shownWindowsAtLevel;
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

// The texts of the transcript's toasts and HUDs, in order.
std::vector<std::string> hudTexts(const std::filesystem::path& transcript)
{
    std::vector<std::string> texts;
    for (const nlohmann::json& line : linesOfKind(transcript, "hud"))
        texts.push_back(line.value("text", ""));
    return texts;
}

bool contains(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A drive step that writes the screen as `name`.png in the run's folder.
std::string snapshotStep(const GameClientRun& run, const std::string& name)
{
    return R"({"after": 1, "snapshot": ")" + (run.folder() / (name + ".png")).string() + "\"}\n";
}

// The demo player's WeChat recharge as the shipped scenarios run it, up to
// the hand-off to WeChat.
std::string weChatRechargeSteps()
{
    return GameClientRun::platformLoginSteps()
        + R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
          R"({"after": 60, "swipe": {"from": [180, 290], "to": [180, 100], "frames": 20}})" "\n"
          R"({"after": 90, "tap": {"text": "微信"}})" "\n"
          R"({"after": 30, "tap": {"text": "确定支付"}})" "\n"
          R"({"after": 1, "wait": {"text": "支付完成", "frames": 3600}})" "\n"
          R"({"after": 1, "wait": {"opened": "weixin://", "frames": 3600}})" "\n";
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
    const std::string drive
        = weChatRechargeSteps() + R"({"after": 60, "open-url": "hovanesdk.wePay200001.hovane.test://pay"})" "\n";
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

// While WeChat is in front the IM service signs the account out (another
// device logged in): the login page comes back and the game hears
// loginstate 3. WeChat then returns through the app's scheme. That return
// belongs to the finished login: no status check, no toast, no result for
// the game, and 1.5 s later the panel still shows the login page with no
// floating ball.
TEST(GameClientPayProgramTest, ASignOutWhileWeChatIsInFrontEndsOnTheLoginPage)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dump = run.folder() / "after-return.json";
    std::string drive = weChatRechargeSteps();
    // The sign-out is raised from outside once WeChat was opened.
    drive += R"({"after": 1, "wait": {"text": "获取验证码", "frames": 36000}})" "\n"
             R"({"after": 60, "open-url": "hovanesdk.wePay200001.hovane.test://pay"})" "\n"
             R"({"after": 180, "snapshot": ")" + (run.folder() / "after-return.png").string() + "\"}\n"
             R"({"after": 1, "dump": ")" + dump.string() + "\"}\n";
    run.start({ "--web-engine", "hosted", "--drive", run.writeFile("drive.jsonl", drive).string() });

    const auto driveFailed = [&] { return run.logText().find("host: drive script") != std::string::npos; };
    ASSERT_TRUE(waitUntil([&] {
        for (const nlohmann::json& line : linesOfKind(run.transcript(), "open-url"))
            if (line.value("url", "").starts_with("weixin://"))
                return true;
        return driveFailed();
    }));
    ASSERT_FALSE(driveFailed()) << run.logText();
    std::string imUser;
    ASSERT_TRUE(waitUntil([&] { return !(imUser = imLoggedInUser(run.origin())).empty(); })) << run.logText();
    httplib::Client control(run.origin());
    const auto raised = control.Post("/channel-control/im/userStatus",
        nlohmann::json { { "userId", imUser }, { "status", 0 } }.dump(), "application/json");
    ASSERT_TRUE(raised && raised->status == 200);
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(dump) || driveFailed(); }));
    ASSERT_TRUE(std::filesystem::exists(dump)) << run.logText();
    const nlohmann::json requests = platformControl(run.origin(), "requests");
    EXPECT_EQ(run.stop(), 0);
    keepSnapshots({ run.folder() / "after-return.png" });

    // The sign-out as another device's login makes it.
    const std::vector<std::string> huds = hudTexts(run.transcript());
    EXPECT_TRUE(contains(huds, "您的帐号于另一台设备上登录!"));
    const auto results = gameclienttest::gameResults(run.transcript(), "sdkLoginResultListener");
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back().value("loginstate", 0), 3) << results.back().dump();
    // Nothing of the order reached the player or the game after it.
    EXPECT_FALSE(contains(huds, "支付状态查询中...")) << nlohmann::json(huds).dump();
    EXPECT_FALSE(contains(huds, "订单状态查询失败")) << nlohmann::json(huds).dump();
    EXPECT_EQ(payResultLine(run.logText()), "");
    for (const nlohmann::json& request : requests)
        EXPECT_NE(request.value("path", ""), "v1/Pay/getTradeNo");
    // The panel still shows the login page; the ball is gone.
    const nlohmann::json windows = nlohmann::json::parse(readFile(dump), nullptr, false);
    EXPECT_EQ(shownWindowsAtLevel(windows, 30), 1u);
    EXPECT_EQ(shownWindowsAtLevel(windows, 20), 0u);
    EXPECT_NE(windows.dump().find("获取验证码"), std::string::npos);
}

// The steps that choose a balance row ("代金券" or "平台币"; the lower rows
// lie two swipes below the table's fold) and confirm it through the alert
// with that message.
std::string payFromBalanceSteps(const std::string& row, const std::string& alert)
{
    return R"({"after": 60, "swipe": {"from": [180, 290], "to": [180, 100], "frames": 20}})" "\n"
           R"({"after": 60, "swipe": {"from": [180, 290], "to": [180, 100], "frames": 20}})" "\n"
           R"({"after": 90, "tap": {"text": ")" + row + "\"}}\n"
           R"({"after": 30, "tap": {"text": "确定支付"}})" "\n"
           R"({"after": 1, "wait": {"text": ")" + alert + "\", \"frames\": 3600}}\n"
           R"({"after": 60, "tap": {"text": "确定"}})" "\n";
}

// After a paid order has closed the pay page: the ball opens the panel on
// the user page, which shows the balance text; the screen is then written
// as `name`.png.
std::string balanceOnTheUserPageSteps(const GameClientRun& run, const std::string& balance, const std::string& name)
{
    return R"({"after": 1, "wait": {"gone": "确定支付", "frames": 3600}})" "\n"
           R"({"after": 60, "tap": [25, 25]})" "\n"
           R"({"after": 30, "tap": {"id": "hv_tab_3"}})" "\n"
           R"({"after": 1, "wait": {"text": ")" + balance + "\", \"frames\": 3600}}\n" + snapshotStep(run, name);
}

// Waits for the picture the drive writes last; false when a drive step
// failed first (the log names it).
bool waitForPicture(const GameClientRun& run, const std::filesystem::path& picture)
{
    waitUntil([&] {
        return std::filesystem::exists(picture) || run.logText().find("host: drive script") != std::string::npos;
    });
    return std::filesystem::exists(picture);
}

// The run placed one order, of that pay type, placed paid, and the channel
// heard it paid.
void expectOnePaidOrder(const nlohmann::json& orders, const std::string& payType, const std::string& log)
{
    ASSERT_TRUE(orders.is_object() && orders.size() == 1) << orders.dump();
    const std::string tradeNo = orders.begin().key();
    EXPECT_EQ(orders[tradeNo]["payType"], payType);
    EXPECT_EQ(orders[tradeNo]["payStatus"], 1);
    EXPECT_NE(payResultLine(log).find("code = 1 ,msg = 支付成功 ,orderNumber = " + tradeNo), std::string::npos)
        << payResultLine(log);
}

// The demo player (12 coins, 3.5 yuan of vouchers) against the shipped
// scenarios: the 6-yuan recharge in coins (60) and in vouchers (6) is
// refused with "余额不足" and the page stays; with the 5-yuan coupon the
// coins due are 10, which the balance covers: the order is paid at once,
// the game hears code 1, and the user page shows the 2 coins left.
TEST(GameClientPayProgramTest, CoinsAndVouchersPayWhenTheBalanceCoversTheOrder)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    std::string drive = GameClientRun::platformLoginSteps();
    drive += R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n";
    drive += payFromBalanceSteps("平台币", "是否确定使用60.00平台币进行支付？")
        // Once the alert has gone, while the toast shows: as the refresh
        // after it showed whole presented it.
        + R"({"after": 1, "wait": {"opaque": "余额不足", "frames": 3600}})" "\n"
        + R"({"after": 1, "snapshot": ")" + (run.folder() / "coins-refused.png").string() + "\"}\n"
        + R"({"after": 1, "wait": {"gone": "余额不足", "frames": 3600}})" "\n";
    drive += payFromBalanceSteps("代金券", "是否确定使用6代金券进行支付？")
        + R"({"after": 1, "wait": {"text": "余额不足", "frames": 3600}})" "\n"
          R"({"after": 1, "wait": {"gone": "余额不足", "frames": 3600}})" "\n";
    // The coupon applies to coins (not to vouchers): the coin row first.
    drive += R"({"after": 30, "tap": {"text": "平台币"}})" "\n"
             R"({"after": 30, "swipe": {"from": [180, 100], "to": [180, 290], "frames": 20}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 100], "to": [180, 290], "frames": 20}})" "\n"
             R"({"after": 90, "tap": {"text": "-¥0.00"}})" "\n"
             R"({"after": 1, "wait": {"text": "全平台5元券", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "全平台5元券"}})" "\n"
             R"({"after": 1, "wait": {"text": "-¥5.00", "frames": 3600}})" "\n";
    drive += payFromBalanceSteps("平台币", "是否确定使用10.00平台币进行支付？")
        + balanceOnTheUserPageSteps(run, "平台币：2", "balances-after");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const std::filesystem::path last = run.folder() / "balances-after.png";
    ASSERT_TRUE(waitForPicture(run, last)) << run.logText();
    const nlohmann::json orders = platformControl(run.origin(), "orders");
    EXPECT_EQ(run.stop(), 0);
    keepSnapshots({ run.folder() / "coins-refused.png", last });

    // Only the covered order was placed, and it was placed paid.
    expectOnePaidOrder(orders, "ptb", run.logText());
    const std::vector<std::string> huds = hudTexts(run.transcript());
    EXPECT_EQ(std::count(huds.begin(), huds.end(), "余额不足"), 2) << nlohmann::json(huds).dump();
    EXPECT_FALSE(contains(huds, "订单未支付")) << nlohmann::json(huds).dump();
}

// The same player with 8 yuan of vouchers: the 6-yuan recharge in vouchers
// is paid at once and 2 yuan are left.
TEST(GameClientPayProgramTest, AVoucherOrderTheBalanceCoversIsPaidAtOnce)
{
    nlohmann::json platform = nlohmann::json::parse(
        readFile(std::string(OSTREL_SOURCE_DIR) + "/tools/standin-server/scenarios/platform-default.json"), nullptr, false);
    ASSERT_TRUE(platform.is_object());
    nlohmann::json users = platform["login"]["users"];
    users[0]["djq"] = "8";
    GameClientRun run(nlohmann::json::object(), { { "login", { { "users", users } } } });
    ASSERT_TRUE(run.prepare());
    std::string drive = GameClientRun::platformLoginSteps();
    drive += R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
        + payFromBalanceSteps("代金券", "是否确定使用6代金券进行支付？")
        + balanceOnTheUserPageSteps(run, "代金券：2", "vouchers-after");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const std::filesystem::path last = run.folder() / "vouchers-after.png";
    ASSERT_TRUE(waitForPicture(run, last)) << run.logText();
    const nlohmann::json orders = platformControl(run.origin(), "orders");
    EXPECT_EQ(run.stop(), 0);
    keepSnapshots({ last });
    expectOnePaidOrder(orders, "djq", run.logText());
}

// The texts inside each view of that class in a view-tree dump, one list of
// texts per view, in the dump's order.
void textsUnder(const nlohmann::json& node, std::vector<std::string>& texts)
{
    if (node.contains("text") && node["text"].is_string())
        texts.push_back(node["text"]);
    for (const nlohmann::json& subview : node.value("subviews", nlohmann::json::array()))
        textsUnder(subview, texts);
}

void textsOfClass(const nlohmann::json& node, const std::string& className, std::vector<std::vector<std::string>>& found)
{
    if (node.value("class", "") == className) {
        found.emplace_back();
        textsUnder(node, found.back());
        return;
    }
    for (const nlohmann::json& subview : node.value("subviews", nlohmann::json::array()))
        textsOfClass(subview, className, found);
}

std::vector<std::vector<std::string>> textsOfClass(const std::filesystem::path& dump, const std::string& className)
{
    std::vector<std::vector<std::string>> found;
    const nlohmann::json windows = nlohmann::json::parse(readFile(dump), nullptr, false);
    for (const nlohmann::json& window : windows.is_array() ? windows : nlohmann::json::array())
        textsOfClass(window, className, found);
    return found;
}

// The demo player against the shipped scenarios keeps what it claims:
// it pays the login's purchase in coins with its one 5-yuan coupon; on the
// panel it claims 新手礼包, which the claimed list then shows from the
// server, also after the panel was closed and opened again, while the
// list to claim no longer offers it; it claims the 6-yuan 新人代金券. The
// next purchase (the game's shop corner) offers no coupon, and the voucher
// balance, 3.5 + 6 yuan, pays the 6 yuan.
TEST(GameClientPayProgramTest, ClaimsStayThePlayersAcrossOrdersAndPanelVisits)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path lists = run.folder() / "gift-lists.json";
    std::string drive = GameClientRun::platformLoginSteps();
    // The coupon on the coin row, as the coins road above chooses it.
    drive += R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 290], "to": [180, 100], "frames": 20}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 290], "to": [180, 100], "frames": 20}})" "\n"
             R"({"after": 90, "tap": {"text": "平台币"}})" "\n"
             R"({"after": 30, "swipe": {"from": [180, 100], "to": [180, 290], "frames": 20}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 100], "to": [180, 290], "frames": 20}})" "\n"
             R"({"after": 90, "tap": {"text": "-¥0.00"}})" "\n"
             R"({"after": 1, "wait": {"text": "全平台5元券", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "全平台5元券"}})" "\n"
             R"({"after": 1, "wait": {"text": "-¥5.00", "frames": 3600}})" "\n"
        + payFromBalanceSteps("平台币", "是否确定使用10.00平台币进行支付？")
        + R"({"after": 1, "wait": {"gone": "确定支付", "frames": 3600}})" "\n";
    // The pack, claimed, then shown by the claimed list; the panel closed
    // and opened again on it.
    drive += R"({"after": 60, "tap": [25, 25]})" "\n"
             R"({"after": 1, "wait": {"text": "新手礼包", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "领取"}})" "\n"
             R"({"after": 1, "wait": {"text": "礼包码：XS601-8K2Q", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "关闭"}})" "\n"
             R"({"after": 1, "wait": {"gone": "领取成功", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "已领取"}})" "\n"
             R"({"after": 1, "wait": {"text": "新手礼包", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [700, 200]})" "\n"
             R"({"after": 1, "wait": {"gone": "新手礼包", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [25, 25]})" "\n"
             R"({"after": 1, "wait": {"text": "新手礼包", "frames": 3600}})" "\n"
             // The list to claim reloads from the server as it appears; no
             // text tells when that reply is in, so the dump waits until the
             // app has no request unanswered.
             R"({"after": 30, "tap": {"text": "待领取"}})" "\n"
             R"({"after": 30, "wait": {"idle": "network", "frames": 3600}})" "\n"
             R"({"after": 1, "dump": ")" + lists.string() + "\"}\n";
    // The voucher, claimed on the coupon tab; then the shop corner's
    // purchase: no coupon to choose, the voucher row pays.
    drive += R"({"after": 5, "tap": {"id": "hv_tab_2"}})" "\n"
             R"({"after": 1, "wait": {"text": "全平台5元券", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "代金券"}})" "\n"
             R"({"after": 1, "wait": {"text": "新人代金券", "frames": 3600}})" "\n"
             R"({"after": 60, "tap": {"text": "领取"}})" "\n"
             R"({"after": 1, "wait": {"text": "领取成功", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"gone": "领取成功", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [700, 200]})" "\n"
             R"({"after": 1, "wait": {"gone": "新人代金券", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [40, 340]})" "\n"
             R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
             R"({"after": 90, "tap": {"text": "-¥0.00"}})" "\n"
             R"({"after": 1, "wait": {"text": "暂无优惠券", "frames": 3600}})" "\n"
        + snapshotStep(run, "no-coupon")
        + R"({"after": 30, "tap": [35, 35]})" "\n"
          R"({"after": 1, "wait": {"gone": "暂无优惠券", "frames": 3600}})" "\n"
        + payFromBalanceSteps("代金券", "是否确定使用6代金券进行支付？")
        + balanceOnTheUserPageSteps(run, "代金券：3.5", "vouchers-left");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const std::filesystem::path last = run.folder() / "vouchers-left.png";
    ASSERT_TRUE(waitForPicture(run, last)) << run.logText();
    const nlohmann::json orders = platformControl(run.origin(), "orders");
    EXPECT_EQ(run.stop(), 0);
    keepSnapshots({ run.folder() / "no-coupon.png", last });

    // Two orders, both paid from the balances; the first used the coupon.
    ASSERT_TRUE(orders.is_object() && orders.size() == 2) << orders.dump();
    std::vector<std::string> payTypes;
    for (const auto& [tradeNo, order] : orders.items()) {
        payTypes.push_back(order.value("payType", ""));
        EXPECT_EQ(order.value("payStatus", 0), 1) << tradeNo;
    }
    std::sort(payTypes.begin(), payTypes.end());
    EXPECT_EQ(payTypes, (std::vector<std::string> { "djq", "ptb" }));
    const std::vector<std::string> huds = hudTexts(run.transcript());
    EXPECT_FALSE(contains(huds, "余额不足")) << nlohmann::json(huds).dump();

    // After the panel came back, the list to claim (the first) no longer
    // offers the pack; the claimed list holds it.
    const auto giftLists = textsOfClass(lists, "HVGiftSubPageView");
    ASSERT_EQ(giftLists.size(), 2u);
    EXPECT_FALSE(contains(giftLists[0], "新手礼包")) << nlohmann::json(giftLists[0]).dump();
    EXPECT_TRUE(contains(giftLists[0], "月卡专属礼包")) << nlohmann::json(giftLists[0]).dump();
    EXPECT_TRUE(contains(giftLists[1], "新手礼包")) << nlohmann::json(giftLists[1]).dump();
}

// A drive step that writes the screen as `name`.png once a page pushed
// with animation has come to rest.
std::string settledSnapshotStep(const GameClientRun& run, const std::string& name)
{
    return R"({"after": 60, "snapshot": ")" + (run.folder() / (name + ".png")).string() + "\"}\n";
}

// The steps, on an open pay page, that choose the 5-yuan coupon in the
// picker from the header; the picker is written as `name`.png while it
// offers the coupon.
std::string chooseTheCouponSteps(const GameClientRun& run, const std::string& name)
{
    return R"({"after": 90, "tap": {"text": "-¥0.00"}})" "\n"
           R"({"after": 1, "wait": {"text": "全平台5元券", "frames": 3600}})" "\n"
        + settledSnapshotStep(run, name)
        + R"({"after": 60, "tap": {"text": "全平台5元券"}})" "\n"
          R"({"after": 1, "wait": {"text": "-¥5.00", "frames": 3600}})" "\n";
}

// The demo player against the shipped scenarios chooses the 5-yuan coupon
// for the login's purchase, confirms Alipay and cancels there: the game
// hears "支付取消" and the coupon stays the player's. The shop corner's
// recharge offers it again, and with it the coins pay (10 instead of 60,
// which the 12 coins would not cover); the recharge after that offers no
// coupon. The cancelled order was closed when the coin order took its
// coupon, so it can no longer be paid with it.
TEST(GameClientPayProgramTest, ACouponOfACancelledAlipayOrderIsOfferedAgainAndSpentOnce)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path spent = run.folder() / "coupon-spent.json";
    std::string drive = GameClientRun::platformLoginSteps();
    drive += R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
        + chooseTheCouponSteps(run, "coupon-first")
        + R"({"after": 60, "tap": {"text": "确定支付"}})" "\n"
          R"({"after": 1, "wait": {"text": "支付完成", "frames": 3600}})" "\n"
          R"({"after": 90, "open-url": "hovanesdk.aliPay200001://safepay/?resultStatus=6001"})" "\n"
          R"({"after": 1, "wait": {"opaque": "支付取消", "frames": 3600}})" "\n"
        + snapshotStep(run, "alipay-cancelled")
        + R"({"after": 1, "wait": {"gone": "支付取消", "frames": 3600}})" "\n";
    // The shop corner's recharge: the coupon on the coin row.
    drive += R"({"after": 30, "tap": [40, 340]})" "\n"
             R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 290], "to": [180, 100], "frames": 20}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 290], "to": [180, 100], "frames": 20}})" "\n"
             R"({"after": 90, "tap": {"text": "平台币"}})" "\n"
             R"({"after": 30, "swipe": {"from": [180, 100], "to": [180, 290], "frames": 20}})" "\n"
             R"({"after": 60, "swipe": {"from": [180, 100], "to": [180, 290], "frames": 20}})" "\n"
        + chooseTheCouponSteps(run, "coupon-again")
        + payFromBalanceSteps("平台币", "是否确定使用10.00平台币进行支付？")
        + R"({"after": 1, "wait": {"gone": "确定支付", "frames": 3600}})" "\n";
    // Once more: nothing to choose. The empty list shows before the
    // server's answer too, so the picker is dumped once that is in.
    drive += R"({"after": 30, "tap": [40, 340]})" "\n"
             R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
             R"({"after": 90, "tap": {"text": "-¥0.00"}})" "\n"
             R"({"after": 1, "wait": {"text": "暂无优惠券", "frames": 3600}})" "\n"
             R"({"after": 30, "wait": {"idle": "network", "frames": 3600}})" "\n"
             R"({"after": 1, "dump": ")" + spent.string() + "\"}\n"
        + settledSnapshotStep(run, "coupon-spent");
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const std::filesystem::path last = run.folder() / "coupon-spent.png";
    ASSERT_TRUE(waitForPicture(run, last)) << run.logText();
    const nlohmann::json orders = platformControl(run.origin(), "orders");
    std::string cancelled;
    for (const auto& [tradeNo, order] : orders.items()) {
        if (order.value("payType", "") == "zfb")
            cancelled = tradeNo;
    }
    httplib::Client control(run.origin());
    const auto latePayment = control.Post("/channel-control/platform/order-paid",
        nlohmann::json { { "tradeNo", cancelled } }.dump(), "application/json");
    EXPECT_EQ(run.stop(), 0);
    keepSnapshots({ run.folder() / "coupon-first.png", run.folder() / "alipay-cancelled.png",
        run.folder() / "coupon-again.png", last });

    const std::string log = run.logText();
    EXPECT_NE(log.find("code = 3 ,msg = 支付取消 ,orderNumber = " + cancelled), std::string::npos) << log;
    EXPECT_TRUE(contains(hudTexts(run.transcript()), "支付取消"));
    // Two orders named the coupon: the cancelled Alipay one, left unpaid and
    // closed, and the coin one, paid.
    ASSERT_TRUE(orders.is_object() && orders.size() == 2) << orders.dump();
    ASSERT_FALSE(cancelled.empty()) << orders.dump();
    for (const auto& [tradeNo, order] : orders.items()) {
        SCOPED_TRACE(tradeNo);
        EXPECT_EQ(order.value("remissionId", ""), "901");
        const bool coins = order.value("payType", "") == "ptb";
        EXPECT_EQ(order.value("payStatus", -1), coins ? 1 : 0);
        EXPECT_EQ(order.value("closed", false), !coins);
        if (coins) {
            EXPECT_NE(log.find("code = 1 ,msg = 支付成功 ,orderNumber = " + tradeNo), std::string::npos) << log;
        }
    }
    ASSERT_TRUE(latePayment);
    EXPECT_EQ(latePayment->status, 409);
    const auto pickers = textsOfClass(spent, "HVDiscountCouponView");
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_TRUE(contains(pickers[0], "暂无优惠券")) << nlohmann::json(pickers[0]).dump();
    EXPECT_FALSE(contains(pickers[0], "全平台5元券")) << nlohmann::json(pickers[0]).dump();
    EXPECT_FALSE(contains(hudTexts(run.transcript()), "余额不足"));
}

} // namespace
