#include "GameClientTestSupport.h"

#include "os/gl/PngCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// The transcript's lines with their position, so that one can be said to
// come after another.
struct UserCentreLine {
    size_t index = 0;
    nlohmann::json line;
};

// The lines of a kind that pass the filter, in order.
std::vector<UserCentreLine> userCentreLines(const std::vector<nlohmann::json>& lines, const std::string& kind,
    const std::function<bool(const nlohmann::json&)>& filter = nullptr)
{
    std::vector<UserCentreLine> found;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (lines[index].value("kind", "") == kind && (!filter || filter(lines[index])))
            found.push_back({ index, lines[index] });
    }
    return found;
}

// The platform's requests to that path under "/sdk/".
std::vector<UserCentreLine> requestsTo(const std::vector<nlohmann::json>& lines, const std::string& path)
{
    return userCentreLines(lines, "http",
        [&](const nlohmann::json& line) { return line.value("url", "").ends_with("/sdk/" + path); });
}

std::vector<UserCentreLine> hudsWith(const std::vector<nlohmann::json>& lines, const std::string& text)
{
    return userCentreLines(lines, "hud", [&](const nlohmann::json& line) { return line.value("text", "") == text; });
}

std::vector<UserCentreLine> panelPages(const std::vector<nlohmann::json>& lines, const std::string& action,
    const std::string& page)
{
    return userCentreLines(lines, "panel-page", [&](const nlohmann::json& line) {
        return line.value("action", "") == action && line.value("class", "") == page;
    });
}

std::vector<std::string> pasteboardTexts(const std::vector<nlohmann::json>& lines)
{
    std::vector<std::string> texts;
    for (const UserCentreLine& found : userCentreLines(lines, "pasteboard"))
        texts.push_back(found.line.value("text", ""));
    return texts;
}

// The game's login answers of that state.
std::vector<UserCentreLine> loginStates(const std::vector<nlohmann::json>& lines, int state)
{
    return userCentreLines(lines, "game-result", [&](const nlohmann::json& line) {
        const nlohmann::json value = line.value("value", nlohmann::json());
        return line.value("interface", "") == "sdkLoginResultListener" && value.is_object()
            && value.value("loginstate", 0) == state;
    });
}

// The steps after the login: the demo game buys at once, so the pay page
// comes first; its back button (top-left of the panel) closes it and brings
// the floating ball back, which (top-left corner of the screen) opens the
// panel on the tip's tab.
std::string closeThePayPageAndOpenTheBall()
{
    return R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
           R"({"after": 60, "tap": [35, 35]})" "\n"
           R"({"after": 1, "wait": {"gone": "确定支付", "frames": 600}})" "\n"
           R"({"after": 30, "tap": [25, 25]})" "\n";
}

// A failed drive step ends a wait at once; the log names its line.
bool driveFailed(const GameClientRun& run)
{
    return run.logText().find("host: drive script") != std::string::npos;
}

