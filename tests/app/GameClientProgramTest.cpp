#include "GameClientTestSupport.h"
#include "tests/tools/ostrel-player/DemoPicture.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using gameclienttest::FoundText;
using gameclienttest::imLoggedInUser;
using gameclienttest::GameClientRun;
using gameclienttest::gameGotLoginState;
using gameclienttest::gameResults;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// The shown flags of the loading image, in the order the transcript has them.
std::vector<bool> loadingImageSteps(const std::filesystem::path& transcript)
{
    std::vector<bool> steps;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "loading-image")
            steps.push_back(line.value("shown", false));
    }
    return steps;
}

// The init answer the game got, or null.
nlohmann::json initAnswer(const std::filesystem::path& transcript)
{
    for (const nlohmann::json& result : gameResults(transcript, "sdkLoginResultListener")) {
        if (result.is_object() && result.value("loginstate", 0) == 6)
            return result;
    }
    return nullptr;
}

bool initAnswered(const std::filesystem::path& transcript)
{
    return !initAnswer(transcript).is_null();
}

TEST(GameClientProgramTest, TheDemoGameStartsInTheAppWhichInitialisesTheChannelAndAnswersInit)
{
    GameClientRun run;
    ASSERT_TRUE(run.prepare());
    // The screen on which the demo's picture is known. The game's login
    // brings up the platform's first-launch agreement over it; the drive
    // notes, a second after it shows, that its growing has ended.
    const std::filesystem::path agreementShown = run.writeFile("agreement-shown.png", "");
    std::filesystem::remove(agreementShown);
    const std::string drive = R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
                              R"({"after": 60, "snapshot": ")" + agreementShown.string() + "\"}\n";
    run.start({ "--screen", "400x300", "--scale", "1", "--drive", run.writeFile("drive.jsonl", drive).string() });
    // The game has drawn its whole scene once the hearts show.
    const bool answered = waitUntil([&] {
        return initAnswered(run.transcript()) && run.logText().find("initSuccess") != std::string::npos
            && loadingImageSteps(run.transcript()).size() >= 2
            && run.logText().find("demo: hearts shown") != std::string::npos
            && gl::readPngFile(agreementShown.string()).has_value();
    });
    ASSERT_TRUE(answered) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    // The loading image shows while the game loads and goes once it runs.
    EXPECT_EQ(loadingImageSteps(run.transcript()), (std::vector<bool> { true, false }));
    // The game's message comes back on "sendToJS".
    const auto echoes = gameResults(run.transcript(), "sendToJS");
    ASSERT_FALSE(echoes.empty());
    EXPECT_EQ(echoes.front(), "hello from the demo");
    // Init answers with the bundle's identifier.
    EXPECT_EQ(initAnswer(run.transcript()), (nlohmann::json { { "loginstate", 6 }, { "sessid", "com.hovane.gameclient" } }));
    const std::string log = run.logText();
    EXPECT_NE(log.find("Get @onState: {\"state\":\"running\"}"), std::string::npos) << log;
    // The last frame shows the game around the platform's agreement card,
    // which stands in the middle of the screen.
    const std::optional<gl::RgbaImage> picture = gl::readPngFile(run.snapshot().string());
    ASSERT_TRUE(picture.has_value()) << "no snapshot";
    demopicture::expectDemoSceneAroundACentredCard(*picture);
}

TEST(GameClientProgramTest, WithoutANetworkTheGameWaitsWithNoLoadingImageAndBothGoOnWhenItComes)
{
    GameClientRun run;
    ASSERT_TRUE(run.prepare());
    run.start({ "--no-network", "--network-up-after", "60" });
    const bool answered = waitUntil([&] {
        return initAnswered(run.transcript()) && run.logText().find("initSuccess") != std::string::npos;
    });
    ASSERT_TRUE(answered) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    EXPECT_TRUE(loadingImageSteps(run.transcript()).empty());
    // The channel's network notice showed before the game got its first
    // answer.
    const nlohmann::json table = nlohmann::json::parse(
        gameclienttest::readFile(std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json"), nullptr, false);
    const std::string notice = table.value("TarvoSDKNetWorkFailed", "");
    ASSERT_FALSE(notice.empty());
    std::vector<std::string> order;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        if (line.value("kind", "") == "hud" && line.value("text", "") == notice)
            order.push_back("notice");
        else if (line.value("kind", "") == "game-result")
            order.push_back("game");
    }
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "notice");
    EXPECT_NE(std::find(order.begin(), order.end(), "game"), order.end());
}

