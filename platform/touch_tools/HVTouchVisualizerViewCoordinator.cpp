/*
 * Forwards the three touch stages to an observer that it does not keep alive.
 */
#include "platform/touch_tools/HVTouchVisualizerViewCoordinator.h"

void HVTouchVisualizerViewCoordinator::touchStarted(const std::shared_ptr<ui::Touch>& touch)
{
    // The locked pointer keeps the observer alive for the whole call, even if its other owners let
    // go of it meanwhile.
    if (const auto observer = m_observer.lock())
        observer->touchVisualizerStarted(touch);
}

void HVTouchVisualizerViewCoordinator::touchMoved(const std::shared_ptr<ui::Touch>& touch)
{
    if (const auto observer = m_observer.lock())
        observer->touchVisualizerMoved(touch);
}

void HVTouchVisualizerViewCoordinator::touchEnded(const std::shared_ptr<ui::Touch>& touch)
{
    if (const auto observer = m_observer.lock())
        observer->touchVisualizerEnded(touch);
}