// The demo player opens the ball, which shows the gift tab for the welfare
// tip: claims the first pack and copies its code from the alert; on the
// coupon tab claims a coupon and, on its voucher page, a voucher; on the
// user page opens the alt-account page and switches to the other account,
// which signs out to the auto-login page and tells the game loginstate 3.
TEST(GameClientUserCentreProgramTest, GiftsCouponsAndAnAccountSwitchFromTheBall)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    std::string drive = GameClientRun::platformLoginSteps() + closeThePayPageAndOpenTheBall();
    drive += R"({"after": 1, "wait": {"text": "新手礼包", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "领取"}})" "\n"
             R"({"after": 1, "wait": {"text": "礼包码：XS601-8K2Q", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "复制"}})" "\n"
             R"({"after": 30, "tap": {"id": "hv_tab_2"}})" "\n"
             R"({"after": 1, "wait": {"text": "全平台5元券", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "领取"}})" "\n"
             R"({"after": 1, "wait": {"text": "领取成功", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"gone": "领取成功", "frames": 3600}})" "\n"
             R"({"after": 5, "tap": {"text": "代金券"}})" "\n"
             R"({"after": 1, "wait": {"text": "新人代金券", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "领取"}})" "\n"
             R"({"after": 1, "wait": {"text": "领取成功", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"gone": "领取成功", "frames": 3600}})" "\n"
             R"({"after": 5, "tap": {"id": "hv_tab_3"}})" "\n"
             R"({"after": 1, "wait": {"text": "小号管理", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "小号管理"}})" "\n"
             R"({"after": 1, "wait": {"text": "切换", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "切换"}})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const auto switched = [&] {
        const auto lines = transcriptLines(run.transcript());
        return !requestsTo(lines, "v1/AltAccount/setDefault").empty() && !loginStates(lines, 3).empty();
    };
    ASSERT_TRUE(waitUntil([&] { return switched() || driveFailed(run); }));
    ASSERT_TRUE(switched()) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    const std::vector<nlohmann::json> lines = transcriptLines(run.transcript());

    // The pack claimed by its id; its code shown in the alert and copied.
    const auto claims = requestsTo(lines, "v1/Gift/take");
    ASSERT_EQ(claims.size(), 1u);
    EXPECT_EQ(claims[0].line["parameters"].value("giftId", ""), "601");
    EXPECT_EQ(claims[0].line["parameters"].value("userId", ""), "501");
    const auto alerts = userCentreLines(lines, "popup", [](const nlohmann::json& line) {
        const nlohmann::json texts = line.value("texts", nlohmann::json::array());
        return std::find(texts.begin(), texts.end(), "礼包码：XS601-8K2Q") != texts.end();
    });
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].line.value("buttons", nlohmann::json()), nlohmann::json({ "关闭", "复制" }));
    const std::vector<std::string> copied = pasteboardTexts(lines);
    EXPECT_NE(std::find(copied.begin(), copied.end(), "XS601-8K2Q"), copied.end());

    // A coupon and a voucher, each answered by the server's message.
    const auto coupons = requestsTo(lines, "v1/Remission/take");
    ASSERT_EQ(coupons.size(), 1u);
    // The demo player holds the 5-yuan coupon already: the other is claimed.
    EXPECT_EQ(coupons[0].line["parameters"].value("tid", ""), "902");
    const auto vouchers = requestsTo(lines, "v1/Coupon/take");
    ASSERT_EQ(vouchers.size(), 1u);
    EXPECT_EQ(vouchers[0].line["parameters"].value("couponId", ""), "801");
    EXPECT_EQ(hudsWith(lines, "领取成功").size(), 3u);

    // The switch made the other account the default, then the panel's root
    // became the auto-login page and the game heard loginstate 3.
    const auto defaults = requestsTo(lines, "v1/AltAccount/setDefault");
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].line["parameters"].value("altAccount", ""), "demo_alt2");
    const auto autoLogin = panelPages(lines, "root", "HVAutoLoginView");
    ASSERT_FALSE(autoLogin.empty());
    EXPECT_GT(autoLogin[0].index, defaults[0].index);
    const auto loggedOut = loginStates(lines, 3);
    EXPECT_GT(loggedOut[0].index, defaults[0].index);
    const auto signouts = userCentreLines(lines, "platform-signout");
    ASSERT_EQ(signouts.size(), 1u);
    EXPECT_EQ(signouts[0].line.value("code", 0), -1);
}

