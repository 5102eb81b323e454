/*
 * Runs channel logins against a scripted server and checks what the app is told, what is
 * requested, what is stored and which dialogs appear. Users differ by the scenario the fixture
 * gives them; a test merges further answers over it, starts a login and waits for app->answers to
 * grow. A verified adult passes through the four requests in kSteps order, while a minor with an
 * age entry is also held at a dialog until a play-time query answers. Request counts and answers
 * pile up within a test, so later checks count from earlier logins. Where silence is expected, the
 * test waits for the last request to be handled and settles before it compares.
 */
#include "LoginTestSupport.h"

#include "channel/dialogs/TarvoSDKAlterDialog.h"
#include "channel/dialogs/TarvoSDKNoticeView.h"

#include "os/foundation/Device.h"
#include "os/foundation/Transcript.h"
#include "os/ui/Label.h"
#include "support/ScopedTempDir.h"

#include <algorithm>
#include <fstream>

namespace {

using namespace std::chrono_literals;
using channeltest::ChannelServerScope;

// The order is part of the check: it is compared with the order in which requests started, and the
// sign-out test uses the number of answered steps as an index into it.
const std::vector<const char*> kSteps = { "TarvoSDKApiAccessToken", "TarvoSDKApiAuthInfo", "TarvoSDKApiUserInfo",
    "TarvoSDKApiAllowLogin" };

// Play is allowed by default, so a user built here gets through the play-time query unless a test
// overrides the answer, as the stop test does for carol.
nlohmann::json minor(const nlohmann::json& realName)
{
    return { { "realName", realName }, { "playTime", { { "can_play", 1 } } } };
}

// Compares the raw text and not only the parsed object, because pair order, escaping and the
// quotes around numbers would be lost in parsing: 42 must come out as "42", and a missing token as
// the text (null).
TEST(TarvoSDKChannelExtends, PairsInOrderWithEscapingAndNullForAbsentValues)
{
    channeltest::ChannelBundleScope bundle;
    const struct {
        nlohmann::json channel;
        std::string text;
    } rows[] = {
        { { { "channel_uid", "u1" }, { "channel_username", "Ann" }, { "channel_token", "t" }, { "channel_deviceid", "d" } },
            R"({"channel_uid":"u1","channel_username":"Ann","channel_token":"t","channel_deviceid":"d"})" },
        { { { "channel_uid", 42 }, { "channel_username", "A\"n\\n" } },
            R"x({"channel_uid":"42","channel_username":"A\"n\\n","channel_token":"(null)","channel_deviceid":"(null)"})x" },
    };
    for (const auto& row : rows) {
        const std::string text = TarvoSDKUtils::tarvoSDKChannelExtends(row.channel);
        EXPECT_EQ(text, row.text);
        // With exceptions turned off, bad JSON yields a discarded value, so the assertion below
        // can print the text that failed to parse.
        const nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << text;
        // Both rows carry a username, so this checks that the quote and the backslash in the
        // second one survive the round trip; the fallback mirrors the text written for an absent
        // value.
        EXPECT_EQ(parsed["channel_username"], row.channel.value("channel_username", "(null)"));
    }
}

class LoginTest : public channeltest::LoginRoadFixture {
protected:
    // alice is the plain verified adult. bob is new and gets a real-name answer that is not JSON.
    // carol and dave are minors, one described with booleans and a message, the other with 1 and 0
    // and no message. erin is verified but has no age entry, fay is not verified, and gus has a
    // null user id.
    LoginTest()
        : LoginRoadFixture({ { "alice", { { "channelToken", "sig-alice" }, { "cpUserId", "cp-7" } } },
            { "bob", { { "isInsert", 1 }, { "answers", { { "TarvoSDKApiAuthInfo", { { "status", 200 }, { "body", "<html>" } } } } } } },
            { "carol", minor({ { "binded", true }, { "age_fit", false }, { "message1", "未成年人每日限玩1小时" } }) },
            { "dave", minor({ { "binded", 1 }, { "age_fit", 0 } }) },
            { "erin", { { "realName", { { "binded", true } } } } },
            { "fay", { { "realName", { { "binded", false } } } } },
            { "gus", { { "userInfo", { { "id", nullptr } } } } } })
    {
    }

