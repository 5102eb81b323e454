/*
 * Drives touches and motion readings from the native side and checks what arrives in script or in
 * the runtime's own state. In the first fixture a touch goes into the view, through the runtime's
 * touch system and out to canvas listeners, which write it to a script array that seen() empties.
 * Time and sensor readings come from a manual clock and a fake motion source, both installed
 * before the runtime starts. The second fixture uses a whole player instead, to check what going
 * to the background and pausing do to touches and sensors.
 */
#include "engine/player/PlayerTestFixture.h"
#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/input/Sensors.h"
#include "engine/input/TouchSystem.h"
#include "engine/player/OstrelEAGLView.h"
#include "engine/player/OstrelNativePlayer.h"
#include "engine/runtime/BuiltinScripts.h"
#include "os/foundation/Clock.h"
#include "os/foundation/NotificationCenter.h"
#include "os/media/MotionSource.h"
#include "os/ui/Touch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace ostrel::testing {
namespace {

// A device with an accelerometer and nothing else, so a request for another sensor finds it
// unavailable. The reading is constant; its last three numbers reach the script as x 0, y 0.5 and
// z -1.
class OneAccelerometer final : public media::MotionSource {
public:
    [[nodiscard]] bool isAvailable(media::MotionSensor sensor) const override
    {
        return sensor == media::MotionSensor::kAccelerometer;
    }
    [[nodiscard]] bool isHeadingAvailable() const override { return false; }
    [[nodiscard]] media::MotionReading read(media::MotionSensor) override { return { true, {}, 0, 0.5, -1 }; }
    [[nodiscard]] media::HeadingReading readHeading() override { return {}; }
};

// The built-in scripts in a started runtime, a game view on it with a content
// scale of 2 and touches handed to that view as the host hands them: the
// script's canvas listeners report what they receive.
class WebGameTouchRuntimeTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        // The clock and the motion source are process-wide pointers to fixture members. They are
        // set before startContext() so that the runtime never starts on the real ones.
        foundation::setClock(&m_clock);
        media::setMotionSource(&m_motion);
        NativeContext::setBuiltinScriptSource(&m_compiled);
        MediaSystem::setAudioEngineFactory({});
        startContext(0);
        context->launchGame();
        m_view = std::make_shared<OstrelEAGLView>(ui::Rect { 0, 0, 320, 480 });
        m_view->setContentScaleFactor(2);
        // Connects the view to the runtime; without this link its touches reach no listener.
        m_view->setContext(context.get());
        setViewSize(320, 480, 2);
        // note() handles both event shapes: touch events list their points in changedTouches,
        // while a click carries one position on the event itself.
        eval("var seen = [];"
             "var canvas = document.createElement('canvas');"
             "function note(e) {"
             "  var t = e.changedTouches ? e.changedTouches.map(function (p) {"
             "    return p.identifier + '@' + p.clientX + ',' + p.clientY; }).join(' ') : e.clientX + ',' + e.clientY;"
             "  seen.push(e.type + ' ' + t);"
             "}"
             "['touchstart', 'touchmove', 'touchend', 'touchcancel', 'click'].forEach(function (type) {"
             "  canvas.addEventListener(type, note); });");
    }

    void TearDown() override
    {
        // Undoes SetUp() from the outside in: the view lets go of the runtime, the runtime ends,
        // and only then are the motion source and the clock taken away, so the runtime does not
        // lose them while it is still running.
        m_view->setContext(nullptr);
        m_view.reset();
        NativeContextTest::TearDown();
        media::setMotionSource(nullptr);
        foundation::setClock(nullptr);
    }

    // A touch at (x, y) points in the view, stamped `seconds`.
    static std::shared_ptr<ui::Touch> touchAt(double x, double y, double seconds)
    {
        return std::make_shared<ui::Touch>(nullptr, ui::Point { x, y }, seconds);
    }

    // Returns the events since the last call and empties the list, so each expectation covers only
    // the steps just before it.
    std::string seen() { return eval("var s = seen.join('|'); seen = []; s"); }

    foundation::ManualClock m_clock;
    OneAccelerometer m_motion;
    std::shared_ptr<OstrelEAGLView> m_view;

private:
    BuiltinScripts m_compiled;
};

TEST_F(WebGameTouchRuntimeTest, AQuickTouchBecomesTouchstartTouchendAndClickInPoints)
{
    // The finger lifts 0.1 seconds later and about one point away, which still counts as a click,
    // placed where the finger lifted. The coordinates come out as they went in, although the view
    // has a content scale of 2.
    auto finger = touchAt(30, 40.5, 10);
    m_view->touchesBegan({ finger }, nullptr);
    finger->update(ui::TouchPhase::Ended, { 31, 41 }, 10.1);
    m_view->touchesEnded({ finger }, nullptr);
    EXPECT_EQ(seen(), "touchstart 0@30,40.5|touchend 0@31,41|click 31,41");
}

