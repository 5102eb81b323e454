#pragma once

#include "os/ui/PlayerViewController.h"

// The full-screen player of the touch tools' tutorial video: no status bar,
// the SDK's orientations, turning with the device. The caller gives it a
// player and presents it. Main thread.
class HVPlayerViewController : public ui::PlayerViewController {
public:
    bool prefersStatusBarHidden() const override { return true; }
    // The orientation mask the game registered with the SDK.
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotate() const override { return true; }
};
