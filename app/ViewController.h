#pragma once

#include "os/ui/ViewController.h"

#include <memory>

namespace host {
class GameContentView;
}

namespace app {

// The app's root controller: its view holds the game view over the whole
// screen. Landscape only, with the status bar hidden.
//
// Thread: main thread.
class ViewController final : public ui::ViewController {
public:
    // Landscape left and landscape right.
    static constexpr unsigned kSupportedOrientations = 24;

    explicit ViewController(std::shared_ptr<ui::View> eaglView);

    unsigned supportedInterfaceOrientations() const override { return kSupportedOrientations; }
    bool shouldAutorotate() const override { return true; }
    bool prefersStatusBarHidden() const override { return true; }

    // The view that takes touches the hit test would leave on a view that only
    // holds the game.
    void setGameView(const std::shared_ptr<ui::View>& gameView);

protected:
    void loadView() override;

private:
    std::shared_ptr<ui::View> m_eaglView;
    std::shared_ptr<host::GameContentView> m_content;
};

} // namespace app