// A player without a bound phone logs in by account and opens the settings
// from the user page: binds a phone with its SMS code, after which the
// settings offer the password row, and changes the password with a code
// sent to the new number. Then reads the first notice, opens the more-games
// list, and on the service page copies the official account's id, which
// opens WeChat 1.5 s later. Codes and passwords go out masked.
TEST(GameClientUserCentreProgramTest, SettingsNoticesMoreGamesAndTheServicePage)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    std::string drive = GameClientRun::accountLoginSteps("guest_player", "guest-pass-3")
        + R"({"after": 1, "wait": {"gone": "立即登陆", "frames": 3600}})" "\n";
    drive += closeThePayPageAndOpenTheBall();
    // The bind page: the number field, then the code field under it.
    drive += R"({"after": 30, "tap": {"id": "hv_tab_3"}})" "\n"
             R"({"after": 30, "tap": {"id": "hv_user_setting"}})" "\n"
             R"({"after": 1, "wait": {"text": "手机绑定", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "手机绑定"}})" "\n"
             R"({"after": 1, "wait": {"text": "确定绑定", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [250, 84]})" "\n"
             R"({"after": 5, "type": "13800138003"})" "\n"
             R"({"after": 5, "tap": {"text": "获取验证码"}})" "\n"
             R"({"after": 1, "wait": {"text": "验证码已发送", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [250, 135]})" "\n"
             R"({"after": 5, "type": "1234"})" "\n"
             R"({"after": 5, "tap": {"text": "确定绑定"}})" "\n"
             R"({"after": 1, "wait": {"text": "登录密码", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"gone": "确定绑定", "frames": 3600}})" "\n";
    const std::filesystem::path repeated = run.transcript().parent_path() / "password-repeated.json";
    // The password page: the code, the new password and its repeat, whose
    // top shows above the keyboard the new password raised; the return key
    // then puts the keyboard away from over the page's button.
    drive += R"({"after": 30, "tap": {"text": "登录密码"}})" "\n"
             R"({"after": 1, "wait": {"text": "确定修改", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "获取验证码"}})" "\n"
             R"({"after": 1, "wait": {"text": "验证码已发送", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [130, 122]})" "\n"
             R"({"after": 5, "type": "1234"})" "\n"
             R"({"after": 5, "tap": [130, 172]})" "\n"
             R"({"after": 5, "type": "guest-new-4"})" "\n"
             R"({"after": 5, "tap": [130, 207]})" "\n"
             R"({"after": 5, "type": "guest-new-4"})" "\n"
             R"({"after": 30, "dump": ")" + repeated.string() + R"("})" "\n"
             R"({"after": 1, "snapshot": ")" + (repeated.parent_path() / "password-repeated.png").string() + R"("})" "\n"
             R"({"after": 5, "key": "return"})" "\n"
             R"({"after": 20, "tap": {"text": "确定修改"}})" "\n"
             R"({"after": 1, "wait": {"gone": "确定修改", "frames": 3600}})" "\n";
    // Back to the user page (each page's back button sits top-left), a
    // notice, the games, then the service page from the panel's side button.
    drive += R"({"after": 30, "tap": [35, 35]})" "\n"
             R"({"after": 1, "wait": {"text": "活动公告", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "活动公告"}})" "\n"
             R"({"after": 1, "wait": {"text": "开服公告", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "开服公告"}})" "\n"
             R"({"after": 1, "wait": {"text": "新服今日10点开启，欢迎各位玩家。", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [35, 35]})" "\n"
             R"({"after": 30, "tap": [35, 35]})" "\n"
             R"({"after": 1, "wait": {"text": "更多游戏", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "更多游戏"}})" "\n"
             R"({"after": 1, "wait": {"text": "星海远征", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [35, 35]})" "\n"
             R"({"after": 1, "wait": {"text": "更多游戏", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "客\n服"}})" "\n"
             R"({"after": 1, "wait": {"text": "复制公众号并关注", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "复制公众号并关注"}})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    const auto openedWeChat = [&] {
        return !userCentreLines(transcriptLines(run.transcript()), "open-url", [](const nlohmann::json& line) {
            return line.value("url", "") == "weixin://";
        }).empty();
    };
    ASSERT_TRUE(waitUntil([&] { return openedWeChat() || driveFailed(run); }));
    ASSERT_TRUE(openedWeChat()) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    const std::vector<nlohmann::json> lines = transcriptLines(run.transcript());

    // The phone bound with the code sent for it; the code masked.
    const auto sent = requestsTo(lines, "v1/Toolbox/send");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].line["parameters"], nlohmann::json({ { "mobile", "13800138003" }, { "event", "mobile" } }));
    const auto binds = requestsTo(lines, "v1/Login/changeMobile");
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_EQ(binds[0].line["parameters"],
        nlohmann::json({ { "mobile", "13800138003" }, { "smsCode", "***" }, { "userId", "503" } }));
    EXPECT_EQ(hudsWith(lines, "绑定成功").size(), 1u);

    // The password changed with a code sent to the new number; both masked.
    EXPECT_EQ(sent[1].line["parameters"], nlohmann::json({ { "mobile", "13800138003" }, { "event", "change" } }));
    const auto changes = requestsTo(lines, "v1/Login/changePassword");
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].line["parameters"],
        nlohmann::json({ { "passWord", "***" }, { "smsCode", "***" }, { "userId", "503" } }));
    EXPECT_EQ(hudsWith(lines, "密码修改成功").size(), 1u);
    // The repeat, taken while the keyboard stayed up, showed whole above it.
    const gameclienttest::FilledFields filled = gameclienttest::filledFields(gameclienttest::readDump(repeated));
    ASSERT_EQ(filled.frames.size(), 3u) << "the code and both passwords";
    EXPECT_LT(filled.keyboardTop, 375);
    const nlohmann::json& repeat = filled.frames.back();
    EXPECT_LE(repeat[1].get<double>() + repeat[3].get<double>(), filled.keyboardTop) << repeat;
    EXPECT_GE(filled.frames.front()[1].get<double>(), 0) << filled.frames.front();
    for (const char* secret : { "guest-pass-3", "guest-new-4" }) {
        EXPECT_EQ(gameclienttest::readFile(run.transcript()).find(secret), std::string::npos) << secret;
        EXPECT_EQ(run.logText().find(secret), std::string::npos) << secret;
    }

    // A notice read from the list, then the games list.
    EXPECT_EQ(requestsTo(lines, "v1/Notice/index").size(), 1u);
    EXPECT_EQ(panelPages(lines, "push", "HVNoticeDetailView").size(), 1u);
    EXPECT_EQ(requestsTo(lines, "v1/game/index").size(), 1u);
    EXPECT_EQ(panelPages(lines, "push", "HVGameListView").size(), 1u);

    // The official id copied, and WeChat opened no sooner than 1.5 s later.
    const auto copies = userCentreLines(lines, "pasteboard",
        [](const nlohmann::json& line) { return line.value("text", "") == "pellinshouyou"; });
    ASSERT_EQ(copies.size(), 1u);
    const auto opens = userCentreLines(lines, "open-url",
        [](const nlohmann::json& line) { return line.value("url", "") == "weixin://"; });
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_TRUE(opens[0].line.value("opened", false));
    EXPECT_GE(opens[0].line.value("t", 0.0) - copies[0].line.value("t", 0.0), 1.499);
}

