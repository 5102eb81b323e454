#pragma once

#include <memory>

namespace ui {
class Touch;
}

// What the touch tap passes on: the begin, move and end of each single-finger
// touch on the game that the tap's state lets through. Every method is
// optional; the defaults do nothing. The recorder window implements them.
// Main thread.
class HVTouchVisualizerViewCoordinatorObserver {
public:
    virtual ~HVTouchVisualizerViewCoordinatorObserver() = default;
    virtual void touchVisualizerStarted(const std::shared_ptr<ui::Touch>&) { }
    virtual void touchVisualizerMoved(const std::shared_ptr<ui::Touch>&) { }
    virtual void touchVisualizerEnded(const std::shared_ptr<ui::Touch>&) { }
};

// Hands the tap's touches to its one observer, held weakly: nothing happens
// while there is none (or it is gone). Main thread.
class HVTouchVisualizerViewCoordinator {
public:
    std::shared_ptr<HVTouchVisualizerViewCoordinatorObserver> observer() const { return m_observer.lock(); }
    void setObserver(const std::shared_ptr<HVTouchVisualizerViewCoordinatorObserver>& observer)
    {
        m_observer = observer;
    }

    void touchStarted(const std::shared_ptr<ui::Touch>& touch);
    void touchMoved(const std::shared_ptr<ui::Touch>& touch);
    void touchEnded(const std::shared_ptr<ui::Touch>& touch);

private:
    std::weak_ptr<HVTouchVisualizerViewCoordinatorObserver> m_observer;
};
