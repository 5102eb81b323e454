#pragma once

#include "os/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class AlertController;
class Button;

enum class AlertActionStyle { Default, Cancel, Destructive };

// One button of an alert: its title, its style and what a tap runs.
struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void(const AlertAction&)> handler;
};

// A modal alert in the manner of the platform's alert controller: a title,
// a message and a row (two actions) or column of buttons on a 270-point
// panel, centred over a dimmed screen. Present it from a controller with
// presentViewController. A tapped action first dismisses the alert, then runs
// its handler once. Presenting writes an "alert" transcript line with the
// title, message and action titles; a tap writes "alert-action" with the
// title tapped. Main thread.
class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> alertControllerWithTitle(std::string title, std::string message);

    AlertController(std::string title, std::string message);

    const std::string& title() const { return m_title; }
    const std::string& message() const { return m_message; }
    // Actions added after the view is made are not shown.
    void addAction(AlertAction action);
    const std::vector<AlertAction>& actions() const { return m_actions; }

    // Taps the action at index as a person would: dismisses, then runs the
    // handler. Out-of-range indices and a second tap do nothing.
    void tapAction(size_t index);

protected:
    void loadView() override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<View> makePanel();
    void addButtons(View& panel, double top);

    std::string m_title;
    std::string m_message;
    std::vector<AlertAction> m_actions;
    bool m_tapped = false;
};

} // namespace ui
