/*
 * Runs Sensors on a fake motion source and a manual clock, and records every event it sends along
 * with the time. A test starts sensors by number (1 accelerometer, 2 compass, 3 device motion, 4
 * gyroscope), steps the clock through advance, which also runs the main run loop, and then
 * inspects the recorded events. Nothing waits for real time, so event counts and gaps are exact.
 */
#include "engine/input/Sensors.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/media/MotionSource.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace ostrel {
namespace {

// A motion source with settable sensors and readings.
class FakeMotionSource final : public media::MotionSource {
public:
    // Only the presence of the key counts, not its bool, so a test must erase a sensor to make it
    // unavailable.
    [[nodiscard]] bool isAvailable(media::MotionSensor sensor) const override { return available.count(sensor) > 0; }
    [[nodiscard]] bool isHeadingAvailable() const override { return headingAvailable; }
    [[nodiscard]] media::MotionReading read(media::MotionSensor sensor) override { return readings[sensor]; }
    [[nodiscard]] media::HeadingReading readHeading() override { return heading; }

    std::map<media::MotionSensor, bool> available;
    bool headingAvailable = false;
    std::map<media::MotionSensor, media::MotionReading> readings;
    media::HeadingReading heading;
};

// Holds copies of the text, because the callback receives string views that need not outlive the
// call.
struct Event {
    std::string command;
    std::string data;
    std::chrono::steady_clock::time_point at;
};

class SensorsTest : public ::testing::Test {
protected:
    SensorsTest()
    {
        // The manual clock goes in before Sensors is created, so that no timing starts on the real
        // clock.
        foundation::setClock(&m_clock);
        using media::MotionSensor;
        for (MotionSensor sensor : { MotionSensor::kAccelerometer, MotionSensor::kMagnetometer,
                 MotionSensor::kDeviceMotion, MotionSensor::kGyroscope })
            m_source.available[sensor] = true;
        m_source.headingAvailable = true;
        // Values such as 0.25 and -0.5 are exact in binary, so the payloads can be compared as
        // text.
        m_source.readings[MotionSensor::kAccelerometer] = { true, {}, 0.25, -0.5, -1 };
        m_source.readings[MotionSensor::kGyroscope] = { true, {}, 0.5, 0, 2 };
        // The reading is in radians: pi / 2 is expected as an alpha of 90.0 in the payload.
        m_source.readings[MotionSensor::kDeviceMotion] = { true, {}, std::numbers::pi / 2, 0, 0 };
        // The order is true heading, magnetic heading, accuracy. The first two differ so that a
        // test can tell which one was sent.
        m_source.heading = { 90, 80, 5 };
        m_sensors = std::make_unique<Sensors>(m_source, [this](std::string_view command, std::string_view data) {
            m_events.push_back({ std::string(command), std::string(data), m_clock.now() });
        });
    }
    ~SensorsTest() override
    {
        // Sensors goes first because its callback writes to m_events. The drain then runs what is
        // still queued while the manual clock is in place, and the clock is unset last, before
        // m_clock itself is destroyed.
        m_sensors.reset();
        drain();
        foundation::setClock(nullptr);
    }

    static void drain()
    {
        // The zero timeout means no waiting. Looping until runOnce returns false also runs work
        // that was queued by other work.
        while (foundation::RunLoop::main().runOnce(0ms)) { }
    }
    // Steps the clock 10 ms at a time, running what becomes due.
    void advance(std::chrono::milliseconds total)
    {
        // The intervals of 20, 60 and 200 ms are multiples of the 10 ms step, so ticks fall
        // exactly on a step. A total that is not a multiple is rounded up: 25 ms moves the clock
        // by 30.
        for (auto passed = 0ms; passed < total; passed += 10ms) {
            m_clock.advance(10ms);
            drain();
        }
    }
    std::vector<Event> take()
    {
        std::vector<Event> events;
        // The swap leaves m_events empty, so the next check sees only later events.
        events.swap(m_events);
        return events;
    }
    size_t count(const std::string& command) const
    {
        size_t n = 0;
        for (const Event& event : m_events)
            n += event.command == command;
        return n;
    }