// The pixel's brightness, 0..255.
int luminance(const gl::RgbaImage& image, int x, int y)
{
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * image.width + x) * 4];
    return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
}

TEST(GameClientProgramTest, AnOfflineStartShowsTheNetworkNoticeOnScreenBeforeTheGameDraws)
{
    GameClientRun run;
    ASSERT_TRUE(run.prepare());
    const nlohmann::json table = nlohmann::json::parse(
        gameclienttest::readFile(std::string(OSTREL_SOURCE_DIR) + "/resources/channel/strings.json"), nullptr, false);
    const std::string notice = table.value("TarvoSDKNetWorkFailed", "");
    ASSERT_FALSE(notice.empty());
    // The network comes up long after the notice shows and the screen is
    // taken, counted in refreshes; a wait that ran out would end the run.
    const std::filesystem::path dump = run.writeFile("offline-tree.json", "");
    const std::filesystem::path picture = run.writeFile("offline-screen.png", "");
    std::filesystem::remove(dump);
    std::filesystem::remove(picture);
    const std::string drive = R"({"after": 1, "wait": {"text": ")" + notice + R"(", "frames": 900}})" "\n"
        R"({"after": 30, "dump": ")" + dump.string() + "\"}\n"
        R"({"after": 0, "snapshot": ")" + picture.string() + "\"}\n";
    run.start({ "--screen", "400x300", "--scale", "1", "--no-network", "--network-up-after", "1200", "--drive",
        run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(waitUntil([&] { return gl::readPngFile(picture.string()).has_value(); })) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    // The game had not started, so no frame of it lay under the notice:
    // nothing was handed to it before the run ended, long before the network.
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        if (line.value("kind", "") == "game-result")
            ADD_FAILURE() << "the game ran: " << line.dump();
    }
    const nlohmann::json tree = nlohmann::json::parse(gameclienttest::readFile(dump), nullptr, false);
    const FoundText found = gameclienttest::findText(tree, notice, gameclienttest::TextMatch::Part);
    ASSERT_EQ(found.frame.size(), 4u) << "the notice is not in the tree: " << tree.dump();
    const std::optional<gl::RgbaImage> screen = gl::readPngFile(picture.string());
    ASSERT_TRUE(screen.has_value());
    ASSERT_EQ(screen->width, 400);

    // The notice's box shows its own background in its margin, left of the
    // text; inside the text's frame, the glyphs stand out from it.
    const auto clampX = [&](double x) { return std::clamp(static_cast<int>(x), 0, screen->width - 1); };
    const auto clampY = [&](double y) { return std::clamp(static_cast<int>(y), 0, screen->height - 1); };
    const std::vector<double>& box = found.holderFrame;
    const int background = luminance(*screen, clampX(box[0] + 2), clampY(box[1] + box[3] / 2));
    int glyphPixels = 0;
    const int left = clampX(found.frame[0]), right = clampX(found.frame[0] + found.frame[2]);
    const int top = clampY(found.frame[1]), bottom = clampY(found.frame[1] + found.frame[3]);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            glyphPixels += std::abs(luminance(*screen, x, y) - background) > 96 ? 1 : 0;
    }
    EXPECT_GE(glyphPixels, 40) << "text frame " << nlohmann::json(found.frame).dump() << " on background "
                               << background;
}

// The requests the stand-in's channel module received, from its control
// endpoint.
nlohmann::json channelRequests(const std::string& origin)
{
    httplib::Client client(origin);
    const auto reply = client.Get("/channel-control/requests");
    if (!reply || reply->status != 200)
        return nlohmann::json::array();
    return nlohmann::json::parse(reply->body, nullptr, false);
}

// The requests the stand-in's platform module received (its web pages and
// pictures with the agent that asked), from its control endpoint.
nlohmann::json platformRequests(const std::string& origin)
{
    httplib::Client client(origin);
    const auto reply = client.Get("/channel-control/platform/requests");
    if (!reply || reply->status != 200)
        return nlohmann::json::array();
    return nlohmann::json::parse(reply->body, nullptr, false);
}

size_t requestsEndingWith(const nlohmann::json& requests, const std::string& path)
{
    size_t count = 0;
    for (const nlohmann::json& request : requests) {
        if (request.is_object() && request.value("path", "").ends_with(path))
            ++count;
    }
    return count;
}

