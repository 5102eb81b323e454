#include "GameClientTestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>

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

// How many times the game was handed loginstate 1 (the player entered it).
size_t gameEntries(const std::filesystem::path& transcript)
{
    size_t entries = 0;
    for (const nlohmann::json& result : gameclienttest::gameResults(transcript, "sdkLoginResultListener")) {
        if (result.is_object() && result.value("loginstate", 0) == 1)
            ++entries;
    }
    return entries;
}

// The users of the stand-in IM service's successful logins, in order.
std::vector<std::string> imLogins(const std::string& origin)
{
    std::vector<std::string> users;
    httplib::Client client(origin);
    const auto reply = client.Get("/channel-control/im/logins");
    if (!reply || reply->status != 200)
        return users;
    const nlohmann::json attempts = nlohmann::json::parse(reply->body, nullptr, false);
    if (!attempts.is_array())
        return users;
    for (const nlohmann::json& attempt : attempts) {
        if (attempt.is_object() && attempt.value("code", -1) == 0 && attempt.value("userId", nlohmann::json()).is_string())
            users.push_back(attempt["userId"]);
    }
    return users;
}

// Once the player has entered the game for the entry-th time and the IM
// service holds that login, the service tells the player the account is in
// use elsewhere (status 0), which signs the platform out.
bool signOutAfterEntry(GameClientRun& run, size_t entry)
{
    std::vector<std::string> logins;
    if (!waitUntil([&] { return gameEntries(run.transcript()) >= entry && (logins = imLogins(run.origin())).size() >= entry; }))
        return false;
    httplib::Client control(run.origin());
    const auto raised = control.Post("/channel-control/im/userStatus",
        nlohmann::json { { "userId", logins.back() }, { "status", 0 } }.dump(), "application/json");
    return raised && raised->status == 200;
}

// The steps that log in on the account page with a name and a password.
std::string accountLoginSteps(const std::string& name, const std::string& password)
{
    return R"({"after": 1, "wait": {"text": "验证码登录", "frames": 3600}})" "\n"
           R"({"after": 60, "tap": [200, 129]})" "\n"
           R"({"after": 5, "type": ")" + name + "\"}\n"
           R"({"after": 5, "tap": [200, 169]})" "\n"
           R"({"after": 5, "type": ")" + password + "\"}\n"
           R"({"after": 5, "key": "return"})" "\n"
           R"({"after": 20, "tap": [65, 204]})" "\n"
           R"({"after": 5, "tap": {"text": "立即登陆"}})" "\n"
           R"({"after": 1, "wait": {"gone": "立即登陆", "frames": 3600}})" "\n";
}

// After a sign-out the phone login page comes back as the panel's root; the
// steps that wait for it and open the account page from it. The wait is long:
// the sign-out is raised from outside once the game has been entered. The
// page can be replaced while the sign-out completes: on a slow run (a
// sanitized build on a busy machine) the first one shown was gone 60
// refreshes later, so the page is waited for again right before the tap.
const char* const kBackToAccountLogin = R"({"after": 1, "wait": {"text": "密码登录", "frames": 36000}})" "\n"
                                        R"({"after": 60, "wait": {"text": "密码登录", "frames": 36000}})" "\n"
                                        R"({"after": 1, "tap": {"text": "密码登录"}})" "\n";