    // Call it before the login or the failed login whose notice is expected, since the notice is
    // fetched as a consequence of those.
    void showNotice(const std::string& title)
    {
        server.service().mergeScenario({ { "answers",
            { { "TarvoSDKApiGetNotice", { { "json", { { "success", 1 }, { "data", { { "noticetitle", title }, { "noticecontent", "内容" } } } } } } } } } });
    }
    // Gives null when no such dialog is on screen, which lets tests use it both as a wait
    // condition and as proof of absence.
    std::shared_ptr<TarvoSDKAlterDialog> shownDialog() const
    {
        return std::dynamic_pointer_cast<TarvoSDKAlterDialog>(ui::Automation::find({ ui::ViewQuery::By::Class, "TarvoSDKAlterDialog" }));
    }
};

TEST_F(LoginTest, AVerifiedLoginSendsFourStepsThenAnswersWithNineEntriesTheEventReviewAndNotice)
{
    showNotice("停服公告");
    startLogin("alice");
    ASSERT_TRUE(waitForAnswers(1));
    ASSERT_EQ(app->answers[0].first, "loginSuccess") << app->answers[0].second.dump();
    const nlohmann::json result = app->answers[0].second;
    // Compared as a whole, so an extra entry fails just as a missing one does. The two ids differ
    // on purpose: sdk_userid is the server's "u-alice", channel_userid the platform's "alice".
    EXPECT_EQ(result, (nlohmann::json { { "code", "0" }, { "msg", tarvoSDKStr("TarvoSDKLoginSuccess") },
                          { "sdk_userid", "u-alice" }, { "sdk_token", "at-alice" }, { "sdk_user_name", "alice" },
                          { "sdk_nick_name", "nick-alice" }, { "channel_userid", "alice" }, { "channelid", "1" },
                          { "channel_name", "pellin" } }));
    EXPECT_EQ(utils().TarvoSDKUserInfoDic, result);
    EXPECT_EQ(utils().getTarvoSDKUserId(), "u-alice");
    // This id comes from the cpUserId in the fixture's scenario and is kept apart from the login
    // result, which does not contain it.
    EXPECT_EQ(TarvoSDKStatus::statusTarvoSDK().channelUserIdTarvoSDK, "cp-7");
    // The same text is sent as channel_deviceid in the channel extension checked below.
    EXPECT_EQ(TarvoSDKStatus::statusTarvoSDK().regTimeTarvoSDK, "1700000000");
    EXPECT_TRUE(utils().isTarvoSDKChengNian);

    // Only the listed steps are compared, so the report and notice requests that also go out
    // cannot disturb the order.
    EXPECT_EQ(startedAmong(kSteps), (std::vector<std::string>(kSteps.begin(), kSteps.end())));
    // The version field differs by step: the token and user-info requests carry the system
    // version, the allow-login request carries 2.3.0.
    const std::string system = foundation::Device::current().systemVersion();
    EXPECT_EQ(received("TarvoSDKApiAccessToken")[0]["version"], system);
    EXPECT_EQ(received("TarvoSDKApiUserInfo")[0]["version"], system);
    EXPECT_EQ(received("TarvoSDKApiAllowLogin")[0]["version"], "2.3.0");
    EXPECT_EQ(received("TarvoSDKApiAccessToken")[0]["channel_extends"],
        R"({"channel_uid":"alice","channel_username":"alice","channel_token":"sig-alice","channel_deviceid":"1700000000"})");
    EXPECT_EQ(received("TarvoSDKApiUserInfo")[0]["access_token"], "at-alice");

    // The login event, the notice at once, the review status 5 s later.
    auto loginEvents = [&] {
        // One report can hold several records, so the records are flattened and counted, not the
        // reports.
        nlohmann::json found = nlohmann::json::array();
        for (const auto& report : reports->reports())
            for (const auto& record : report["records"])
                if (record.value("event_name", "") == "login")
                    found.push_back(record);
        return found;
    };
    // Waiting for at least one and then comparing with exactly one makes a doubled event fail the
    // comparison instead of passing unnoticed.
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return loginEvents().size() >= 1; }));
    EXPECT_EQ(loginEvents().size(), 1u);
    EXPECT_EQ(loginEvents()[0]["data"]["account_id"], "u-alice");
    ASSERT_TRUE(ChannelServerScope::runMainUntil([] { return ui::Automation::isTextShown("停服公告"); }));
    // Taken before the clock moves, this zero shows that the review request waits for the delay
    // and is not sent along with the login.
    EXPECT_EQ(startedCount("TarvoSDKApiIosPraiseQuery"), 0u);
    advance(5s);
    EXPECT_EQ(startedCount("TarvoSDKApiIosPraiseQuery"), 1u);
}