nlohmann::json firstLine(const std::filesystem::path& transcript, const std::string& kind,
    const std::function<bool(const nlohmann::json&)>& matches);

// Pixels of the picture close to the colour (8-bit channels).
size_t pixelsNear(const gl::RgbaImage& image, uint8_t red, uint8_t green, uint8_t blue)
{
    size_t count = 0;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        if (std::abs(image.pixels[i] - red) <= 6 && std::abs(image.pixels[i + 1] - green) <= 6
            && std::abs(image.pixels[i + 2] - blue) <= 6)
            ++count;
    }
    return count;
}

TEST(GameClientProgramTest, TheShopCornerReportsTheRoleAndShowsTheWebRechargePageWhoseCloseQueriesTheOrder)
{
    // The server routes payments to the web page, which the real web engine
    // shows and runs.
    GameClientRun run(nlohmann::json { { "pay", { { "route", 2 } } } });
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path pageShown = run.writeFile("page-shown.png", "");
    std::filesystem::remove(pageShown);
    const std::filesystem::path agreementShown = run.writeFile("agreement-shown.png", "");
    std::filesystem::remove(agreementShown);
    // Once the player is through the platform's login, taps on the shop
    // corner until the game opens the page (the game takes one purchase at a
    // time). When the page's own text shows, the drive keeps a picture, taps
    // the page's WeChat link and then the page's close button. The page sits
    // below the page's 40-point title bar, beside the notch's 34 points.
    // First the agreement of the first launch: its "《用户注册协议》" link (in
    // the alert's text at 380,164) opens the agreement's page, whose text
    // shows; the page's back button (at 293,75) returns to the alert.
    std::string drive = R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
                        R"({"after": 30, "tap": [380, 164]})" "\n"
                        R"({"after": 1, "wait": {"text": "用户注册协议的正文", "frames": 3600}})" "\n"
                        R"({"after": 30, "snapshot": ")" + agreementShown.string() + "\"}\n" +
                        R"({"after": 5, "tap": [293, 75]})" "\n"
                        R"({"after": 60, "wait": {"gone": "用户注册协议的正文", "frames": 3600}})" "\n";
    drive += GameClientRun::platformLoginSteps();
    for (int tap = 0; tap < 30; ++tap)
        drive += R"({"after": 20, "tap": [40, 340]})" "\n";
    drive += R"({"after": 1, "wait": {"text": "游戏中心", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"text": "请选择支付方式", "frames": 3600}})" "\n"
             R"({"after": 5, "snapshot": ")" + pageShown.string() + "\"}\n" +
             R"({"after": 5, "tap": [200, 164]})" "\n"
             R"({"after": 30, "tap": [200, 284]})" "\n"
             R"({"after": 1, "wait": {"gone": "游戏中心", "frames": 3600}})" "\n";
    run.start({ "--web-engine", "hosted", "--drive", run.writeFile("drive.jsonl", drive).string() });

    const auto orderQueried = [&] {
        for (const nlohmann::json& line : transcriptLines(run.transcript())) {
            if (line.value("kind", "") == "http" && line.value("url", "").ends_with("/order/query"))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(waitUntil(orderQueried)) << run.logText();
    const nlohmann::json requests = channelRequests(run.origin());
    const nlohmann::json pageRequests = platformRequests(run.origin());
    EXPECT_EQ(run.stop(), 0);
    EXPECT_GE(requestsEndingWith(requests, "/role_login"), 1u) << requests.dump();

    // The agreement page was asked with the app's name in the agent, and at
    // the screen's scale of 2 it chose its logo's 2x picture from the
    // srcset, never the 1x one.
    const auto pageRequest = [&](const std::string& path) {
        for (const nlohmann::json& request : pageRequests) {
            if (request.value("path", "") == path)
                return request;
        }
        return nlohmann::json();
    };
    const nlohmann::json agreementRequest = pageRequest("v1/Agreement/index");
    ASSERT_TRUE(agreementRequest.is_object()) << pageRequests.dump();
    EXPECT_TRUE(agreementRequest.value("userAgent", "").ends_with(" Pellin手游")) << agreementRequest.dump();
    EXPECT_TRUE(pageRequest("/sdk/pages/logo@2x.svg").is_object()) << pageRequests.dump();
    EXPECT_TRUE(pageRequest("/sdk/pages/logo.svg").is_null()) << pageRequests.dump();
    EXPECT_GE(requestsEndingWith(requests, "/order/create"), 1u) << requests.dump();

    // The agreement's page was drawn in the alert, below its bar, as the
    // platform styles it: its text in orange straight on the panel (the page
    // is clear), in points 270..540 x 115..320 of the 812x375 screen, at
    // scale 2. The panel's colour is read beside the bar's title.
    const auto agreement = gl::readPngFile(agreementShown.string());
    ASSERT_TRUE(agreement) << run.logText();
    const auto pixel = [&](int x, int y) {
        return agreement->pixels.data() + (static_cast<size_t>(y) * agreement->width + x) * 4;
    };
    const uint8_t* panel = pixel(2 * 530, 2 * 90);
    size_t onPanel = 0;
    size_t orange = 0;
    size_t white = 0;
    for (int y = 2 * 115; y < 2 * 320; ++y) {
        for (int x = 2 * 270; x < 2 * 540; ++x) {
            const uint8_t* p = pixel(x, y);
            onPanel += std::abs(p[0] - panel[0]) < 6 && std::abs(p[1] - panel[1]) < 6 && std::abs(p[2] - panel[2]) < 6;
            orange += p[0] > 0xe0 && p[1] > 0x90 && p[1] < 0xc8 && p[2] < 0x70;
            white += p[0] > 0xf0 && p[1] > 0xf0 && p[2] > 0xf0;
        }
    }
    EXPECT_GT(onPanel, 150000u) << "the page hides the panel";
    EXPECT_GT(orange, 3000u) << "no orange text on the page";
    EXPECT_EQ(white, 0u) << "a white page";
    // The page was drawn: its green WeChat and blue Alipay buttons show.
    const auto picture = gl::readPngFile(pageShown.string());
    ASSERT_TRUE(picture) << run.logText();
    EXPECT_GT(pixelsNear(*picture, 0x1a, 0xad, 0x19), 5000u) << "no WeChat button in the picture";
    EXPECT_GT(pixelsNear(*picture, 0x16, 0x77, 0xff), 5000u) << "no Alipay button in the picture";
    // The page loaded through the engine, its link went to the pay app
    // (never loaded by the page), and its close button closed it.
    const nlohmann::json load = firstLine(run.transcript(), "web-load",
        [](const nlohmann::json& line) { return line.value("url", "").find("/pay/page") != std::string::npos; });
    ASSERT_FALSE(load.is_null());
    EXPECT_EQ(load.value("title", ""), "收银台");
    const nlohmann::json opened = firstLine(run.transcript(), "open-url",
        [](const nlohmann::json& line) { return line.value("url", "").starts_with("weixin://"); });
    ASSERT_FALSE(opened.is_null()) << "the WeChat link was not handed over";
    EXPECT_EQ(opened.value("url", ""), "weixin://wap/pay?prepayid=wx01");
    EXPECT_NE(run.logText().find("closeJHWebView"), std::string::npos) << "the page's close button was not heard";
}

// The first transcript line of that kind for which `matches` holds, or null.
nlohmann::json firstLine(const std::filesystem::path& transcript, const std::string& kind,
    const std::function<bool(const nlohmann::json&)>& matches)
{
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == kind && matches(line))
            return line;
    }
    return nullptr;
}

