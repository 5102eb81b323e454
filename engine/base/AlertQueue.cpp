#include "engine/base/AlertQueue.h"

#include "engine/base/PlatformUtils.h"

#include <cstdint>
#include <deque>
#include <utility>

namespace ostrel {
namespace {

struct AlertQueueState {
    std::deque<std::string> texts;
    AlertPresenter* presenter = nullptr;
    bool boxOnScreen = false;
    // Counts presented boxes, so that the button of a box that was already
    // dismissed cannot remove the text of a later one.
    uint64_t boxSerial = 0;
};

AlertQueueState& state()
{
    static AlertQueueState queue;
    return queue;
}

} // namespace

void setAlertPresenter(AlertPresenter* presenter)
{
    AlertQueueState& queue = state();
    queue.presenter = presenter;
    if (!presenter) {
        queue.boxOnScreen = false;
        return;
    }
    if (!queue.boxOnScreen)
        presentNextAlert();
}

void showAlert(std::string_view text)
{
    AlertQueueState& queue = state();
    queue.texts.emplace_back(text);
    if (queue.texts.size() == 1)
        presentNextAlert();
}

void presentNextAlert()
{
    AlertQueueState& queue = state();
    if (queue.texts.empty() || !queue.presenter)
        return;
    queue.boxOnScreen = true;
    const uint64_t serial = ++queue.boxSerial;
    queue.presenter->present(queue.texts.front(), uikitLocalizedString("Cancel"), [serial] {
        if (state().boxOnScreen && state().boxSerial == serial)
            onAlertDismissed();
    });
}

void onAlertDismissed()
{
    AlertQueueState& queue = state();
    if (!queue.texts.empty())
        queue.texts.pop_front();
    queue.boxOnScreen = false;
    if (!queue.texts.empty())
        presentNextAlert();
}

void dismissAlerts()
{
    AlertQueueState& queue = state();
    const bool wasOnScreen = std::exchange(queue.boxOnScreen, false);
    // Texts that never reached the screen (no presenter yet) go as well.
    queue.texts.clear();
    // The state is settled first, so a button handler run by the dismissal
    // finds nothing to remove.
    if (wasOnScreen && queue.presenter)
        queue.presenter->dismiss();
}

} // namespace ostrel
