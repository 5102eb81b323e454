/*
 * Drives the app shell through launch, login, purchase, pause and termination, and checks what the
 * game, the channel server and the engine get from it. SetUp builds a shell without launching it.
 * A test launches it if it needs to, sends the game's calls with game(), and answers for the
 * platform through the blocks that hovane holds. Results are read back from the transcript, the
 * log or the requests the server received, mostly by polling, because the channel answers later
 * than the call. Reachability, the transcript and the external interfaces are shared by the whole
 * process, so TearDown has to put them back.
 */
#include "app/AppDelegate.h"

#include "tests/channel/LoginTestSupport.h"
#include "tests/vendors/trtc/TrtcTestSupport.h"

#include "channel/branch/TarvoSDKBranch_Pellin.h"
#include "engine/player/OstrelNativeIOS.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/NativeContext.h"
#include "os/foundation/Pasteboard.h"
#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/Reachability.h"
#include "os/foundation/Settings.h"
#include "os/foundation/Transcript.h"
#include "support/ScopedTempDir.h"
#include "tools/standin-server/ChannelService.h"
#include "vendors/trtc/TXAudioEffectManager.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using channeltest::ChannelServerScope;

// The launch test checks these names and also their number, so an interface added to the shell has
// to be added here too.
const char* const kInterfaces[] = { "sendToNative", "@onState", "@onError", "@onJSError", "init", "login", "logout",
    "exit", "copySign", "screenShot", "recharge", "update" };

// The app shell over the real channel SDK (its platform branch on the
// recording platform double, the stand-in channel server with its users) and
// the engine in-process. The game's calls go through the engine's external
// interface as a script's do; what the game is handed is read from the
// transcript.
class AppDelegateTest : public channeltest::LoginRoadFixture {
protected:
    AppDelegateTest()
        : LoginRoadFixture({ { "alice", { { "channelToken", "sig-alice" }, { "cpUserId", "cp-7" } } } })
    {
    }

    void SetUp() override
    {
        LoginRoadFixture::SetUp();
        foundation::ReachabilitySource::shared().setFlags(foundation::kReachabilityReachable);
        // Nothing listens there: the game's page never loads, which leaves
        // the interfaces to the test.
        foundation::Settings::shared().setOverride("GameResourceHost", "http://127.0.0.1:1");
        // The transcript has to be open before the shell runs, since handed() and toasts() read
        // nothing else.
        ASSERT_TRUE(foundation::Transcript::shared().open(transcriptPath()));
        shell = std::make_shared<app::AppDelegate>(nullptr, facade);
    }

    void TearDown() override
    {
        // This ends whichever shell the test left in place, launched or not. The voice room test
        // has already terminated its shell, so willTerminate must bear a second call.
        shell->willTerminate();
        // Work the termination left on the main loop gets its turn while the transcript is still
        // open and the shell still exists.
        settle();
        foundation::Transcript::shared().close();
        ostrel::ExternalInterface::reset();
        // The fixture's facade goes back to the fixture's own delegate before the shell is
        // released.
        facade->setTarvoSDKDelegate(app);
        shell.reset();
        // Undoes the flags a test forced, which would otherwise reach later tests through the
        // shared source.
        foundation::ReachabilitySource::shared().detectFromSystem();
        LoginRoadFixture::TearDown();
    }

    std::string transcriptPath() const { return m_folder.path() + "/transcript.jsonl"; }

    // The game calls a native interface, as its script does.
    static void game(const std::string& name, const std::string& value = "")
    {
        ostrel::ExternalInterface::dispatch(name, value);
        settle();
    }

    // What the game was handed on that interface, in order.
    std::vector<nlohmann::json> handed(const std::string& name = app::AppDelegate::kLoginResultListener) const
    {
        // The file is read again from its start on each call, so a polling caller sees new lines
        // and the result holds everything since SetUp. Callers compare sizes or look at the last
        // entry.
        std::vector<nlohmann::json> values;
        std::ifstream in(transcriptPath());
        for (std::string line; std::getline(in, line);) {
            // With exceptions off, a line that does not parse, such as one only half written,
            // gives a value that is not an object and is skipped.
            const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            if (parsed.is_object() && parsed.value("kind", "") == "game-result" && parsed.value("interface", "") == name)
                values.push_back(parsed["value"]);
        }
        return values;
    }

