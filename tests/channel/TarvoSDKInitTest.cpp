#include "channel/TarvoSDK.h"

#include "channel/core/TarvoSDKBranch.h"
#include "channel/core/TarvoSDKStatus.h"
#include "channel/core/TarvoSDKUtils.h"
#include "channel/dialogs/TarvoSDKCheckUpdateView.h"
#include "channel/startup/TarvoSDKInitController.h"

#include "ChannelServerSupport.h"

#include "os/foundation/Bundle.h"
#include "os/foundation/Clock.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/Reachability.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/AlertController.h"
#include "os/ui/Application.h"
#include "os/ui/Automation.h"
#include "os/ui/ProgressHUD.h"
#include "os/ui/Screen.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using channeltest::ChannelServerScope;

// The app's side: each init answer with the manual clock's time it came at.
class InitAnswers final : public TarvoSDKDelegate {
public:
    struct Answer {
        std::string kind;
        nlohmann::json result;
        std::chrono::steady_clock::time_point at;
    };
    void initTarvoSDKSuccess(const nlohmann::json& r) override { add("success", r); }
    void initTarvoSDKFail(const nlohmann::json& r) override { add("fail", r); }
    void loginTarvoSDKSuccess(const nlohmann::json&) override {}
    void loginTarvoSDKFail(const nlohmann::json&) override {}
    void logoutTarvoSDKSuccess(const nlohmann::json&) override {}
    void logoutTarvoSDKFail(const nlohmann::json&) override {}
    void RegchargTarvoSDKSuccess(const nlohmann::json&) override {}
    void RegchargTarvoSDKFail(const nlohmann::json&) override {}
    void openTarvoSDKUserCenter() override {}
    void closeTarvoSDKUserCenter() override {}

    // Takes the time from the installed clock, so during a fixture test it can be subtracted from
    // the fixture's own clock readings.
    void add(const char* kind, const nlohmann::json& result) { answers.push_back({ kind, result, foundation::clock().now() }); }
    std::vector<Answer> answers;
};

nlohmann::json initResult(const char* code, const std::string& msg, const char* server, const char* channel)
{
    return TarvoSDK::initResult(code, msg, server, channel);
}

// The stand-in server, a 375 × 667 screen on the manual clock, a reachable
// network, and a facade over the bundle's platform branch whose answers the
// test reads.
class InitTest : public ::testing::Test {
protected:
    // The old screen size and network state must be read before they are overwritten, because
    // TearDown restores them. The window is given its root here but not shown, so that a test can
    // start the facade without a visible window.
    void SetUp() override
    {
        foundation::setClock(&clock);
        m_screenSize = ui::Screen::mainScreen().bounds().size;
        ui::Screen::mainScreen().setBounds(ui::Size(375, 667));
        foundation::ReachabilitySource& network = foundation::ReachabilitySource::shared();
        m_networkWasDetected = network.isDetecting();
        m_networkFlags = network.currentFlags().value_or(0);
        network.setFlags(foundation::kReachabilityReachable);
        window->setRootViewController(root);
        // Records the status, so a test can go on and check it after the app has asked to
        // terminate.
        ui::Application::shared().setTerminateHandler([this](int status) { terminations.push_back(status); });
    }
    // The order matters: the facade goes first so that nothing new is started, and the manual
    // clock goes last because the advance still depends on it. The clock is a member of the
    // fixture, so the global pointer to it must be cleared before the fixture is destroyed.
    void TearDown() override
    {
        // The handler captures this fixture and must not outlive it.
        ui::Application::shared().setTerminateHandler({});
        dropFacade();
        // An activation still on its way would mark the next test's fresh
        // home as installed.
        TarvoSDKUtils::getSharedInstance().dropTarvoSDKPendingAnswersForTesting();
        root->dismissViewController(false);
        window->setHidden(true);
        // Gives toasts and closing views time to finish on the manual clock, so the shared HUD
        // does not carry over into the next test.
        advance(5s);
        // Detection and fixed flags are separate states: restoring only the flags would leave a
        // detecting source pinned to one value.
        if (m_networkWasDetected)
            foundation::ReachabilitySource::shared().detectFromSystem();
        else
            foundation::ReachabilitySource::shared().setFlags(m_networkFlags);
        ui::Screen::mainScreen().setBounds(m_screenSize);
        foundation::setClock(nullptr);
    }

