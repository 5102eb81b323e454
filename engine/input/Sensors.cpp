/*
 * Polls motion sensors and the compass with repeating timers on the main run loop and passes the
 * readings to the sink as an event name with a JSON object. Accelerometer, device motion and
 * gyroscope share one kind of record and one path through startUpdates and deliver; the compass
 * has its own state and drops small changes. A wanted flag remembers what the script asked for:
 * pause stops the timers but leaves it set, and resume restarts from it.
 */
#include "engine/input/Sensors.h"

#include "engine/base/Log.h"
#include "os/foundation/RunLoop.h"

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <utility>

namespace ostrel {

namespace {

constexpr double kRadiansToDegrees = 180.0 / std::numbers::pi;
// Heading changes smaller than this are not reported.
constexpr double kHeadingFilterDegrees = 1;

// A JSON object of named doubles, in the given order. Values that JSON cannot
// hold (NaN, infinities) are written as 0.
std::string payload(std::initializer_list<std::pair<const char*, double>> members)
{
    // The result looks like {"x":0.5,"y":0.0,"z":-1.0}. The writer refuses NaN and infinities by
    // default, which would leave a name without a value, hence the replacement by 0.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [name, value] : members) {
        writer.Key(name);
        writer.Double(std::isfinite(value) ? value : 0.0);
    }
    writer.EndObject();
    return buffer.GetString();
}

const char* eventName(media::MotionSensor kind)
{
    switch (kind) {
    case media::MotionSensor::kAccelerometer:
        return "AccelerometerChange";
    case media::MotionSensor::kDeviceMotion:
        return "DeviceMotionChange";
    case media::MotionSensor::kGyroscope:
        return "GyroscopeChange";
    case media::MotionSensor::kMagnetometer:
    case media::MotionSensor::kUserAcceleration:
        break;
    }
    // The magnetometer leaves the switch to reach this name, under which deliverHeading sends its
    // readings.
    return "CompassChange";
}

} // namespace

std::chrono::nanoseconds Sensors::intervalForMode(int mode)
{
    using std::chrono::milliseconds;
    // Mode 1 gives 50 readings a second, mode 2 about 17, and any other value, 0 included, gives
    // 5.
    switch (mode) {
    case 1:
        return milliseconds(20);
    case 2:
        return milliseconds(60);
    default:
        return milliseconds(200);
    }
}

Sensors::Sensors(media::MotionSource& source, EventSink sink)
    : m_source(source)
    , m_sink(std::move(sink))
{
    m_accelerometer.kind = media::MotionSensor::kAccelerometer;
    m_accelerometer.startName = "startAccelerometer";
    m_deviceMotion.kind = media::MotionSensor::kDeviceMotion;
    m_deviceMotion.startName = "startDeviceMotion";
    m_gyroscope.kind = media::MotionSensor::kGyroscope;
    m_gyroscope.startName = "startGyroscope";
    const auto initial = intervalForMode(0);
    m_accelerometer.interval = m_deviceMotion.interval = m_gyroscope.interval = m_compass.interval = initial;
}

Sensors::~Sensors()
{
    // Stops the timers first, because their callbacks hold a plain pointer to this object.
    pause();
    m_accelerometer.wanted = m_deviceMotion.wanted = m_gyroscope.wanted = false;
    m_compass.wanted = false;
}

Sensors::Updates* Sensors::updatesFor(int sensor)
{
    switch (sensor) {
    case kAccelerometer:
        return &m_accelerometer;
    case kDeviceMotion:
        return &m_deviceMotion;
    case kGyroscope:
        return &m_gyroscope;
    default:
        // The compass and unknown numbers have no such record, so callers handle the compass
        // beforehand and must check for null.
        return nullptr;
    }
}

const Sensors::Updates* Sensors::updatesFor(int sensor) const
{
    return const_cast<Sensors*>(this)->updatesFor(sensor);
}

void Sensors::start(int sensor, int mode)
{
    const auto interval = intervalForMode(mode);
    if (sensor == kCompass) {
        if (!m_source.isAvailable(media::MotionSensor::kMagnetometer))
            return;
        // Heading updates already running pick the new interval up at once.
        if (m_compass.active && m_compass.interval != interval)
            stopCompass();
        m_compass.interval = interval;
        // Set after stopCompass, which clears the running flag.
        m_compass.running = true;
        m_compass.wanted = true;
        // Without heading support the flags stay set but nothing arrives.
        (void)startCompass();
        return;
    }
    Updates* updates = updatesFor(sensor);
    if (!updates || !m_source.isAvailable(updates->kind))
        return;
    // On a running sensor this replaces the timer, for example 200 ms by 20 ms for mode 1, and
    // startUpdates then finds a timer and adds none. On a stopped one it only stores the interval
    // that startUpdates uses.
    setInterval(*updates, interval);
    startUpdates(*updates);
}

void Sensors::stop(int sensor)
{
    if (sensor == kCompass) {
        if (m_compass.running)
            stopCompass();
        m_compass.wanted = false;
        return;
    }
    Updates* updates = updatesFor(sensor);
    if (!updates)
        return;
    stopUpdates(*updates);
    // Clearing the flag is what sets stop apart from pause: resume skips this sensor until it is
    // started again.
    updates->wanted = false;
}

