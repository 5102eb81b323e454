#pragma once

#include <string>

namespace media {

// The device's motion sensors as the engine reads them. Linux machines have
// none, so the default source reports every sensor unavailable; tests and
// headless runs install a source of their own with setMotionSource.
// kUserAcceleration is the device's acceleration with gravity taken out, as
// the device-motion service computes it; a source offers it as a sensor of
// its own, with its own availability.
enum class MotionSensor { kAccelerometer, kMagnetometer, kDeviceMotion, kGyroscope, kUserAcceleration };

// One reading of a motion sensor, or the error that replaced it. The meaning
// of x, y and z depends on the sensor: acceleration in g (accelerometer),
// attitude yaw, pitch and roll in radians (device motion), rotation rate in
// radians per second (gyroscope), acceleration in g with gravity removed
// (user acceleration).
struct MotionReading {
    bool ok = true;
    // Set when ok is false: a readable description of the failure.
    std::string error;
    double x = 0;
    double y = 0;
    double z = 0;
};

// A compass heading in degrees; a true heading of 0 or less means unknown.
struct HeadingReading {
    double trueHeading = 0;
    double magneticHeading = 0;
    double accuracy = 0;
};

// Thread: main thread; read at each sensor's update interval.
class MotionSource {
public:
    virtual ~MotionSource() = default;
    [[nodiscard]] virtual bool isAvailable(MotionSensor sensor) const = 0;
    // Whether compass headings can be delivered (a magnetometer alone is not
    // enough: the heading also needs the location service).
    [[nodiscard]] virtual bool isHeadingAvailable() const = 0;
    // The current reading of an available sensor other than the magnetometer.
    [[nodiscard]] virtual MotionReading read(MotionSensor sensor) = 0;
    [[nodiscard]] virtual HeadingReading readHeading() = 0;
};

// A source without sensors: nothing is available and nothing is read.
class MotionSourceNull final : public MotionSource {
public:
    [[nodiscard]] bool isAvailable(MotionSensor) const override { return false; }
    [[nodiscard]] bool isHeadingAvailable() const override { return false; }
    [[nodiscard]] MotionReading read(MotionSensor) override { return { false, "no motion sensor", 0, 0, 0 }; }
    [[nodiscard]] HeadingReading readHeading() override { return {}; }
};

// A source whose only sensor is the user acceleration, fed one sample at a
// time: the next read returns the sample handed in last and then reads zero
// again, as a still device does after a shake. The hosts install it so that a
// drive script can shake the device.
class MotionSourceScripted final : public MotionSource {
public:
    [[nodiscard]] bool isAvailable(MotionSensor sensor) const override
    {
        return sensor == MotionSensor::kUserAcceleration;
    }
    [[nodiscard]] bool isHeadingAvailable() const override { return false; }
    [[nodiscard]] MotionReading read(MotionSensor sensor) override;
    [[nodiscard]] HeadingReading readHeading() override { return {}; }

    // The sample the next read of the user acceleration returns.
    void pushUserAcceleration(double x, double y, double z);

private:
    MotionReading m_pending;
};

// The process-wide source: the null one unless another is installed.
MotionSource& motionSource();
// Installs a source (not owned; it must outlive its use); nullptr restores the
// null one. Sensors already started keep the source they were made with.
void setMotionSource(MotionSource* source);

} // namespace media
