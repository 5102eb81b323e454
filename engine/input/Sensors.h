#pragma once

#include "os/media/MotionSource.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace foundation {
class Timer;
}

namespace ostrel {

// The game's four motion sensors, started and stopped by number from the
// script ("startSensor", "stopSensor"). Readings reach the script as runtime
// global events: "AccelerometerChange" {x, y, z} in g, "CompassChange"
// {direction, accuracy} in degrees, "DeviceMotionChange" {alpha, beta, gamma}
// in degrees and "GyroscopeChange" {x, y, z} in radians per second. Each
// running sensor reads the motion source on a main run loop timer at its
// update interval. A runtime pause stops delivery but remembers which sensors
// are wanted; resume restarts them at their last intervals.
//
// Thread: main thread only.
class Sensors {
public:
    enum SensorNumber : int {
        kAccelerometer = 1,
        kCompass = 2,
        kDeviceMotion = 3,
        kGyroscope = 4,
    };

    // Sends one global event (command, JSON data) to the script.
    using EventSink = std::function<void(std::string_view command, std::string_view data)>;

    // The update interval for a mode: 1 → 0.02 s, 2 → 0.06 s, others 0.2 s.
    [[nodiscard]] static std::chrono::nanoseconds intervalForMode(int mode);

    // `source` is not owned and must outlive the sensors.
    Sensors(media::MotionSource& source, EventSink sink);
    // Pauses, forgets the wanted sensors and drops the timers.
    ~Sensors();
    Sensors(const Sensors&) = delete;
    Sensors& operator=(const Sensors&) = delete;

    // Starts a sensor at the interval of `mode`; an unavailable sensor or an
    // unknown number does nothing. Starting a running sensor only changes its
    // interval.
    void start(int sensor, int mode);
    // Stops a sensor and forgets it; unknown numbers do nothing.
    void stop(int sensor);
    // Stops every sensor's delivery; the wanted sensors stay wanted.
    void pause();
    // Restarts every wanted sensor (accelerometer, compass, device motion,
    // gyroscope, in that order).
    void resume();

    // Whether the script wants the sensor and it has not failed.
    [[nodiscard]] bool isWanted(int sensor) const;
    // Whether readings of the sensor are being delivered now.
    [[nodiscard]] bool isDelivering(int sensor) const;

private:
    // One sensor's updates: the motion manager side of a sensor.
    struct Updates {
        media::MotionSensor kind {};
        const char* startName = "";
        bool registered = false;
        bool wanted = false;
        std::chrono::nanoseconds interval {};
        std::shared_ptr<foundation::Timer> timer;
    };
    // The compass: heading updates through the location side.
    struct Compass {
        bool running = false;
        bool wanted = false;
        bool active = false;
        std::chrono::nanoseconds interval {};
        bool hasLast = false;
        double lastDirection = 0;
        std::shared_ptr<foundation::Timer> timer;
    };

    Updates* updatesFor(int sensor);
    [[nodiscard]] const Updates* updatesFor(int sensor) const;
    void startUpdates(Updates& updates);
    void stopUpdates(Updates& updates);
    void setInterval(Updates& updates, std::chrono::nanoseconds interval);
    void deliver(Updates& updates);
    [[nodiscard]] bool startCompass();
    void stopCompass();
    void deliverHeading();

    media::MotionSource& m_source;
    EventSink m_sink;
    Updates m_accelerometer;
    Updates m_deviceMotion;
    Updates m_gyroscope;
    Compass m_compass;
};

} // namespace ostrel
