#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::readFile;
using gameclienttest::shownWindowsAtLevel;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

nlohmann::json readPanelDump(const std::filesystem::path& path)
{
    return nlohmann::json::parse(readFile(path), nullptr, false);
}

// The player logs in by typing the phone number and the code, and enters
// the game with the keyboard still up. The ball (50 points, top-left corner
// of the 812 × 375 screen) opens the panel; a tap beside the panel closes
// it and brings the ball back.
TEST(GameClientPanelProgramTest, ATapBesideThePanelClosesItAfterATypedLogin)
{
    // The demo game buys at login; the channel refuses to route the payment,
    // so no pay page covers the panel.
    GameClientRun run(nlohmann::json { { "answers",
        { { "TarvoSDKApiGetWwlhxh",
            { { "json", { { "success", 0 }, { "code", 1 }, { "message", "暂停充值" } } } } } } } });
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path dir = run.transcript().parent_path();
    const auto dumpPath = [&](const char* name) { return (dir / name).string(); };
    std::string drive = GameClientRun::platformLoginSteps();
    drive += R"({"after": 1, "wait": {"text": "礼包待领", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [25, 25]})" "\n"
             R"({"after": 60, "dump": ")" + dumpPath("open.json") + R"("})" "\n"
             R"({"after": 5, "tap": [700, 200]})" "\n"
             R"({"after": 60, "dump": ")" + dumpPath("closed.json") + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    ASSERT_TRUE(waitUntil([&] {
        return readPanelDump(dumpPath("closed.json")).is_array() || run.logText().find("host: drive script") != std::string::npos;
    }));
    ASSERT_TRUE(readPanelDump(dumpPath("closed.json")).is_array()) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const nlohmann::json open = readPanelDump(dumpPath("open.json"));
    EXPECT_EQ(shownWindowsAtLevel(open, 30), 1u);
    EXPECT_EQ(shownWindowsAtLevel(open, 20), 0u);
    const nlohmann::json closed = readPanelDump(dumpPath("closed.json"));
    EXPECT_EQ(shownWindowsAtLevel(closed, 30), 0u);
    EXPECT_EQ(shownWindowsAtLevel(closed, 20), 1u);
}

// From the ball the player opens the user tab, which shows the demo
// player's balances from the stand-in, and switches account there: the
// panel goes back to the phone-login page.
TEST(GameClientPanelProgramTest, TheUserTabShowsTheBalancesAndSwitchingAccountEndsOnTheLoginPage)
{
    GameClientRun run(nlohmann::json { { "answers",
        { { "TarvoSDKApiGetWwlhxh",
            { { "json", { { "success", 0 }, { "code", 1 }, { "message", "暂停充值" } } } } } } } });
    ASSERT_TRUE(run.prepare());
    const std::string done = (run.transcript().parent_path() / "login-page.json").string();
    std::string drive = GameClientRun::platformLoginSteps();
    drive += R"({"after": 1, "wait": {"text": "礼包待领", "frames": 3600}})" "\n"
             R"({"after": 30, "tap": [25, 25]})" "\n"
             R"({"after": 30, "tap": {"id": "hv_tab_3"}})" "\n"
             R"({"after": 1, "wait": {"text": "平台币：12", "frames": 3600}})" "\n"
             R"({"after": 1, "wait": {"text": "代金券：3.5", "frames": 600}})" "\n"
             R"({"after": 5, "tap": {"id": "hv_user_switch"}})" "\n"
             R"({"after": 1, "wait": {"text": "您确定要立即切换登录账号吗？", "frames": 600}})" "\n"
             R"({"after": 30, "tap": {"text": "确定"}})" "\n"
             R"({"after": 1, "wait": {"text": "获取验证码", "frames": 3600}})" "\n"
             R"({"after": 5, "dump": ")" + done + R"("})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    ASSERT_TRUE(waitUntil([&] {
        return readPanelDump(done).is_array() || run.logText().find("host: drive script") != std::string::npos;
    }));
    ASSERT_TRUE(readPanelDump(done).is_array()) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    int balanceRequests = 0;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        if (line.value("kind", "") == "http" && line.value("url", "").ends_with("/sdk/v1/Pay/getMoney"))
            ++balanceRequests;
    }
    EXPECT_EQ(balanceRequests, 1);
}

} // namespace