TEST_F(WebGameTouchRuntimeTest, MovesOfTwoFingersReachTheScriptWithTheirIds)
{
    auto first = touchAt(10, 10, 1);
    auto second = touchAt(100, 200, 1);
    m_view->touchesBegan({ first, second }, nullptr);
    first->update(ui::TouchPhase::Moved, { 12, 14 }, 1.2);
    second->update(ui::TouchPhase::Moved, { 90, 210 }, 1.2);
    m_view->touchesMoved({ first, second }, nullptr);
    first->update(ui::TouchPhase::Ended, { 12, 14 }, 2);
    m_view->touchesEnded({ first }, nullptr);
    // Two fingers going down give two touchstart events, but their move is one touchmove that
    // lists both. The first finger's touchend brings no click here, unlike the quick touch above.
    EXPECT_EQ(seen(), "touchstart 0@10,10|touchstart 1@100,200|touchmove 0@12,14 1@90,210|touchend 0@12,14");

    // The app leaves the foreground: the finger still down is cancelled.
    context->touchSystem()->cancelAllTouches();
    EXPECT_EQ(seen(), "touchcancel 1@90,210");
}

TEST_F(WebGameTouchRuntimeTest, TouchesWithoutARuntimeGoNowhere)
{
    // Only the view is detached. The runtime still runs, so seen() can confirm that no event
    // arrived.
    m_view->setContext(nullptr);
    m_view->touchesBegan({ touchAt(1, 1, 0) }, nullptr);
    EXPECT_EQ(seen(), "");
}

TEST_F(WebGameTouchRuntimeTest, AStartedSensorReachesTheGlobalEventHook)
{
    eval("var sensed = []; window.RTGlobalEvent = function (v) { sensed.push(typeof v === 'string' ? v : JSON.stringify(v)); };"
         "ostrel_native.startSensor(1, 1); ostrel_native.startSensor(3, 1);");
    // Four drains bring only two events, so delivery follows the clock and not the number of
    // drains.
    for (int i = 0; i < 4; ++i) {
        m_clock.advance(10ms);
        drainMainQueue();
    }
    EXPECT_EQ(eval("sensed.length"), "2");
    // The text has a space after the first colon and prints 0.0, which JSON.stringify would not
    // do, so the hook was handed a ready string and not an object.
    EXPECT_EQ(eval("sensed[0]"), R"({"cmd": "AccelerometerChange","data":{"x":0.0,"y":0.5,"z":-1.0}})");
    eval("ostrel_native.stopSensor(1); sensed = [];");
    // Far longer than the 40 ms that brought two events above, so a sensor still running would
    // show up.
    m_clock.advance(100ms);
    drainMainQueue();
    EXPECT_EQ(eval("sensed.length"), "0");
}

// The player's side: entering the background cancels the touches that are
// down, and a pause stops the sensors without forgetting them.
class PlayerTouchTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        // The tests call startPlayer() themselves, so the source is in place before any player
        // exists. TearDown() keeps the matching order and removes it after the player has gone.
        media::setMotionSource(&m_motion);
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        media::setMotionSource(nullptr);
    }

    OneAccelerometer m_motion;
};

TEST_F(PlayerTouchTest, EnteringTheBackgroundCancelsTheTouchesThatAreDown)
{
    OstrelNativePlayer_ios& player = startPlayer();
    NativeContext* runtime = player.getContext();
    ASSERT_NE(runtime, nullptr);
    ASSERT_NE(runtime->touchSystem(), nullptr);
    auto finger = std::make_shared<ui::Touch>(nullptr, ui::Point { 5, 5 }, 0);
    player.glView()->touchesBegan({ finger }, nullptr);
    EXPECT_EQ(runtime->touchSystem()->activeCount(), 1);
    foundation::NotificationCenter::defaultCenter().post(OstrelNativePlayer_ios::kDidEnterBackgroundNotification);
    // Lets work queued on the main run loop by the notification finish before the count is read.
    drainMainRunLoop();
    EXPECT_EQ(runtime->touchSystem()->activeCount(), 0);
}

TEST_F(PlayerTouchTest, PauseStopsTheSensorsAndResumeRestartsThem)
{
    OstrelNativePlayer_ios& player = startPlayer();
    Sensors* sensors = player.getContext() ? player.getContext()->sensors() : nullptr;
    ASSERT_NE(sensors, nullptr);
    sensors->start(Sensors::kAccelerometer, 1);
    // The counts below rely on starting from zero: two pauses raise it to 2, the first resume
    // leaves 1 and the sensor stays off, the second reaches 0 and it delivers again. start() is
    // called only once, so the resume brings back the earlier request.
    ASSERT_EQ(player.getContext()->pauseCount(), 0);
    player.pause();
    player.pause();
    EXPECT_FALSE(sensors->isDelivering(Sensors::kAccelerometer));
    player.resume();
    EXPECT_FALSE(sensors->isDelivering(Sensors::kAccelerometer)) << "nested pauses need as many resumes";
    player.resume();
    EXPECT_TRUE(sensors->isDelivering(Sensors::kAccelerometer));
}

} // namespace
} // namespace ostrel::testing
