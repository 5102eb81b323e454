#pragma once

#include "os/foundation/RunLoop.h"

#include <functional>
#include <memory>

// The floating ball's shake detector: while it runs it reads the device's
// user acceleration (gravity removed) every 0.1 s and, on the first sample
// whose x, y or z exceeds 1 g in size, stops and runs its handler. Samples
// are read by a timer on the main run loop, so stopMotion and a running
// handler never overlap. Main thread.
class HVMotionManager {
public:
    static HVMotionManager& defaultManager();

    HVMotionManager(const HVMotionManager&) = delete;
    HVMotionManager& operator=(const HVMotionManager&) = delete;

    static constexpr double kUpdateInterval = 0.1;
    // In g, on any one axis, strictly exceeded.
    static constexpr double kShakeThreshold = 1.0;

    // Starts detection unless it already runs (the first handler stays) or
    // the device has no user acceleration. The handler runs on the main run
    // loop after a shake, once detection has stopped.
    void startMotionUpdatesWithHandler(std::function<void()> handler);
    // Stops detection; nothing runs afterwards.
    void stopMotion();
    bool isRunning() const { return m_timer != nullptr; }

private:
    HVMotionManager() = default;
    void readSample();

    std::shared_ptr<foundation::Timer> m_timer;
    std::function<void()> m_handler;
};
