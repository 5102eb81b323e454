#pragma once

#include "engine/base/AlertQueue.h"

#include <functional>
#include <memory>

namespace ui {
class AlertController;
class ViewController;
}

namespace ostrel {

// Shows the engine's alert boxes as alert controllers presented from the
// controller that `controller` answers at the time (the player's view
// controller). Main thread.
class PlayerAlertPresenter : public AlertPresenter {
public:
    explicit PlayerAlertPresenter(std::function<std::shared_ptr<ui::ViewController>()> controller);
    ~PlayerAlertPresenter() override;

    void present(const std::string& message, const std::string& buttonTitle, std::function<void()> onButton) override;
    void dismiss() override;

private:
    std::function<std::shared_ptr<ui::ViewController>()> m_controller;
    // The box on screen; null once its button was pressed or it was removed.
    std::weak_ptr<ui::AlertController> m_alert;
};

} // namespace ostrel
