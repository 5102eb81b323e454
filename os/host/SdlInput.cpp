/*
 * Drains SDL's event queue and turns what it finds into touches, text and calls to the host's
 * handlers. A pass of pumpEvents works out the window size and time that belong to an event,
 * handleEvent picks a handler by type, and the mouse and finger handlers map the position to
 * points before delivering a touch. The held state of the mouse and the table of fingers that are
 * down last from one event to the next, so a move or release counts only after an accepted press.
 * Touch mapping scales by the screen size, which starts at zero, so setScreenSize has to come
 * before pointer events.
 */
#include "os/host/SdlInput.h"

#include "os/foundation/Clock.h"
#include "os/gl/FrameFit.h"
#include "os/host/TouchInput.h"

#include <algorithm>

#include <SDL2/SDL.h>

namespace host {

SdlInput::SdlInput(TouchInput& input, HostEventHandlers handlers)
    : m_input(input)
    , m_handlers(std::move(handlers))
{
    // Typed text and input-method compositions come as text events, which
    // SDL sends only while text input is on.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_StartTextInput();
        receiveWindowSystemEvents();
    }
}

void SdlInput::setScreenSize(double width, double height)
{
    // A touch in progress keeps its id across a size change; its next event is simply mapped with
    // the new size.
    m_screenWidth = width;
    m_screenHeight = height;
}

void SdlInput::pumpEvents()
{
    // Read once, before the loop, so time spent in handlers during this pass does not push back
    // the stamps of events still queued.
    const auto readAt = foundation::clock().now();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_SYSWMEVENT) {
            noteWindowSystemEvent(event, readAt);
            continue;
        }
        // SDL never gives a window the id 0, so 0 stands for an event with no position to map.
        uint32_t windowId = 0;
        if (event.type == SDL_MOUSEMOTION)
            windowId = event.motion.windowID;
        else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP)
            windowId = event.button.windowID;
        else if (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERUP || event.type == SDL_FINGERMOTION)
            windowId = event.tfinger.windowID;
        // Both stay 0 when no window is found. The mouse then takes window units as points, and a
        // finger scales by the screen size instead.
        int width = 0;
        int height = 0;
        if (SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr)
            SDL_GetWindowSize(window, &width, &height);
        // A window closed by a rotation reports being hidden after it is gone;
        // only the window that is open speaks for the app.
        if (event.type == SDL_WINDOWEVENT && !SDL_GetWindowFromID(event.window.windowID))
            continue;
        handleEvent(event, width, height, happenedAt(event.type, readAt));
    }
    // A window-system event SDL made nothing of leaves no time for a later
    // pass's event.
    m_happened.clear();
}

void SdlInput::noteWindowSystemEvent(const SDL_Event& event, std::chrono::steady_clock::time_point readAt)
{
    // Keyed by SDL event type: a second time noted for the same type before the first is used
    // replaces it.
    if (const std::optional<WindowSystemInputTime> time = windowSystemInputTime(event))
        m_happened[time->sdlType] = m_serverClock.map(time->serverMs, readAt);
}

std::chrono::steady_clock::time_point SdlInput::happenedAt(uint32_t type, std::chrono::steady_clock::time_point readAt)
{
    // The window system's event comes just before the SDL event made of it.
    const auto found = m_happened.find(type);
    if (found == m_happened.end())
        return readAt;
    const auto at = found->second;
    // Each noted time serves one event; another of the same type without its own note gets the
    // pass's time.
    m_happened.erase(found);
    return at;
}

void SdlInput::handleEvent(const SDL_Event& event, int windowWidth, int windowHeight)
{
    handleEvent(event, windowWidth, windowHeight, foundation::clock().now());
}

void SdlInput::handleEvent(
    const SDL_Event& event, int windowWidth, int windowHeight, std::chrono::steady_clock::time_point readAt)
{
    switch (event.type) {
    case SDL_QUIT:
        // An unset handler must be skipped, since calling an empty std::function throws.
        if (m_handlers.quit)
            m_handlers.quit();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        handleMouse(event, windowWidth, windowHeight, readAt);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        handleFinger(event, windowWidth, windowHeight, readAt);
        break;
    case SDL_TEXTINPUT:
        m_input.insertText(event.text.text);
        break;
    case SDL_TEXTEDITING:
        // An input method's composition so far; empty when it ends.
        m_input.setMarkedText(event.edit.text);
        break;
    case SDL_KEYDOWN:
        handleKey(event);
        break;
    case SDL_WINDOWEVENT:
        handleWindow(event);
        break;
    default:
        break;
    }
}