    // The delegate is set before init starts, since the facade drops results that arrive without
    // one.
    void startFacade(TarvoSDK::BranchSource source = nullptr)
    {
        facade = std::make_shared<TarvoSDK>(std::move(source));
        facade->setTarvoSDKDelegate(app);
        facade->initTarvoSDK();
    }
    // A separate step because showing the window is what lets the sequence leave its first wait.
    void showWindow() { window->makeKeyAndVisible(); }
    void advance(std::chrono::nanoseconds time) { ui::Automation::advance(clock, time); }
    // Runs the main queue (server replies come there) until done, without
    // moving the manual clock.
    static bool waitFor(const std::function<bool()>& done) { return ChannelServerScope::runMainUntil(done); }
    bool waitForAnswers(size_t count)
    {
        return waitFor([&] { return app->answers.size() >= count; });
    }
    // Counts requests whose path ends in the table's name for the key, on whichever server address
    // they came. The leading slash makes the whole last segment match, so a longer name with the
    // same ending is not counted.
    size_t requestsTo(const char* pathKey) const
    {
        size_t count = 0;
        for (const auto& request : server->service().receivedRequests()) {
            if (request["path"].get<std::string>().ends_with("/" + tarvoSDKStr(pathKey)))
                ++count;
        }
        return count;
    }
    size_t initRequests() const { return requestsTo("TarvoSDKApiDataSdkinit"); }
    // Whether the channel toast carries the text; it fades in on the manual
    // clock, so its label is read rather than the screen.
    static bool toastSays(const std::string& text)
    {
        const auto hud = TarvoSDKUtils::getSharedInstance().processTarvoSDK;
        // A HUD that has been taken down can still hold its old text, so it counts only while it
        // has a superview.
        return hud && hud->superview() && hud->labelText().find(text) != std::string::npos;
    }
    // The loaded branch outlives the test and holds its delegate; the facade
    // goes with the test.
    void dropFacade()
    {
        if (auto branch = TarvoSDKBranch::branchTarvoSDKInstance())
            branch->setDelegate(nullptr);
        facade.reset();
    }
    // For checks that something does not happen: runs the main queue for a
    // moment so that a wrong answer already on its way would arrive.
    static void settleBriefly()
    {
        foundation::RunLoop::main().runUntil([] { return false; }, std::chrono::milliseconds(300));
    }
    // Looks only at the direct subviews of the root view, and returns null when no prompt is up.
    std::shared_ptr<TarvoSDKCheckUpdateView> updatePrompt() const
    {
        for (const auto& view : root->view()->subviews()) {
            if (auto prompt = std::dynamic_pointer_cast<TarvoSDKCheckUpdateView>(view))
                return prompt;
        }
        return nullptr;
    }

    foundation::ManualClock clock;
    // Held by pointer so that a test can replace it with a differently configured server. The old
    // one is reset before the new one is built, so the two scopes never overlap.
    std::unique_ptr<ChannelServerScope> server = std::make_unique<ChannelServerScope>();
    std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    std::shared_ptr<ui::ViewController> root = std::make_shared<ui::ViewController>();
    std::shared_ptr<InitAnswers> app = std::make_shared<InitAnswers>();
    std::shared_ptr<TarvoSDK> facade;
    std::vector<int> terminations;

private:
    ui::Size m_screenSize;
    bool m_networkWasDetected = true;
    foundation::ReachabilityFlags m_networkFlags = 0;
};

