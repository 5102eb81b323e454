#pragma once

#include "os/host/ApplicationLifecycle.h"
#include "os/host/InputEventTime.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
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
    // The window changed size or was uncovered: what it shows must be drawn
    // again, even when the game's picture stands still.
    std::function<void()> redraw;
};

// Turns the window's SDL events into host input: the left mouse button and
// fingers become touches (in points, through the fit the window sink shows
// the game with: scaled with its shape kept and centred, so a press on a bar
// beside it is no touch), typed text, input-method compositions and the Backspace and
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

    // Handles every pending SDL event. Each touch is stamped with the time
    // its event happened: on X11 the server's time of the event mapped onto
    // the process clock (ServerEventClock), elsewhere the time the pass
    // began, SDL reading the window system's events when the first is asked
    // for. A release that waited while the game handled its press slowly
    // keeps its place in time, so a quick click stays a tap.
    void pumpEvents();
    // Handles one event from a window `windowWidth` x `windowHeight` in window
    // coordinates (used to map mouse and finger positions to points), that
    // happened at `happened` (a touch's timestamp); without it, now.
    void handleEvent(const SDL_Event& event, int windowWidth, int windowHeight);
    void handleEvent(const SDL_Event& event, int windowWidth, int windowHeight, std::chrono::steady_clock::time_point happened);

    // The touch id of the mouse; fingers get ids of their own from 2 up.
    static constexpr int64_t kMouseTouchId = 1;

private:
    void handleMouse(const SDL_Event& event, int windowWidth, int windowHeight, std::chrono::steady_clock::time_point readAt);
    void handleFinger(const SDL_Event& event, int windowWidth, int windowHeight, std::chrono::steady_clock::time_point readAt);
    struct Point {
        double x = 0;
        double y = 0;
    };
    // A window position in points through the game's fit in the window;
    // nothing for a touch `starting` on a bar.
    std::optional<Point> screenPoint(double windowX, double windowY, int windowWidth, int windowHeight, bool starting) const;
    void noteWindowSystemEvent(const SDL_Event& event, std::chrono::steady_clock::time_point readAt);
    std::chrono::steady_clock::time_point happenedAt(uint32_t type, std::chrono::steady_clock::time_point readAt);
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
    ServerEventClock m_serverClock;
    // The window system's time of the next SDL event of each type, heard
    // just before it.
    std::map<uint32_t, std::chrono::steady_clock::time_point> m_happened;
};

} // namespace host
