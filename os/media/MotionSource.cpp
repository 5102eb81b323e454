/*
 * Routes motion reads to the installed source or a null fallback, and replays scripted samples.
 */
#include "os/media/MotionSource.h"

#include <utility>

namespace media {

namespace {

MotionSourceNull g_nullSource;
MotionSource* g_source = nullptr;

} // namespace

MotionSource& motionSource()
{
    return g_source ? *g_source : g_nullSource;
}

MotionReading MotionSourceScripted::read(MotionSensor sensor)
{
    if (sensor != MotionSensor::kUserAcceleration)
        return { false, "no motion sensor", 0, 0, 0 };
    // Leaves an ok reading of zeros behind, so each sample is returned once; an unread one is
    // overwritten.
    return std::exchange(m_pending, MotionReading {});
}

void MotionSourceScripted::pushUserAcceleration(double x, double y, double z)
{
    m_pending = { true, {}, x, y, z };
}

void setMotionSource(MotionSource* source)
{
    g_source = source;
}

} // namespace media
