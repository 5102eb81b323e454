/*
 * Narrows the stream of window events down to single-finger touches in the game window and
 * forwards them by phase to the coordinator as start, move or end. The state is the gate:
 * recording lets through any such touch, replay only simulated ones, and the other states none.
 */
#include "platform/touch_tools/HVEventVisualizer.h"

#include "platform/core/HVInterfaceHelper.h"
#include "platform/touch_tools/HVTouchVisualizerViewCoordinator.h"
#include "platform/touch_tools/UIWindowHVEvent.h"

#include "os/ui/Touch.h"
#include "os/ui/Window.h"

HVEventVisualizer& HVEventVisualizer::sharedVisualizer()
{
    // The initializer of a local static runs once even when threads race to this line, so the
    // event hook is loaded a single time. The object is never deleted.
    static HVEventVisualizer* visualizer = [] {
        auto* made = new HVEventVisualizer();
        UIWindowHVEvent::load();
        return made;
    }();
    return *visualizer;
}

HVEventVisualizer::HVEventVisualizer()
    : m_coordinator(std::make_unique<HVTouchVisualizerViewCoordinator>())
{
}

void HVEventVisualizer::visualizeEvent(const ui::Window&, const ui::Event& event)
{
    // Multi-finger events are neither recorded nor drawn; nothing is looked
    // at while no touches may pass.
    if (event.allTouches.size() != 1)
        return;
    if (m_state != HVEventVisualizerStateRecording && m_state != HVEventVisualizerStateReplay)
        return;
    const std::shared_ptr<ui::Touch>& touch = event.allTouches.front();
    if (!touch)
        return;
    if (m_state == HVEventVisualizerStateReplay && !touch->isSimulatedTouch())
        return;
    const std::shared_ptr<ui::Window> window = touch->window();
    if (!window || window != HVInterfaceHelper::hv_gameWindow())
        return;
    switch (touch->phase()) {
    case ui::TouchPhase::Began:
        m_coordinator->touchStarted(touch);
        return;
    case ui::TouchPhase::Moved:
        m_coordinator->touchMoved(touch);
        return;
    // A cancelled touch is closed like a lifted one.
    case ui::TouchPhase::Ended:
    case ui::TouchPhase::Cancelled:
        m_coordinator->touchEnded(touch);
        return;
    case ui::TouchPhase::Stationary:
        return;
    }
}