TEST_F(InitTest, WithoutAWindowItWaitsAndGoesOnAboutATenthOfASecondAfterOneShows)
{
    startFacade();
    // A hundred or so beats pass without a window, and neither a view nor a request comes of them.
    advance(10s);
    EXPECT_EQ(facade->mainTarvoSDKView, nullptr);
    EXPECT_EQ(initRequests(), 0u);

    // Shown between two beats: the next beat finds the view, the one after
    // goes on.
    showWindow();
    // With beats a tenth of a second apart, the clock goes from 10.00 s to 10.12 s, past the beat
    // at 10.1 that finds the view. The next advance, to 10.22 s, passes the beat at 10.2 that
    // sends the request.
    advance(120ms);
    EXPECT_EQ(facade->mainTarvoSDKView, root->view());
    EXPECT_EQ(initRequests(), 0u);
    advance(100ms);
    ASSERT_TRUE(waitFor([&] { return initRequests() > 0; }));
    EXPECT_EQ(root->view()->overrideUserInterfaceStyle(), ui::UserInterfaceStyle::Light);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(app->answers[0].kind, "success");
}

TEST_F(InitTest, WhenEveryServerFailsAToastShowsAndTheFailureFollowsThreeAndAHalfSecondsLater)
{
    // Both server addresses refuse, with different error statuses, so there is nowhere left to
    // fall back to.
    server->service().mergeScenario({ { "bases",
        { { server->basePath("", "TarvoSDKServerUrl2"), { { "status", 500 } } },
            { server->basePath("", "TarvoSDKServerUrl3"), { { "status", 503 } } } } } });
    showWindow();
    startFacade();
    const std::string timeout = tarvoSDKStr("TarvoSDKNetWorkTimeout");
    // On a busy machine the servers' refusals can come while the clock still
    // moves through the wait for the view: the toast's time is taken on the
    // clock as it stands when the toast shows, a millisecond at a time.
    for (auto left = 250ms; left > 0ms && !toastSays(timeout); left -= 1ms) {
        clock.advance(1ms);
        foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0));
    }
    // Waits without moving the clock, so the time read next is the toast's own, even if the
    // refusals come late.
    ASSERT_TRUE(waitFor([&] { return toastSays(timeout); }));
    const auto shown = clock.now();
    // The two advances bracket the delay: at 3.4 s nothing may have been reported, and at 3.6 s
    // the failure must have been.
    advance(3400ms);
    EXPECT_TRUE(app->answers.empty());
    advance(200ms);
    ASSERT_EQ(app->answers.size(), 1u);
    EXPECT_EQ(app->answers[0].kind, "fail");
    EXPECT_EQ(app->answers[0].result, initResult("-2", timeout, "", ""));
    EXPECT_GE(app->answers[0].at - shown, 3500ms);
    // One request for each of the two addresses, and no second round.
    EXPECT_EQ(initRequests(), 2u);
}

