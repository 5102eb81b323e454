/*
 * Filters raw touches into consistent sequences and passes them, with keyboard text, to whichever
 * handlers are set. Injected touches and cancelAll() go through deliver() as well, so m_active is
 * changed there alone and stays the single record of what is in progress.
 */
#include "os/host/TouchInput.h"

#include "os/foundation/Clock.h"

namespace host {

size_t TouchInput::deliver(const TouchList& touches)
{
    size_t delivered = 0;
    TouchList batch;
    auto flush = [&] {
        if (batch.empty())
            return;
        delivered += batch.size();
        if (m_touchHandler)
            m_touchHandler(batch);
        batch.clear();
    };
    for (const Touch& touch : touches) {
        bool active = m_active.count(touch.id) != 0;
        // Begun must pair with not active and any other phase with active, so equality of the two
        // flags marks a touch that doesn't fit.
        if ((touch.phase == TouchPhase::Began) == active)
            continue; // a second beginning, or the rest of a touch never begun
        if (touch.phase == TouchPhase::Began || touch.phase == TouchPhase::Moved)
            m_active[touch.id] = touch;
        else
            m_active.erase(touch.id);
        // Began, Began, Moved goes out as a list of two and a list of one.
        if (!batch.empty() && batch.back().phase != touch.phase)
            flush();
        batch.push_back(touch);
    }
    flush();
    return delivered;
}

size_t TouchInput::injectTouch(int64_t id, TouchPhase phase, double x, double y)
{
    return injectTouch(id, phase, x, y, foundation::clock().now());
}

size_t TouchInput::injectTouch(int64_t id, TouchPhase phase, double x, double y, std::chrono::steady_clock::time_point at)
{
    return deliver({ Touch { id, phase, x, y, at } });
}

void TouchInput::cancelAll()
{
    TouchList cancelled;
    auto now = foundation::clock().now();
    // Works on copies gathered in a separate list, because deliver() erases from m_active.
    for (auto [id, touch] : m_active) {
        touch.phase = TouchPhase::Cancelled;
        touch.timestamp = now;
        cancelled.push_back(touch);
    }
    deliver(cancelled);
}

void TouchInput::insertText(const std::string& utf8)
{
    if (m_textHandler && !utf8.empty())
        m_textHandler->insertText(utf8);
}

void TouchInput::deleteBackward()
{
    if (m_textHandler)
        m_textHandler->deleteBackward();
}

void TouchInput::setMarkedText(const std::string& utf8)
{
    // Empty text is meaningful here: the composition ended.
    if (m_textHandler)
        m_textHandler->setMarkedText(utf8);
}

} // namespace host
