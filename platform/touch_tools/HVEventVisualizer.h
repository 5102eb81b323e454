#pragma once

#include <cstdint>
#include <memory>

class HVTouchVisualizerViewCoordinator;

namespace ui {
class Window;
struct Event;
}

// Which touches the tap passes on.
enum HVEventVisualizerState : int64_t {
    HVEventVisualizerStateOff = 0,         // none
    HVEventVisualizerStateRecording = 1,   // every single-finger touch on the game
    HVEventVisualizerStateRecordEnded = 2, // none; a recording waits for its replay
    HVEventVisualizerStateReplay = 3,      // only the simulated ones
};

// The process-wide touch tap. The window event hook (UIWindowHVEvent) hands
// it every event of every window before the window delivers it; it passes
// the single-finger touches of the game window that its state lets through
// to the coordinator, and never changes, consumes or delays an event. Main
// thread, but for its creation.
class HVEventVisualizer {
public:
    // The one tap, created on first use (state 0, a new coordinator), which
    // also installs the window event hook. Any thread.
    static HVEventVisualizer& sharedVisualizer();

    HVEventVisualizer(const HVEventVisualizer&) = delete;
    HVEventVisualizer& operator=(const HVEventVisualizer&) = delete;

    HVTouchVisualizerViewCoordinator& coordinator() const { return *m_coordinator; }

    int64_t state() const { return m_state; }
    void setState(int64_t state) { m_state = state; }
    void startVisualizer() { m_state = HVEventVisualizerStateRecording; }
    void recordEndVisualizer() { m_state = HVEventVisualizerStateRecordEnded; }
    void replayVisualizer() { m_state = HVEventVisualizerStateReplay; }
    void endVisualizer() { m_state = HVEventVisualizerStateOff; }

    // Looks at an event that `window` is about to deliver.
    void visualizeEvent(const ui::Window& window, const ui::Event& event);

private:
    HVEventVisualizer();

    std::unique_ptr<HVTouchVisualizerViewCoordinator> m_coordinator;
    int64_t m_state = HVEventVisualizerStateOff;
};