// Runs one login per row with a single step broken. The real-name step has no row because its
// failure does not end the login, as bob's test shows.
TEST_F(LoginTest, EachStepsFailureGivesItsCode)
{
    const nlohmann::json notJson = { { "body", "<html>" } };
    struct Row {
        const char* step;
        nlohmann::json answer;
        std::string code;
        std::string message;
    };
    const std::string timeout = tarvoSDKStr("TarvoSDKNetTimeout2");
    const std::string empty = tarvoSDKStr("TarvoSDKDataIsNull");
    // Three groups of three. A body that is not JSON gives the step's own code, -2, -3 or -4, with
    // the timeout text. An empty body, a 500 status or JSON that is no object gives -1000. A
    // refusal passes on the server's message; its code is passed on as text for the token and
    // allow-login steps (4100 becomes "4100"), but user info turns 7 into -3.
    const Row rows[] = {
        { "TarvoSDKApiAccessToken", notJson, "-2", timeout },
        { "TarvoSDKApiUserInfo", notJson, "-3", timeout },
        { "TarvoSDKApiAllowLogin", notJson, "-4", timeout },
        { "TarvoSDKApiAccessToken", { { "body", "" } }, "-1000", empty },
        { "TarvoSDKApiUserInfo", { { "status", 500 }, { "json", { { "success", 1 } } } }, "-1000", empty },
        { "TarvoSDKApiAllowLogin", { { "json", nlohmann::json::array({ 1 }) } }, "-1000", empty },
        { "TarvoSDKApiAccessToken", { { "json", { { "success", 0 }, { "code", "500109" }, { "message", "停用" } } } }, "500109", "停用" },
        { "TarvoSDKApiUserInfo", { { "json", { { "success", 0 }, { "code", 7 }, { "message", "无效" } } } }, "-3", "无效" },
        { "TarvoSDKApiAllowLogin", { { "json", { { "success", 0 }, { "code", 4100 }, { "message", "关服" } } } }, "4100", "关服" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.step) + " " + row.answer.dump());
        server.service().mergeScenario({ { "answers", { { row.step, row.answer } } } });
        // Answers are kept across rows, so the wait is for one more than were there before this
        // login.
        const size_t before = app->answers.size();
        startLogin("alice");
        ASSERT_TRUE(waitForAnswers(before + 1));
        EXPECT_EQ(app->answers.back().first, "loginFail");
        EXPECT_EQ(app->answers.back().second, (nlohmann::json { { "code", row.code }, { "msg", row.message } }));
        // Merging null takes the broken answer away again. If the token step stayed broken after
        // the first row, the second row would stop there with -2 and not reach its own step's -3.
        server.service().mergeScenario({ { "answers", { { row.step, nullptr } } } });
    }
    // Without a server the first step fails as a transport error.
    utils().TarvoSDKDomain = "http://127.0.0.1:1/";
    startLogin("alice");
    // The nine rows left nine answers, so this login's answer is the tenth.
    ASSERT_TRUE(waitForAnswers(std::size(rows) + 1));
    EXPECT_EQ(app->answers.back().second["code"], "-2");
}

