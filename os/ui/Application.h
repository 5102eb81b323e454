#pragma once

#include "os/ui/Geometry.h"
#include "os/ui/Touch.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ui {

class GestureRecognizer;
class View;
class Window;

// One call of Application::openURL.
struct OpenURLRequest {
    std::string url;
    bool opened = false;
};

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

// The running app: the idle timer switch, the status bar, the windows, the
// first responder, touch dispatch, open-URL hand-off and the clean quit.
// Callable from any thread unless a function says otherwise.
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

    // Stored only: the layer draws no status bar. False at start.
    bool isStatusBarHidden() const;
    void setStatusBarHidden(bool hidden);

    // Open-URL hand-off. http and https URLs can always be opened; a URL of
    // another scheme only when its scheme (compared without regard to case)
    // is in the installed schemes, which the app shell fills from its
    // settings. Empty at start.
    bool canOpenURL(const std::string& url) const;
    void setInstalledSchemes(std::vector<std::string> schemes);
    // Opens the URL when canOpenURL allows: hands it to the open-URL handler
    // and answers whether the handler took it; without a handler (a
    // headless run) the URL counts as opened and is only recorded. A URL
    // canOpenURL refuses is answered false. Every call is kept in
    // openURLRequests and written to the transcript with its answer. Main
    // thread.
    bool openURL(const std::string& url);
    // The same, with the answer handed to `completionHandler` (may be empty)
    // on the main run loop after the call returns, as the platform's
    // asynchronous open does.
    void openURL(const std::string& url, std::function<void(bool success)> completionHandler);
    // The host's hand-off of opened URLs to the desktop: answers whether it
    // handed the URL on. Empty removes it.
    void setOpenURLHandler(std::function<bool(const std::string& url)> handler);
    std::vector<OpenURLRequest> openURLRequests() const;

    // A clean quit with that exit status: the host's terminate handler ends
    // its main loop after the current turn, terminates the lifecycle and
    // exits with the status. Without a handler the request is only recorded.
    // Main thread.
    void terminate(int status);
    void setTerminateHandler(std::function<void(int status)> handler);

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
    // end; phase Stationary is not delivered. The gesture recognizers of
    // that view and of the views above it see each phase first, and one
    // that recognises its gesture takes the touch from the view
    // (GestureRecognizer.h). Each phase is handed to the touch's window
    // (Window::sendEvent), so the window event observer sees it first. A
    // touch that begins with the Simulated mark carries it for its whole
    // life (Touch::isSimulatedTouch). A touch aimed at `target` begins in
    // that window alone, where its hit test finds a view, even where other
    // windows lie above it (software that touches one window does so).
    // Main thread.
    void sendTouch(int64_t id, TouchPhase phase, Point screenLocation, double timestamp,
        TouchMark mark = TouchMark::Person, const std::shared_ptr<Window>& target = nullptr);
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
    bool m_statusBarHidden = false;
    std::vector<std::string> m_installedSchemes;
    std::vector<OpenURLRequest> m_openURLRequests;
    std::function<bool(const std::string&)> m_openURLHandler;
    std::function<void(int)> m_terminateHandler;
    // A touch in progress: its view, the gesture recognizers that watch it
    // and whether one of them took it from the view.
    struct TouchTrack {
        std::shared_ptr<Touch> touch;
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        bool takenFromView = false;
    };
    void deliverTracked(TouchTrack& track, TouchPhase phase, const Event& event);
    void deliverThroughWindow(TouchTrack& track, TouchPhase phase, const Event& event);
    // Touches in progress by host id.
    std::map<int64_t, TouchTrack> m_touches;
};

} // namespace ui
