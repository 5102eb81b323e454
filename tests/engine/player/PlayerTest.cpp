/*
 * Follows a player through its life: start, frames, pausing, memory warnings, reload and
 * destruction, with checks of the ticker's arithmetic and the root view's layout beside it. Tests
 * that need a running game call startPlayer(), which starts the singleton and lays out its GL
 * view, then startMainLoop(), which gives the ticker a display link. A call to links.refresh()
 * stands for a screen refresh, and a frame it causes ends in `sink`. No real time is involved, so
 * frame numbers and sink counts can be compared exactly. The fixture destroys a player that a test
 * leaves behind.
 */
#include "engine/player/PlayerTestFixture.h"

#include "engine/base/MemoryUsageInfo.h"
#include "engine/render/image/ImageCache.h"
#include "engine/script/ScriptEngine.h"
#include "os/ui/Label.h"

#include <gmock/gmock.h>

#include <cmath>
#include <filesystem>

namespace ostrel::testing {
namespace {

TEST(PlayerTickerTest, FrameIntervalIsWholeRefreshesAndNeverZero)
{
    struct Row {
        double seconds;
        int interval;
    };
    // Intervals count refreshes of a sixtieth of a second: 0.1 s is 6 of them, while 1/120 s is
    // only half of one and is raised to 1. Zero, negative and NaN lengths end at 1 too, so the
    // link never gets an interval it cannot use.
    for (const Row& row : { Row { 1.0 / 60, 1 }, Row { 1.0 / 30, 2 }, Row { 1.0 / 20, 3 }, Row { 0.1, 6 },
             Row { 1.0 / 120, 1 }, Row { 0, 1 }, Row { -1, 1 }, Row { std::nan(""), 1 } }) {
        SCOPED_TRACE("seconds " + std::to_string(row.seconds));
        EXPECT_EQ(OstrelRenderTicker::frameIntervalForSeconds(row.seconds), row.interval);
    }
}

// Kind 1 has a string of its own; 7 stands for a kind other than 0 and 1 and gets the same answer
// as 0.
TEST(PlayerVersionTest, RuntimeVersionByKind)
{
    EXPECT_EQ(OstrelNativePlayer_ios::getRuntimeVersion(1), "24082931");
    EXPECT_EQ(OstrelNativePlayer_ios::getRuntimeVersion(0), "1.1.2");
    EXPECT_EQ(OstrelNativePlayer_ios::getRuntimeVersion(7), "1.1.2");
}

TEST(MemoryUsageInfoTest, LowStateFollowsWarningsAndResidentSize)
{
    // The reader captures this variable by reference, so changing it later changes the resident
    // size that the next check sees. 900 of 1000 is 90%.
    double used = 900;
    MemoryUsageInfo memory(1000, [&used] { return used; });
    foundation::SystemLogCapture log;
    // High use alone does not set the state: at 90% it is still not low until a warning comes.
    EXPECT_FALSE(memory.lowMemory());

    // The object is not handed the warning here; it hears it through the notification center.
    foundation::NotificationCenter::defaultCenter().post(MemoryUsageInfo::kMemoryWarningNotification);
    EXPECT_TRUE(memory.lowMemory());
    EXPECT_TRUE(log.contains("_lowMemory = true;"));
    // Resident memory above 40% of physical memory keeps the state low.
    EXPECT_TRUE(memory.lowMemory());

    // A second warning while low keeps it low for one more check even once
    // memory is back down; then the state recovers.
    used = 100;
    // Called directly this time, with use at 100 of 1000, or 10%, which is under the 40% mark.
    memory.handleMemoryWarning();
    EXPECT_TRUE(memory.lowMemory());
    // This has to be checked before the next lowMemory() call, because that call is the one that
    // ends the state and writes the line.
    EXPECT_FALSE(log.contains("_lowMemory = false;"));
    EXPECT_FALSE(memory.lowMemory());
    EXPECT_TRUE(log.contains("_lowMemory = false;"));
    EXPECT_FALSE(memory.lowMemory());
}

TEST_F(PlayerTest, StartSetsUpTheGameAndTheTickerPresentsFrames)
{
    OstrelNativePlayer_ios& player = startPlayer();
    NativeContext* context = player.getContext();
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->isStarted());
    EXPECT_EQ(FileUtils::shared().getWorkDirectory(), foundation::libraryDirectory() + "/games/");
    EXPECT_TRUE(std::filesystem::is_directory(foundation::libraryDirectory() + "/games"));
    // The stage is measured in points and in pixels: at scale 2 the 812 x 375 points are 1624 x
    // 750 pixels.
    EXPECT_EQ(stageViewWidth(), 812);
    EXPECT_EQ(stageViewPixelWidth(), 1624);
    EXPECT_EQ(stageViewPixelHeight(), 750);

