/*
 * Polls the acceleration sensor from a repeating main-loop timer and fires a one-shot handler on
 * the first strong sample. The timer pointer doubles as the running flag, so each shake needs a
 * new start call.
 */
#include "platform/usercenter/HVMotionManager.h"

#include "os/media/MotionSource.h"

#include <chrono>
#include <cmath>

HVMotionManager& HVMotionManager::defaultManager()
{
    static HVMotionManager manager;
    return manager;
}

void HVMotionManager::startMotionUpdatesWithHandler(std::function<void()> handler)
{
    if (m_timer || !media::motionSource().isAvailable(media::MotionSensor::kUserAcceleration))
        return;
    m_handler = std::move(handler);
    const auto interval = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(kUpdateInterval));
    m_timer = foundation::RunLoop::main().scheduleTimer(
        interval, foundation::TimerRepeat::Repeating, [this](foundation::Timer&) { readSample(); });
}

void HVMotionManager::stopMotion()
{
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_handler = nullptr;
}

void HVMotionManager::readSample()
{
    // A failed read carries zeros and so never counts as a shake.
    const media::MotionReading sample = media::motionSource().read(media::MotionSensor::kUserAcceleration);
    if (!sample.ok)
        return;
    // NaN and infinity are ignored; -1.2 on one axis counts, exactly 1.0 does not.
    const auto exceeds = [](double value) { return std::isfinite(value) && std::abs(value) > kShakeThreshold; };
    if (!exceeds(sample.x) && !exceeds(sample.y) && !exceeds(sample.z))
        return;
    // The handler is taken out first because stopMotion clears m_handler. Posting it lets this
    // timer callback finish before it runs, and it may then start detection again.
    auto handler = std::move(m_handler);
    stopMotion();
    if (handler)
        foundation::RunLoop::main().post(std::move(handler));
}