// The two refusals reach the player differently: code 500107 shows a toast with the server's
// message, while a login that is not allowed gives -4 and a dialog with a button.
TEST_F(LoginTest, Refusal500107ShowsItsToastAndNotAllowedShowsTheWarning)
{
    server.service().mergeScenario({ { "users", { { "alice", { { "refuse", { { "code", 500107 }, { "message", "账号已封禁" } } } } } } } });
    startLogin("alice");
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(app->answers[0].second, (nlohmann::json { { "code", "500107" }, { "msg", "账号已封禁" } }));
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return toastShown("账号已封禁"); }));

    // The null clears the first refusal; left in place, it would answer this login too and the
    // allow-login entry would go untested.
    server.service().mergeScenario({ { "users", { { "alice", { { "refuse", nullptr }, { "allowLogin", { { "allow_login", 0 }, { "message", "服务器维护中" } } } } } } } });
    startLogin("alice");
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(app->answers[1].second, (nlohmann::json { { "code", "-4" }, { "msg", "服务器维护中" } }));
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return shownDialog() != nullptr; }));
    EXPECT_TRUE(ui::Automation::isTextShown(tarvoSDKStr("TarvoSDKsWarning")));
    EXPECT_TRUE(ui::Automation::isTextShown("服务器维护中"));
    ASSERT_TRUE(tapText(tarvoSDKStr("TarvoSDKsure")));
    // Checked without waiting, so the tap itself has to take the dialog down.
    EXPECT_EQ(shownDialog(), nullptr);
    EXPECT_EQ(app->answers.size(), 2u) << "the warning's button answers nothing more";
    EXPECT_FALSE(utils().heartQueueTarvoSDK) << "a refused login starts no heartbeat";
}

// bob's real-name answer has status 200 but an HTML body. The login must treat that as an adult,
// verified user and go on, with the registration reported beforehand.
TEST_F(LoginTest, ANewUserWhoseRealNameRequestFailsRegistersOnceAndLogsInAsAnAdult)
{
    testsupport::ScopedTempDir folder("login-transcript");
    const std::string path = folder.path() + "/transcript.jsonl";
    // Opened before the login starts and closed once the answer is in, so the file holds the whole
    // exchange when it is read below.
    ASSERT_TRUE(foundation::Transcript::shared().open(path));
    // Starting from false proves that this login set the flag, as it could otherwise be left over
    // from earlier.
    utils().isTarvoSDKChengNian = false;
    startLogin("bob");
    ASSERT_TRUE(waitForAnswers(1));
    foundation::Transcript::shared().close();
    EXPECT_EQ(app->answers[0].first, "loginSuccess");
    EXPECT_TRUE(utils().isTarvoSDKChengNian);
    EXPECT_TRUE(utils().isTarvoSDKShiMing);
    EXPECT_FALSE(shownDialog()) << "no minor's gate";

    // The registration report and the register event go out before the
    // real-name request.
    std::vector<std::string> order;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        // The tokens, also the one inside the channel extension text, are
        // masked.
        EXPECT_EQ(line.find("at-bob"), std::string::npos) << line;
        EXPECT_EQ(line.find("sig-bob"), std::string::npos) << line;
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        // The transcript also holds entries of other kinds; only HTTP ones take part in the order,
        // though the token checks above cover all lines.
        if (entry.is_discarded() || entry.value("kind", "") != "http")
            continue;
        // Requests are told apart by address: the two report services by their mount prefix, the
        // real-name request by the end of its path.
        const std::string url = entry.value("url", "");
        if (url.find(ad->mountPrefix()) != std::string::npos)
            order.push_back("ad");
        else if (url.find(reports->mountPrefix()) != std::string::npos)
            order.push_back("event");
        else if (url.ends_with("/" + pathOf("TarvoSDKApiAuthInfo")))
            order.push_back("real-name");
    }
    EXPECT_EQ(order, (std::vector<std::string> { "ad", "event", "real-name", "event" })) << "the last is the login event";
    // The reports may reach their servers after the app has its answer, so wait for both before
    // counting them exactly.
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] {
        const std::vector<std::string> names = eventNames();
        return ad->reports().size() >= 1 && std::count(names.begin(), names.end(), "login") == 1;
    }));
    EXPECT_EQ(ad->reports().size(), 1u);
    EXPECT_EQ(ad->reports()[0]["query"]["do"], "reg");
    EXPECT_EQ(ad->reports()[0]["query"]["user_name"], "u-bob");
    const std::vector<std::string> names = eventNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "register"), 1);
}

