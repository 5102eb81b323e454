#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

// Shows an alert box on screen for the engine's alert queue. The player
// installs one once its view controller exists. Main thread.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Presents, animated, an alert with an empty title, the message and one
    // default-style button with the given title. The presenter calls onButton
    // when the button is pressed, after which the box is gone.
    virtual void present(const std::string& message, const std::string& buttonTitle, std::function<void()> onButton) = 0;

    // Removes the box on screen without animation.
    virtual void dismiss() = 0;
};

// Installs the presenter (nullptr removes it). The caller keeps ownership and
// keeps it alive while installed. When texts are waiting and no box is on
// screen, the first is presented at once. Main thread.
void setAlertPresenter(AlertPresenter* presenter);

// Queues the text; when it is the only one, presents it at once. Texts are
// shown one at a time in order, each after the previous box's button. Without
// a presenter the texts wait in the queue. Main thread.
void showAlert(std::string_view text);

// Presents the first queued text with a "Cancel" button in the user's
// language. Does nothing when the queue is empty or no presenter is
// installed. Main thread.
void presentNextAlert();

// The button's handler: removes the first text, forgets the box and presents
// the next text when one is left. Main thread.
void onAlertDismissed();

// Removes the box on screen, if any, without animation and empties the
// queue. The runtime calls it when it stops. Main thread.
void dismissAlerts();

} // namespace ostrel