// The platform's sign-out lines the binding wrote, as "code msg".
std::vector<std::string> platformSignouts(const std::filesystem::path& transcript)
{
    std::vector<std::string> signouts;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "platform-signout")
            signouts.push_back(std::to_string(line.value("code", 0)) + " " + line.value("msg", ""));
    }
    return signouts;
}

// The game's login goes through the channel to the platform, against the
// stand-in exactly as run.sh starts it: the agreement and the phone login on
// the platform's panel, the game entered with the floating ball shown and the
// panel hidden, and the channel's verification of the alt account the
// platform handed out (with the token it issued) handing the game loginstate
// 1. Then the IM service tells the player the account was taken on another
// device: the warning shows and the platform signs out a second later, which
// the game sees as a logout.
TEST(GameClientProgramTest, TheGamesLoginRunsThroughThePlatformsPanelIntoTheGame)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    run.start({ "--drive", run.writeFile("drive.jsonl", GameClientRun::platformLoginSteps()).string() });

    ASSERT_TRUE(waitUntil([&] { return gameGotLoginState(run.transcript(), 1); })) << run.logText();
    EXPECT_FALSE(gameGotLoginState(run.transcript(), 2));
    // The channel was asked once, about the default scenario's alt account
    // with the sign the platform issued for it.
    nlohmann::json extension;
    for (const nlohmann::json& request : channelRequests(run.origin())) {
        if (request.value("path", "").ends_with("/user/accesstoken")) {
            EXPECT_TRUE(extension.is_null()) << "a second access-token request";
            extension = nlohmann::json::parse(request["fields"].value("channel_extends", ""), nullptr, false);
        }
    }
    ASSERT_TRUE(extension.is_object()) << extension.dump();
    EXPECT_EQ(extension.value("channel_uid", ""), "demo_alt1");
    EXPECT_EQ(extension.value("channel_token", ""), "demo-sign");
    std::string imUser;
    ASSERT_TRUE(waitUntil([&] { return !(imUser = imLoggedInUser(run.origin())).empty(); })) << run.logText();
    EXPECT_TRUE(platformSignouts(run.transcript()).empty());
    httplib::Client control(run.origin());
    const auto raised = control.Post("/channel-control/im/userStatus",
        nlohmann::json { { "userId", imUser }, { "status", 0 } }.dump(), "application/json");
    ASSERT_TRUE(raised && raised->status == 200);
    ASSERT_TRUE(waitUntil([&] { return gameGotLoginState(run.transcript(), 3); })) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const nlohmann::json warning = firstLine(run.transcript(), "hud",
        [](const nlohmann::json& line) { return line.value("text", "") == "您的帐号于另一台设备上登录!"; });
    const nlohmann::json signout = firstLine(run.transcript(), "platform-signout", [](const nlohmann::json&) { return true; });
    ASSERT_FALSE(warning.is_null());
    ASSERT_FALSE(signout.is_null());
    EXPECT_EQ(platformSignouts(run.transcript()), (std::vector<std::string> { "-1 账号注销" }));
    // The sign-out follows the warning. Its one-second delay is checked on the
    // manual clock by the platform's own tests: here the warning's line may be
    // written late on a busy machine, so the gap between the two lines does
    // not bound the delay.
    EXPECT_GE(signout.value("t", 0.0), warning.value("t", 0.0));

    std::vector<std::string> paths;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        const std::string url = line.value("url", "");
        if (line.value("kind", "") == "http" && url.find("/sdk/") != std::string::npos)
            paths.push_back(url.substr(url.find("/sdk/") + 5));
    }
    const auto position = [&](const std::string& path) {
        return std::find(paths.begin(), paths.end(), path) - paths.begin();
    };
    for (const char* path : { "v1/Toolbox/setting", "v1/Login/forceUpdate", "v1/Toolbox/send", "v1/Login/mobileOneLogin",
             "v1/RealName/setTime" })
        EXPECT_LT(position(path), static_cast<long>(paths.size())) << path;
    // The agreement comes before the switches, the update check before the
    // login, and the game entry (the ball's first report) after it.
    EXPECT_LT(position("v1/Toolbox/setting"), position("v1/Login/forceUpdate"));
    EXPECT_LT(position("v1/Login/forceUpdate"), position("v1/Login/mobileOneLogin"));
    EXPECT_LT(position("v1/Login/mobileOneLogin"), position("v1/RealName/setTime"));
}