    foundation::ManualClock m_clock;
    FakeMotionSource m_source;
    std::vector<Event> m_events;
    std::unique_ptr<Sensors> m_sensors;
};

TEST(SensorsIntervalTest, ModesPickTheirIntervals)
{
    // Modes other than 1 and 2, negative ones included, get the 200 ms interval.
    const struct {
        int mode;
        std::chrono::nanoseconds interval;
    } rows[] = { { 1, 20ms }, { 2, 60ms }, { 0, 200ms }, { 3, 200ms }, { -1, 200ms } };
    for (const auto& row : rows)
        EXPECT_EQ(Sensors::intervalForMode(row.mode), row.interval) << "mode " << row.mode;
}

TEST_F(SensorsTest, EachSensorSendsItsEventAndPayloadAtItsInterval)
{
    struct Row {
        int sensor;
        int mode;
        const char* command;
        const char* data;
        size_t perSecond;
    };
    // The counts are whole intervals in 1000 ms: 1000 / 20 = 50, 1000 / 60 = 16 (the 17th would be
    // due at 1020) and 1000 / 200 = 5. They also show that the first event comes one interval
    // after the start, not at once.
    const Row rows[] = {
        { 1, 1, "AccelerometerChange", R"({"x":0.25,"y":-0.5,"z":-1.0})", 50 },
        { 4, 2, "GyroscopeChange", R"({"x":0.5,"y":0.0,"z":2.0})", 16 },
        { 3, 7, "DeviceMotionChange", R"({"alpha":90.0,"beta":0.0,"gamma":0.0})", 5 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        m_sensors->start(row.sensor, row.mode);
        advance(1000ms);
        const std::vector<Event> events = take();
        m_sensors->stop(row.sensor);
        // This must be an ASSERT, since the lines below index the first two events.
        ASSERT_EQ(events.size(), row.perSecond);
        EXPECT_EQ(events.front().command, row.command);
        EXPECT_EQ(events.front().data, row.data);
        const auto gap = events[1].at - events[0].at;
        EXPECT_EQ(gap, Sensors::intervalForMode(row.mode));
        advance(500ms);
        EXPECT_TRUE(take().empty()) << "still sending after stop";
    }
}

TEST_F(SensorsTest, StartingARunningSensorOnlyChangesItsInterval)
{
    m_sensors->start(1, 1);
    advance(100ms);
    EXPECT_EQ(take().size(), 5u);
    m_sensors->start(1, 2);
    advance(600ms);
    // 600 / 60 = 10 events. Had the first 20 ms timer stayed alive, it would have added 30 more.
    EXPECT_EQ(take().size(), 10u);
}

TEST_F(SensorsTest, CompassSendsTheTrueHeadingElseTheMagneticOneWhenItChanges)
{
    m_sensors->start(2, 2);
    // At 60 ms, the heading is read three times in 200 ms, at 60, 120 and 180, yet only the first
    // reading is sent.
    advance(200ms);
    std::vector<Event> events = take();
    // An unchanged heading is filtered out after the first reading.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].command, "CompassChange");
    EXPECT_EQ(events[0].data, R"({"direction":90.0,"accuracy":5.0})");

    // With a true heading of 0 the magnetic one is used. The move from 90 to 80.5 is sent, but the
    // next one, from 80.5 to 81, is too small and is filtered out.
    m_source.heading = { 0, 80.5, 3 };
    advance(60ms);
    m_source.heading = { 0, 81, 3 };
    advance(60ms);
    events = take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, R"({"direction":80.5,"accuracy":3.0})");
}

TEST_F(SensorsTest, StoppingTheCompassEndsItsUpdatesEvenIfHeadingSupportWentAway)
{
    m_sensors->start(2, 1);
    // Support vanishes between start and stop, so stop must not depend on the source still
    // reporting it.
    m_source.headingAvailable = false;
    m_sensors->stop(2);
    // A new heading is set because an unchanged one would be filtered out, and the silence would
    // then prove nothing.
    m_source.heading = { 200, 0, 1 };
    take();
    advance(100ms);
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(m_sensors->isDelivering(2));
}

TEST_F(SensorsTest, CompassWithoutHeadingSupportIsWantedButSilent)
{
    m_source.headingAvailable = false;
    m_sensors->start(2, 1);
    advance(200ms);
    // The compass stays wanted without support, unlike the other sensors: a missing gyroscope is
    // not even recorded as wanted.
    EXPECT_TRUE(m_sensors->isWanted(2));
    EXPECT_TRUE(m_events.empty());
}

TEST_F(SensorsTest, UnavailableSensorsAndUnknownNumbersDoNothing)
{
    m_source.available.erase(media::MotionSensor::kGyroscope);
    m_sensors->start(4, 1);
    m_sensors->start(5, 1);
    m_sensors->start(0, 1);
    m_sensors->stop(5);
    advance(200ms);
    EXPECT_TRUE(m_events.empty());
    EXPECT_FALSE(m_sensors->isWanted(4));
}

TEST_F(SensorsTest, PauseKeepsWhatIsWantedAndResumeRestartsOnlyThat)
{
    m_sensors->start(1, 1);
    m_sensors->start(4, 1);
    m_sensors->start(2, 1);
    // Stopped before the pause, so a resume that restarted everything ever started would show up
    // as gyroscope events.
    m_sensors->stop(4);
    m_sensors->pause();
    advance(200ms);
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(m_sensors->isWanted(1));
    EXPECT_FALSE(m_sensors->isDelivering(1));
    EXPECT_FALSE(m_sensors->isDelivering(2));

    m_sensors->resume();
    advance(100ms);
    // 100 / 20 = 5 readings each, but the compass heading never changes, so only its first one is
    // sent.
    EXPECT_EQ(count("AccelerometerChange"), 5u);
    EXPECT_EQ(count("CompassChange"), 1u);
    EXPECT_EQ(count("GyroscopeChange"), 0u);
}

TEST_F(SensorsTest, AFailingSensorStopsForGoodUntilStartedAgain)
{
    m_source.readings[media::MotionSensor::kAccelerometer] = { false, "sensor failed", 0, 0, 0 };
    m_sensors->start(1, 1);
    advance(100ms);
    EXPECT_TRUE(m_events.empty());
    // A failed reading clears the wanted state too, whereas a pause keeps it. That is why the
    // resume below finds nothing to restart.
    EXPECT_FALSE(m_sensors->isWanted(1));
    EXPECT_FALSE(m_sensors->isDelivering(1));
    // A resume does not bring it back.
    m_sensors->pause();
    m_sensors->resume();
    EXPECT_FALSE(m_sensors->isDelivering(1));

    m_source.readings[media::MotionSensor::kAccelerometer] = { true, {}, 1, 2, 3 };
    m_sensors->start(1, 1);
    // One 20 ms interval after the new start gives exactly one event.
    advance(20ms);
    EXPECT_EQ(count("AccelerometerChange"), 1u);
}

TEST_F(SensorsTest, DestructionStopsDelivery)
{
    m_sensors->start(1, 1);
    m_sensors->start(2, 1);
    // The fixture's destructor resets the pointer again, which does nothing once it is null.
    m_sensors.reset();
    advance(100ms);
    EXPECT_TRUE(m_events.empty());
}

TEST(MotionSourceTest, TheDefaultSourceHasNoSensorsAndCanBeReplaced)
{
    EXPECT_FALSE(media::motionSource().isAvailable(media::MotionSensor::kAccelerometer));
    EXPECT_FALSE(media::motionSource().isHeadingAvailable());
    FakeMotionSource fake;
    media::setMotionSource(&fake);
    EXPECT_EQ(&media::motionSource(), &fake);
    // Null brings the default source back. It must be set before the local fake is destroyed, or
    // the global source would point to a dead object.
    media::setMotionSource(nullptr);
    EXPECT_NE(&media::motionSource(), &fake);
}

} // namespace
} // namespace ostrel
