#pragma once

#include "os/ui/Geometry.h"

#include <cstdint>
#include <memory>

namespace ui {
class View;
class Window;
enum class TouchPhase;
}

namespace vendors::touch_synthesis {

// A finger made by software: it presses at a point of a view, moves and
// lifts (or is cancelled) like a player's finger. Every phase goes through
// the application's touch dispatch with the simulated mark, so it passes the
// window event hook and reaches the view under it (the game view and the
// engine's touch system) as a real touch does. Time stamps are the process
// clock's uptime in seconds, so a test's manual clock drives them. Main
// thread.
class SynthesizedTouch {
public:
    // Presses at `point` in `view`'s coordinates: the touch's window is the
    // view's window, its view the one that window's hit test finds there.
    // Null (and nothing sent) when the view is in no window.
    static std::shared_ptr<SynthesizedTouch> touchAtPoint(ui::View& view, ui::Point point);

    ~SynthesizedTouch();
    SynthesizedTouch(const SynthesizedTouch&) = delete;
    SynthesizedTouch& operator=(const SynthesizedTouch&) = delete;

    // Moves the finger to `point` in the coordinates of the touch's window.
    // Ignored once the touch has ended.
    void moveTo(ui::Point pointInWindow);
    // Lifts the finger where it is. Ignored once the touch has ended.
    void end();
    // Ends the touch as cancelled (the finger did not lift on purpose).
    // Ignored once the touch has ended.
    void cancel();

    bool isActive() const { return m_active; }
    // Where the finger is, in the touch's window's coordinates.
    ui::Point locationInWindow() const { return m_locationInWindow; }

private:
    SynthesizedTouch(int64_t id, std::weak_ptr<ui::Window> window, ui::Point locationInWindow);
    void send(ui::TouchPhase phase);

    int64_t m_id;
    std::weak_ptr<ui::Window> m_window;
    ui::Point m_locationInWindow;
    bool m_active = true;
};

} // namespace vendors::touch_synthesis