    player.startMainLoop();
    EXPECT_EQ(links.validCount(), 1);
    // The manual links fire at each refresh whatever their interval, so three refreshes are three
    // frames in both the context and the sink.
    links.refresh(3);
    EXPECT_EQ(context->frameNumber(), 3u);
    EXPECT_EQ(sink.frames, 3);
    EXPECT_EQ(sink.last.width, 1624);
    EXPECT_EQ(sink.last.height, 750);

    // A new animation interval restarts the link at whole refreshes.
    player.setAnimationInterval(1.0 / 30);
    // One valid link means the old one was invalidated; two would run frames twice. The interval
    // is fixed when a link is made, so reading 2 from the newest proves that a new link was
    // created.
    EXPECT_EQ(links.validCount(), 1);
    EXPECT_EQ(links.lastInterval(), 2);
}

TEST_F(PlayerTest, ScriptFrameRateSetsTheTickerInterval)
{
    OstrelNativePlayer_ios& player = startPlayer();
    player.startMainLoop();
    ScriptEngine* engine = player.getContext()->scriptEngine();
    ASSERT_NE(engine, nullptr);
    struct Row {
        const char* fps;
        int interval;
    };
    // Rates of 0 or less change nothing; rates above the screen's run at
    // every refresh.
    for (const Row& row : { Row { "30", 2 }, Row { "0", 2 }, Row { "-30", 2 }, Row { "20", 3 }, Row { "120", 1 },
             Row { "7", 8 }, Row { "1000", 1 }, Row { "60", 1 } }) {
        SCOPED_TRACE(row.fps);
        engine->evaluate(std::string("ostrel_native.setFrameRate(") + row.fps + ")", "rate.js");
        EXPECT_EQ(player.getDirectorCaller().interval(), row.interval);
        EXPECT_EQ(links.validCount(), 1);
        EXPECT_EQ(links.lastInterval(), row.interval);
    }
}

TEST_F(PlayerTest, PauseNestsAndAResumeWithoutPauseDoesNothing)
{
    OstrelNativePlayer_ios& player = startPlayer();
    NativeContext* context = player.getContext();

    // An unmatched resume must leave the count at 0. If it fell to -1, the next pause would only
    // bring it back to 0 and the game would keep running.
    player.resume();
    EXPECT_EQ(context->pauseCount(), 0);
    EXPECT_TRUE(context->isStarted());

    // Two pauses and one resume leave a count of 1, and the context counts as started again only
    // at 0.
    player.pause();
    player.pause();
    player.resume();
    EXPECT_EQ(context->pauseCount(), 1);
    EXPECT_FALSE(context->isStarted());
    // Starting the loop does not override the pause: the link may fire, but no frame reaches the
    // sink.
    player.startMainLoop();
    links.refresh();
    EXPECT_EQ(sink.frames, 0) << "a paused game draws nothing";

    player.resume();
    EXPECT_EQ(context->pauseCount(), 0);
    EXPECT_TRUE(context->isStarted());
    // The refresh skipped during the pause is not made up for, so exactly one frame arrives.
    links.refresh();
    EXPECT_EQ(sink.frames, 1);
}

TEST_F(PlayerTest, MemoryWarningIsLoggedWhileLowAndReachesTheImageCache)
{
    OstrelNativePlayer_ios& player = startPlayer();
    player.startMainLoop();
    ImageCache* cache = player.getContext()->imageCache();
    ASSERT_NE(cache, nullptr);

    // The next frame after the warning logs it and passes the low state on to the image cache.
    foundation::NotificationCenter::defaultCenter().post(MemoryUsageInfo::kMemoryWarningNotification);
    links.refresh();
    EXPECT_TRUE(log.contains(":WARNING:getMemoryWarning"));
    EXPECT_TRUE(log.contains("_lowMemory = true;"));
    EXPECT_TRUE(cache->isLowMemory());

    // A test process is far below 40% of physical memory, so the next frame
    // finds the pressure gone.
    log.clear();
    // With the log cleared, only lines from this frame count, which shows that the warning line is
    // not repeated once the state has recovered.
    links.refresh();
    EXPECT_TRUE(log.contains("_lowMemory = false;"));
    EXPECT_FALSE(log.contains("getMemoryWarning"));
    EXPECT_FALSE(cache->isLowMemory());
}

TEST_F(PlayerTest, TickerSkipsFramesWhileTheAppIsInactive)
{
    OstrelNativePlayer_ios& player = startPlayer();
    player.startMainLoop();
    auto& center = foundation::NotificationCenter::defaultCenter();
    center.post(OstrelRenderTicker::kDidBecomeActiveNotification);
    links.refresh();
    EXPECT_EQ(player.getContext()->frameNumber(), 1u);

    // Both refreshes reach the ticker, but the frame number stays at 1; after activation it goes
    // on at 2, so skipped refreshes are not counted.
    center.post(OstrelRenderTicker::kWillResignActiveNotification);
    links.refresh(2);
    EXPECT_EQ(player.getContext()->frameNumber(), 1u);
    EXPECT_EQ(links.validCount(), 1) << "the link keeps running while frames are skipped";

    center.post(OstrelRenderTicker::kDidBecomeActiveNotification);
    links.refresh();
    EXPECT_EQ(player.getContext()->frameNumber(), 2u);
}

TEST_F(PlayerTest, ReloadMakesANewContextWithTheSameOptionsAndGLView)
{
    OstrelNativePlayer_ios& player = startPlayer();
    foundation::NotificationCenter::defaultCenter().post(OstrelRenderTicker::kDidBecomeActiveNotification);
    player.startMainLoop();
    setOption("custom.key", "kept");
    // Kept to compare after the reload, which replaces the context but must go on using this view.
    const auto glView = player.glView();
    links.refresh(2);
    EXPECT_EQ(player.getContext()->frameNumber(), 2u);

    // The request only takes effect at the next refresh. The context has to be fetched again after
    // that, since the pointer from before belongs to the old game.
    player.getContext()->requestReload("http://127.0.0.1:9/other.html");
    links.refresh();
    NativeContext* reloaded = player.getContext();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_TRUE(reloaded->isStarted());
    EXPECT_FALSE(reloaded->isReloadRequested());
    EXPECT_EQ(reloaded->frameNumber(), 0u) << "the reload runs instead of a frame";
    EXPECT_EQ(NativeContext::current(), reloaded);
    // The reload address replaces the entry option, while options set by others survive.
    EXPECT_EQ(getOptionString("Entry"), "http://127.0.0.1:9/other.html");
    EXPECT_EQ(getOptionString("custom.key"), "kept");
    EXPECT_EQ(player.glView(), glView);
    EXPECT_EQ(glView->context(), reloaded);
    EXPECT_EQ(links.validCount(), 1);

    layOut(player);
    // The sink is not reset by a reload and still holds the old game's frames, so only the
    // difference tells about the new one.
    const int framesBefore = sink.frames;
    links.refresh();
    EXPECT_EQ(reloaded->frameNumber(), 1u);
    EXPECT_EQ(sink.frames, framesBefore + 1);
}

TEST_F(PlayerTest, DestroyEndsTheGameAndTheNextInstanceIsNew)
{
    OstrelNativePlayer_ios& player = startPlayer();
    player.startMainLoop();
    player.setRuntimeInterface("hostCall", [](const std::string&) { });
    setOption("Entry", "http://127.0.0.1:9/index.html");

    // Destruction must also clear what lives outside the player: options, registered interfaces,
    // the current context, the link and the board. Anything left would leak into the next
    // instance.
    player.destroy();
    EXPECT_FALSE(OstrelNativePlayer_ios::hasInstance());
    EXPECT_EQ(NativeContext::current(), nullptr);
    EXPECT_FALSE(hasOption("Entry"));
    EXPECT_FALSE(ExternalInterface::hasInterface("hostCall"));
    EXPECT_EQ(links.validCount(), 0);
    EXPECT_EQ(DARIzuduRaz::current(), nullptr);

    // Asking for the instance creates one, with a context even before it is started. The fixture's
    // TearDown destroys it.
    OstrelNativePlayer_ios* next = OstrelNativePlayer_ios::getInstance();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->getContext(), nullptr);
}