    // The texts of the toasts and progress HUDs shown, in order.
    std::vector<std::string> toasts() const
    {
        std::vector<std::string> texts;
        std::ifstream in(transcriptPath());
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
            if (parsed.is_object() && parsed.value("kind", "") == "hud")
                texts.push_back(parsed.value("text", ""));
        }
        return texts;
    }

    // Counts from the start of the test, so a second login shows as 2 and not as one more since
    // the last check.
    size_t platformLogins() const
    {
        return static_cast<size_t>(std::count_if(hovane->calls.begin(), hovane->calls.end(),
            [](const nlohmann::json& call) { return call["call"] == "login"; }));
    }

    // Runs the channel's work on the manual clock until the log has `count`
    // lines with the text.
    bool runUntilLogged(const std::string& text, size_t count)
    {
        // 400 steps of 100 ms allow 40 s of the manual clock. The log is searched before each
        // step, so a text already there returns at once. `count` is the total in the log: waiting
        // for a second success means passing 2, not 1.
        for (int step = 0; step < 400; ++step) {
            size_t found = 0;
            for (const std::string& line : log.lines())
                found += line.find(text) != std::string::npos ? 1 : 0;
            if (found >= count)
                return true;
            clock.advance(100ms);
            // The condition never holds, so the main loop is given the whole 50 ms to handle what
            // the clock's advance made due.
            foundation::RunLoop::main().runUntil([] { return false; }, 50ms);
        }
        return false;
    }

    // Runs the channel's initialisation until the shell has heard its success.
    bool runUntilChannelReady() { return runUntilLogged("initSuccess : ", 1); }

    // A launched shell whose channel is ready and whose game asked to log in;
    // the platform's login page is open.
    void launchAndAskLogin()
    {
        shell->didFinishLaunching();
        ASSERT_TRUE(runUntilChannelReady());
        // Cleared first, so that a block found afterwards must come from the login asked for here
        // and not from an earlier one.
        hovane->loginBlock = nullptr;
        game("login");
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return bool(hovane->loginBlock); }));
    }

    // Each test has its own fixture object and so its own folder, which keeps one test's
    // transcript lines out of another's counts.
    testsupport::ScopedTempDir m_folder { "app-shell" };
    std::shared_ptr<app::AppDelegate> shell;
};

TEST_F(AppDelegateTest, TheLaunchStartsTheChannelFirstAndRegistersEveryInterfaceBeforeTheGameStarts)
{
    shell->didFinishLaunching();
    EXPECT_EQ(facade->getTarvoSDKDelegate(), shell);
    ASSERT_TRUE(shell->engine());
    EXPECT_TRUE(shell->engine()->isGameStarted());
    for (const char* name : kInterfaces)
        EXPECT_TRUE(ostrel::ExternalInterface::hasInterface(name)) << name;
    // Equal counts rule out any interface beyond the twelve listed.
    EXPECT_EQ(ostrel::ExternalInterface::interfaceCount(), std::size(kInterfaces));

    // The loading image stays until the runtime reports it is running.
    EXPECT_TRUE(shell->isLoadingViewShown());
    game("@onState", R"({"state":"starting"})");
    EXPECT_TRUE(shell->isLoadingViewShown());
    game("@onState", R"({"state":"running"})");
    EXPECT_FALSE(shell->isLoadingViewShown());
}

TEST_F(AppDelegateTest, InitAnswersSixAndALoginWaitsForTheChannelThenEveryInitSuccessStartsAnother)
{
    // An offline start: the channel initialises once the network comes, and
    // again whenever it comes back.
    foundation::ReachabilitySource& network = foundation::ReachabilitySource::shared();
    // SetUp made the network reachable, so it has to be taken away before the launch for the
    // channel to start offline.
    network.setFlags(0);
    shell->didFinishLaunching();
    game("init");
    ASSERT_EQ(handed().size(), 1u);
    EXPECT_EQ(handed()[0], (nlohmann::json { { "loginstate", 6 }, { "sessid", "com.example.game" } }));

    // Asked for before the channel is ready, this login must be kept and not dropped: the game
    // does not ask again in this test, yet two platform logins follow.
    game("login");
    // The channel finds no network and waits for it.
    ASSERT_TRUE(runUntilLogged("TarvoSDK ======== 2", 1));
    EXPECT_EQ(platformLogins(), 0u) << "the channel is not ready yet";
    network.setFlags(foundation::kReachabilityReachable);
    ASSERT_TRUE(runUntilChannelReady());
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return platformLogins() == 1; }));

    // The network drops and returns: the channel reports its init success a
    // second time, which starts another login.
    network.setFlags(0);
    // Lets the drop be handled by itself before the network returns, since the second
    // initialisation hangs on that change.
    settle();
    network.setFlags(foundation::kReachabilityReachable);
    ASSERT_TRUE(runUntilLogged("initSuccess : ", 2));
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return platformLogins() == 2; }));
}

