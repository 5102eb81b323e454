#include "platform/core/HVCodeButton.h"

#include "os/foundation/RunLoop.h"
#include "os/foundation/Stopwatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// One countdown's state, shared by its ticks.
struct Countdown {
    std::weak_ptr<ui::View> button;
    int32_t timeOut = 0;
    // The seconds are read off the clock rather than counted, so a main loop
    // that missed beats still ends the countdown on time.
    foundation::Stopwatch elapsed;

    // One tick; false when the countdown is over.
    bool tick()
    {
        auto view = button.lock();
        auto* target = static_cast<HVCodeButton*>(view.get());
        const auto beats = static_cast<int64_t>(elapsed.beats(std::chrono::seconds(1)));
        // What remained before this beat; each beat takes one second off.
        int64_t remaining = std::max<int64_t>(timeOut - (beats - 1), 0);
        if (remaining <= 0) {
            if (target) {
                target->setSelected(false);
                target->setUserInteractionEnabled(true);
            }
            return false;
        }
        --remaining;
        if (target) {
            char title[16];
            std::snprintf(title, sizeof title, "%.2d秒", static_cast<int>(remaining % 60));
            target->setSelected(true);
            target->setUserInteractionEnabled(false);
            target->setTitle(title, ui::ControlState::Selected);
        }
        return true;
    }
};

} // namespace

HVCodeButton::HVCodeButton() = default;

HVCodeButton::HVCodeButton(const ui::Rect& frame)
    : ui::Button(frame)
{
}

void HVCodeButton::startCountdown()
{
    // Runs on the main run loop rather than a background queue: every tick
    // changes the button, which lives on the main thread.
    auto countdown = std::make_shared<Countdown>(Countdown { weak_from_this(), m_timeOut, {} });
    countdown->elapsed.restart();
    if (!countdown->tick())
        return;
    foundation::RunLoop::main().scheduleTimer(std::chrono::seconds(1), foundation::TimerRepeat::Repeating,
        [countdown](foundation::Timer& timer) {
            if (!countdown->tick())
                timer.invalidate();
        });
}
