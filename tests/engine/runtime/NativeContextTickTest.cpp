#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/render/canvas/RenderingContext.h"
#include "engine/render/gl/GLContext.h"
#include "engine/runtime/FpsBoard.h"
#include "engine/runtime/Timers.h"
#include "engine/script/ScriptHolder.h"
#include "os/foundation/FileIO.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/UserDefaults.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;

// Scripts and native steps of one tick record themselves, in the order they
// run, into the script's `order` array; the audio engine's calls land there as
// well.
class NativeContextTickTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        // No audio engine unless a test asks for one.
        MediaSystem::setAudioEngineFactory({});
        startContext(1);
        eval("var order = [];"
             "var onTickResult;"
             "ostrel_native.tickPendingReject = function() { order.push('reject'); };"
             "ostrel_native.onTick = function(now) { order.push('tick:' + typeof now); return onTickResult; };"
             "ostrel_native.onPause = function() { order.push('pause:' + arguments.length); };"
             "ostrel_native.onResume = function() { order.push('resume:' + arguments.length); };");
    }

    void addTimer()
    {
        ScriptValue function = context->scriptEngine()->evaluate("(function() { order.push('timer'); })", "timer.js");
        ASSERT_EQ(function.tag(), ScriptValueType::Raw);
        auto callback = ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(context->scriptEngine()->globalContext(), function.raw()));
        ASSERT_TRUE(callback);
        context->timers()->add(callback.get(), 0, true);
    }

    void postCompletion()
    {
        AsyncTaskSystem::postCompletion([this] { eval("order.push('completion')"); });
    }

    // The recorded order, with the audio engine's calls appended.
    std::string takeOrder()
    {
        std::string order = eval("order.join()");
        eval("order = []");
        for (const std::string& call : calls)
            order += "|" + call;
        calls.clear();
        return order;
    }
};

TEST_F(NativeContextTickTest, RunsItsStepsInOrder)
{
    addTimer();
    postCompletion();
    const uint32_t frame = context->frameNumber();
    EXPECT_TRUE(context->tick(0.016f));
    EXPECT_EQ(context->frameNumber(), frame + 1);
    EXPECT_EQ(takeOrder(), "reject,completion,tick:number,timer");
    // Completions queued by this frame's steps wait for the next frame.
    EXPECT_TRUE(context->tick(0.016f));
    EXPECT_EQ(takeOrder(), "reject,tick:number,timer");
}

TEST_F(NativeContextTickTest, FpsBoardUpdatesBeforeRejectionsAndTheFrameHook)
{
    // The board's update shows itself through the one-time game-started
    // report, whose notification is posted while the update runs.
    DARIzuduRaz::resetGameStartedForTesting();
    ExternalInterface::registerInterface(DARIzuduRaz::kGameStartedInterface, [](const std::string&) { });
    auto& center = foundation::NotificationCenter::defaultCenter();
    const foundation::ObserverToken token = center.addObserver(ExternalInterface::kNotificationName,
        [this](const foundation::Notification& notification) {
            if (notification.userInfo.value("name", "") == DARIzuduRaz::kGameStartedInterface)
                eval("order.push('board')");
        });
    // One presented frame in a second: a measured rate of 1.
    context->presentCounter().update(0, 0);
    context->presentCounter().update(1, 0);
    addTimer();
    postCompletion();
    (void)context->tick(0.016f);
    center.removeObserver(token);
    DARIzuduRaz::resetGameStartedForTesting();
    EXPECT_EQ(takeOrder(), "board,reject,completion,tick:number,timer");
}

TEST_F(NativeContextTickTest, MediaUpdatesBetweenFrameHookAndTimers)
{
    // The audio engine is made at start; record its calls into the script's
    // order so that they interleave with the other steps.
    context->stop(NativeContext::OptionsOnStop::kKeep);
    context.reset();
    MediaSystem::setAudioEngineFactory([this](NativeContext&) {
        return std::make_unique<CallbackAudioEngine>([this] { eval("order.push('media')"); });
    });
    startContext(1);
    eval("var order = []; ostrel_native.onTick = function() { order.push('tick'); };");
    addTimer();
    (void)context->tick(0.016f);
    EXPECT_EQ(eval("order.join()"), "tick,media,timer");
}

TEST_F(NativeContextTickTest, PausedContextRunsCompletionsButNoFrameHook)
{
    addTimer();
    context->pause();
    EXPECT_EQ(takeOrder(), "pause:0");
    postCompletion();
    EXPECT_TRUE(context->tick(0.016f));
    EXPECT_EQ(takeOrder(), "reject,completion");
}

// What the game's localStorage file holds under the key; "" when nothing.
std::string storedItem(const std::string& key)
{
    // Mode 1 without "wx.identification" keeps the store of the empty
    // identification.
    foundation::FileError error;
    const auto suite = foundation::readJsonObjectFile(foundation::UserDefaults::filePathForSuite("%empty"), error);
    return suite && suite->contains(key) ? suite->at(key).get<std::string>() : std::string();
}