// Every request the app started to the channel server at the origin has
// been answered: each "start" line of the channel's client has its "finish"
// line. A login check goes on from inside the answer of its step, so once
// they match no step of it is still on its way.
bool channelRequestsSettled(const std::string& log, const std::string& origin)
{
    const auto count = [&](const std::string& text) {
        size_t found = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + text.size()))
            ++found;
        return found;
    };
    return count("TarvoSDK start j1 " + origin + "/cs/") == count("TarvoSDK finish j1 " + origin + "/cs/");
}

// The online-time report the game entry sends at once answers status 0
// (play time used up) or 2 (the alt account is banned): the platform signs
// out, the notice of that status shows, and the game is told it was logged
// out. The channel's check of that login may still be under way then; when
// it answers it must not log the game in again, so the game's last login
// result stays the logout, and nothing is asked in the name of nobody (the
// demo game buys gems as soon as it is in).
TEST(GameClientProgramTest, AnOnlineTimeStopAtGameEntrySignsOutForGoodWithTheStatusNotice)
{
    const struct {
        int status;
        const char* title;
    } rows[] = { { 0, "防沉迷提示" }, { 2, "封禁提示" } };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        const nlohmann::json stop = { { "json",
            { { "code", 200 }, { "msg", "成功" }, { "data", { { "status", row.status } } } } } };
        GameClientRun run(nlohmann::json::object(),
            nlohmann::json { { "replies", { { "v1/RealName/setTime", nlohmann::json::array({ stop }) } } } });
        ASSERT_TRUE(run.prepare());
        // A second after the notice came up the screen is written: whatever
        // the finished login still had under way has answered by then.
        const std::filesystem::path screen = run.folder() / ("notice-" + std::to_string(row.status) + ".png");
        run.start({ "--drive",
            run.writeFile("drive.jsonl",
                   GameClientRun::platformLoginSteps() + R"({"after": 1, "wait": {"text": ")" + row.title
                       + R"(", "frames": 3600}})" "\n" R"({"after": 60, "snapshot": ")" + screen.string() + "\"}\n")
                .string() });

        const auto noticeShown = [&] {
            return !firstLine(run.transcript(), "popup", [&](const nlohmann::json& line) {
                const nlohmann::json texts = line.value("texts", nlohmann::json::array());
                return std::find(texts.begin(), texts.end(), row.title) != texts.end();
            }).is_null();
        };
        ASSERT_TRUE(waitUntil([&] { return noticeShown() && gameGotLoginState(run.transcript(), 3); }))
            << run.logText();
        ASSERT_TRUE(waitUntil([&] { return channelRequestsSettled(run.logText(), run.origin()); })) << run.logText();
        ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(screen); })) << run.logText();
        EXPECT_EQ(run.stop(), 0);
        gameclienttest::keepSnapshots({ screen });
        EXPECT_EQ(platformSignouts(run.transcript()), (std::vector<std::string> { "-1 账号注销" }));
        // The IM service logged out with the sign-out: the chat list's
        // requests of that login fail, and say nothing to the player.
        const nlohmann::json imToast = firstLine(run.transcript(), "hud",
            [](const nlohmann::json& line) { return line.value("text", "") == "尚未登录，请先登录"; });
        EXPECT_TRUE(imToast.is_null()) << imToast.dump();
        const nlohmann::json report = firstLine(run.transcript(), "http",
            [](const nlohmann::json& line) { return line.value("url", "").ends_with("/v1/RealName/setTime"); });
        EXPECT_FALSE(report.is_null());

        const auto results = gameResults(run.transcript(), "sdkLoginResultListener");
        ASSERT_FALSE(results.empty());
        EXPECT_EQ(results.back().value("loginstate", 0), 3) << results.back().dump();
        for (const nlohmann::json& line : transcriptLines(run.transcript())) {
            if (line.value("kind", "") != "http" || line.value("url", "").find("/sdk/") == std::string::npos)
                continue;
            const nlohmann::json parameters = line.value("parameters", nlohmann::json::object());
            if (parameters.is_object() && parameters.contains("userId")) {
                EXPECT_NE(parameters["userId"], "") << line.dump();
            }
        }
    }
}