TEST_F(AppDelegateTest, AVerifiedLoginSendsStateOneWithTheIdsAndTheSafeAreaRule)
{
    // The safe area text is not the inset itself: a bottom inset of 0 gives an empty text and 34
    // gives "44".
    struct Row {
        double bottomInset;
        const char* safeArea;
    };
    const Row rows[] = { { 0, "" }, { 34, "44" } };
    launchAndAskLogin();
    for (const Row& row : rows) {
        ui::Screen::mainScreen().setSafeAreaInsets({ 0, 0, row.bottomInset, 0 });
        // The second round would otherwise find the first round's result and pass without waiting.
        // The same login block serves both rounds.
        const size_t before = handed().size();
        hovane->loginBlock("1700000000", "alice", "sig-alice");
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return handed().size() > before; }));
        // The transcript masks the token the game gets.
        EXPECT_EQ(handed().back(),
            (nlohmann::json { { "loginstate", 1 }, { "token", "***" }, { "userid", "u-alice" },
                { "game_id", "2839" }, { "sdk", "brisvantola" }, { "safeArea", row.safeArea },
                { "sessid", "com.example.game" } }))
            << row.bottomInset;
        // The token never reaches the log.
        for (const std::string& line : log.lines())
            EXPECT_EQ(line.find("at-alice"), std::string::npos) << line;
    }
    // The screen is shared, so the insets must not stay for later tests.
    ui::Screen::mainScreen().setSafeAreaInsets({});
}

TEST_F(AppDelegateTest, AFailedLoginSendsStateTwo)
{
    launchAndAskLogin();
    // The channel server knows no such user.
    hovane->loginBlock("1700000000", "mallory", "sig-mallory");
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return !handed().empty(); }));
    // Equality of the whole object also shows that no token or id comes with a failure.
    EXPECT_EQ(handed().back(), (nlohmann::json { { "loginstate", 2 } }));
}

// The platform branch, noting whether the channel's floating view is shown.
class FloatViewNotingBranch final : public TarvoSDKBranch_Pellin {
public:
    // The base's version is not called, so no real view is touched and the flag alone tells the
    // last request.
    void doChannelshowTarvoSDKFloatView() override { floatViewShown = true; }
    void doChannelhideTarvoSDKFloatView() override { floatViewShown = false; }

    bool floatViewShown = false;
};

TEST_F(AppDelegateTest, APlatformSignOutSendsStateThreeAndHidesTheFloatViewAlsoWhenTheServerLogoutFails)
{
    // The test keeps its own pointer to the branch it hands the facade, so it can read the flag
    // while the facade uses the branch.
    auto pellin = std::make_shared<FloatViewNotingBranch>();
    auto ownFacade = std::make_shared<TarvoSDK>([pellin] { return std::static_pointer_cast<TarvoSDKBranch>(pellin); });
    shell = std::make_shared<app::AppDelegate>(nullptr, ownFacade);
    // The succeeding round must come first. The scenario merged for the failure stays on the
    // server, and the log search below covers both rounds, so a failure line from an earlier round
    // would spoil the check.
    for (const bool serverFails : { false, true }) {
        SCOPED_TRACE(serverFails ? "server logout fails" : "server logout succeeds");
        if (serverFails) {
            server.service().mergeScenario({ { "answers",
                { { "TarvoSDKApiLogout", { { "json", { { "success", 0 }, { "message", "no" } } } } } } } });
        }
        // The engine exists only after a launch, so the first round launches and the second logs
        // in again on the same shell.
        if (!shell->engine())
            launchAndAskLogin();
        else
            game("login");
        hovane->loginBlock("1700000000", "alice", "sig-alice");
        ASSERT_TRUE(ChannelServerScope::runMainUntil(
            [&] { return !handed().empty() && handed().back().value("loginstate", 0) == 1; }));
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return pellin->floatViewShown; }));
        ASSERT_TRUE(hovane->signoutBlock);
        hovane->signoutBlock(1, "signed out");
        ASSERT_TRUE(ChannelServerScope::runMainUntil(
            [&] { return handed().back().value("loginstate", 0) == 3; }));
        EXPECT_EQ(handed().back(), (nlohmann::json { { "loginstate", 3 } }));
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return !pellin->floatViewShown; }));
        bool failureReported = false;
        for (const std::string& line : log.lines())
            failureReported = failureReported || line.find("logoutFail , result") != std::string::npos;
        EXPECT_EQ(failureReported, serverFails);
    }
    // TearDown only resets the fixture's facade, so this one is detached from the shell here.
    ownFacade->setTarvoSDKDelegate(nullptr);
}