// The user page's trade entry opens the platform's trade list in the in-app
// browser, on the web host run.sh points at the stand-in, with the real web
// engine: the page's own text shows, and the page was asked with the
// player's token, never the player's id.
TEST(GameClientUserCentreProgramTest, TheTradeEntryShowsTheTradePageOfTheWebHost)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    std::string drive = GameClientRun::platformLoginSteps() + closeThePayPageAndOpenTheBall();
    drive += R"({"after": 30, "tap": {"id": "hv_tab_3"}})" "\n"
             R"({"after": 1, "wait": {"text": "小号交易", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "小号交易"}})" "\n"
             R"({"after": 1, "wait": {"text": "暂无在售账号，请稍后再来看看。", "frames": 3600}})" "\n";
    const std::filesystem::path shown = run.writeFile("trade-page.png", "");
    std::filesystem::remove(shown);
    drive += R"({"after": 5, "snapshot": ")" + shown.string() + "\"}\n";
    run.start({ "--web-engine", "hosted", "--drive", run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(shown) || driveFailed(run); },
        std::chrono::seconds(180)))
        << run.logText();
    EXPECT_FALSE(driveFailed(run)) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    const auto loads = userCentreLines(transcriptLines(run.transcript()), "web-load",
        [](const nlohmann::json& line) { return line.value("title", "") == "账号交易"; });
    ASSERT_FALSE(loads.empty());
    const std::string url = loads[0].line.value("url", "");
    EXPECT_EQ(url.rfind(run.origin() + "/Wap/Trade/index?gameId=", 0), 0u) << url;
    EXPECT_NE(url.find("&sdkUserId="), std::string::npos) << url;
    EXPECT_EQ(url.find("sdkUserId=501"), std::string::npos) << url;
}

