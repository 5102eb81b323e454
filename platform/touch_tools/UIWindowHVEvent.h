#pragma once

namespace ui {
class Window;
struct Event;
}

// The window event hook of the touch tools: every window hands each of its
// touch events to the shared touch tap (HVEventVisualizer) before it
// delivers it as usual. Main thread.
class UIWindowHVEvent {
public:
    // Installs the hook as the windows' event observer; only the first call
    // does anything. The tap calls it when it is made.
    static void load();
    // The hook body: the tap looks at the event.
    static void hv_sendEvent(const ui::Window& window, const ui::Event& event);
};