TEST_F(PlayerTest, CleanGameCacheRemovesTheGamesFolder)
{
    const std::string games = foundation::libraryDirectory() + "/games";
    // Nested folders show that a whole tree is removed, not just an empty folder.
    std::filesystem::create_directories(games + "/http/127.0.0.1");
    OstrelNativePlayer_ios::cleanGameCache();
    EXPECT_FALSE(std::filesystem::exists(games));
    // A missing folder is no error.
    OstrelNativePlayer_ios::cleanGameCache();
}

TEST_F(PlayerTest, OnlyARotationResizesTheStage)
{
    OstrelNativePlayer_ios& player = startPlayer();
    OstrelEAGLView& view = *player.glView();
    ASSERT_EQ(stageViewWidth(), 812);

    // 700 x 375 is still wider than high, so the stage keeps its width of 812.
    view.setFrame(ui::Rect(0, 0, 700, 375));
    EXPECT_EQ(stageViewWidth(), 812) << "a change of width alone keeps the metrics";
    EXPECT_EQ(stageViewHeight(), 375);

    // Now the height exceeds the width, which counts as a rotation: the stage takes 375 x 700
    // points, and 375 x 2 = 750 pixels.
    view.setFrame(ui::Rect(0, 0, 375, 700));
    EXPECT_EQ(stageViewWidth(), 375);
    EXPECT_EQ(stageViewHeight(), 700);
    EXPECT_EQ(stageViewPixelWidth(), 750);
}