// A trade's page opened from the trade list in the in-app browser, with the
// real web engine: its 购买 button asks confirm() and then alert(). Each
// shows over the browser as the SDK's alert and the page waits for the
// player; 确定 answers yes (only a yes leads the page to its alert and to
// "购买申请已提交。"), 取消 no.
TEST(GameClientUserCentreProgramTest, ATradePagesConfirmAndAlertWaitForThePlayer)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path folder = run.folder();
    const auto snapshot = [&](const char* name) {
        return R"({"after": 20, "snapshot": ")" + (folder / name).string() + "\"}\n";
    };
    // The page's 购买 button, under the browser's bar and the trade's lines.
    const std::string buy = R"({"after": 5, "tap": [60, 176]})" "\n";
    std::string drive = GameClientRun::platformLoginSteps() + closeThePayPageAndOpenTheBall();
    drive += R"({"after": 30, "tap": {"id": "hv_tab_3"}})" "\n"
             R"({"after": 1, "wait": {"text": "小号交易", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": {"text": "小号交易"}})" "\n"
             R"({"after": 1, "wait": {"text": "暂无在售账号，请稍后再来看看。", "frames": 3600}})" "\n"
             R"({"after": 5, "web": {"navigate": ")" + run.origin() + R"(/Wap/trade/details?tradeId=7"}})" "\n"
             R"({"after": 1, "wait": {"text": "交易编号：7", "frames": 3600}})" "\n"
           + snapshot("trade-details.png") + buy
           + R"({"after": 1, "wait": {"opaque": "确定购买？", "frames": 3600}})" "\n" + snapshot("trade-confirm.png")
           + R"({"after": 5, "tap": {"id": "confirmButton"}})" "\n"
             R"({"after": 1, "wait": {"opaque": "该账号正在审核中，审核通过后即可付款。", "frames": 3600}})" "\n"
           + snapshot("trade-alert.png")
           + R"({"after": 5, "tap": {"id": "confirmButton"}})" "\n"
             R"({"after": 1, "wait": {"text": "购买申请已提交。", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"gone": "提示", "frames": 600}})" "\n"
           + snapshot("trade-bought.png") + buy
           + R"({"after": 1, "wait": {"opaque": "确定购买？", "frames": 3600}})" "\n"
             R"({"after": 5, "tap": {"id": "cancelButton"}})" "\n"
             R"({"after": 1, "wait": {"text": "已取消购买。", "frames": 3600}})" "\n"
           + snapshot("trade-cancelled.png");
    run.start({ "--web-engine", "hosted", "--drive", run.writeFile("drive.jsonl", drive).string() });
    const std::filesystem::path last = folder / "trade-cancelled.png";
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(last) || driveFailed(run); })) << run.logText();
    EXPECT_FALSE(driveFailed(run)) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    const std::vector<std::filesystem::path> pictures = { folder / "trade-details.png", folder / "trade-confirm.png",
        folder / "trade-alert.png", folder / "trade-bought.png", last };
    gameclienttest::keepSnapshots(pictures);

    // What the player saw, in order: each dialog as a popup with its
    // buttons, and the page's answer only after it.
    std::vector<std::string> seen;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        const std::string kind = line.value("kind", "");
        if (kind == "web-alert" || kind == "web-confirm")
            seen.push_back(kind + " " + line.value("message", ""));
        else if (kind == "web-alert-done")
            seen.push_back(kind);
        else if (kind == "web-confirm-done")
            seen.push_back(kind + (line.value("answer", false) ? " yes" : " no"));
        else if (kind == "popup" && line.value("texts", nlohmann::json::array()).size() > 0
            && line["texts"][0] == "提示")
            seen.push_back("popup " + line.value("buttons", nlohmann::json::array()).dump());
    }
    const std::vector<std::string> expected = {
        "web-confirm 确定购买？", R"(popup ["取消","确定"])", "web-confirm-done yes",
        "web-alert 该账号正在审核中，审核通过后即可付款。", R"(popup ["确定"])", "web-alert-done",
        "web-confirm 确定购买？", R"(popup ["取消","确定"])", "web-confirm-done no",
    };
    EXPECT_EQ(seen, expected);

    // The dialogs are drawn over the page: the card's black at the screen's
    // middle on a dimmed page, and the page white again once they are gone.
    struct Shot {
        size_t picture;
        bool dialog;
    };
    for (const Shot& shot : { Shot { 0, false }, Shot { 1, true }, Shot { 2, true }, Shot { 3, false } }) {
        SCOPED_TRACE(pictures[shot.picture].filename().string());
        const auto screen = gl::readPngFile(pictures[shot.picture].string());
        ASSERT_TRUE(screen);
        const auto red = [&](int x, int y) { return int(screen->pixels[(size_t(y) * screen->width + x) * 4]); };
        const int middle = red(screen->width / 2, screen->height / 2);
        const int corner = red(screen->width * 9 / 10, screen->height * 9 / 10);
        EXPECT_EQ(middle < 40, shot.dialog) << middle;
        EXPECT_EQ(corner < 230, shot.dialog) << corner;
    }
}

} // namespace