TEST_F(InitTest, TheCpChannelInformationDecidesTheResultAndASuccessOffersTheUpdate)
{
    const std::string k = tarvoSDKStr("TarvoSDKsuccess");
    const std::string refused = "渠道未开放";
    // One id is a number and the other a string, while the expected results hold both as strings,
    // "7" and "88". This checks the conversion as well as the values.
    const nlohmann::json ids = { { tarvoSDKStr("TarvoSDKchannelid"), 7 }, { tarvoSDKStr("TarvoSDKCpChannelId"), "88" } };
    auto block = [&](const nlohmann::json& success) {
        nlohmann::json cp = { { tarvoSDKStr("TarvoSDKmessage"), refused }, { tarvoSDKStr("TarvoSDKdata"), ids } };
        // A null argument leaves the key out altogether, which is how the "missing" row differs
        // from the row with 0.
        if (!success.is_null())
            cp[k] = success;
        return cp;
    };
    const nlohmann::json update = { { "json",
        { { k, 1 }, { tarvoSDKStr("TarvoSDKmessage"), "ok" },
            { tarvoSDKStr("TarvoSDKdata"),
                { { tarvoSDKStr("TarvoSDKUpdateTitle"), "新版本" }, { tarvoSDKStr("TarvoSDKUpdateContent"), "修复" },
                    { tarvoSDKStr("TarvoSDKupdateurl"), "https://example.com/app" },
                    { tarvoSDKStr("TarvoSDKUpdateType"), 1 } } } } } };
    const nlohmann::json noTitle = { { "json", { { k, 1 }, { tarvoSDKStr("TarvoSDKdata"), nlohmann::json::object() } } } };
    struct Row {
        const char* name;
        nlohmann::json success;
        nlohmann::json updateAnswer;
        nlohmann::json expected;
        bool prompt;
    };
    // Both the number 1 and the string "1" count as success; a missing value, 0 and "2" do not.
    // The refused rows carry the same ids and a ready update, so the empty ids and the absent
    // prompt must come from the refusal itself.
    const Row rows[] = {
        { "success 1 with an update", 1, update, initResult("0", tarvoSDKStr("TarvoSDKinitsuccess"), "88", "7"), true },
        { "success \"1\" without a title", "1", noTitle, initResult("0", tarvoSDKStr("TarvoSDKinitsuccess"), "88", "7"),
            false },
        { "missing", nullptr, update, initResult("-2", refused, "", ""), false },
        { "0", 0, update, initResult("-2", refused, "", ""), false },
        { "\"2\"", "2", update, initResult("-2", refused, "", ""), false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The old facade is dropped before its server, so it cannot react to the change of servers
        // or answer into the next row.
        dropFacade();
        server.reset();
        server = std::make_unique<ChannelServerScope>();
        server->service().mergeScenario({ { "cpChannel", block(row.success) },
            { "answers", { { "TarvoSDKApiForceUpdate", row.updateAnswer } } } });
        // Without this, the wait below would be satisfied at once by the previous row's answer.
        app->answers.clear();
        showWindow();
        startFacade();
        // Covers the two beats of the window wait. The answer is then awaited on a standing clock,
        // so a refusal by the channel block does not go through the 3.5-second delay of a failed
        // connection.
        advance(250ms);
        ASSERT_TRUE(waitForAnswers(1));
        ASSERT_EQ(app->answers.size(), 1u);
        EXPECT_EQ(app->answers[0].result, row.expected);
        const bool succeeded = row.expected[tarvoSDKStr("TarvoSDKcode")] == "0";
        if (succeeded) {
            // The update check follows a success only; its answer is shown
            // when it has a title.
            ASSERT_TRUE(waitFor([&] { return requestsTo("TarvoSDKApiForceUpdate") == 1; }));
            if (row.prompt)
                EXPECT_TRUE(waitFor([&] { return updatePrompt() != nullptr; }));
            else
                settleBriefly();
        } else {
            EXPECT_TRUE(waitFor([&] { return toastSays(refused); }));
            settleBriefly();
            EXPECT_EQ(requestsTo("TarvoSDKApiForceUpdate"), 0u);
        }
        EXPECT_EQ(updatePrompt() != nullptr, row.prompt);
        // The reply is kept, and the event reporting knows the channel.
        const auto stored = TarvoSDKInitController::instance().getTarvoSDKValueByKey("TarvoSDKInitInfo");
        ASSERT_TRUE(stored);
        // Holds for the refused rows too: the block is stored as the server sent it, whatever its
        // success value.
        EXPECT_EQ((*stored)[tarvoSDKStr("TarvoSDKcpchannelinfo")], block(row.success));
        // All rows share one root view, so a prompt left behind would be found again in the next
        // row.
        if (auto prompt = updatePrompt())
            prompt->removeFromSuperview();
        // Lets the toast leave. The refused rows use the same text, and a lingering toast would
        // pass for the next row's.
        advance(4s);
    }
}

TEST_F(InitTest, TheInitReplyStartsEventReportingWithTheInfoIdsAndTheChannelId)
{
    server.reset();
    server = std::make_unique<ChannelServerScope>(nlohmann::json::object(), "55");
    // Starts from a copy of the current info, so only the reporting section changes and the other
    // parameters stay. It has to be in place before the facade starts.
    nlohmann::json info = foundation::Bundle::mainBundle().infoDictionary();
    info["TarvoSDKParams"]["TarvoSDKData"] = { { "TarvoSDKDataAppID", "report-app" }, { "TarvoSDKDataAppKey", "report-key" } };
    server->bundle().setInfo(info);
    showWindow();
    startFacade();
    advance(250ms);
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(app->answers[0].kind, "success");

    TarvoSDKStatus& status = TarvoSDKStatus::statusTarvoSDK();
    EXPECT_EQ(status.biAppIdTarvoSDK, "report-app");
    EXPECT_EQ(status.biAppKeyTarvoSDK, "report-key");
    EXPECT_EQ(status.biModeTarvoSDK, "0");
    EXPECT_EQ(status.channelIdTarvoSDK, "1001");
    // Compares the whole object, so an extra parameter would fail too. The "55" is the value given
    // to the server scope above.
    EXPECT_EQ(status.biSuperParamsTarvoSDK,
        (nlohmann::json { { tarvoSDKStr("TarvoSDKchannelid"), "1001" }, { tarvoSDKStr("TarvoSDKGameID"), "55" } }));
    // The status object is shared by the process; assigning a default one clears the ids for later
    // tests.
    status = TarvoSDKStatus();
}

TEST_F(InitTest, WithoutNetworkOnlyTheNoticeShowsUntilItComesUpAndEachChangeIsHeard)
{
    foundation::ReachabilitySource& network = foundation::ReachabilitySource::shared();
    // Taken down before the facade starts, so the sequence meets a missing network at its first
    // check and not a loss along the way.
    network.setFlags(0);
    showWindow();
    startFacade();
    advance(250ms);
    const std::string notice = tarvoSDKStr("TarvoSDKNetWorkFailed");
    EXPECT_TRUE(ui::Automation::isTextShown(notice));
    // Long enough for many beats, to show that time alone does not move the sequence past the
    // notice.
    advance(5s);
    settleBriefly();
    EXPECT_EQ(initRequests(), 0u);
    EXPECT_TRUE(app->answers.empty());
    EXPECT_FALSE(facade->TarvoSDKnetWorkIsOK);

    // The network comes up: the sequence runs from the server selection and
    // the notice goes.
    network.setFlags(foundation::kReachabilityReachable);
    // The clock is not advanced here: the change of network itself restarts the sequence.
    ASSERT_TRUE(waitForAnswers(1));
    EXPECT_EQ(app->answers[0].kind, "success");
    EXPECT_EQ(initRequests(), 1u);
    EXPECT_FALSE(ui::Automation::isTextShown(notice));
    // The activation report is not waited for by the init answer: on a busy
    // machine it can reach the server after it.
    ASSERT_TRUE(waitFor([&] { return requestsTo("TarvoSDKApiActive") == 1; }));

    // A loss shows the network alert, whose one button only closes it.
    network.setFlags(0);
    ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController()) != nullptr; }));
    auto alert = std::dynamic_pointer_cast<ui::AlertController>(root->presentedViewController());
    EXPECT_EQ(alert->title(), tarvoSDKStr("TarvoSDKNetWorkProblem"));
    EXPECT_EQ(alert->message(), notice);
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0].title, tarvoSDKStr("TarvoSDKsure"));
    EXPECT_EQ(alert->actions()[0].style, ui::AlertActionStyle::Default);
    // The alert's appearance runs on the manual clock, so it must finish before the button is
    // tapped; the second advance does the same for its closing.
    advance(500ms);
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, tarvoSDKStr("TarvoSDKsure") }));
    advance(500ms);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // Closing the alert sends no request and reports nothing; only the network's return does.
    EXPECT_EQ(initRequests(), 1u);
    EXPECT_EQ(app->answers.size(), 1u);

    // Back again: the whole sequence runs once more and init is reported again.
    network.setFlags(foundation::kReachabilityReachable);
    ASSERT_TRUE(waitForAnswers(2));
    EXPECT_EQ(app->answers[1].kind, "success");
    EXPECT_EQ(initRequests(), 2u);
    settleBriefly();
    EXPECT_EQ(requestsTo("TarvoSDKApiActive"), 1u) << "the accepted activation is not sent again";
}

