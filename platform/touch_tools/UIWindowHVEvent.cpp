/*
 * Connects the windows' event observer to the shared visualizer, which gets each event unchanged.
 */
#include "platform/touch_tools/UIWindowHVEvent.h"

#include "platform/touch_tools/HVEventVisualizer.h"

#include "os/ui/Window.h"

#include <mutex>

void UIWindowHVEvent::load()
{
    static std::once_flag installed;
    // The once flag is static, so repeated calls leave the installed observer alone.
    std::call_once(installed, [] { ui::Window::setEventObserver(&UIWindowHVEvent::hv_sendEvent); });
}

void UIWindowHVEvent::hv_sendEvent(const ui::Window& window, const ui::Event& event)
{
    HVEventVisualizer::sharedVisualizer().visualizeEvent(window, event);
}
