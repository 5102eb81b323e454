#pragma once

#include "engine/input/TouchEventList.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace ostrel {

// Turns the platform's touches on the game view into the script's touch
// events: begin (0), end (1), move (2), cancel (3) and tap (4), each carrying
// small stable touch ids (the lowest free slot numbers, reused after release)
// and positions in view points. Moves are sent at once while the script's move
// handling has used less than kMoveBudgetMs in the current frame; after that
// they are recorded and sent coalesced, one position per touch, when the next
// frame starts (flushMoves).
//
// Thread: main thread only, inside the engine's GL context.
class TouchSystem {
public:
    enum EventType : int {
        kBegin = 0,
        kEnd = 1,
        kMove = 2,
        kCancel = 3,
        kTap = 4,
    };

    static constexpr double kMoveBudgetMs = 10;
    // A touch is a tap when it ends within kTapMaxSeconds of its beginning and
    // its movement box stays narrower and lower than kTapMaxTravel points.
    static constexpr double kTapMaxSeconds = 0.5;
    static constexpr float kTapMaxTravel = 10;
    // Smaller changes of a position are neither recorded nor sent.
    static constexpr float kMoveThreshold = 0.01f;

    // Receives one event: the type and `count` ids and positions (points).
    // The arrays are valid only during the call.
    using Dispatch = std::function<void(int type, int count, const int64_t* ids, const float* xs, const float* ys)>;
    // The screen scale factor the view recorded at its last frame change; the
    // lists' pixel positions are divided by it. A factor of 0 or less reads 1.
    using ScaleSource = std::function<float()>;

    // Created disabled with an empty slot table; start() enables it.
    TouchSystem(Dispatch dispatch, ScaleSource scale);

    // Enables the system with a full move budget, no active touches and an
    // empty slot table. Called at runtime start.
    void start();
    // Disables the system; it ignores everything until the next start().
    void stop() { m_enabled = false; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }

    // The GL view's four touch handlers. Each reads the list once; the list
    // stays the caller's.
    void touchesBegan(const TouchEventList& list);
    void touchesMoved(const TouchEventList& list);
    void touchesEnded(const TouchEventList& list);
    void touchesCancelled(const TouchEventList& list);
    // Called first in every frame: refills the move budget and sends the
    // moves recorded while it was spent.
    void flushMoves();
    // Called when the app enters the background: cancels every active touch
    // at its last recorded position.
    void cancelAllTouches();

    [[nodiscard]] int activeCount() const { return m_activeCount; }

private:
    struct Slot {
        const void* platformTouch = nullptr;
        int64_t id = 0;
        float x = 0;
        float y = 0;
        float minX = 0;
        float maxX = 0;
        float minY = 0;
        float maxY = 0;
        bool moved = false;
        bool active = false;
        double beginTime = 0;
    };

    // The slot of an active touch, or, with kCreate, a new one (`created`
    // tells which); null when the touch has no slot and none is made.
    enum class Create { kNo, kYes };
    Slot* findSlot(const void* platformTouch, Create create, bool* created = nullptr);
    void beginSlot(Slot& slot, float x, float y, double time);
    void releaseSlot(Slot& slot);
    void sendOne(int type, const Slot& slot, float x, float y);
    // Sends a move event and charges its dispatch time to the move budget.
    void sendMoves(const std::vector<int64_t>& ids, const std::vector<float>& xs, const std::vector<float>& ys);
    [[nodiscard]] float scale() const;

    Dispatch m_dispatch;
    ScaleSource m_scale;
    bool m_enabled = false;
    std::vector<Slot> m_slots;
    int m_activeCount = 0;
    bool m_singleTouch = false;
    bool m_movesPending = false;
    double m_moveBudgetMs = kMoveBudgetMs;
};

} // namespace ostrel
