#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace ui {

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
};

} // namespace ui
