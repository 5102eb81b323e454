#include "vendors/touch_synthesis/SynthesizedTouch.h"

#include "os/foundation/Clock.h"
#include "os/foundation/RunLoop.h"
#include "os/ui/Application.h"
#include "os/ui/Touch.h"
#include "os/ui/View.h"
#include "os/ui/Window.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace vendors::touch_synthesis {

namespace {

// Synthesised touches take ids far from the host's (small, from 0 up) and
// from the automation's (a million below 0 and down), so that a replayed
// finger never continues a touch of another source.
int64_t nextSynthesizedTouchId()
{
    static int64_t lastId = int64_t { 1 } << 40;
    return ++lastId;
}

double synthesizedTouchUptime()
{
    return std::chrono::duration<double>(foundation::clock().now().time_since_epoch()).count();
}

std::shared_ptr<ui::Window> sharedWindowOf(ui::View& view)
{
    ui::Window* window = view.window();
    if (!window)
        return nullptr;
    for (const auto& shown : ui::Application::shared().windows()) {
        if (shown.get() == window)
            return shown;
    }
    return std::static_pointer_cast<ui::Window>(window->shared_from_this());
}

SynthesizedTouch::PressSliceRunner& synthesizedPressSliceRunner()
{
    static SynthesizedTouch::PressSliceRunner runner;
    return runner;
}

void runSynthesizedPressSlice(std::chrono::nanoseconds slice)
{
    if (const auto& runner = synthesizedPressSliceRunner()) {
        runner(slice);
        return;
    }
    // Work that arrives early ends the wait early; the caller looks at the
    // clock again and runs another slice for what is left.
    const auto wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(slice), std::chrono::milliseconds(1));
    foundation::RunLoop::main().runOnce(wait);
}

} // namespace

void SynthesizedTouch::setPressSliceRunner(PressSliceRunner runner)
{
    synthesizedPressSliceRunner() = std::move(runner);
}

bool SynthesizedTouch::longPressAtPoint(ui::View& view, ui::Point point, std::chrono::nanoseconds duration)
{
    std::shared_ptr<SynthesizedTouch> touch = touchAtPoint(view, point);
    if (!touch)
        return false;
    const auto end = foundation::clock().now() + duration;
    const auto realEnd = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const auto now = foundation::clock().now();
        if (now >= end || !touch->isActive())
            break;
        // A clock that never moves would hold the finger down for ever.
        if (!synthesizedPressSliceRunner() && std::chrono::steady_clock::now() >= realEnd)
            break;
        runSynthesizedPressSlice(std::min<std::chrono::nanoseconds>(kPressSlice, end - now));
    }
    touch->end();
    return true;
}

std::shared_ptr<SynthesizedTouch> SynthesizedTouch::touchAtPoint(ui::View& view, ui::Point point)
{
    std::shared_ptr<ui::Window> window = sharedWindowOf(view);
    if (!window)
        return nullptr;
    const ui::Point inWindow = view.convertPoint(point, window.get());
    std::shared_ptr<SynthesizedTouch> touch(new SynthesizedTouch(nextSynthesizedTouchId(), window, inWindow));
    touch->send(ui::TouchPhase::Began);
    return touch;
}

SynthesizedTouch::SynthesizedTouch(int64_t id, std::weak_ptr<ui::Window> window, ui::Point locationInWindow)
    : m_id(id)
    , m_window(std::move(window))
    , m_locationInWindow(locationInWindow)
{
}

SynthesizedTouch::~SynthesizedTouch() = default;

void SynthesizedTouch::moveTo(ui::Point pointInWindow)
{
    if (!m_active)
        return;
    m_locationInWindow = pointInWindow;
    send(ui::TouchPhase::Moved);
}

void SynthesizedTouch::end()
{
    if (!m_active)
        return;
    m_active = false;
    send(ui::TouchPhase::Ended);
}

void SynthesizedTouch::cancel()
{
    if (!m_active)
        return;
    m_active = false;
    send(ui::TouchPhase::Cancelled);
}

void SynthesizedTouch::send(ui::TouchPhase phase)
{
    auto window = m_window.lock();
    if (!window) {
        // The window is gone: nothing can receive the touch any more.
        m_active = false;
        return;
    }
    const ui::Rect frame = window->frame();
    const ui::Point onScreen { frame.origin.x + m_locationInWindow.x, frame.origin.y + m_locationInWindow.y };
    // Aimed at its window: the finger touches the view that window finds
    // there, whatever other windows lie above it.
    ui::Application::shared().sendTouch(m_id, phase, onScreen, synthesizedTouchUptime(),
        ui::TouchMark::Simulated, window);
}

} // namespace vendors::touch_synthesis
