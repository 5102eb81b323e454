/*
 * Turns platform touches into begin, move, end, cancel and tap events with small stable ids. Each
 * finger holds a slot from its begin until its end or cancel, and the slot's index is the id the
 * script sees. Moves go out at once while the time spent dispatching them stays within a budget;
 * after that they are stored in the slots until flushMoves sends the latest positions in one batch
 * and refills the budget. start must run first, since the touch handlers and flushMoves do nothing
 * while m_enabled is false.
 */
#include "engine/input/TouchSystem.h"

#include "os/foundation/Clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace ostrel {

namespace {

// Only differences between two readings are used, so the clock's epoch does not matter.
double nowMs()
{
    const auto since = foundation::clock().now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

void widen(float& low, float& high, float value)
{
    low = std::min(low, value);
    high = std::max(high, value);
}

} // namespace

TouchSystem::TouchSystem(Dispatch dispatch, ScaleSource scale)
    : m_dispatch(std::move(dispatch))
    , m_scale(std::move(scale))
{
}

// Active slots are dropped without a cancel event, and ids count from 0 again.
void TouchSystem::start()
{
    m_moveBudgetMs = kMoveBudgetMs;
    m_enabled = true;
    m_activeCount = 0;
    m_singleTouch = false;
    m_movesPending = false;
    m_slots.clear();
}

float TouchSystem::scale() const
{
    const float factor = m_scale ? m_scale() : 1.0f;
    // The result is used as a divisor, so zero, negative and NaN factors all become 1.
    return factor > 0 ? factor : 1.0f;
}

// Looks for the touch in the whole table before taking a free slot, since its active slot may lie
// behind a free one. The lowest free slot is reused: with ids 0 and 1 down, lifting 0 and adding a
// finger gives that finger id 0.
TouchSystem::Slot* TouchSystem::findSlot(const void* platformTouch, Create create, bool* created)
{
    if (created)
        *created = false;
    Slot* firstFree = nullptr;
    for (Slot& slot : m_slots) {
        if (slot.active && slot.platformTouch == platformTouch)
            return &slot;
        if (!slot.active && !firstFree)
            firstFree = &slot;
    }
    if (create == Create::kNo)
        return nullptr;
    if (!firstFree) {
        Slot slot;
        // The id equals the slot's index and stays with the slot when it is reused, so ids stay
        // below the largest number of touches held at once.
        slot.id = static_cast<int64_t>(m_slots.size());
        m_slots.push_back(slot);
        firstFree = &m_slots.back();
    }
    firstFree->active = true;
    firstFree->moved = false;
    firstFree->platformTouch = platformTouch;
    ++m_activeCount;
    if (created)
        *created = true;
    return firstFree;
}

void TouchSystem::beginSlot(Slot& slot, float x, float y, double time)
{
    // The bounds start as a single point; later moves widen them for the tap test in touchesEnded.
    slot.x = slot.minX = slot.maxX = x;
    slot.y = slot.minY = slot.maxY = y;
    slot.moved = false;
    slot.beginTime = time;
    sendOne(kBegin, slot, x, y);
}

void TouchSystem::releaseSlot(Slot& slot)
{
    slot.active = false;
    // Clearing the flag drops a move still waiting for flushMoves, so no move follows the touch's
    // end or cancel.
    slot.moved = false;
    slot.platformTouch = nullptr;
    --m_activeCount;
}

void TouchSystem::sendOne(int type, const Slot& slot, float x, float y)
{
    if (m_dispatch)
        m_dispatch(type, 1, &slot.id, &x, &y);
}

void TouchSystem::sendMoves(const std::vector<int64_t>& ids, const std::vector<float>& xs, const std::vector<float>& ys)
{
    const double before = nowMs();
    if (m_dispatch)
        m_dispatch(kMove, static_cast<int>(ids.size()), ids.data(), xs.data(), ys.data());
    // The budget pays for the time the receiver takes, not for the number of moves. It may go
    // below zero, which defers the next moves.
    m_moveBudgetMs -= nowMs() - before;
}

void TouchSystem::touchesBegan(const TouchEventList& list)
{
    if (!m_enabled)
        return;
    const float factor = scale();
    for (int i = 0; i < list.count(); ++i) {
        // A slot made by a dispatch earlier in this loop can move the table,
        // so no slot pointer is kept across a send.
        Slot* slot = findSlot(list.touches[i], Create::kYes);
        beginSlot(*slot, list.xs[i] / factor, list.ys[i] / factor, list.timestamps[i]);
    }
    // Counted after the whole list, so two fingers landing together are not single. Lifting one of
    // two fingers does not set it again, so the remaining finger cannot become a tap.
    m_singleTouch = m_activeCount == 1;
}

void TouchSystem::touchesMoved(const TouchEventList& list)
{
    if (!m_enabled)
        return;
    const float factor = scale();
    // Once one move is deferred, later ones are too until the flush, so a newer position cannot
    // overtake a stored one.
    const bool deferred = m_movesPending || m_moveBudgetMs <= 0;
    m_movesPending = deferred;
    std::vector<int64_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    for (int i = 0; i < list.count(); ++i) {
        const float x = list.xs[i] / factor;
        const float y = list.ys[i] / factor;
        bool created = false;
        Slot* slot = findSlot(list.touches[i], Create::kYes, &created);
        if (created) {
            // A move of a touch never seen begins it.
            beginSlot(*slot, x, y, list.timestamps[i]);
            continue;
        }
        // A deferred move overwrites the stored position without a threshold test; only the last
        // one before the flush is sent.
        if (deferred) {
            slot->moved = true;
            slot->x = x;
            // The distance is taken from the last reported position, not the last seen one, so
            // slow small steps add up until they are reported.
            slot->y = y;
        } else if (std::fabs(x - slot->x) >= kMoveThreshold || std::fabs(y - slot->y) >= kMoveThreshold) {
            ids.push_back(slot->id);
            xs.push_back(x);
            ys.push_back(y);
            slot->x = x;
            slot->y = y;
        }
        // Done for unreported moves as well, so the tap test sees the full travel.
        widen(slot->minX, slot->maxX, x);
        widen(slot->minY, slot->maxY, y);
    }
    if (!ids.empty() && !deferred)
        sendMoves(ids, xs, ys);
}

void TouchSystem::flushMoves()
{
    if (!m_enabled)
        return;
    // Refilled before the batch goes out, so the time this flush takes is charged to the new
    // budget.
    m_moveBudgetMs = kMoveBudgetMs;
    if (!m_movesPending)
        return;
    m_movesPending = false;
    std::vector<int64_t> ids;
    std::vector<float> xs;
    std::vector<float> ys;
    for (Slot& slot : m_slots) {
        if (!slot.active || !slot.moved)
            continue;
        slot.moved = false;
        ids.push_back(slot.id);
        xs.push_back(slot.x);
        ys.push_back(slot.y);
    }
    if (!ids.empty())
        sendMoves(ids, xs, ys);
}

void TouchSystem::touchesEnded(const TouchEventList& list)
{
    if (!m_enabled)
        return;
    const float factor = scale();
    for (int i = 0; i < list.count(); ++i) {
        Slot* found = findSlot(list.touches[i], Create::kNo);
        // A touch without a slot, for example one already cancelled, has nothing to end.
        if (!found)
            continue;
        const float x = list.xs[i] / factor;
        const float y = list.ys[i] / factor;
        Slot& slot = *found;
        widen(slot.minX, slot.maxX, x);
        widen(slot.minY, slot.maxY, y);
        sendOne(kEnd, slot, x, y);
        const bool quick = list.timestamps[i] - slot.beginTime < kTapMaxSeconds;
        // Travel is the size of the area covered, not the distance from start to end, so a finger
        // that wanders off and returns is no tap.
        const bool still = slot.maxX - slot.minX < kTapMaxTravel && slot.maxY - slot.minY < kTapMaxTravel;
        // A tap follows its end event and carries the same id and position; the slot is released
        // only afterwards.
        if (quick && m_singleTouch && still)
            sendOne(kTap, slot, x, y);
        releaseSlot(slot);
    }
}

void TouchSystem::touchesCancelled(const TouchEventList& list)
{
    if (!m_enabled)
        return;
    const float factor = scale();
    for (int i = 0; i < list.count(); ++i) {
        Slot* slot = findSlot(list.touches[i], Create::kNo);
        if (!slot)
            continue;
        sendOne(kCancel, *slot, list.xs[i] / factor, list.ys[i] / factor);
        releaseSlot(*slot);
    }
}

void TouchSystem::cancelAllTouches()
{
    for (Slot& slot : m_slots) {
        if (!slot.active)
            continue;
        // The slot is freed before its cancel is sent. The position is the stored one, already
        // divided by the scale, as there is no platform list here.
        slot.active = false;
        slot.moved = false;
        slot.platformTouch = nullptr;
        sendOne(kCancel, slot, slot.x, slot.y);
    }
    m_movesPending = false;
    m_activeCount = 0;
}

} // namespace ostrel
