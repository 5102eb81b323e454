#pragma once

#include "os/foundation/Clock.h"
#include "os/ui/Touch.h"
#include "os/ui/View.h"

#include <chrono>
#include <string>
#include <vector>

namespace platformtest {

// The game's view for the recorder's tests: it takes several fingers and
// logs each touch it is handed as the engine's touch system would see it:
// "phase x,y", then " simulated" for a synthesised touch and, when given a
// clock, " @ms" since the log was (re)started.
class RecorderGameTouchLog : public ui::View {
public:
    explicit RecorderGameTouchLog(const foundation::Clock* clock = nullptr)
        : m_clock(clock)
    {
        setMultipleTouchEnabled(true);
        restartClock();
    }
    void touchesBegan(const ui::TouchSet& touches, const ui::Event*) override { log("began", touches); }
    void touchesMoved(const ui::TouchSet& touches, const ui::Event*) override { log("moved", touches); }
    void touchesEnded(const ui::TouchSet& touches, const ui::Event*) override { log("ended", touches); }
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event*) override { log("cancelled", touches); }

    void restartClock()
    {
        if (m_clock)
            m_start = m_clock->now();
    }

    std::vector<std::string> entries;

private:
    void log(const char* phase, const ui::TouchSet& touches)
    {
        for (const auto& touch : touches) {
            const ui::Point at = touch->locationInView(this);
            std::string entry = std::string(phase) + " " + std::to_string(static_cast<int>(at.x)) + ","
                + std::to_string(static_cast<int>(at.y));
            if (touch->isSimulatedTouch())
                entry += " simulated";
            if (m_clock)
                entry += " @" + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(m_clock->now() - m_start).count());
            entries.push_back(entry);
        }
    }

    const foundation::Clock* m_clock;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace platformtest
