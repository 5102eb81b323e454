#pragma once

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"

#include <chrono>

namespace foundation::test {

// Runs the main run loop while the manual clock moves on in steps of 10 ms,
// so timers, animations and replies due within `duration` come in order.
inline void settleMainRunLoop(ManualClock& clock, std::chrono::milliseconds duration)
{
    using namespace std::chrono_literals;
    RunLoop::main().runOnce(0ms);
    for (auto passed = 0ms; passed < duration; passed += 10ms) {
        clock.advance(10ms);
        RunLoop::main().runOnce(0ms);
    }
}

} // namespace foundation::test
