/*
 * Exercises the facade an app uses to configure, start, pause and tear down a game. Settings come
 * from the facade's configuration and from extra options, and both end up in a global option store
 * when startGame runs; the tests read that store and the shared player instance to see the effect.
 * As this state outlives a single facade, loops over several cases clear the options before each
 * case and destroy the facade after it. Network changes and posted starts take effect only once
 * the main run loop has been drained.
 */
#include "engine/player/PlayerTestFixture.h"

#include "engine/player/OstrelNativeIOS.h"
#include "os/ui/Application.h"
#include "os/ui/ViewController.h"
#include "os/ui/Window.h"

#include <gmock/gmock.h>

#include <map>
#include <optional>

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;

constexpr const char* kEntry = "http://127.0.0.1:9/index.html";

using FacadeTest = PlayerTest;

// Every option the start sets, and whether it is set.
std::map<std::string, std::string> startOptions()
{
    // A key that was never set is left out of the map, so a comparison tells an unset option from
    // one set to an empty text. The table below relies on this for preloadPath: the default gives
    // an empty entry, a reset path gives none.
    std::map<std::string, std::string> options;
    for (const char* key : { "Entry", "fps.logTime", "nativeRender", "nativeGLBatch", "loadingTimeout", "preloadPath", "transparent" }) {
        if (hasOption(key))
            options[key] = getOptionString(key);
    }
    return options;
}

