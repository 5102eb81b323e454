#pragma once

#include "os/host/Touch.h"

#include <functional>
#include <map>
#include <string>

namespace host {

// Receives keyboard input for the focused text field: text to insert (a
// Return key inserts "\n"), deletions of the character before the caret, and
// the text an input method is composing (empty when the composition ends;
// what it commits then arrives through insertText).
//
// Thread: called on the main thread.
class TextInputHandler {
public:
    virtual ~TextInputHandler() = default;
    virtual void insertText(const std::string& utf8) = 0;
    virtual void deleteBackward() = 0;
    // Handlers that show no composition may ignore it.
    virtual void setMarkedText(const std::string& utf8) { (void)utf8; }
};

// Where touches and keyboard text go: the host's event pump and the injection
// API of tests and drive scripts deliver through it alike. It keeps the set
// of touches in progress so that every touch the handler sees begins once and
// ends (or is cancelled) once.
//
// Thread: main thread.
class TouchInput {
public:
    // Gets every accepted touch list. The view layer's hit testing sits here
    // later; until then the game view registers itself.
    using TouchHandler = std::function<void(const TouchList& touches)>;

    void setTouchHandler(TouchHandler handler) { m_touchHandler = std::move(handler); }
    // Not owned; null drops keyboard input.
    void setTextInputHandler(TextInputHandler* handler) { m_textHandler = handler; }

    // Hands the touches to the handler after checking them against the touches
    // in progress: a touch that begins while already in progress, or that
    // moves, ends or is cancelled without having begun, is dropped. Each touch
    // keeps its own phase; touches of different phases are delivered as
    // separate lists, in the order given. Returns how many were delivered.
    size_t deliver(const TouchList& touches);
    // One touch at (x, y) points, stamped with the process clock's now, or
    // with the time given.
    size_t injectTouch(int64_t id, TouchPhase phase, double x, double y);
    size_t injectTouch(int64_t id, TouchPhase phase, double x, double y, std::chrono::steady_clock::time_point at);

    // Cancels every touch in progress (the app resigned active). The
    // cancellation carries each touch's last known location.
    void cancelAll();
    bool hasActiveTouches() const { return !m_active.empty(); }

    void insertText(const std::string& utf8);
    void deleteBackward();
    void setMarkedText(const std::string& utf8);

private:
    TouchHandler m_touchHandler;
    TextInputHandler* m_textHandler = nullptr;
    // Touches in progress with their last location.
    std::map<int64_t, Touch> m_active;
};

} // namespace host
