#include "channel/TarvoSDK.h"

#include "channel/core/TarvoSDKBranch.h"

#include "ChannelDoubles.h"
#include "ChannelServerSupport.h"

#include "os/foundation/Reachability.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"
#include "os/ui/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using channeltest::ChannelServerScope;
using channeltest::RecordingAppDelegate;

// Records each forward it receives with the utilities' heartbeat flag at that
// moment, which shows whether the utilities were told first.
class RecordingBranch final : public TarvoSDKBranch {
public:
    bool applicationDidFinishLaunchingWithOptions(ui::Application&, const nlohmann::json&) override
    {
        return note("launch");
    }
    void applicationWillResignActive(ui::Application&) override { note("resign"); }
    void applicationDidBecomeActive(ui::Application&) override { note("active"); }
    void applicationDidEnterBackground(ui::Application&) override { note("background"); }
    bool applicationOpenURLOptions(ui::Application&, const std::string& url, const nlohmann::json&) override
    {
        return note("open " + url);
    }
    uint32_t applicationSupportedInterfaceOrientationsForWindow(ui::Application&, ui::Window*) override
    {
        note("mask");
        // Nonzero, so the forward test's 26 can only have come from here and not from the zero the
        // facade gives without a branch.
        return 26;
    }

    // Returns the configurable answer so that a bool forward can log and reply in one statement.
    // The flag is read during the call, because by the time the test compares the log a later
    // forward may have changed it.
    bool note(const std::string& what)
    {
        calls.push_back(what + (TarvoSDKUtils::getSharedInstance().isTarvoSDKHearting ? " +heart" : " -heart"));
        return answer;
    }
    std::vector<std::string> calls;
    // Set by the test between forwards to tell a passed-on answer from a fixed one.
    bool answer = false;
};

TEST(TarvoSDKFacade, ForwardsReachTheUtilitiesBeforeTheBranchAndAnswerWithTheBranchs)
{
    auto branch = std::make_shared<RecordingBranch>();
    TarvoSDK facade([branch] { return branch; });
    ui::Application& application = ui::Application::shared();
    TarvoSDKUtils& utils = TarvoSDKUtils::getSharedInstance();
    // Gives the utilities a heartbeat timer to hold. With an hour to run, it does not fire during
    // the test, so only the forwards can change the flag.
    utils.heartQueueTarvoSDK = foundation::RunLoop::main().scheduleTimer(std::chrono::hours(1),
        foundation::TimerRepeat::Once, [](foundation::Timer&) {});
    // Starting from false means the "+heart" on the first call must come from the activation
    // forward itself.
    utils.isTarvoSDKHearting = false;

    facade.applicationDidBecomeActive(application);
    facade.applicationWillResignActive(application);
    facade.applicationDidEnterBackground(application);
    branch->answer = true;
    EXPECT_TRUE(facade.applicationDidFinishLaunchingWithOptions(application, nlohmann::json::object()));
    EXPECT_TRUE(facade.applicationOpenURLOptions(application, "game://a", nlohmann::json::object()));
    // The same method answers true and then false, which a facade returning a constant would not
    // pass.
    branch->answer = false;
    EXPECT_FALSE(facade.applicationOpenURLOptions(application, "game://b", nlohmann::json::object()));
    EXPECT_EQ(facade.applicationSupportedInterfaceOrientationsForWindow(application, nullptr), 26u);
    // The resign entry already reads "-heart", so the flag was cleared before the branch heard of
    // it. Had the branch been told first, the first two entries would read "active -heart" and
    // "resign +heart".
    EXPECT_EQ(branch->calls, (std::vector<std::string> { "active +heart", "resign -heart", "background -heart",
                                 "launch -heart", "open game://a -heart", "open game://b -heart", "mask -heart" }));
    // The utilities outlive this test, and so would the hour-long timer.
    utils.resetTarvoSDKHeartTaskForTesting();
}

TEST(TarvoSDKFacade, WithoutABranchBoolForwardsAnswerNoAndTheMaskIsZero)
{
    TarvoSDK facade([] { return std::shared_ptr<TarvoSDKBranch>(); });
    ui::Application& application = ui::Application::shared();
    EXPECT_FALSE(facade.applicationDidFinishLaunchingWithOptions(application, nlohmann::json::object()));
    EXPECT_FALSE(facade.applicationHandleOpenURL(application, "game://x"));
    EXPECT_FALSE(facade.applicationOpenURLOptions(application, "game://x", nlohmann::json::object()));
    EXPECT_FALSE(facade.applicationOpenURLSourceApplicationAnnotation(application, "game://x", "app", nullptr));
    EXPECT_FALSE(facade.applicationContinueUserActivityRestorationHandler(application, nullptr, nullptr));
    EXPECT_EQ(facade.applicationSupportedInterfaceOrientationsForWindow(application, nullptr), 0u);
    // Returns nothing to compare; the check is that the call gets through with no branch to
    // forward to.
    facade.applicationWillTerminate(application);
}