TEST_F(InitTest, ARefusedPrivacyConsentTerminatesWithStatusZero)
{
    // Turns the consent dialog on through the server's reply, with both documents named in the
    // text and an address for each.
    server->service().mergeScenario({ { "privacy",
        { { "success", true },
            { "data",
                { { "enablestatus", 1 }, { "privacy_version", "1.0" }, { "privacycontent", "《用户协议》和《隐私政策》" },
                    { "agreement_url", "https://example.com/agreement" },
                    { "policy_url", "https://example.com/policy" } } } } } });
    showWindow();
    startFacade();
    advance(250ms);
    const std::string refuse = tarvoSDKStr("TarvoSDKsRefuse");
    ASSERT_TRUE(waitFor([&] { return ui::Automation::isTextShown(refuse); }));
    // Refusing takes two steps: this tap brings up a second choice, and only the exit button there
    // ends the app.
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, refuse }));
    advance(300ms);
    ASSERT_TRUE(ui::Automation::tap({ ui::ViewQuery::By::Text, tarvoSDKStr("TarvoSDKsExitGame") }));
    // Compares the whole list, so it also shows that termination was asked for exactly once.
    EXPECT_EQ(terminations, std::vector<int> { 0 });
    settleBriefly();
    EXPECT_TRUE(app->answers.empty()) << "nothing after the refusal";
    EXPECT_EQ(requestsTo("TarvoSDKApiActive"), 0u);
}