void Sensors::pause()
{
    stopUpdates(m_accelerometer);
    if (m_compass.running)
        stopCompass();
    stopUpdates(m_deviceMotion);
    stopUpdates(m_gyroscope);
}

void Sensors::resume()
{
    // A sensor still running keeps its timer, as startUpdates creates none when one exists.
    if (m_accelerometer.wanted)
        startUpdates(m_accelerometer);
    if (m_compass.wanted) {
        m_compass.running = true;
        (void)startCompass();
    }
    if (m_deviceMotion.wanted)
        startUpdates(m_deviceMotion);
    if (m_gyroscope.wanted)
        startUpdates(m_gyroscope);
}

bool Sensors::isWanted(int sensor) const
{
    if (sensor == kCompass)
        return m_compass.wanted;
    const Updates* updates = updatesFor(sensor);
    return updates && updates->wanted;
}

bool Sensors::isDelivering(int sensor) const
{
    if (sensor == kCompass)
        return m_compass.active;
    const Updates* updates = updatesFor(sensor);
    // Tells whether a timer is running, so a paused sensor is wanted but not delivering.
    return updates && updates->timer;
}

void Sensors::startUpdates(Updates& updates)
{
    updates.registered = true;
    // Recorded before the availability check, so a sensor that is unavailable at this moment stays
    // wanted and the next resume tries it again.
    updates.wanted = true;
    if (!m_source.isAvailable(updates.kind) || updates.timer)
        return;
    Updates* target = &updates;
    updates.timer = foundation::RunLoop::main().scheduleTimer(updates.interval, foundation::TimerRepeat::Repeating,
        [this, target](foundation::Timer&) { deliver(*target); });
}

void Sensors::stopUpdates(Updates& updates)
{
    if (!updates.registered || !updates.timer)
        return;
    // The wanted flag is left alone here, as pause and setInterval need it; stop and a failed
    // reading clear it themselves.
    updates.timer->invalidate();
    updates.timer.reset();
}

void Sensors::setInterval(Updates& updates, std::chrono::nanoseconds interval)
{
    if (updates.interval == interval)
        return;
    updates.interval = interval;
    // A running sensor picks the new interval up at once.
    if (updates.timer) {
        stopUpdates(updates);
        startUpdates(updates);
    }
}

void Sensors::deliver(Updates& updates)
{
    const media::MotionReading reading = m_source.read(updates.kind);
    if (!reading.ok) {
        // A failing sensor stays off until the script starts it again.
        stopUpdates(updates);
        // Must follow the stop, or the next resume would start the failing sensor again.
        updates.wanted = false;
        logMessage(kLogError, "OstrelNative, %s %s", updates.startName, reading.error.c_str());
        return;
    }
    std::string data;
    if (updates.kind == media::MotionSensor::kDeviceMotion) {
        // Device motion arrives in radians and leaves in degrees: a reading of pi / 2 in x becomes
        // an alpha of 90. The other sensors pass their values through unscaled.
        data = payload({ { "alpha", reading.x * kRadiansToDegrees }, { "beta", reading.y * kRadiansToDegrees },
            { "gamma", reading.z * kRadiansToDegrees } });
    } else {
        data = payload({ { "x", reading.x }, { "y", reading.y }, { "z", reading.z } });
    }
    if (m_sink)
        m_sink(eventName(updates.kind), data);
}

bool Sensors::startCompass()
{
    if (!m_source.isHeadingAvailable())
        return false;
    if (!m_compass.active) {
        m_compass.active = true;
        // Forgets the previous direction, so the first heading after a start is reported however
        // small the change.
        m_compass.hasLast = false;
        m_compass.timer = foundation::RunLoop::main().scheduleTimer(m_compass.interval,
            foundation::TimerRepeat::Repeating, [this](foundation::Timer&) { deliverHeading(); });
    }
    return true;
}

void Sensors::stopCompass()
{
    // The timer is invalidated whatever the source says now: a timer left on
    // the run loop would call back into sensors that may be gone.
    if (m_compass.timer)
        m_compass.timer->invalidate();
    m_compass.timer.reset();
    m_compass.active = false;
    m_compass.running = false;
}

void Sensors::deliverHeading()
{
    const media::HeadingReading heading = m_source.readHeading();
    const double direction = heading.trueHeading > 0 ? heading.trueHeading : heading.magneticHeading;
    if (m_compass.hasLast) {
        // The remainder takes the short way round the circle: from 359.5 to 0.3 the change is 0.8,
        // not 359.2, and is not reported.
        const double change = std::fabs(std::remainder(direction - m_compass.lastDirection, 360.0));
        if (change < kHeadingFilterDegrees)
            return;
    }
    m_compass.hasLast = true;
    // Only a reported direction is kept, so slow turns add up: after 10.0 a reading of 10.6 is
    // dropped, but 11.1 is 1.1 away and goes out.
    m_compass.lastDirection = direction;
    if (m_sink)
        m_sink(eventName(media::MotionSensor::kMagnetometer),
            payload({ { "direction", direction }, { "accuracy", heading.accuracy } }));
}

} // namespace ostrel