TEST_F(PlayerTest, ScriptLinesReachTheBoardInTheGameView)
{
    OstrelNativePlayer_ios& player = startPlayer();
    player.setFPSBoardEnable(true);
    DARIzuduRaz* board = DARIzuduRaz::current();
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->fpsLabel().superview(), player.rootView().get());

    ScriptEngine* engine = player.getContext()->scriptEngine();
    ASSERT_NE(engine, nullptr);
    // The board ends the line with a line break, and the second argument, 1, selects yellow for
    // it.
    engine->evaluate("ostrel_native.sendFpsLog('from script', 1)", "board.js");
    const std::string text = board->fpsLog().label().attributedText().string();
    EXPECT_EQ(text, "from script\n");
    ASSERT_FALSE(board->fpsLog().label().attributedText().runs().empty());
    EXPECT_EQ(board->fpsLog().label().attributedText().runs().front().color, ui::Color::yellowColor());

    player.setFPSBoardEnable(false);
    EXPECT_EQ(DARIzuduRaz::current(), nullptr);
    EXPECT_EQ(player.rootView()->subviews().size(), 1u) << "only the GL view is left";
}

TEST_F(PlayerTest, CutoutShortensTheContainerUnlessTheNotchIsUsed)
{
    // Portrait with a top inset of 44 and a bottom one of 34. Only the top is taken off: 812 - 44
    // = 768. The root view is created without a player, so nothing else lays it out.
    configureMainScreen(375, 812, 3, { 44, 0, 34, 0 });
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);

    std::shared_ptr<OstrelRTRootView> root = OstrelRTRootView::create();
    EXPECT_EQ(root->containerView()->frame(), ui::Rect(0, 44, 375, 768));
    // The GL view is placed in the container's coordinates, so it starts at 0 although the
    // container starts at 44.
    EXPECT_EQ(root->getGLView()->frame(), ui::Rect(0, 0, 375, 768));
    EXPECT_FALSE(CoreObject::screenFacts().hasCutout);
    EXPECT_EQ(CoreObject::screenFacts().portraitWidth, 375);
    EXPECT_EQ(CoreObject::screenFacts().portraitHeight, 812);

    root->setNotch(true);
    EXPECT_EQ(root->containerView()->frame(), ui::Rect(0, 0, 375, 812));
    EXPECT_EQ(root->getGLView()->frame(), ui::Rect(0, 0, 375, 812));
    EXPECT_TRUE(CoreObject::screenFacts().hasCutout);
    EXPECT_EQ(CoreObject::screenFacts().cutoutSize, 44);

    // A child view follows the container.
    auto child = std::make_shared<ui::View>();
    // Added while the container is 812 high, the child has to shrink to 768 with it when the notch
    // is given up.
    root->addChildView(child);
    root->setNotch(false);
    EXPECT_EQ(child->frame(), ui::Rect(0, 0, 375, 768));
}

} // namespace
} // namespace ostrel::testing
