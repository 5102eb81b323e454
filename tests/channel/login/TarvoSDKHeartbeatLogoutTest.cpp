/*
 * Drives the login facade against a scripted server and checks the periodic heartbeat, a minor's
 * play-time reports, logout and the inside login that exchanges a stored token. Requests are
 * counted in two places: startedCount covers those the client has begun, received those the server
 * got, so tests wait for the server before reading fields. The list app->answers grows through a
 * test, and the numbers passed to waitForAnswers are totals. Time moves through advance, while
 * network answers are awaited by running the main loop. A login switches heartbeats on and a
 * logout switches them off.
 */
#include "LoginTestSupport.h"

#include "channel/dialogs/AgeTipsIconTarvoSDK.h"
#include "channel/dialogs/AgeTipsModelTarvoSDK.h"

namespace {

using namespace std::chrono_literals;
using channeltest::ChannelServerScope;

class HeartbeatLogoutTest : public channeltest::LoginRoadFixture {
protected:
    // alice gets the default answers. carol is verified but under age and may play for now, so her
    // login passes the gate. ivan's token exchange returns a new token and marks him as newly
    // inserted.
    HeartbeatLogoutTest()
        : LoginRoadFixture({ { "alice", nlohmann::json::object() },
            { "carol", { { "realName", { { "binded", true }, { "age_fit", false }, { "message1", "限时" } } },
                           { "playTime", { { "can_play", 1 } } } } },
            { "ivan", { { "realAccessToken", { { "userid", "u-ivan" }, { "access_token", "fresh" }, { "is_insert", 1 } } } } } })
    {
    }

    size_t heartbeats() const { return startedCount("TarvoSDKApiHeartlog"); }
    size_t reportsSent() const { return startedCount("TarvoSDKPlayInfo"); }

    // A verified login of the user, answered and with its first heartbeat out.
    void loginAndFirstHeartbeat(const std::string& uid)
    {
        const size_t answers = app->answers.size();
        startLogin(uid);
        ASSERT_TRUE(waitForAnswers(answers + 1));
        ASSERT_EQ(app->answers.back().first, "loginSuccess");
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return heartbeats() >= 1; }));
    }
    // A minor's login through the gate.
    void loginMinor()
    {
        startLogin("carol");
        // The gate's notice comes up only after the server has answered, so the tap is retried
        // until its button exists. The login is answered after that tap; the total of 1 makes this
        // helper fit for a test's first login.
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return tapText(tarvoSDKStr("TarvoSDKsure")); }));
        ASSERT_TRUE(waitForAnswers(1));
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return heartbeats() >= 1; }));
    }
};

TEST_F(HeartbeatLogoutTest, HeartbeatsEvery300SecondsOnlyWhileActiveAndOneTaskForTwoLogins)
{
    loginAndFirstHeartbeat("alice");
    EXPECT_EQ(heartbeats(), 1u);
    ASSERT_TRUE(waitForHandled("TarvoSDKApiHeartlog"));
    const nlohmann::json heartbeat = received("TarvoSDKApiHeartlog")[0];
    EXPECT_EQ(heartbeat["userid"], "u-alice");
    EXPECT_EQ(heartbeat["sign"], standin::ChannelService::signOf(heartbeat, { "package_id", "userid" }, channeltest::kTestSecret));
    EXPECT_EQ(heartbeat["bundleid"], "com.example.game") << "unsigned, after the sign";
    // One second short of the pause, then the last second: the interval is 300 s, not merely at
    // most that.
    advance(299s);
    EXPECT_EQ(heartbeats(), 1u);
    advance(1s);
    EXPECT_EQ(heartbeats(), 2u);
    EXPECT_EQ(reportsSent(), 0u) << "an adult sends no play-time report";

    // In the background the pause ends without a heartbeat; the next goes
    // at the first check after becoming active.
    ui::Application& application = ui::Application::shared();
    facade->applicationWillResignActive(application);
    // The pause runs out at 300 s while inactive, and the 5 s after it show that later checks hold
    // the heartbeat back too.
    advance(300s);
    advance(5s);
    EXPECT_EQ(heartbeats(), 2u);
    facade->applicationDidBecomeActive(application);
    EXPECT_EQ(heartbeats(), 2u);
    advance(1s);
    EXPECT_EQ(heartbeats(), 3u);

    // A second login only switches heartbeats on.
    startLogin("alice");
    ASSERT_TRUE(waitForAnswers(2));
    settle();
    // Still 3: a second task would have sent a first heartbeat of its own, and the next pause
    // would then end above 4.
    EXPECT_EQ(heartbeats(), 3u);
    advance(300s);
    EXPECT_EQ(heartbeats(), 4u);

    // Logout stops them.
    facade->startTarvoSDKLogout();
    ASSERT_TRUE(waitForAnswers(3));
    EXPECT_EQ(app->answers.back().first, "logoutSuccess");
    advance(300s);
    advance(300s);
    EXPECT_EQ(heartbeats(), 4u);
}

