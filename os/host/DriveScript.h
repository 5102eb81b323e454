#pragma once

#include "os/host/Touch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class TouchInput;

// One step of a drive script: what a person would do at a given screen
// refresh.
struct DriveStep {
    enum class Kind {
        Tap,        // a touch that begins and ends at one point
        Touch,      // one phase of a touch with its own id
        Type,       // typed text
        Backspace,  // the Backspace key
        Return,     // the Return key
    };

    // The refresh (counted from 0) at whose start the step runs.
    uint64_t frame = 0;
    Kind kind = Kind::Tap;
    // Tap and Touch: the location in screen points.
    double x = 0;
    double y = 0;
    // Touch: its id and phase.
    int64_t touchId = 0;
    TouchPhase phase = TouchPhase::Began;
    // Type: the UTF-8 text.
    std::string text;
};

// A drive script: the steps of a headless run (or a windowed one), read from
// a file of JSON lines, one step a line, in the order they run:
//   {"frame": 30, "tap": [120, 200]}
//   {"frame": 40, "touch": "began", "id": 7, "at": [10, 20]}   (began, moved, ended, cancelled)
//   {"frame": 50, "type": "你好"}
//   {"frame": 51, "key": "backspace"}                           (backspace, return)
// Blank lines and lines starting with "#" are skipped. Frames may not go
// backwards from one step to the next.
struct DriveScript {
    std::vector<DriveStep> steps;
};

struct DriveScriptParse {
    DriveScript script;
    // Empty on success; otherwise "line N: what is wrong".
    std::string error;
    bool ok() const { return error.empty(); }
};

[[nodiscard]] DriveScriptParse parseDriveScript(const std::string& text);

// Runs a script's steps as the refreshes come. Touches and keys go through
// the touch input, as the window's events do. Main thread.
class DriveScriptRunner {
public:
    explicit DriveScriptRunner(DriveScript script)
        : m_script(std::move(script))
    {
    }

    // Runs every step due at or before `frame` that has not run yet.
    void runDueSteps(uint64_t frame, TouchInput& input);
    bool finished() const { return m_next >= m_script.steps.size(); }

private:
    DriveScript m_script;
    size_t m_next = 0;
};

} // namespace host