TEST_F(AppDelegateTest, TheGamesMessagePasteboardAndPictureCalls)
{
    shell->didFinishLaunching();
    game("sendToNative", "ping 1");
    ASSERT_EQ(handed("sendToJS").size(), 1u);
    EXPECT_EQ(handed("sendToJS")[0], "ping 1");

    game("copySign", "sign-42");
    EXPECT_EQ(foundation::Pasteboard::general()->string(), "sign-42");
    std::ifstream in(transcriptPath());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(R"("kind":"pasteboard")"), std::string::npos);

    game("screenShot");
    // Waits for either outcome, so a failed save ends the wait at once and its log line is shown
    // by the check below.
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] {
        for (const std::string& line : log.lines()) {
            if (line.find("success = ") != std::string::npos)
                return true;
        }
        return false;
    }));
    std::string outcome;
    for (const std::string& line : log.lines())
        outcome = line.find("success = ") != std::string::npos ? line : outcome;
    ASSERT_NE(outcome.find("success = 1"), std::string::npos) << outcome;
    size_t pictures = 0;
    // Exactly one picture is expected, so the album must hold none when the test begins.
    for (const auto& entry : std::filesystem::directory_iterator(foundation::PhotoLibrary::albumDirectory()))
        pictures += entry.path().extension() == ".png" ? 1 : 0;
    EXPECT_EQ(pictures, 1u);
}

} // namespace

namespace {

TEST_F(AppDelegateTest, AnUpdateSendsTheRoleEventItsLivingChoosesAndNothingForOtherValues)
{
    shell->didFinishLaunching();
    // The order matters: `living` 1, 2 and 3 stand for the entries at index 0, 1 and 2.
    const char* const kinds[] = { "TarvoSDKRoleLogin", "TarvoSDKCreateRole", "TarvoSDKRoleLevelUp" };
    const auto counts = [&] {
        std::vector<size_t> sent;
        for (const char* kind : kinds)
            sent.push_back(received(kind).size());
        return sent;
    };
    // The fields have no braces, so that each case can add its own `living` or leave it out.
    const std::string role = R"("account":"acc","level":3,"playerName":"Lin","serverId":"s9","serverName":"East")";
    for (const char* living : { "4", "0", "\"x\"" })
        game("update", std::string("{") + role + ",\"living\":" + living + "}");
    game("update", "{" + role + "}");
    game("update", "not json");
    settle();
    EXPECT_EQ(counts(), (std::vector<size_t> { 0, 0, 0 }));

    for (int living = 1; living <= 3; ++living) {
        game("update", "{" + role + ",\"living\":" + std::to_string(living) + "}");
        // The server's counts add up over the rounds: after `living` 2 they are 1, 1, 0. Comparing
        // all three also catches an event of the wrong kind.
        std::vector<size_t> expected(3, 0);
        for (int kind = 0; kind < living; ++kind)
            expected[kind] = 1;
        ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return counts() == expected; })) << living;
    }
}

TEST_F(AppDelegateTest, ARechargeOrdersByPriceWithTheJoinedOrderIdAndATextThatIsNotJsonStillOrders)
{
    shell->didFinishLaunching();
    game("recharge",
        R"({"itemName":"60 gems","price":6,"productId":"p1","serverId":"s9","account":"acc","playerName":"Lin",)"
        R"("level":3,"serverName":"East","extend":"x"})");
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return received("TarvoSDKApiOrderCreate").size() == 1; }));
    const nlohmann::json order = received("TarvoSDKApiOrderCreate")[0];
    // The price goes out as both product id and amount. The game's own "p1" appears only inside
    // the order id, as in "s9_acc_p1_" followed by 14 digits.
    EXPECT_EQ(order.value(tarvoSDKStr("TarvoSDKProductId"), ""), "6") << order.dump();
    EXPECT_EQ(order.value(tarvoSDKStr("TarvoSDKMoney"), ""), "6") << order.dump();
    EXPECT_TRUE(std::regex_match(order.value(tarvoSDKStr("TarvoSDKCpOrderId"), ""), std::regex("s9_acc_p1_[0-9]{14}")))
        << order.dump();

    game("recharge", "not json");
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return received("TarvoSDKApiOrderCreate").size() == 2; }));
    const nlohmann::json bare = received("TarvoSDKApiOrderCreate")[1];
    // With no fields to read, the server, account and product parts are empty and only their three
    // underscores and the digits remain.
    EXPECT_TRUE(std::regex_match(bare.value(tarvoSDKStr("TarvoSDKCpOrderId"), ""), std::regex("___[0-9]{14}")))
        << bare.dump();
    // The server refuses an order without an amount, and the player sees its
    // message.
    const auto refusals = [&] {
        const std::vector<std::string> shown = toasts();
        return std::count(shown.begin(), shown.end(), standin::ChannelService::kIncompleteOrderMessage);
    };
    ASSERT_TRUE(ChannelServerScope::runMainUntil([&] { return refusals() > 0; })) << nlohmann::json(toasts());
    // Leaves time for a second refusal to show before the count is taken as final.
    settle();
    EXPECT_EQ(refusals(), 1) << "only the order without an amount is refused";
}

} // namespace