TEST_F(FacadeTest, StartGameTurnsTheConfigurationIntoOptions)
{
    struct Row {
        const char* name;
        std::function<void(OstrelNativeConfig&)> configure;
        std::map<std::string, std::string> expected;
    };
    const Row rows[] = {
        { "defaults", [](OstrelNativeConfig&) { },
            { { "Entry", kEntry }, { "fps.logTime", "30" }, { "nativeRender", "YES" }, { "nativeGLBatch", "NO" },
                { "loadingTimeout", "0" }, { "preloadPath", "" }, { "transparent", "0" } } },
        { "all set",
            [](OstrelNativeConfig& config) {
                config.fpsLogTime = 60;
                // The flag is turned round on its way to the option: true here gives nativeRender
                // the value NO, while enableGLBatch keeps its sense.
                config.disableNativeRender = true;
                config.enableGLBatch = true;
                // The option holds a thousand times the configured number, so 5 becomes 5000.
                config.loadingTimeout = 5;
                // This flag is written as 1 or 0, unlike the two render flags, which are written
                // as YES or NO.
                config.transparentGameView = true;
                config.preloadPath = "/preload";
            },
            { { "Entry", kEntry }, { "fps.logTime", "60" }, { "nativeRender", "NO" }, { "nativeGLBatch", "YES" },
                { "loadingTimeout", "5000" }, { "preloadPath", "/preload" }, { "transparent", "1" } } },
        { "no preload path", [](OstrelNativeConfig& config) { config.preloadPath.reset(); },
            { { "Entry", kEntry }, { "fps.logTime", "30" }, { "nativeRender", "YES" }, { "nativeGLBatch", "NO" },
                { "loadingTimeout", "0" }, { "transparent", "0" } } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the preload path stored by the second row would still be there in the
        // third, which expects no such key.
        clearOptions();
        OstrelNativeIOS facade;
        row.configure(facade.config());
        facade.startGame(kEntry);
        EXPECT_TRUE(facade.isGameStarted());
        EXPECT_EQ(startOptions(), row.expected);
        facade.destroy();
    }
}

TEST_F(FacadeTest, ExtraOptionsJoinTheStartAndTheConfigurationWins)
{
    OstrelNativeIOS facade;
    facade.setOption(std::string("5"), "fps.logTime");
    facade.setOption(std::string("v"), "custom.key");
    // An empty variant stores nothing, neither in the extra options now nor in the option store
    // after the start.
    facade.setOption(std::monostate {}, "nothing");
    ASSERT_TRUE(facade.extraOptions().has_value());
    EXPECT_EQ(facade.extraOptions()->count("nothing"), 0u);

    facade.startGame(kEntry);
    // The default of 30 replaces the 5 given above, since the configuration has the last word on a
    // key that both sides set.
    EXPECT_EQ(getOptionString("fps.logTime"), "30");
    EXPECT_EQ(getOptionString("custom.key"), "v");
    EXPECT_FALSE(hasOption("nothing"));
    EXPECT_TRUE(OstrelNativePlayer_ios::getInstance()->getContext()->isStarted());
    EXPECT_EQ(links.validCount(), 1);
}

TEST_F(FacadeTest, APreloadFolderSetAsAnOptionSurvivesTheEmptyDefault)
{
    struct Row {
        const char* name;
        std::optional<std::string> configured;
        const char* expected;
    };
    // Only a configured path with text in it replaces the host's. An empty one gives way to the
    // host's option, although with no such option it is stored as an empty text, as the defaults
    // row of the first test shows.
    const Row rows[] = {
        { "empty default", std::string(), "/from/host" },
        { "configured", std::string("/configured"), "/configured" },
        { "none", std::nullopt, "/from/host" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clearOptions();
        OstrelNativeIOS facade;
        facade.setOption(std::string("/from/host"), "preloadPath");
        facade.config().preloadPath = row.configured;
        facade.startGame(kEntry);
        EXPECT_EQ(getOptionString("preloadPath"), row.expected);
        facade.destroy();
    }
}

TEST_F(FacadeTest, ASecondStartGameChangesNothing)
{
    OstrelNativeIOS facade;
    facade.startGame(kEntry);
    // Kept to compare addresses later: an unchanged pointer shows that the second call did not
    // build another context.
    NativeContext* context = OstrelNativePlayer_ios::getInstance()->getContext();
    const size_t linksMade = links.createdCount();
    // Extra options reach the store through a start, so one added after it stays out, even when
    // startGame is called again.
    facade.setOption(std::string("late"), "late.key");

    facade.startGame("http://127.0.0.1:9/other.html");
    EXPECT_EQ(getOptionString("Entry"), kEntry);
    EXPECT_FALSE(hasOption("late.key"));
    EXPECT_EQ(OstrelNativePlayer_ios::getInstance()->getContext(), context);
    EXPECT_EQ(links.createdCount(), linksMade) << "no second main loop";

    // Not even after destroy.
    facade.destroy();
    // A facade can start only one game in its life. After destroy this call makes no new player,
    // so another game needs another facade, as the loops in this file do.
    facade.startGame(kEntry);
    EXPECT_FALSE(OstrelNativePlayer_ios::hasInstance());
}

TEST_F(FacadeTest, PauseAndResumeWaitForTheStart)
{
    OstrelNativeIOS facade;
    facade.pause();
    facade.callExternalInterface("notYet", "1");
    // The player exists before the start, but neither early call may leave a trace: a pause
    // counted here would still be pending when the game starts.
    EXPECT_EQ(OstrelNativePlayer_ios::getInstance()->getContext()->pauseCount(), 0);

    facade.startGame(kEntry);
    NativeContext* context = OstrelNativePlayer_ios::getInstance()->getContext();
    facade.pause();
    EXPECT_EQ(context->pauseCount(), 1);
    // A paused context reports itself as not started, so isStarted means running now, not started
    // at some time.
    EXPECT_FALSE(context->isStarted());
    facade.resume();
    EXPECT_EQ(context->pauseCount(), 0);
    EXPECT_TRUE(context->isStarted());
}

TEST_F(FacadeTest, AnEmptyCachePathCountsAsNone)
{
    struct Row {
        const char* cachePath;
        std::string workDirectory;
    };
    const std::string custom = (home.path() / "cache").string();
    // The second row only borrows the characters of custom, which therefore has to outlive the
    // loop and stay unchanged. An empty path falls back to the library directory, and in both
    // cases the games folder is added at the end.
    for (const Row& row : { Row { "", foundation::libraryDirectory() + "/games/" }, Row { custom.c_str(), custom + "/games/" } }) {
        SCOPED_TRACE(std::string("cachePath \"") + row.cachePath + "\"");
        clearOptions();
        OstrelNativeIOS facade;
        facade.setOption(std::string(row.cachePath), "cachePath");
        facade.startGame(kEntry);
        EXPECT_EQ(FileUtils::shared().getWorkDirectory(), row.workDirectory);
        facade.destroy();
    }
}

TEST_F(FacadeTest, NetworkChangeStartsAWaitingGame)
{
    // Set before the facade exists, so that the first state it reports is already the one without
    // a network.
    foundation::ReachabilitySource::shared().setFlags(0);
    OstrelNativeIOS facade;
    ASSERT_EQ(facade.getNetworkState(), "NotReachable");

    // What the app does when it launches without a network.
    std::vector<std::string> states;
    // The callback holds references to states and facade, so both must live for as long as changes
    // can be delivered. It posts the start instead of calling it, which is why the game begins
    // only when the loop is drained.
    facade.setNetworkStatusChangeCallback([&](const std::string& state) {
        states.push_back(state);
        // Only a game not started yet is started: a start posted for a later
        // change could run after this test, when the facade is gone.
        if (state != "NotReachable" && !facade.isGameStarted())
            foundation::RunLoop::main().post([&facade] { facade.startGame(kEntry); });
    });
    // Nothing has changed since the callback was set, so draining the loop must not start the
    // game.
    drainMainRunLoop();
    EXPECT_FALSE(facade.isGameStarted());

    foundation::ReachabilitySource::shared().setFlags(foundation::kReachabilityReachable);
    drainMainRunLoop();
    EXPECT_THAT(states, ElementsAre("ReachableViaWiFi"));
    EXPECT_TRUE(facade.isGameStarted());
    NativeContext* context = OstrelNativePlayer_ios::getInstance()->getContext();
    EXPECT_TRUE(context->isStarted());

    // Later changes reach the block as texts; the game is not started again.
    foundation::ReachabilitySource::shared().setFlags(0);
    // Two changes are made before a single drain, and both must arrive, in order, without the
    // first being swallowed by the second.
    foundation::ReachabilitySource::shared().setFlags(foundation::kReachabilityReachable | foundation::kReachabilityIsWWAN);
    drainMainRunLoop();
    EXPECT_THAT(states, ElementsAre("ReachableViaWiFi", "NotReachable", "ReachableViaWWAN"));
    EXPECT_EQ(OstrelNativePlayer_ios::getInstance()->getContext(), context);
}

TEST_F(FacadeTest, ControllerBecomesTheRootOfANewWindowOrOfTheFirstWindowWithoutOne)
{
    {
        // This case needs a process without windows. Its own scope ends the facade before the next
        // case creates the window that has to come first.
        OstrelNativeIOS facade;
        auto controller = std::make_shared<ui::ViewController>();
        facade.initWithViewController(controller);
        ASSERT_NE(facade.window(), nullptr) << "no window existed, so the facade made one";
        EXPECT_TRUE(facade.window()->isKeyWindow());
        EXPECT_EQ(facade.window()->rootViewController(), controller);
        EXPECT_EQ(controller->view()->window(), facade.window().get());
        EXPECT_EQ(facade.getRootViewController(), controller);
        EXPECT_EQ(OstrelNativePlayer_ios::getInstance()->getViewController(), controller);
        EXPECT_TRUE(ui::Application::shared().isStatusBarHidden());
        facade.destroy();
    }
    {
        // A first window without a root takes the controller.
        auto appWindow = std::make_shared<ui::Window>();
        appWindow->makeKeyAndVisible();
        OstrelNativeIOS facade;
        auto controller = std::make_shared<ui::ViewController>();
        facade.initWithViewController(controller);
        EXPECT_EQ(facade.window(), nullptr);
        EXPECT_EQ(appWindow->rootViewController(), controller);
        EXPECT_EQ(appWindow->subviews().front(), controller->view());
        facade.destroy();
    }
}

TEST_F(FacadeTest, AFirstWindowWithARootKeepsItAndIsMadeKey)
{
    auto appWindow = std::make_shared<ui::Window>();
    auto appRoot = std::make_shared<ui::ViewController>();
    appWindow->setRootViewController(appRoot);
    // Shown but not made key. The other window then takes the key status, so the last check can
    // only pass if the facade moved it back.
    appWindow->setHidden(false);
    auto other = std::make_shared<ui::Window>();
    other->makeKeyAndVisible();

    OstrelNativeIOS facade;
    auto controller = std::make_shared<ui::ViewController>();
    facade.initWithViewController(controller);
    EXPECT_EQ(facade.window(), nullptr);
    EXPECT_EQ(appWindow->rootViewController(), appRoot) << "the window keeps its own root";
    // The app's own root stays in place, so the controller's view is not put into any window.
    EXPECT_EQ(controller->view()->window(), nullptr);
    EXPECT_EQ(appWindow->subviews().size(), 1u);
    EXPECT_TRUE(appWindow->isKeyWindow()) << "the window used is made key";
    facade.destroy();
}

} // namespace
} // namespace ostrel::testing