// A new player's whole account road on the platform's panel, in one run:
// - registers by phone (from the phone login page to "注册账号", the number,
//   the SMS code of the "register" event, a password and the agreement tick)
//   and enters the game with the default alt account the stand-in gives a
//   new user;
// - is signed out and logs in by account with the number and that password;
// - is signed out again, resets the password through "忘记密码" (the SMS
//   check of the "change" event, then the new password), lands on the
//   account page as the panel's root and logs in with the new password.
// Passwords and SMS codes go out masked in the transcript, and neither
// password shows anywhere in it nor in the log.
TEST(GameClientAccountProgramTest, ANewPlayerRegistersLogsInByAccountAndResetsThePassword)
{
    const std::string number = "13900139000";
    const std::string password = "first-pass-1";
    const std::string newPassword = "second-pass-2";
    // The channel knows the default alt account the platform gives the new
    // user from its registration on.
    GameClientRun run;
    ASSERT_TRUE(run.prepare());
    // Generous pauses let each page finish coming in before it is touched.
    std::string drive = GameClientRun::phoneRegistrationSteps(number, password);
    drive += kBackToAccountLogin + accountLoginSteps(number, password);
    drive += std::string(kBackToAccountLogin)
        + R"({"after": 1, "wait": {"text": "验证码登录", "frames": 3600}})" "\n"
          R"({"after": 60, "tap": {"text": "忘记密码"}})" "\n"
          R"({"after": 1, "wait": {"text": "下一步", "frames": 3600}})" "\n"
          R"({"after": 60, "tap": [200, 84]})" "\n"
          R"({"after": 5, "type": ")" + number + "\"}\n"
          R"({"after": 5, "tap": {"id": "hv_code_button"}})" "\n"
          R"({"after": 60, "tap": [220, 134]})" "\n"
          R"({"after": 5, "type": "1234"})" "\n"
          R"({"after": 5, "tap": {"text": "下一步"}})" "\n"
          R"({"after": 1, "wait": {"text": "确定提交", "frames": 3600}})" "\n"
          R"({"after": 60, "tap": [200, 84]})" "\n"
          R"({"after": 5, "type": ")" + newPassword + "\"}\n"
          R"({"after": 5, "tap": [200, 134]})" "\n"
          R"({"after": 5, "type": ")" + newPassword + "\"}\n"
          R"({"after": 5, "key": "return"})" "\n"
          R"({"after": 20, "tap": {"text": "确定提交"}})" "\n"
          R"({"after": 1, "wait": {"gone": "确定提交", "frames": 3600}})" "\n";
    drive += accountLoginSteps(number, newPassword);
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });

    ASSERT_TRUE(signOutAfterEntry(run, 1)) << run.logText();
    ASSERT_TRUE(signOutAfterEntry(run, 2)) << run.logText();
    ASSERT_TRUE(waitUntil([&] { return gameEntries(run.transcript()) >= 3; })) << run.logText();
    EXPECT_EQ(run.stop(), 0);

    const std::vector<PlatformRequest> requests = platformRequests(run.transcript());
    const auto find = [&](const std::string& path, auto from) {
        return std::find_if(from, requests.end(), [&](const auto& r) { return r.path == path; });
    };
    const auto count = [&](const std::string& path) {
        return std::count_if(requests.begin(), requests.end(), [&](const auto& r) { return r.path == path; });
    };
    // Registration: the SMS code of "register", then the registration.
    const auto sms = find("v1/Toolbox/send", requests.begin());
    const auto registration = find("v1/Login/mobileRegister", requests.begin());
    ASSERT_NE(sms, requests.end());
    ASSERT_NE(registration, requests.end());
    EXPECT_LT(sms, registration);
    EXPECT_EQ(sms->parameters, (nlohmann::json { { "event", "register" }, { "mobile", number } }));
    EXPECT_EQ(registration->parameters.value("mobile", ""), number);
    EXPECT_EQ(registration->parameters.value("passWord", ""), "***");
    EXPECT_EQ(registration->parameters.value("smsCode", ""), "***");
    EXPECT_EQ(count("v1/Login/mobileRegister"), 1);
    // The stand-in took the number as a new user: the login that follows
    // checks a user id of its own.
    const auto admin = find("v1/Login/isAdmin", registration);
    ASSERT_NE(admin, requests.end());
    EXPECT_EQ(admin->parameters.value("userId", ""), "9001");

    // Two account logins with the number, one before the reset and one
    // after it; the reset between them checks the SMS code of "change" and
    // sends the change token it got with the new password.
    ASSERT_EQ(count("v1/Login/accountLogin"), 2);
    const auto firstLogin = find("v1/Login/accountLogin", admin);
    const auto changeSms = find("v1/Toolbox/send", firstLogin);
    const auto check = find("v1/Login/changeSmsCheck", firstLogin);
    const auto reset = find("v1/Login/changePasswordSms", check);
    const auto secondLogin = find("v1/Login/accountLogin", reset);
    ASSERT_NE(secondLogin, requests.end());
    ASSERT_LT(changeSms, check);
    for (const auto& login : { firstLogin, secondLogin }) {
        EXPECT_EQ(login->parameters.value("userName", ""), number);
        EXPECT_EQ(login->parameters.value("passWord", ""), "***");
    }
    EXPECT_EQ(changeSms->parameters, (nlohmann::json { { "event", "change" }, { "mobile", number } }));
    EXPECT_EQ(check->parameters.value("mobile", ""), number);
    EXPECT_EQ(check->parameters.value("smsCode", ""), "***");
    EXPECT_FALSE(reset->parameters.value("changeToken", "").empty());
    EXPECT_EQ(reset->parameters.value("passWord", ""), "***");
    // Each login led into the game: the three entries and the two sign-outs.
    EXPECT_EQ(gameEntries(run.transcript()), 3u);
    EXPECT_EQ(count("v1/Login/isAdmin"), 3);
    EXPECT_TRUE(panelRootIs(run.transcript(), "HVAccountLoginView"));

    bool registeredByPhone = false;
    for (const nlohmann::json& line : transcriptLines(run.transcript())) {
        if (line.value("kind", "") == "analytics" && line.value("event", "") == "register")
            registeredByPhone = line["attributes"].value("registerType", "") == "手机号注册"
                && line["attributes"].value("userName", "") == number;
    }
    EXPECT_TRUE(registeredByPhone);
    const std::string transcript = gameclienttest::readFile(run.transcript());
    const std::string log = run.logText();
    for (const std::string& secret : { password, newPassword }) {
        EXPECT_EQ(transcript.find(secret), std::string::npos) << secret;
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    }
}

} // namespace

