// A host registering handlers in process talks with the WeChat-style
// environment of a real runtime in the mini-game mode: it sees the remote
// objects the game makes, answers them, and answers global events.

#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/runtime/BuiltinScripts.h"
#include "os/foundation/Clock.h"
#include "os/media/MotionSource.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;

class WAGameHostTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        ASSERT_TRUE(m_builtin.inflate());
        scripts.scripts["ostrel://native/WAGame.js"] = std::string(m_builtin.script("ostrel://native/WAGame.js"));
        for (const char* name : { "RTObjCreate", "RTObjMsg", "RTObjDestroy", "RTGlobalCallback" }) {
            ExternalInterface::registerInterface(name, [this, name = std::string(name)](const std::string& value) {
                received.push_back(name + " " + value);
            });
        }
        beforeStart();
        startContext(1);
        context->launchGame();
        ASSERT_EQ(eval("typeof wx"), "object");
    }

    std::vector<std::string> takeReceived()
    {
        drainMainQueue();
        return std::exchange(received, {});
    }

    // Runs before the runtime starts, so services made at start see what it
    // installs.
    virtual void beforeStart() {}

    std::vector<std::string> received;

private:
    BuiltinScripts m_builtin;
};

TEST_F(WAGameHostTest, HostAnswersARemoteObjectAndTheRequestEnds)
{
    eval("var order = []; wx.showToast({title: 'hi', success: function () { order.push('success'); },"
         " complete: function () { order.push('complete'); }});");
    EXPECT_THAT(takeReceived(), ElementsAre(R"(RTObjCreate {"type":"showToast","obj":1,"data":{"title":"hi"}})"));

    ExternalInterface::callScript("RTObjMsg", R"({"obj":1,"cmd":"success","data":{}})");
    (void)context->tick(0.016f);
    EXPECT_EQ(eval("order.join()"), "success,complete");
    EXPECT_THAT(takeReceived(), ElementsAre(R"(RTObjDestroy {"obj":1})"));
}

TEST_F(WAGameHostTest, GlobalEventWithAnIdComesBackWithTheListenersValues)
{
    eval("wx.onCustomEvent('ask', function (d) { return d * 2; });"
         "wx.onCustomEvent('ask', function () { throw new Error('listener fault'); });");
    ExternalInterface::callScript("RTGlobalEvent", R"({"cmd":"ask","data":21,"id":"q1"})");
    ExternalInterface::callScript("RTGlobalEvent", "{not json");
    (void)context->tick(0.016f);
    EXPECT_THAT(takeReceived(), ElementsAre(R"(RTGlobalCallback {"cmd":"ask","id":"q1","ret":[42,null]})"));
}

// A device whose accelerometer reads a fixed sample.
class TiltedSource final : public media::MotionSource {
public:
    [[nodiscard]] bool isAvailable(media::MotionSensor sensor) const override { return sensor == media::MotionSensor::kAccelerometer; }
    [[nodiscard]] bool isHeadingAvailable() const override { return false; }
    [[nodiscard]] media::MotionReading read(media::MotionSensor) override { return { true, {}, 0.5, 0, -1 }; }
    [[nodiscard]] media::HeadingReading readHeading() override { return {}; }
};

// The runtime on a manual clock with a tilted device.
class WAGameSensorTest : public WAGameHostTest {
protected:
    void beforeStart() override
    {
        // The sensors keep the source past the runtime's stop, so it outlives
        // every test.
        static TiltedSource source;
        foundation::setClock(&clock);
        media::setMotionSource(&source);
    }

    void TearDown() override
    {
        WAGameHostTest::TearDown();
        media::setMotionSource(nullptr);
        foundation::setClock(nullptr);
    }

    // Steps the clock 10 ms at a time, running what becomes due.
    void advance(std::chrono::milliseconds total)
    {
        using namespace std::chrono_literals;
        for (auto step = 0ms; step < total; step += 10ms) {
            clock.advance(10ms);
            drainMainQueue();
        }
    }

    foundation::ManualClock clock;
};

TEST_F(WAGameSensorTest, AccelerometerSamplesReachTheGameUntilItStops)
{
    using namespace std::chrono_literals;
    eval("var samples = []; wx.onAccelerometerChange(function (s) { samples.push(s.x); });"
         "wx.startAccelerometer({interval: 'game'});");
    advance(100ms);
    EXPECT_EQ(eval("samples.length > 0 && samples.every(function (x) { return x === 0.5; })"), "true");
    eval("wx.stopAccelerometer(); samples = [];");
    advance(100ms);
    EXPECT_EQ(eval("samples.length"), "0");
}

} // namespace
} // namespace ostrel::testing
