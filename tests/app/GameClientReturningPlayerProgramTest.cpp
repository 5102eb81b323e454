// A player who plays twice, as ./run.sh runs the app: one home kept between
// the runs, and a new stand-in for each run that reads back the state file
// beside the home.

#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::gameGotLoginState;
using gameclienttest::keepSnapshots;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// What the run's transcript shows: the platform paths asked, the texts of
// the toasts and the pages put at the panel's root, in order.
struct ShownInRun {
    std::vector<std::string> platformPaths;
    std::vector<std::string> toasts;
    std::vector<std::string> rootPages;
};

ShownInRun shownInRun(const std::filesystem::path& transcript)
{
    ShownInRun shown;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        const std::string kind = line.value("kind", "");
        const std::string url = line.value("url", "");
        if (kind == "http" && url.find("/sdk/") != std::string::npos)
            shown.platformPaths.push_back(url.substr(url.find("/sdk/") + 5));
        else if (kind == "hud")
            shown.toasts.push_back(line.value("text", ""));
        else if (kind == "panel-page" && line.value("action", "") == "root")
            shown.rootPages.push_back(line.value("class", ""));
    }
    return shown;
}

bool holds(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The demo player logs in by phone in the first run. The second run, on the
// same home with a stand-in started afresh, shows the auto-login page and
// goes on into the game by itself: the service knows the token the first
// server issued, so no "login expired" toast and no login page come.
TEST(GameClientReturningPlayerProgramTest, ASecondRunOnTheSameHomeLogsInByItselfWithANewStandIn)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    run.start({ "--drive", run.writeFile("first.jsonl", GameClientRun::platformLoginSteps()).string() });
    ASSERT_TRUE(waitUntil([&] { return gameGotLoginState(run.transcript(), 1); })) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    ASSERT_TRUE(holds(shownInRun(run.transcript()).platformPaths, "v1/Login/mobileOneLogin"));

    ASSERT_TRUE(run.restartServer()) << gameclienttest::readFile(run.folder() / "server-2.log");
    const std::filesystem::path autoLogin = run.folder() / "returning-auto-login.png";
    const std::filesystem::path inGame = run.folder() / "returning-in-game.png";
    struct KeepPictures {
        std::vector<std::filesystem::path> paths;
        ~KeepPictures() { keepSnapshots(paths); }
    } pictures { { autoLogin, inGame } };
    const std::string second = R"({"after": 1, "wait": {"text": "自动登录中", "frames": 3600}})" "\n"
                               R"({"after": 1, "snapshot": ")" + autoLogin.string() + R"("})" "\n"
                               R"({"after": 1, "wait": {"text": "确定支付", "frames": 3600}})" "\n"
                               R"({"after": 30, "snapshot": ")" + inGame.string() + R"("})" "\n";
    run.start({ "--drive", run.writeFile("second.jsonl", second).string() });
    const auto failed = [&] { return run.logText().find("host: drive script") != std::string::npos; };
    ASSERT_TRUE(waitUntil([&] {
        return (gameGotLoginState(run.transcript(), 1) && std::filesystem::exists(inGame)) || failed();
    }));
    ASSERT_FALSE(failed()) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const ShownInRun shown = shownInRun(run.transcript());
    EXPECT_TRUE(holds(shown.platformPaths, "v1/Login/autoLogin"));
    EXPECT_FALSE(holds(shown.platformPaths, "v1/Login/mobileOneLogin"));
    EXPECT_FALSE(holds(shown.platformPaths, "v1/Toolbox/send"));
    EXPECT_FALSE(holds(shown.toasts, "登录已失效，请重新登录"));
    EXPECT_FALSE(holds(shown.rootPages, "HVPhoneLoginView"));
    EXPECT_FALSE(gameGotLoginState(run.transcript(), 2));
}

} // namespace