namespace {

// A branch that notes the engine's pause count whenever it hears of the
// background or the foreground.
class PauseNotingBranch final : public TarvoSDKBranch {
public:
    void applicationDidEnterBackground(ui::Application&) override { heard.push_back(pauseCount()); }
    void applicationWillEnterForeground(ui::Application&) override { heard.push_back(pauseCount()); }

    static int pauseCount()
    {
        // With no engine context the answer is -1, which cannot be mistaken for a running engine's
        // 0.
        const ostrel::NativeContext* context = ostrel::NativeContext::current();
        return context ? context->pauseCount() : -1;
    }

    std::vector<int> heard;
};

TEST_F(AppDelegateTest, TheChannelHearsTheBackgroundBeforeTheEnginePausesAndTheForegroundBeforeItResumes)
{
    auto branch = std::make_shared<PauseNotingBranch>();
    auto ownFacade = std::make_shared<TarvoSDK>([branch] { return std::static_pointer_cast<TarvoSDKBranch>(branch); });
    shell = std::make_shared<app::AppDelegate>(nullptr, ownFacade);
    shell->didFinishLaunching();
    ASSERT_EQ(PauseNotingBranch::pauseCount(), 0);

    // The calls follow the system's order. The engine's count goes to 1 and back to 0, so the
    // branch hearing 0 and then 1 proves it was told first both times.
    shell->willResignActive();
    shell->didEnterBackground();
    EXPECT_EQ(PauseNotingBranch::pauseCount(), 1);
    shell->willEnterForeground();
    shell->didBecomeActive();
    EXPECT_EQ(PauseNotingBranch::pauseCount(), 0);
    EXPECT_EQ(branch->heard, (std::vector<int> { 0, 1 }));
    ownFacade->setTarvoSDKDelegate(nullptr);
}

// Whether a thread of this process has the name.
bool threadNamed(const std::string& name)
{
    // Linux lists a folder for each thread here, with its name in `comm`. The kernel keeps at most
    // 15 characters, so a longer name would never match. A thread that ends during the walk just
    // fails to open and is passed over.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name)
            return true;
    }
    return false;
}

// The voice rooms' audio kit ends with the app, before the process's exit
// handlers: the sound thread of a room with the speaker playing is gone once
// the app has heard it terminates.
TEST_F(AppDelegateTest, TerminatingEndsTheVoiceRoomKitsSoundThread)
{
    trtctest::InProcessRoomServer rooms;
    ASSERT_TRUE(rooms.ready());
    media::Microphone::setInjectedSource(std::make_shared<trtctest::ToneSource>(440, 0.5));
    auto events = std::make_shared<trtctest::RecordingDelegate>();
    vendors::trtc::TRTCCloud& kit = vendors::trtc::TRTCCloud::sharedInstance();
    kit.setDelegate(events);
    kit.getAudioEffectManager().enableVoiceEarMonitor(true);
    kit.startLocalAudio();
    kit.enterRoom(trtctest::paramsFor("owner", 4242, vendors::trtc::TRTCRoleAnchor), vendors::trtc::TRTCAppSceneVoiceChatRoom);
    ASSERT_TRUE(trtctest::stepUntil(clock, [&] { return !events->enterResults.empty(); }));
    ASSERT_GT(events->enterResults[0], 0);
    // Frames have to flow before the sound thread is looked for. Finding it here is what gives
    // meaning to its absence after the terminate.
    trtctest::stepFrames(clock, 5, { &kit });
    EXPECT_TRUE(threadNamed("trtc.audio"));

    shell->willTerminate();
    EXPECT_FALSE(threadNamed("trtc.audio"));
    EXPECT_FALSE(threadNamed("trtc.link"));
    EXPECT_FALSE(kit.audioStatistics().running);
    // Ended quietly: no event reached the delegate after the terminate.
    EXPECT_TRUE(events->exitReasons.empty());
    // The kit and the microphone source are shared and outlive the test, so its settings are taken
    // back.
    kit.getAudioEffectManager().enableVoiceEarMonitor(false);
    kit.stopLocalAudio();
    media::Microphone::setInjectedSource(nullptr);
}

} // namespace