TEST_F(HeartbeatLogoutTest, AMinorsReportPrecedesEachLaterHeartbeatUntilPlayMustStop)
{
    loginMinor();
    EXPECT_EQ(reportsSent(), 1u) << "the gate's query";
    advance(300s);
    // The first pair is the gate's query and the first heartbeat, which has no report of its own.
    // From the second heartbeat on, a report goes out just before it.
    EXPECT_EQ(startedAmong({ "TarvoSDKApiHeartlog", "TarvoSDKPlayInfo" }),
        (std::vector<std::string> { "TarvoSDKPlayInfo", "TarvoSDKApiHeartlog", "TarvoSDKPlayInfo", "TarvoSDKApiHeartlog" }));
    ASSERT_TRUE(waitForHandled("TarvoSDKPlayInfo", 2));
    // Index 0 is the gate's query, so 1 is the first periodic report.
    const nlohmann::json report = received("TarvoSDKPlayInfo")[1];
    EXPECT_FALSE(report.contains("type"));
    EXPECT_EQ(report["userid"], "u-carol");

    // A report answer without data changes nothing.
    server.service().mergeScenario({ { "users", { { "carol", { { "answers", { { "TarvoSDKPlayInfo", { { "json", { { "success", 1 } } } } } } } } } } } });
    advance(300s);
    ASSERT_TRUE(waitForHandled("TarvoSDKPlayInfo", 3));
    settle();
    EXPECT_TRUE(utils().needSendTarvoSDKPlayTime);
    EXPECT_FALSE(ui::Automation::isTextShown("休息"));

    // Play must stop: the notice, and its confirmation logs out.
    server.service().mergeScenario({ { "users", { { "carol", { { "answers", nullptr },
        { "playTime", { { "can_play", 0 }, { "noticetitle", "休息" }, { "noticemessage", "明天再来" } } } } } } } });
    // The null drops the fixed answer set before, so that playTime decides again; can_play 0 then
    // comes back for the report of this turn.
    advance(300s);
    ASSERT_TRUE(ChannelServerScope::runMainUntil([] { return ui::Automation::isTextShown("明天再来"); }));
    // Reports end when the notice comes up, before the player confirms it.
    EXPECT_FALSE(utils().needSendTarvoSDKPlayTime);
    ASSERT_TRUE(tapText(tarvoSDKStr("TarvoSDKsure")));
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(app->answers[1].first, "logoutSuccess");
    const size_t sent = heartbeats();
    advance(300s);
    EXPECT_EQ(heartbeats(), sent);
    EXPECT_EQ(reportsSent(), 4u) << "no report is due any more";
    // Back in the foreground heartbeats resume.
    facade->applicationDidBecomeActive(ui::Application::shared());
    advance(1s);
    EXPECT_EQ(heartbeats(), sent + 1);
}