// A branch that fails to initialise and counts its logouts.
class FailingBranch final : public TarvoSDKBranch {
public:
    void doTarvoSDKChannelInit() override
    {
        // A branch may be without a delegate, as after the fixture drops the facade; the failure
        // is then not reported to anyone.
        if (delegate())
            delegate()->channel_initTarvoSDKFail({ { "code", "-7" }, { "msg", "平台初始化失败" } });
    }
    void doTarvoSDKChannelLogout() override { ++logouts; }
    int logouts = 0;
};

TEST_F(InitTest, ABranchFailureReportsMinusOneAndThePlayTimeLogoutReachesTheBranch)
{
    // The test keeps its own pointer to the branch that the facade is given, so it can read the
    // logout count later.
    auto branch = std::make_shared<FailingBranch>();
    showWindow();
    startFacade([branch] { return branch; });
    advance(250ms);
    ASSERT_TRUE(waitForAnswers(1));
    // The branch's code "-7" and its text are not passed on: the app gets "-1" with the table's
    // message, while the platform's own text goes to the player in the toast.
    EXPECT_EQ(app->answers[0].result, initResult("-1", tarvoSDKStr("TarvoSDKChannelInitFail"), "", ""));
    EXPECT_TRUE(waitFor([] { return toastSays("平台初始化失败"); }));

    foundation::NotificationCenter::defaultCenter().post("TarvoSDK_FCM_LOGOUT");
    // Posting returns before the branch is called, so code that posts this notification cannot
    // count on the logout having happened yet.
    EXPECT_EQ(branch->logouts, 0) << "the logout runs on a later turn";
    advance(20ms);
    EXPECT_EQ(branch->logouts, 1);
}

// Saving replaces the whole stored content and does not merge: after "other" is written, the init
// reply is gone. Code that needs the init reply must read it before anything else is saved.
TEST(TarvoSDKInitController, TheFileHoldsOnlyTheLastEntryWritten)
{
    channeltest::ChannelBundleScope bundle;
    TarvoSDKInitController& controller = TarvoSDKInitController::instance();
    // Confirms that the new bundle scope starts with nothing stored, so the later checks see only
    // this test's writes.
    EXPECT_FALSE(controller.getTarvoSDKValueByKey("TarvoSDKInitInfo"));
    controller.saveTarvoSDKInitInfo({ { "success", 1 } });
    controller.saveTarvoSDKValueByKey("other", "x");
    EXPECT_FALSE(controller.getTarvoSDKValueByKey("TarvoSDKInitInfo"));
    EXPECT_EQ(controller.getTarvoSDKValueByKey("other"), nlohmann::json("x"));
}

} // namespace