// On the registration by account a player takes the fields in turn while the
// keyboard stays up: each one shows whole above the keys while it is typed
// into (the repeated password's lower half lies where the keys rise, so the
// panel lifts for it). A tap where the keys cover "立即注册" reaches nothing:
// the form keeps its keyboard and sends nothing.
TEST(GameClientAccountProgramTest, EachFieldTakenWithTheKeyboardUpShowsWholeAboveItAndTheKeysTakeTheirTaps)
{
    GameClientRun run(GameClientRun::AsRunScript {});
    ASSERT_TRUE(run.prepare());
    const std::filesystem::path folder = run.transcript().parent_path();
    const auto file = [&](const std::string& name) { return (folder / name).string(); };
    // The fields stand one under the other below the page's title.
    std::string drive = R"({"after": 1, "wait": {"text": "同意", "frames": 3600}})" "\n"
                        R"({"after": 5, "tap": {"text": "同意"}})" "\n"
                        R"({"after": 1, "wait": {"text": "注册账号", "frames": 3600}})" "\n"
                        R"({"after": 60, "tap": {"text": "注册账号"}})" "\n"
                        R"({"after": 1, "wait": {"text": "手机号注册", "frames": 3600}})" "\n"
                        R"({"after": 60, "tap": {"text": "普通注册"}})" "\n";
    const std::pair<const char*, const char*> fields[] = {
        { "[200, 90]", "kbplayer01" }, { "[200, 150]", "kb-pass-11" }, { "[200, 200]", "kb-pass-11" }
    };
    for (size_t i = 0; i < std::size(fields); ++i) {
        drive += std::string(R"({"after": )") + (i == 0 ? "90" : "5") + R"(, "tap": )" + fields[i].first + "}\n"
            + R"({"after": 5, "type": ")" + fields[i].second + "\"}\n"
            + R"({"after": 30, "dump": ")" + file("field-" + std::to_string(i + 1) + ".json") + "\"}\n";
    }
    drive += R"({"after": 1, "snapshot": ")" + file("field-3.png") + "\"}\n"
        + R"({"after": 1, "tap": {"text": "立即注册"}})" "\n"
          R"({"after": 60, "dump": ")" + file("after-tap.json") + "\"}\n";
    run.start({ "--drive", run.writeFile("drive.jsonl", drive).string() });
    ASSERT_TRUE(waitUntil([&] {
        return gameclienttest::readDump(folder / "after-tap.json").is_array()
            || run.logText().find("host: drive script") != std::string::npos;
    })) << run.logText();
    ASSERT_TRUE(gameclienttest::readDump(folder / "after-tap.json").is_array()) << run.logText();
    EXPECT_EQ(run.stop(), 0);
    gameclienttest::keepSnapshots({ folder / "field-3.png" });

    for (size_t i = 0; i < std::size(fields); ++i) {
        SCOPED_TRACE(fields[i].first);
        const gameclienttest::FilledFields filled
            = gameclienttest::filledFields(gameclienttest::readDump(folder / ("field-" + std::to_string(i + 1) + ".json")));
        ASSERT_EQ(filled.frames.size(), i + 1);
        EXPECT_LT(filled.keyboardTop, 375) << "the keyboard stays up";
        const nlohmann::json& typed = filled.frames.back();
        EXPECT_LE(typed[1].get<double>() + typed[3].get<double>(), filled.keyboardTop) << typed;
        EXPECT_GE(filled.frames.front()[1].get<double>(), 0) << filled.frames.front();
    }
    // The button's action would have ended the editing and sent the form.
    const gameclienttest::FilledFields after = gameclienttest::filledFields(gameclienttest::readDump(folder / "after-tap.json"));
    EXPECT_LT(after.keyboardTop, 375) << "the tap reached the button under the keys";
    for (const PlatformRequest& request : platformRequests(run.transcript()))
        EXPECT_EQ(request.path.find("Register"), std::string::npos) << request.path;
}