TEST_F(HeartbeatLogoutTest, LogoutAnswersEachCallAndShowsTheAgeIconAgain)
{
    facade->ageFitTipsTarvoSDK = { { "success", true },
        { "data", { { "icon", "" }, { "content_url", "" }, { "pos_x", 0.5 }, { "pos_y", 0.5 }, { "enable_aat_first", false } } } };
    AgeTipsModelTarvoSDK& ageTips = AgeTipsModelTarvoSDK::instance();
    // The icon belongs to a single shared model and may still be up from an earlier test; hidden
    // first, its return must come from the logout.
    if (ageTips.ageTipsIconTarvoSDK)
        ageTips.hideTarvoSDKSDKAgeTipsIcon();

    // Before any login the server hears no user id.
    facade->startTarvoSDKLogout();
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(app->answers[0], (std::pair<std::string, nlohmann::json> { "logoutSuccess",
                                   { { "code", "0" }, { "msg", tarvoSDKStr("TarvoSDKLogoutSuccess") } } }));
    EXPECT_FALSE(received("TarvoSDKApiLogout")[0].contains("sdk_userid"));
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] {
        return ageTips.ageTipsIconTarvoSDK && ageTips.ageTipsIconTarvoSDK->superview() == root->view().get();
    }));
    ageTips.hideTarvoSDKSDKAgeTipsIcon();

    // A switch of account reaches the app as a logout; a second logout calls
    // the server again, with the user.
    loginAndFirstHeartbeat("alice");
    facade->startTarvoSDKSwitchAccount();
    ASSERT_TRUE(waitForAnswers(3));
    EXPECT_EQ(app->answers[2].first, "logoutSuccess");
    // One call from the logout before any login and one from the switch.
    EXPECT_EQ(received("TarvoSDKApiLogout").size(), 2u);
    EXPECT_EQ(received("TarvoSDKApiLogout")[1]["sdk_userid"], "u-alice");

    // Offline: heartbeats stop and the app hears a failure.
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return ageTips.ageTipsIconTarvoSDK->superview() != nullptr; }));
    ageTips.hideTarvoSDKSDKAgeTipsIcon();
    // The last logout switched heartbeats off; set by hand, the flag can show that a failed logout
    // does it too.
    utils().isTarvoSDKHearting = true;
    // A local port where no server is expected, so the request fails instead of being answered.
    utils().TarvoSDKDomain = "http://127.0.0.1:1/";
    facade->startTarvoSDKLogout();
    ASSERT_TRUE(waitForAnswers(4));
    EXPECT_EQ(app->answers[3], (std::pair<std::string, nlohmann::json> { "logoutFail",
                                   { { "code", "-2" }, { "msg", tarvoSDKStr("TarvoSDKNetTimeout2") } } }));
    EXPECT_FALSE(utils().isTarvoSDKHearting);
    settle();
    EXPECT_EQ(ageTips.ageTipsIconTarvoSDK->superview(), nullptr) << "no icon after a failed logout";

    // The branch's own failure becomes the facade's short failure and a toast.
    facade->channel_logoutTarvoSDKFail({ { "code", "-9" }, { "msg", "退出失败" } });
    // The app hears code -1 and the general text, while the branch's own message goes to the
    // toast.
    EXPECT_EQ(app->answers[4], (std::pair<std::string, nlohmann::json> { "logoutFail",
                                   { { "code", "-1" }, { "msg", tarvoSDKStr("TarvoSDKChannelLogoutFail") } } }));
    EXPECT_TRUE(ChannelServerScope::runMainUntil([&] { return toastShown("退出失败"); }));
}

