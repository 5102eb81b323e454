#pragma once

#include "os/ui/Geometry.h"
#include "os/ui/Touch.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ui {

class View;
class Window;

// Orientations of the interface, as the status bar reports them. The numbers
// follow the platform's (portrait 1, upside down 2, landscape left 3,
// landscape right 4).
enum class InterfaceOrientation {
    Unknown = 0,
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeLeft = 3,
    LandscapeRight = 4,
};

// The running app. For now it carries the idle timer switch and the status
// bar orientation; the view layer adds windows, state and open-URL hand-off.
// Callable from any thread.
class Application {
public:
    // The process's app, alive for the life of the process.
    static Application& shared();

    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // When true the system never dims or locks the screen for inactivity.
    // False at start.
    bool isIdleTimerDisabled() const;
    void setIdleTimerDisabled(bool disabled);

    // Portrait at start.
    InterfaceOrientation statusBarOrientation() const;
    void setStatusBarOrientation(InterfaceOrientation orientation);

    // The windows that have been shown and are still alive, back to front:
    // lowest level first, and within a level the one shown last is last. The
    // list holds windows weakly; their owners keep them. Main thread.
    std::vector<std::shared_ptr<Window>> windows() const;
    // Puts the window in the list, or in front of its level when it is
    // listed already. Window calls it when it is shown. Main thread.
    void addWindow(const std::shared_ptr<Window>& window);
    // The window that gets keyboard input, or null. Held weakly. Main thread.
    std::shared_ptr<Window> keyWindow() const;
    void setKeyWindow(const std::shared_ptr<Window>& window);

    // The view that receives keyboard input, or null. Held weakly; set by
    // View::becomeFirstResponder and cleared by resignFirstResponder. Main
    // thread.
    View* firstResponder() const;
    void setFirstResponder(View* view);

    // Keyboard input from the host, for the first responder when it is a
    // TextInputClient (TextInputClient.h); dropped otherwise. insertText
    // commits any composition first; "\n" is the Return key. setMarkedText
    // replaces the text being composed by an input method (empty ends the
    // composition without inserting). Each returns whether a client took it.
    // Main thread.
    bool insertText(const std::string& utf8);
    bool deleteBackward();
    bool setMarkedText(const std::string& utf8);

    // Touches from the host, in screen points: a touch that begins goes to
    // the topmost visible window whose hit test finds a view at the point
    // (windows back to front as windows() lists them, searched from the
    // front); that view receives it and every later phase of it, in its own
    // touch handlers, even when the touch moves outside it. A touch that hits
    // no window is dropped. `id` names the touch from its beginning to its
    // end; phase Stationary is not delivered. Main thread.
    void sendTouch(int64_t id, TouchPhase phase, Point screenLocation, double timestamp);
    // Cancels every touch in progress (the app resigned active).
    void cancelAllTouches();

private:
    struct WindowEntry {
        std::weak_ptr<Window> window;
        uint64_t shownOrder = 0;
    };

    mutable std::mutex m_mutex;
    bool m_idleTimerDisabled = false;
    InterfaceOrientation m_statusBarOrientation = InterfaceOrientation::Portrait;
    std::vector<WindowEntry> m_windows;
    uint64_t m_nextShownOrder = 0;
    std::weak_ptr<Window> m_keyWindow;
    std::weak_ptr<View> m_firstResponder;
    // The first responder's address beside the weak reference: a view being
    // destroyed, whose weak references have already expired, must still find
    // out that it holds the role in order to give it up.
    const View* m_firstResponderAddress = nullptr;
    friend class View;
    // Touches in progress by host id.
    std::map<int64_t, std::shared_ptr<Touch>> m_touches;
};

} // namespace ui
