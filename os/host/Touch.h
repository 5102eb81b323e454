#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace host {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger (or the mouse) on the screen. The id stays the same from the
// touch's beginning to its end; the location is in points from the screen's
// top-left corner.
struct Touch {
    int64_t id = 0;
    TouchPhase phase = TouchPhase::Began;
    double x = 0;
    double y = 0;
    // When the event happened, on the process clock.
    std::chrono::steady_clock::time_point timestamp {};
};

// The touches of one event; they all have the same phase.
using TouchList = std::vector<Touch>;

} // namespace host
