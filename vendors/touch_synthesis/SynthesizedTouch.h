#pragma once

#include "os/ui/Geometry.h"

#include <chrono>
#include <cstdint>
#include <functional>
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

    // Holds a finger still at `point` in `view`'s coordinates for
    // `duration`: the touch begins, the main run loop runs in slices of
    // kPressSlice on the process clock (other main-queue work goes on
    // meanwhile) until the duration has passed, and the touch ends. Returns
    // when the press is over; false, with nothing sent, when the view is in
    // no window. A clock that stands still (a manual clock with no slice
    // runner installed) ends the press after its duration in real time.
    static bool longPressAtPoint(ui::View& view, ui::Point point, std::chrono::nanoseconds duration);

    // One slice of a press: lets up to `slice` of process time pass. The
    // default runs the main run loop's work, waiting for it up to the slice
    // in real time. A test on a manual clock installs one that advances its
    // clock by the slice and runs the loop's due work; null restores the
    // default.
    static constexpr std::chrono::milliseconds kPressSlice { 10 };
    using PressSliceRunner = std::function<void(std::chrono::nanoseconds slice)>;
    static void setPressSliceRunner(PressSliceRunner runner);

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
