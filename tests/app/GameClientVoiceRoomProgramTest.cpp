#include "GameClientTestSupport.h"

#include "tools/standin-server/ImService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::readFile;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

std::vector<nlohmann::json> voiceLogins(const std::filesystem::path& transcript)
{
    std::vector<nlohmann::json> logins;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "voiceRoomLogin")
            logins.push_back(line);
    }
    return logins;
}

// The one voice-room road a player takes in this build: the phone login,
// against the stand-in as run.sh starts it, logs the voice-room client in
// after the IM login with the configured app id and the player's user id,
// and the user signature it is given shows nowhere.
TEST(GameClientVoiceRoomProgramTest, ThePhoneLoginLogsTheVoiceRoomClientInWithoutShowingTheSignature)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    run.start({ "--drive", run.writeFile("drive.jsonl", GameClientRun::platformLoginSteps()).string() });
    ASSERT_TRUE(waitUntil([&] { return !voiceLogins(run.transcript()).empty(); })) << run.logText();
    // Whatever follows the login has time to show in the files.
    ASSERT_TRUE(waitUntil([&] {
        for (const nlohmann::json& line : transcriptLines(run.transcript())) {
            if (line.value("kind", "") == "login-block")
                return true;
        }
        return false;
    })) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const std::vector<nlohmann::json> logins = voiceLogins(run.transcript());
    ASSERT_EQ(logins.size(), 1u);
    const nlohmann::json settings = nlohmann::json::parse(
        readFile(std::string(OSTREL_SOURCE_DIR) + "/resources/Settings.json"), nullptr, false);
    EXPECT_EQ(logins[0].value("sdkAppID", nlohmann::json()), settings["platform.timAppId"]);
    // The default scenario's phone player.
    EXPECT_EQ(logins[0].value("userId", ""), "501");
    const nlohmann::json scenario = nlohmann::json::parse(
        readFile(std::string(OSTREL_SOURCE_DIR) + "/tools/standin-server/scenarios/platform-default.json"), nullptr,
        false);
    const std::string signature = standin::ImService::signatureFor(scenario["im"]["secret"], "501");
    ASSERT_FALSE(signature.empty());
    EXPECT_EQ(readFile(run.transcript()).find(signature), std::string::npos);
    EXPECT_EQ(run.logText().find(signature), std::string::npos);
}

} // namespace