TEST_F(HeartbeatLogoutTest, InsideLoginExchangesTheStoredResultAndDecidesByAge)
{
    loginAndFirstHeartbeat("ivan");
    // A copy from before the exchange; the result must equal it but for sdk_token.
    const nlohmann::json stored = utils().TarvoSDKUserInfoDic;
    // The new id travels as target_package_id, while package_id keeps 1201.
    utils().TarvoSDKSetPackageIdUtils("3301");
    const size_t notices = startedCount("TarvoSDKApiGetNotice");
    const size_t adReports = ad->reports().size();

    std::vector<nlohmann::json> results;
    facade->doInsideTarvoSDKLogin([&](const nlohmann::json& result) { results.push_back(result); });
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return results.size() == 1; }));
    const nlohmann::json fields = received("TarvoSDKApiRealAccessToken")[0];
    EXPECT_EQ(fields["package_id"], "1201");
    EXPECT_EQ(fields["target_package_id"], "3301");
    EXPECT_EQ(fields["channel_userid"], "ivan");
    EXPECT_EQ(fields["channel_username"], "ivan");
    EXPECT_EQ(fields["sdk_userid"], "u-ivan");
    EXPECT_EQ(fields["access_token"], "at-ivan");
    EXPECT_EQ(fields["version"], "2.3.0");
    nlohmann::json expected = stored;
    expected["sdk_token"] = "fresh";
    EXPECT_EQ(results[0], expected);
    EXPECT_EQ(utils().TarvoSDKToken, "fresh");
    EXPECT_EQ(startedCount("TarvoSDKApiGetNotice"), notices + 1);
    // A new user: one ad registration and no register event. The start-up's
    // activation report may still arrive in between on a busy machine.
    const auto registrations = [&] {
        // Skips the reports sent before the exchange and counts those whose do is reg, so a late
        // activation report doesn't matter.
        const nlohmann::json reports = ad->reports();
        size_t count = 0;
        for (size_t i = adReports; i < reports.size(); ++i)
            count += reports[i]["query"]["do"] == "reg" ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return registrations() > 0; }));
    // The first registration has arrived; settling gives a second one the chance to show before
    // the count is compared.
    settle();
    EXPECT_EQ(registrations(), 1u);
    for (const std::string& name : eventNames())
        EXPECT_NE(name, "register");

    // The decision: a verified minor is asked first (the notice request goes
    // out at once all the same); an unverified user is not.
    struct Row {
        bool adult;
        bool verified;
        size_t queries;
    };
    for (const Row& row : { Row { false, true, 1 }, Row { false, false, 0 }, Row { true, true, 0 } }) {
        SCOPED_TRACE(std::to_string(row.adult) + std::to_string(row.verified));
        // Set by hand, so the same user passes through each case of the decision.
        utils().isTarvoSDKChengNian = row.adult;
        utils().isTarvoSDKShiMing = row.verified;
        const size_t before = reportsSent();
        const size_t noticesBefore = startedCount("TarvoSDKApiGetNotice");
        results.clear();
        // Taken inside the block to show the order. For the verified minor the notice request is
        // already out when the answer comes, because the play-time query delays the answer; for
        // the others the answer comes first. Afterwards each case has sent one notice request.
        size_t noticesAtAnswer = 0;
        facade->doInsideTarvoSDKLogin([&](const nlohmann::json& result) {
            results.push_back(result);
            noticesAtAnswer = startedCount("TarvoSDKApiGetNotice");
        });
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return results.size() == 1; }));
        EXPECT_EQ(results[0]["code"], "0");
        EXPECT_EQ(reportsSent(), before + row.queries);
        EXPECT_EQ(noticesAtAnswer, noticesBefore + row.queries) << "a minor's notice request does not wait for the query";
        EXPECT_EQ(startedCount("TarvoSDKApiGetNotice"), noticesBefore + 1);
    }
    // A refusal hands the server's code on.
    server.service().mergeScenario({ { "answers", { { "TarvoSDKApiRealAccessToken",
        { { "json", { { "success", 0 }, { "code", 600 }, { "message", "过期" } } } } } } } });
    results.clear();
    facade->doInsideTarvoSDKLogin([&](const nlohmann::json& result) { results.push_back(result); });
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return results.size() == 1; }));
    // The numeric 600 arrives as text, and no user data comes with it.
    EXPECT_EQ(results[0], (nlohmann::json { { "code", "600" }, { "msg", "过期" } }));
}

} // namespace