// The users log in one after another on the same fixture, so the expected counts build up: gus
// gives the first answer, erin the second, fay none and the failed platform login the third.
TEST_F(LoginTest, TheResultsEdges)
{
    // Verified without the user id: still a success, without that entry.
    server.service().mergeScenario({ { "answers", { { "TarvoSDKApiAllowLogin", { { "json", { { "success", 1 }, { "data", { { "allow_login", 1 } } } } } } } } } });
    startLogin("gus");
    ASSERT_TRUE(waitForAnswers(1));
    // Removes the override so that the next users get the server's usual allow-login answer.
    server.service().mergeScenario({ { "answers", { { "TarvoSDKApiAllowLogin", nullptr } } } });
    EXPECT_EQ(app->answers[0].first, "loginSuccess");
    EXPECT_FALSE(app->answers[0].second.contains("sdk_userid"));
    // Eight instead of nine entries: a null user id is left out of the result and not written as
    // null or as text.
    EXPECT_EQ(app->answers[0].second.size(), 8u);

    // Without an age entry the user counts as a minor but passes without the
    // gate.
    startLogin("erin");
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(app->answers[1].first, "loginSuccess");
    EXPECT_FALSE(utils().isTarvoSDKChengNian);
    // The play-time query belongs to the gate, so none may have been sent for erin even though she
    // is not counted as an adult.
    EXPECT_EQ(received("TarvoSDKPlayInfo").size(), 0u);

    // Not real-name verified: the branch is asked to register the player and
    // the game hears nothing.
    startLogin("fay");
    // The third real-name answer is fay's, after those of gus and erin. Settling afterwards gives
    // an unwanted answer time to show up before the count is read.
    ASSERT_TRUE(waitForHandled("TarvoSDKApiAuthInfo", 3));
    settle();
    EXPECT_EQ(app->answers.size(), 2u);
    // The two user-info requests are those of gus and erin; fay's login must stop before that
    // step.
    EXPECT_EQ(startedCount("TarvoSDKApiUserInfo"), 2u);

    // A failed platform login reaches the app unchanged and the notice can
    // still show.
    showNotice("维护公告");
    // The failure is answered inside this call, hence no wait before the next line.
    facade->channel_loginTarvoSDKFail({ { "code", "-1" }, { "msg", "取消" } });
    ASSERT_EQ(app->answers.size(), 3u);
    EXPECT_EQ(app->answers[2], (std::pair<std::string, nlohmann::json> { "loginFail", { { "code", "-1" }, { "msg", "取消" } } }));
    EXPECT_TRUE(ChannelServerScope::runMainUntil([] { return ui::Automation::isTextShown("维护公告"); }));
}

