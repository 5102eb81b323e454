/*
 * Shows a one-button message box over whichever view controller the supplied function returns at
 * that moment, and remembers the box weakly so that dismiss can close it later.
 */
#include "engine/player/PlayerAlertPresenter.h"

#include "engine/base/Log.h"
#include "os/ui/AlertController.h"

#include <utility>

namespace ostrel {

PlayerAlertPresenter::PlayerAlertPresenter(std::function<std::shared_ptr<ui::ViewController>()> controller)
    : m_controller(std::move(controller))
{
}

PlayerAlertPresenter::~PlayerAlertPresenter() = default;

void PlayerAlertPresenter::present(const std::string& message, const std::string& buttonTitle, std::function<void()> onButton)
{
    std::shared_ptr<ui::ViewController> presenter = m_controller ? m_controller() : nullptr;
    // Without a controller the message is only logged, and onButton is not called.
    if (!presenter) {
        logMessage(kLogWarning, "alert box without a view controller: %s", message.c_str());
        return;
    }
    auto alert = ui::AlertController::alertControllerWithTitle("", message);
    alert->addAction({ buttonTitle, ui::AlertActionStyle::Default, [onButton = std::move(onButton)](const ui::AlertAction&) {
                          if (onButton)
                              onButton();
                      } });
    // The box is remembered only once it is showing, so a failed attempt leaves an earlier one
    // within reach of dismiss.
    if (!presenter->presentViewController(alert, true))
        return;
    m_alert = alert;
}

void PlayerAlertPresenter::dismiss()
{
    if (std::shared_ptr<ui::AlertController> alert = m_alert.lock())
        alert->dismissViewController(false);
    m_alert.reset();
}

} // namespace ostrel