TEST(TarvoSDKFacade, ResultsBeforeTheDelegateIsSetAreDroppedAndLaterOnesArrive)
{
    channeltest::ChannelBundleScope bundle;
    TarvoSDK facade([] { return std::shared_ptr<TarvoSDKBranch>(); });
    const nlohmann::json paid = { { "code", "0" }, { "msg", "支付成功" } };
    // Nobody is listening yet. If these two were queued instead of dropped, the count below would
    // be more than two once the delegate is set.
    facade.channel_RegchargTarvoSDKSuccess(paid);
    facade.channel_openTarvoSDKUserCenter();

    auto app = std::make_shared<RecordingAppDelegate>();
    facade.setTarvoSDKDelegate(app);
    facade.channel_RegchargTarvoSDKSuccess(paid);
    // The branch's own text "x" does not reach the app: a logout failure arrives with code "-1"
    // and the message from the string table. The payment result above is passed on unchanged.
    facade.channel_logoutTarvoSDKFail({ { "msg", "x" } });
    ASSERT_EQ(app->answers.size(), 2u);
    EXPECT_EQ(app->answers[0].second, paid);
    EXPECT_EQ(app->answers[1].second,
        (nlohmann::json { { tarvoSDKStr("TarvoSDKcode"), "-1" }, { tarvoSDKStr("TarvoSDKmsg"), tarvoSDKStr("TarvoSDKChannelLogoutFail") } }));
    EXPECT_EQ(TarvoSDK::initResult("0", "ok", "1", "2").size(), 4u);
}

TEST(TarvoSDKFacade, TheConnectionCheckLogsItsStepsForEachStatus)
{
    struct Row {
        foundation::ReachabilityFlags flags;
        bool available;
        std::vector<std::string> lines;
    };
    // The first line of each row names the status found and the second the outcome: 6 when
    // unavailable, 7 for both kinds of connection. The WWAN flag is combined with the reachable
    // flag, so it has to be told apart from plain reachability.
    const Row rows[] = {
        { 0, false, { "TarvoSDK ======== 3", "TarvoSDK ======== 6" } },
        { foundation::kReachabilityReachable, true, { "TarvoSDK ======== 4", "TarvoSDK ======== 7" } },
        { foundation::kReachabilityReachable | foundation::kReachabilityIsWWAN, true,
            { "TarvoSDK ======== 5", "TarvoSDK ======== 7" } },
    };
    TarvoSDK facade([] { return std::shared_ptr<TarvoSDKBranch>(); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        foundation::ReachabilitySource::shared().setFlags(row.flags);
        // Made anew for each row after the flags are set, since the whole log is compared and
        // lines from an earlier row would break the match.
        foundation::SystemLogCapture log;
        EXPECT_EQ(facade.isTarvoSDKConnectionAvailable(), row.available);
        std::vector<std::string> expected = { "TarvoSDK isTarvoSDKConnectionAvailable =========" };
        expected.insert(expected.end(), row.lines.begin(), row.lines.end());
        EXPECT_EQ(log.lines(), expected);
    }
    foundation::ReachabilitySource::shared().detectFromSystem();
}

TEST(TarvoSDKFacade, TheActivityBlockRunsOnlyForAnObjectReply)
{
    struct Row {
        const char* name;
        nlohmann::json answer;
        bool called;
    };
    // Covers a reply that is valid JSON of the wrong type, an empty body and a body that does not
    // parse. In those three cases the block is not run at all, rather than run with an empty
    // value.
    const Row rows[] = {
        { "object", { { "json", { { "ok", 1 } } } }, true },
        { "array", { { "json", { 1 } } }, false },
        { "empty", { { "body", "" } }, false },
        { "not JSON", { { "body", "<html>" } }, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new server for each row keeps its request list separate, so element 0 below is this
        // row's request.
        ChannelServerScope server;
        TarvoSDKUtils::getSharedInstance().TarvoSDKDomain = server.base("", "TarvoSDKServerUrl2");
        server.service().mergeScenario({ { "answers", { { "TarvoSDKApiActivity", row.answer } } } });
        TarvoSDK facade([] { return std::shared_ptr<TarvoSDKBranch>(); });
        bool called = false;
        facade.getTarvoSDKActiveConfiguration([&](const nlohmann::json& reply) {
            called = true;
            EXPECT_TRUE(reply.is_object());
        });
        // The request has ended once the server has it and the main queue has
        // run the completion.
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return !server.service().receivedRequests().empty(); }));
        // Stops as soon as the block runs, so 20 seconds is only an upper limit for a slow
        // machine. The rows that expect no call must sit out their full 300 ms.
        foundation::RunLoop::main().runUntil([&] { return called; }, std::chrono::milliseconds(row.called ? 20000 : 300));
        EXPECT_EQ(called, row.called);
        const nlohmann::json fields = server.service().receivedRequests()[0]["fields"];
        EXPECT_EQ(fields[tarvoSDKStr("TarvoSDKplatform")], "1");
        EXPECT_FALSE(fields.contains(tarvoSDKStr("TarvoSDKsign")));
    }
}

} // namespace