// The login result is ready before the dialog appears, but the app is told only after the player
// confirms and the play-time query allows play. carol covers the allowed case, dave the missing
// message and the refused query.
TEST_F(LoginTest, AMinorSeesTheNoticeThenThePlayTimeQueryDecides)
{
    startLogin("carol");
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return shownDialog() != nullptr; }));
    EXPECT_TRUE(ui::Automation::isTextShown(tarvoSDKStr("TarvoSDKSmxz")));
    EXPECT_TRUE(ui::Automation::isTextShown("未成年人每日限玩1小时"));
    EXPECT_TRUE(utils().TarvoSDKUserInfoDic.is_object()) << "the result is kept before the gate";
    EXPECT_TRUE(app->answers.empty());
    EXPECT_EQ(startedCount("TarvoSDKPlayInfo"), 0u);

    // Confirming the dialog is what sends the play-time query; until then its count is zero.
    ASSERT_TRUE(tapText(tarvoSDKStr("TarvoSDKsure")));
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(app->answers[0].first, "loginSuccess");
    EXPECT_TRUE(utils().needSendTarvoSDKPlayTime);
    const nlohmann::json query = received("TarvoSDKPlayInfo")[0];
    EXPECT_EQ(query["type"], tarvoSDKStr("TarvoSDKQuery"));
    EXPECT_EQ(query["userid"], "u-carol");

    // Without a notice text the dialog shows an empty message.
    startLogin("dave");
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return shownDialog() != nullptr; }));
    EXPECT_FALSE(ui::Automation::isTextShown("(null)"));
    // The stored message is empty too, and not the (null) text that absent values get in the
    // channel extension.
    EXPECT_EQ(utils().wcnTarvoSDKMessage, "");
    // A refused play-time query leaves the login unanswered.
    server.service().mergeScenario({ { "users", { { "dave", { { "answers", { { "TarvoSDKPlayInfo", { { "json", { { "success", 0 } } } } } } } } } } } });
    ASSERT_TRUE(tapText(tarvoSDKStr("TarvoSDKsure")));
    // The first query was carol's, the second is dave's. The single answer counted after settling
    // is therefore still carol's.
    ASSERT_TRUE(waitForHandled("TarvoSDKPlayInfo", 2));
    settle();
    EXPECT_EQ(app->answers.size(), 1u);
}

// Two dialogs follow each other here, both confirmed by a button with the same text: the first
// starts the play-time query, and the second, shown because can_play is 0, logs the player out.
TEST_F(LoginTest, AMinorWhoMayNotPlayIsStoppedAndLoggedOut)
{
    testsupport::ScopedTempDir folder("stop-transcript");
    ASSERT_TRUE(foundation::Transcript::shared().open(folder.path() + "/t.jsonl"));
    server.service().mergeScenario({ { "users", { { "carol", { { "playTime",
        { { "can_play", 0 }, { "noticetitle", "休息一下" }, { "noticemessage", "今日游戏时间已用完" } } } } } } } });
    startLogin("carol");
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return shownDialog() != nullptr; }));
    ASSERT_TRUE(tapText(tarvoSDKStr("TarvoSDKsure")));
    ASSERT_TRUE(ChannelServerScope::runMainUntil([] { return ui::Automation::isTextShown("今日游戏时间已用完"); }));
    EXPECT_TRUE(ui::Automation::isTextShown("休息一下"));
    EXPECT_FALSE(utils().needSendTarvoSDKPlayTime);
    EXPECT_TRUE(app->answers.empty());

    // Set by hand, since this login was not reported as a success; the next lines then show that
    // the button clears the flag at once.
    utils().isTarvoSDKHearting = true;
    ASSERT_TRUE(tapText(tarvoSDKStr("TarvoSDKsure")));
    EXPECT_FALSE(utils().isTarvoSDKHearting);
    ASSERT_TRUE(waitForAnswers(1));
    foundation::Transcript::shared().close();
    EXPECT_EQ(app->answers[0].first, "logoutSuccess");
    // The logout must reach both sides: the platform is asked to sign out and the server receives
    // one logout request.
    EXPECT_EQ(hovane->calls.back()["call"], "signout");
    EXPECT_EQ(received("TarvoSDKApiLogout").size(), 1u);

    std::ifstream file(folder.path() + "/t.jsonl");
    bool posted = false;
    // The posted notification is looked up by its name in the raw transcript lines, which is why
    // the transcript is closed first.
    for (std::string line; std::getline(file, line);)
        posted = posted || line.find(R"("name":"TarvoSDK_FCM_LOGOUT")") != std::string::npos;
    EXPECT_TRUE(posted);
}

