#pragma once

#include "os/ui/Surface.h"
#include "os/ui/View.h"

#include <functional>
#include <memory>
#include <string>

namespace ui {

class ViewController;

// Window levels: windows of a higher level lie above those of a lower one.
constexpr double kWindowLevelNormal = 0;
constexpr double kWindowLevelStatusBar = 1000;
constexpr double kWindowLevelAlert = 2000;

// The root of a view tree on the screen. Its frame is in screen coordinates
// (points). A window starts hidden and joins the application's window list
// the first time it is shown; the list holds it weakly, so its owner (the app
// delegate, an SDK) keeps it alive. Main thread.
class Window : public View {
public:
    // A window covering the main screen.
    Window();
    explicit Window(const Rect& frame);
    ~Window() override;

    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level);

    // Showing a window puts it in front of the others of its level.
    void setHidden(bool hidden) override;
    // Shows the window and makes it the key window (the one that gets
    // keyboard input).
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;

    // The controller whose view fills the window: its view becomes the
    // window's first subview, sized to the window's bounds then and at each
    // layout after the window changed its size;
    // the previous root's view leaves the window. Null removes the root.
    // The window holds the controller.
    const std::shared_ptr<ViewController>& rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<ViewController> controller);

    // The screen's safe-area insets where they overlap the window.
    EdgeInsets safeAreaInsets() const override;
    void layoutSubviews() override;

    // Hands a touch event to the window for delivery: the process-wide
    // event observer, when one is set, sees the event first, then `deliver`
    // delivers it to the window's views. The observer never changes,
    // consumes or delays the event. Main thread.
    void sendEvent(const Event& event, const std::function<void()>& deliver);

    // The observer that sees every touch event of every window before the
    // window delivers it, with the window; null removes it. Main thread.
    using EventObserver = std::function<void(const Window& window, const Event& event)>;
    static void setEventObserver(EventObserver observer);

    // Lays out and draws the window's tree into a new surface of its size at
    // scale pixels per point (the main screen's scale when 0 or less).
    Surface snapshot(double scale = 0);
    // snapshot() written as PNG; false (and a log line) on failure.
    [[nodiscard]] bool snapshotPNG(const std::string& path, double scale = 0);

private:
    double m_windowLevel = kWindowLevelNormal;
    std::shared_ptr<ViewController> m_rootViewController;
    // The window's size when the root's view was last fitted to it.
    Size m_rootFittedSize;
};

} // namespace ui
