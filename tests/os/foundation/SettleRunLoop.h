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

// Runs the main run loop as a busy program does: one turn every `turn` of
// the manual clock, however often its timers ask to fire, until `duration`
// has passed. Returns the time that passed (whole turns).
inline std::chrono::milliseconds runMainLoopInSlowTurns(
    ManualClock& clock, std::chrono::milliseconds duration, std::chrono::milliseconds turn)
{
    using namespace std::chrono_literals;
    RunLoop::main().runOnce(0ms);
    auto passed = 0ms;
    while (passed + turn <= duration) {
        clock.advance(turn);
        passed += turn;
        RunLoop::main().runOnce(0ms);
    }
    return passed;
}

} // namespace foundation::test
