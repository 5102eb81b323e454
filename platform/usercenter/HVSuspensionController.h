#pragma once

#include "os/ui/ViewController.h"

// The floating ball's root view controller. Its view is clear and lets
// touches through to the ball window, which reports taps here. The welfare
// tip it will draw is still to come. Main thread.
class HVSuspensionController : public ui::ViewController {
public:
    HVSuspensionController() = default;

    // The orientations the game registered with.
    unsigned supportedInterfaceOrientations() const override;

    // The ball was tapped and the panel is opening: tells the panel to show
    // its pages ("HVNotification_userInterface_show").
    void userTapped();

protected:
    void viewDidLoad() override;
};