// The platform signs out (an online-time reply ended play, the player
// switched account) while the channel still checks the login it reported
// just before: the check's answer comes after the logout and must not log
// the game in again, nor start heartbeats or store the user. A new login
// afterwards is reported as usual.
TEST_F(LoginTest, AVerificationStillUnderWayWhenThePlatformSignsOutIsNeverReported)
{
    // With 0 the sign-out follows the login at once. With 3 the test first waits for kSteps[2],
    // the user-info step, to be handled, which leaves kSteps[3], allow-login, as the open one.
    const struct {
        const char* what;
        int answered; // the steps answered before the sign-out
    } rows[] = {
        { "before any step answered", 0 },
        { "while the allow-login step is under way", 3 },
    };
    auto countsOf = [&] {
        std::vector<size_t> counts;
        for (const char* step : kSteps)
            counts.push_back(startedCount(step));
        return counts;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        app->answers.clear();
        // Clears what the previous row left in the shared state, so a stored user or a running
        // heartbeat found below must come from this row.
        resetUtils();
        // The server's counts run on from row to row, so the waits are relative to this baseline.
        const std::vector<size_t> before = countsOf();
        startLogin("alice");
        if (row.answered > 0) {
            ASSERT_TRUE(waitForHandled(kSteps[row.answered - 1], before[row.answered - 1] + 1));
        }
        // Starts counted at the moment of sign-out. Equal counts later mean that the late answer
        // did not trigger another step.
        const std::vector<size_t> atSignOut = countsOf();
        ASSERT_TRUE(hovane->signoutBlock);
        hovane->signoutBlock(-1, "账号注销");
        ASSERT_TRUE(waitForAnswers(1));
        EXPECT_EQ(app->answers[0].first, "logoutSuccess");
        // The answer of the step that was on its way has come and gone, and
        // the check went no further.
        ASSERT_TRUE(waitForHandled(kSteps[row.answered], before[row.answered] + 1));
        settle();
        EXPECT_EQ(countsOf(), atSignOut);
        // The one answer is the logout's; a second would be the late login result, whose name is
        // printed on failure.
        ASSERT_EQ(app->answers.size(), 1u) << app->answers.back().first;
        EXPECT_FALSE(utils().isTarvoSDKHearting);
        EXPECT_TRUE(utils().TarvoSDKUserInfoDic.is_null());
    }
    startLogin("alice");
    // The logout from the last row is still answer 0, so the new login is the second answer.
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(app->answers[1].first, "loginSuccess");
    EXPECT_EQ(app->answers[1].second["sdk_userid"], "u-alice");
}

// Of two logins the platform reported one after the other, only the later
// one reaches the game, whichever check answers first.
TEST_F(LoginTest, ALoginThatBeganLaterReplacesOneStillUnderWay)
{
    startLogin("alice");
    // Reported straight after alice's login, with no wait between, so that both checks overlap.
    // erin suits this because she logs in without the minor's dialog.
    hovane->loginBlock("1700000001", "erin", "sig-erin");
    ASSERT_TRUE(waitForAnswers(1));
    // Both token requests must have been handled before the count below means anything; otherwise
    // alice's answer might still be on its way.
    ASSERT_TRUE(waitForHandled("TarvoSDKApiAccessToken", 2));
    settle();
    ASSERT_EQ(app->answers.size(), 1u);
    EXPECT_EQ(app->answers[0].first, "loginSuccess");
    EXPECT_EQ(app->answers[0].second["sdk_userid"], "u-erin");
    EXPECT_EQ(utils().getTarvoSDKUserId(), "u-erin");
}

} // namespace
