#pragma once

#include "os/ui/Button.h"

#include <cstdint>

// The button that asks for an SMS code and then counts down until another
// may be asked for. startCountdown ticks at once and then every second on
// the main run loop: while seconds remain the button is selected, takes no
// touches and shows "NN秒" (the remaining seconds modulo 60, two digits) as
// its selected title; when none remain it is deselected and takes touches
// again. The countdown holds the button weakly. Make it with
// std::make_shared. Main thread.
class HVCodeButton : public ui::Button {
public:
    HVCodeButton();
    explicit HVCodeButton(const ui::Rect& frame);

    int32_t timeOut() const { return m_timeOut; }
    void setTimeOut(int32_t seconds) { m_timeOut = seconds; }
    void startCountdown();

private:
    int32_t m_timeOut = 0;
};