void SdlInput::handleMouse(
    const SDL_Event& event, int windowWidth, int windowHeight, std::chrono::steady_clock::time_point readAt)
{
    // A finger on a touch screen also moves the mouse; the finger events
    // already carry that touch.
    bool motion = event.type == SDL_MOUSEMOTION;
    // The event is a union, so the device id has to be read from the member that matches its type.
    if ((motion ? event.motion.which : event.button.which) == SDL_TOUCH_MOUSEID)
        return;
    const double windowX = motion ? event.motion.x : event.button.x;
    const double windowY = motion ? event.motion.y : event.button.y;
    // While the button is held the position is clamped rather than refused, so a release over a
    // bar still ends the touch.
    const std::optional<Point> point = screenPoint(windowX, windowY, windowWidth, windowHeight, !m_mouseDown);
    if (!point)
        return;
    const auto [x, y] = *point;
    // Hovering, other buttons and a second left press fall through to the return, so every Began
    // is followed by moves and one Ended at most.
    TouchPhase phase;
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT && !m_mouseDown)
        phase = TouchPhase::Began;
    else if (event.type == SDL_MOUSEMOTION && m_mouseDown)
        phase = TouchPhase::Moved;
    else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT && m_mouseDown)
        phase = TouchPhase::Ended;
    else
        return;
    m_mouseDown = phase != TouchPhase::Ended;
    m_input.deliver({ Touch { kMouseTouchId, phase, x, y, readAt } });
}

void SdlInput::handleFinger(
    const SDL_Event& event, int windowWidth, int windowHeight, std::chrono::steady_clock::time_point readAt)
{
    // The device is part of the key because two touch devices may report the same finger id.
    auto key = std::make_pair(static_cast<int64_t>(event.tfinger.touchId), static_cast<int64_t>(event.tfinger.fingerId));
    auto found = m_fingers.find(key);
    // Finger positions come normalised to 0..1 across the window.
    const bool sized = windowWidth > 0 && windowHeight > 0;
    // For example, 0.25 across a window 800 wide is 200; with no window size the result is already
    // in points.
    const double windowX = event.tfinger.x * (sized ? windowWidth : m_screenWidth);
    const double windowY = event.tfinger.y * (sized ? windowHeight : m_screenHeight);
    const std::optional<Point> point = sized
        ? screenPoint(windowX, windowY, windowWidth, windowHeight, found == m_fingers.end())
        : std::optional<Point>(Point { windowX, windowY });
    if (!point)
        return;
    TouchPhase phase = TouchPhase::Moved;
    if (event.type == SDL_FINGERDOWN) {
        if (found != m_fingers.end())
            return;
        // Ids count up and are not reused: two fingers get 2 and 3, and the next press gets 4 even
        // after both lift.
        found = m_fingers.emplace(key, m_nextFingerId++).first;
        phase = TouchPhase::Began;
    } else if (found == m_fingers.end()) {
        // A finger that went down on a bar was never entered, so its moves and release are dropped
        // even over the game.
        return;
    } else if (event.type == SDL_FINGERUP) {
        phase = TouchPhase::Ended;
    }
    // The id is copied out first, because the erase below invalidates the iterator.
    Touch touch { found->second, phase, point->x, point->y, readAt };
    if (phase == TouchPhase::Ended)
        m_fingers.erase(found);
    m_input.deliver({ touch });
}

std::optional<SdlInput::Point> SdlInput::screenPoint(
    double windowX, double windowY, int windowWidth, int windowHeight, bool starting) const
{
    // Without a window size the window is taken as one point per unit.
    if (windowWidth <= 0 || windowHeight <= 0)
        return Point { windowX, windowY };
    // The game shows where the window sink put it, bars around it; a touch
    // starts only on the game, and one that started there and slides onto
    // a bar stays at the game's edge.
    const gl::FrameFit fit = gl::fitFrame(m_screenWidth, m_screenHeight, windowWidth, windowHeight);
    // An empty fit would make the divisions below divide by zero.
    if (fit.width <= 0 || fit.height <= 0)
        return std::nullopt;
    if (starting && !fit.contains(windowX, windowY))
        return std::nullopt;
    // With a 400-point-wide screen shown 800 wide at x = 100, window x 500 becomes 400 and then
    // 200 points; a drag to 950 clamps to 800, the edge at 400 points.
    const double x = std::clamp(windowX - fit.x, 0.0, double(fit.width));
    const double y = std::clamp(windowY - fit.y, 0.0, double(fit.height));
    return Point { x * m_screenWidth / fit.width, y * m_screenHeight / fit.height };
}

void SdlInput::handleKey(const SDL_Event& event)
{
    const SDL_Keysym& key = event.key.keysym;
    if (key.sym == SDLK_r && (key.mod & KMOD_CTRL)) {
        if (m_handlers.rotate)
            m_handlers.rotate();
    } else if (key.sym == SDLK_BACKSPACE) {
        m_input.deleteBackward();
    } else if (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) {
        // Return yields no SDL text event, so the newline is inserted here; ordinary characters
        // arrive through SDL_TEXTINPUT.
        m_input.insertText("\n");
    }
}

void SdlInput::handleWindow(const SDL_Event& event)
{
    if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        if (m_handlers.redraw)
            m_handlers.redraw();
        // Handled ahead of the lifecycle check, so redraws work even when no lifecycle handler is
        // set.
        return;
    }
    if (!m_handlers.lifecycle)
        return;
    // No earlier state is kept here, so the handler can hear the same event twice in a row, as
    // when a window is both restored and shown.
    switch (event.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        m_handlers.lifecycle(LifecycleEvent::BecomeActive);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_handlers.lifecycle(LifecycleEvent::ResignActive);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        m_handlers.lifecycle(LifecycleEvent::EnterBackground);
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        m_handlers.lifecycle(LifecycleEvent::EnterForeground);
        break;
    default:
        break;
    }
}

} // namespace host
