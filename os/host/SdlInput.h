#pragma once

#include "os/host/ApplicationLifecycle.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>

union SDL_Event;

namespace host {

class TouchInput;

// What window events ask of the host besides touches and text.
struct HostEventHandlers {
    // The window was closed or the system asked the program to quit.
    std::function<void()> quit;
    // The rotate key (Ctrl+R) was pressed.
    std::function<void()> rotate;
    // The window gained or lost the focus, or was minimised or restored.
    std::function<void(LifecycleEvent)> lifecycle;
};

// Turns the window's SDL events into host input: the left mouse button and
// fingers become touches (in points, whatever size the window has on the
// desktop), typed text, input-method compositions and the Backspace and
// Return keys become text input, and window events become lifecycle events.
// Text input is turned on when SDL video is up as this is made.
//
// Thread: main thread; only on the window path (SDL video is initialised).
class SdlInput {
public:
    // The touch input and handlers are not owned and must outlive this.
    SdlInput(TouchInput& input, HostEventHandlers handlers);

    // The screen size in points that window coordinates map onto.
    void setScreenSize(double width, double height);

    // Handles every pending SDL event. SDL reads the window system's events
    // into its queue when the first is asked for, so the touches of one pass
    // are stamped with the time it began: a touch's end that came with its
    // start keeps its place in time however long the start takes to handle.
    void pumpEvents();
    // Handles one event from a window `windowWidth` x `windowHeight` in window
    // coordinates (used to scale mouse positions to points), read at
    // `readAt` (a touch's timestamp); without it, read now.
    void handleEvent(const SDL_Event& event, int windowWidth, int windowHeight);
    void handleEvent(const SDL_Event& event, int windowWidth, int windowHeight, std::chrono::steady_clock::time_point readAt);

    // The touch id of the mouse; fingers get ids of their own from 2 up.
    static constexpr int64_t kMouseTouchId = 1;

private:
    void handleMouse(const SDL_Event& event, int windowWidth, int windowHeight, std::chrono::steady_clock::time_point readAt);
    void handleFinger(const SDL_Event& event, std::chrono::steady_clock::time_point readAt);
    void handleKey(const SDL_Event& event);
    void handleWindow(const SDL_Event& event);

    TouchInput& m_input;
    HostEventHandlers m_handlers;
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    bool m_mouseDown = false;
    // SDL's (touch device, finger) to our touch ids, while the finger is down.
    std::map<std::pair<int64_t, int64_t>, int64_t> m_fingers;
    int64_t m_nextFingerId = 2;
};

} // namespace host
