#include "GameClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using gameclienttest::GameClientRun;
using gameclienttest::transcriptLines;
using gameclienttest::waitUntil;

// The platform's requests in the transcript: the path under "/sdk/" and
// the parameters as recorded.
struct PlatformRequest {
    std::string path;
    nlohmann::json parameters;
};

std::vector<PlatformRequest> platformRequests(const std::filesystem::path& transcript)
{
    std::vector<PlatformRequest> requests;
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        const std::string url = line.value("url", "");
        const size_t sdk = url.find("/sdk/");
        if (line.value("kind", "") == "http" && sdk != std::string::npos)
            requests.push_back({ url.substr(sdk + 5), line.value("parameters", nlohmann::json::object()) });
    }
    return requests;
}

bool panelRootIs(const std::filesystem::path& transcript, const std::string& page)
{
    for (const nlohmann::json& line : transcriptLines(transcript)) {
        if (line.value("kind", "") == "panel-page" && line.value("action", "") == "root"
            && line.value("class", "") == page)
            return true;
    }
    return false;
}

// A new player registers by phone on the platform's panel: from the phone
// login page to "注册账号", the number, the SMS code of the "register" event,
// a password and the agreement tick. The stand-in takes the number as a new
// user and the panel goes on to the alt-account page of a logged-in player
// who has none yet.
// The password and the SMS code go out masked in the transcript, and the
// password shows nowhere in it nor in the log.
//
// Neither the game, the floating ball nor that page offers a sign-out, so
// the drive ends here; the account login, the password reset and the login
// with the new password follow once a sign-out can be reached.
TEST(GameClientAccountProgramTest, ANewPlayerRegistersByPhoneOnThePlatformsPanel)
{
    const std::string number = "13900139000";
    const std::string password = "first-pass-1";
    GameClientRun run;
    ASSERT_TRUE(run.prepare());
    // The register page's fields stand one under the other below its title;
    // generous pauses let each page finish coming in before it is touched.
    const std::string drive = R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
                              R"({"after": 5, "tap": {"text": "同意"}})" "\n"
                              R"({"after": 1, "wait": {"text": "注册账号", "frames": 3600}})" "\n"
                              R"({"after": 60, "tap": {"text": "注册账号"}})" "\n"
                              R"({"after": 1, "wait": {"text": "手机号注册", "frames": 3600}})" "\n"
                              R"({"after": 60, "tap": [200, 84]})" "\n"
                              R"({"after": 5, "type": ")" + number + "\"}\n"
                              R"({"after": 5, "tap": {"id": "hv_code_button"}})" "\n"
                              R"({"after": 60, "tap": [220, 134]})" "\n"
                              R"({"after": 5, "type": "1234"})" "\n"
                              R"({"after": 5, "tap": [200, 184]})" "\n"
                              R"({"after": 5, "type": ")" + password + "\"}\n"
                              R"({"after": 5, "tap": [65, 229]})" "\n"
                              R"({"after": 5, "tap": {"text": "立即注册"}})" "\n"
                              R"({"after": 1, "wait": {"gone": "立即注册", "frames": 3600}})" "\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    ASSERT_TRUE(waitUntil([&] { return panelRootIs(run.transcript(), "HVSelectAccountView"); })) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const std::vector<PlatformRequest> requests = platformRequests(run.transcript());
    const auto find = [&](const std::string& path) {
        return std::find_if(requests.begin(), requests.end(), [&](const auto& r) { return r.path == path; });
    };
    const auto sms = find("v1/Toolbox/send");
    const auto registration = find("v1/Login/mobileRegister");
    ASSERT_NE(sms, requests.end());
    ASSERT_NE(registration, requests.end());
    EXPECT_LT(sms, registration);
    EXPECT_EQ(sms->parameters, (nlohmann::json { { "event", "register" }, { "mobile", number } }));
    EXPECT_EQ(registration->parameters.value("mobile", ""), number);
    EXPECT_EQ(registration->parameters.value("passWord", ""), "***");
    EXPECT_EQ(registration->parameters.value("smsCode", ""), "***");
    const auto registrations = std::count_if(
        requests.begin(), requests.end(), [](const auto& r) { return r.path == "v1/Login/mobileRegister"; });
    EXPECT_EQ(registrations, 1);
    // The stand-in took the number as a new user: the login that follows
    // checks a user id of its own.
    const auto admin = find("v1/Login/isAdmin");
    ASSERT_NE(admin, requests.end());
    EXPECT_GT(admin, registration);
    EXPECT_NE(admin->parameters.value("userId", ""), "501");

    bool registeredByPhone = false;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        if (line.value("kind", "") == "analytics" && line.value("event", "") == "register")
            registeredByPhone = line["attributes"].value("registerType", "") == "手机号注册"
                && line["attributes"].value("userName", "") == number;
    }
    EXPECT_TRUE(registeredByPhone);
    EXPECT_EQ(gameclienttest::readFile(run.transcript()).find(password), std::string::npos);
    EXPECT_EQ(run.logText().find(password), std::string::npos);
}

} // namespace
