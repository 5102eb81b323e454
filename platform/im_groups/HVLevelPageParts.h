#pragma once

#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {
class Label;
class VisualEffectView;
}

// What the two title pages share: the dark blur over the page, the top bar
// with the back button and the centred title, and the fade-out on back.
// Main thread.
struct HVLevelPageBar {
    static constexpr double kTop = 10;
    static constexpr double kHeight = 40;

    std::shared_ptr<ui::VisualEffectView> effectView;
    std::shared_ptr<ui::View> barView;
    std::shared_ptr<ui::Label> titleLabel;

    // Adds the blur over the page's bounds and the bar in the blur's content;
    // the back button (identified by backIdentifier) calls back.
    static HVLevelPageBar build(ui::View& page, const std::string& title, const std::string& backIdentifier,
        std::function<void()> back);
    // Places the blur and the bar for the page's width; answers the bar's
    // bottom, where the page's scroll view begins.
    double layout(const ui::View& page) const;
};

// Fades the page to alpha 0 over the time, then removes it from its
// superview, finished or not. The page may go in the meantime.
void hv_fadeOutLevelPage(ui::View& page, double seconds);

// Runs the block on the main queue after the time (seconds on the run
// loop's clock).
void hv_dispatchAfterSeconds(double seconds, std::function<void()> block);