// A frame's localStorage items reach the disk off the main thread: handed over
// when the next frame begins and written once the frame after it begins. A
// pause and the end of the game write them at once.
TEST_F(NativeContextTickTest, LocalStorageItemsReachTheDiskTwoFramesLaterOrAtPauseAndStop)
{
    context->launchGame();
    eval("ostrel_native.localStorageSetItem('frame', '1')");
    (void)context->tick(0.016f);
    (void)context->tick(0.016f);
    EXPECT_EQ(storedItem("frame"), "1");

    eval("ostrel_native.localStorageSetItem('paused', '2')");
    context->pause();
    EXPECT_EQ(storedItem("paused"), "2");
    context->resume();

    eval("ostrel_native.localStorageSetItem('stopped', '3')");
    context->stop(NativeContext::OptionsOnStop::kKeep);
    EXPECT_EQ(storedItem("stopped"), "3");
}

TEST_F(NativeContextTickTest, ReloadRequestEndsTheTickBeforeCompletions)
{
    addTimer();
    postCompletion();
    context->requestReload("");
    EXPECT_TRUE(context->tick(0.016f));
    EXPECT_EQ(takeOrder(), "reject");
}

TEST_F(NativeContextTickTest, PauseAndResumeForwardToHooksAndMedia)
{
    context->stop(NativeContext::OptionsOnStop::kKeep);
    context.reset();
    MediaSystem::setAudioEngineFactory([this](NativeContext&) { return std::make_unique<RecordingAudioEngine>(calls); });
    startContext(1);
    eval("var order = [];"
         "ostrel_native.onPause = function() { order.push('pause:' + arguments.length); };"
         "ostrel_native.onResume = function() { order.push('resume:' + arguments.length); };");
    context->pause();
    EXPECT_FALSE(context->isStarted());
    context->resume();
    EXPECT_TRUE(context->isStarted());
    EXPECT_EQ(takeOrder(), "pause:0,resume:0|media.pause|media.resume");
}

struct PresentCase {
    const char* onTickResult;
    bool newFrame;
    bool present;
};

TEST_F(NativeContextTickTest, RunningContextWithOwnerPresentsOnlyNewPictures)
{
    // A game that renders natively draws straight on the screen: the
    // renderer's WebGL context owns it and hands over no picture of a canvas,
    // so a frame is new only when something was drawn in it.
    context->stop(NativeContext::OptionsOnStop::kKeep);
    context.reset();
    startContext(2);
    eval("var onTickResult; ostrel_native.onTick = function() { return onTickResult; };"
         "ostrel_native.nrInit();");
    const RenderingContext* owner = context->screenContext()->owner();
    ASSERT_NE(owner, nullptr);
    ASSERT_EQ(owner->kind(), RenderingContextKind::kWebGL);
    ASSERT_EQ(owner->canvas(), nullptr);

    // Reach the running state with a first picture.
    context->screenContext()->setNewFrame(true);
    (void)context->tick(0.016f);
    ASSERT_EQ(context->getState(), NativeContext::kStateRunning);

    const PresentCase rows[] = {
        { "true", false, false },
        { "true", true, true },
        { "false", false, true },
        { "undefined", false, true },
    };
    for (const PresentCase& row : rows) {
        SCOPED_TRACE(std::string(row.onTickResult) + (row.newFrame ? " new frame" : " no new frame"));
        eval(std::string("onTickResult = ") + row.onTickResult);
        context->screenContext()->setNewFrame(row.newFrame);
        EXPECT_EQ(context->tick(0.016f), row.present);
    }
    EXPECT_EQ(context->screenContext()->owner(), owner);
}

TEST_F(NativeContextTickTest, BeginFrameClearsTheNewFrameFlagOnlyWhileStarted)
{
    context->screenContext()->setNewFrame(true);
    context->pause();
    context->beginFrame();
    EXPECT_TRUE(context->screenContext()->newFrame());
    context->resume();
    context->beginFrame();
    EXPECT_FALSE(context->screenContext()->newFrame());
}

TEST_F(NativeContextTickTest, HostCallsReachTheScriptInTheNextFrame)
{
    eval("ostrel_native.invokeCallback = function(text) { order.push('invoke ' + text); };");
    ExternalInterface::callScript("login", "{}");
    EXPECT_EQ(takeOrder(), "");
    (void)context->tick(0.016f);
    EXPECT_EQ(takeOrder(), R"(reject,invoke {"functionName":"login","value":"{}"},tick:number)");
}

TEST_F(NativeContextTickTest, CoreFunctionResultIsATruthValue)
{
    eval("ostrel_native.probe = function(n) { return n > 1 ? 'yes' : 0; };");
    EXPECT_TRUE(context->callCoreFunction("probe", 2));
    EXPECT_FALSE(context->callCoreFunction("probe", 1));
    EXPECT_FALSE(context->callCoreFunction("missing", 1));
    context->stop(NativeContext::OptionsOnStop::kKeep);
    // Without a core object the answer is true, so a frame still presents.
    EXPECT_TRUE(context->callCoreFunction("probe", 1));
    EXPECT_FALSE(context->callCoreMethod("probe", "x"));
}

} // namespace
} // namespace ostrel::testing
