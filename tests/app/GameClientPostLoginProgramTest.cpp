#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// The platform requests of the transcript as (path under "/sdk/",
// parameters as recorded).
std::vector<std::pair<std::string, nlohmann::json>> postLoginRequests(const std::filesystem::path& transcript)
{
    std::vector<std::pair<std::string, nlohmann::json>> requests;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        const std::string url = line.value("url", "");
        const size_t sdk = url.find("/sdk/");
        if (line.value("kind", "") == "http" && sdk != std::string::npos)
            requests.emplace_back(url.substr(sdk + 5), line.value("parameters", nlohmann::json::object()));
    }
    return requests;
}

std::vector<nlohmann::json> enteredWith(const std::filesystem::path& transcript)
{
    std::vector<nlohmann::json> entries;
    for (const nlohmann::json& result : gameclienttest::gameResults(transcript, "sdkLoginResultListener")) {
        if (result.is_object() && result.value("loginstate", 0) == 1)
            entries.push_back(result);
    }
    return entries;
}

// The scenario's new player ("13800138002": real-name type "0", not
// verified, no default alt account, notices and an advert due) logs in by
// phone and passes the real-name form; on the alt-account page adds an
// account, makes it the default and taps it; on the notice page asks not to
// be reminded today and closes it, then closes the advert, and the game is
// entered with the new account.
TEST(GameClientPostLoginProgramTest, ANewPlayerPassesTheRealNameFormAndEntersWithANewAltAccount)
{
    GameClientRun run;
    ASSERT_TRUE(run.prepare());
    const std::string drive = GameClientRun::newPlayerToAltAccountsSteps()
        + R"({"after": 60, "tap": {"text": "+ 增加小号"}})" "\n"
          R"({"after": 1, "wait": {"text": "增加小号", "frames": 600}})" "\n"
          R"({"after": 30, "type": "二号"})" "\n"
          R"({"after": 5, "tap": {"text": "确定"}})" "\n"
          R"({"after": 1, "wait": {"text": "子账号： alt80001", "frames": 3600}})" "\n"
          R"({"after": 60, "tap": {"id": "hv_mark_alt80001"}})" "\n"
          R"({"after": 1, "wait": {"text": "好的", "frames": 600}})" "\n"
          R"({"after": 30, "tap": {"text": "好的"}})" "\n"
          R"({"after": 1, "wait": {"gone": "好的", "frames": 600}})" "\n"
          R"({"after": 30, "tap": {"text": "子账号： alt80001"}})" "\n"
          R"({"after": 1, "wait": {"text": "今日不再提醒", "frames": 3600}})" "\n"
          R"({"after": 60, "tap": {"text": "今日不再提醒"}})" "\n"
          R"({"after": 120, "tap": {"id": "hv_panel_close"}})" "\n"
          R"({"after": 1, "wait": {"gone": "今日不再提醒", "frames": 3600}})" "\n"
          R"({"after": 60, "tap": {"id": "hv_advert_close"}})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(waitUntil([&] { return !enteredWith(run.transcript()).empty(); })) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const auto requests = postLoginRequests(run.transcript());
    auto sentTo = [&](const std::string& path) {
        std::vector<nlohmann::json> sent;
        for (const auto& [served, parameters] : requests) {
            if (served == path)
                sent.push_back(parameters);
        }
        return sent;
    };
    // The check's name and number go out masked in the transcript.
    const auto checks = sentTo("v1/RealName/check");
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].value("userId", ""), "502");
    EXPECT_EQ(checks[0].value("realName", ""), "***");
    EXPECT_EQ(checks[0].value("idCard", ""), "***");
    // Type "0" reports no play start.
    EXPECT_TRUE(sentTo("v1/RealName/login").empty());
    const auto adds = sentTo("v1/AltAccount/add");
    ASSERT_EQ(adds.size(), 1u);
    EXPECT_EQ(adds[0].value("nickname", ""), "二号");
    const auto defaults = sentTo("v1/AltAccount/setDefault");
    ASSERT_EQ(defaults.size(), 1u);
    EXPECT_EQ(defaults[0].value("altAccount", ""), "alt80001");
    const auto reminds = sentTo("v1/Notice/setStatus");
    ASSERT_EQ(reminds.size(), 1u);
    EXPECT_EQ(reminds[0].value("type", ""), "1");
    EXPECT_EQ(sentTo("v1/Notice/index").size(), 1u);

    // The game was entered once, with the new account.
    const auto entries = enteredWith(run.transcript());
    ASSERT_EQ(entries.size(), 1u);
    // The channel names its user after the platform's alt account.
    EXPECT_EQ(entries[0].value("userid", ""), "u-alt80001") << entries[0].dump();
    std::vector<std::string> handed;
    bool advertShown = false;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        if (line.value("kind", "") == "login-block")
            handed.push_back(line.value("userName", ""));
        if (line.value("kind", "") == "panel-page" && line.value("class", "") == "HVAdvertView")
            advertShown = true;
    }
    EXPECT_EQ(handed, (std::vector<std::string> { "alt80001" }));
    EXPECT_TRUE(advertShown);
}

} // namespace
