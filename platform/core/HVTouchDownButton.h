#pragma once

#include "os/ui/Button.h"

#include <functional>
#include <utility>

// A button that acts as the finger comes down on it, not when it lifts.
// Main thread.
class HVTouchDownButton : public ui::Button {
public:
    HVTouchDownButton() = default;
    explicit HVTouchDownButton(std::function<void()> action)
        : touchDown(std::move(action))
    {
    }

    std::function<void()> touchDown;

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override
    {
        ui::Button::touchesBegan(touches, event);
        if (isEnabled() && touchDown)
            touchDown();
    }
};
