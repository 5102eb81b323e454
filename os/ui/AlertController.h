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

// Alert: a panel in the middle of the screen. ActionSheet: a sheet on the
// bottom edge, the title and message over a column of the actions, with the
// first cancel action alone in a panel of its own under it.
enum class AlertControllerStyle { Alert, ActionSheet };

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
// title, message and action titles (and "style": "action-sheet" for a
// sheet); a tap writes "alert-action" with the title tapped. Main thread.
class AlertController : public ViewController {
public:
    static std::shared_ptr<AlertController> alertControllerWithTitle(std::string title, std::string message,
        AlertControllerStyle style = AlertControllerStyle::Alert);

    AlertController(std::string title, std::string message, AlertControllerStyle style = AlertControllerStyle::Alert);

    AlertControllerStyle preferredStyle() const { return m_style; }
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
    // The action sheet's two panels, placed on the bottom of the veil.
    void addSheetPanels(View& veil);
    std::shared_ptr<View> makeSheetPanel(double width) const;
    std::shared_ptr<View> makeSheetButton(size_t index, double width, double top);

    std::string m_title;
    std::string m_message;
    AlertControllerStyle m_style;
    std::vector<AlertAction> m_actions;
    bool m_tapped = false;
};

} // namespace ui