TEST(GameClientProgramTest, AnOpenUrlStepWithTheBoxSchemeWritesTheBoxFlag)
{
    GameClientRun run;
    ASSERT_TRUE(run.prepare());
    // The box's scheme is its table prefix followed by the app's bundle id.
    const std::filesystem::path drive = run.writeFile("drive.jsonl",
        R"({"frame": 30, "open-url": "other://launch"})" "\n"
        R"({"frame": 31, "open-url": "tarvoboxcom.hovane.gameclient://launch"})" "\n");
    run.start({ "--drive", drive.string() });
    const std::filesystem::path flag = run.home() / "Documents" / "TarvoSDKBox.plist";
    ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(flag); })) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    const std::string log = run.logText();
    EXPECT_NE(log.find("url.scheme = other,"), std::string::npos) << log;
}

TEST(GameClientProgramTest, AnEntryOptionIsRefusedWithAMessage)
{
    testsupport::ScopedTempDir folder("entry");
    const std::filesystem::path log = std::filesystem::path(folder.path()) / "log";
    testsupport::ChildProcess client({ GAME_CLIENT_PROGRAM, "--headless", "--entry", "http://127.0.0.1:1/index.html" },
        log);
    EXPECT_EQ(client.wait(60), 2);
    EXPECT_NE(gameclienttest::readFile(log).find("--entry"), std::string::npos);
}

} // namespace
