#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace host {

class DisplayRefresh;

// A timer tied to the screen's refresh: its callback runs on the main thread
// once every `frameInterval` refreshes of the 60 Hz screen, with the time of
// the refresh. Made with create, started with addToRunLoop, stopped for good
// with invalidate.
//
// Thread: main thread only, like the refresh that fires it.
class DisplayLink : public std::enable_shared_from_this<DisplayLink> {
public:
    using Callback = std::function<void(DisplayLink&)>;
    using TimePoint = std::chrono::steady_clock::time_point;

    // The screen refreshes this often (60 times a second).
    static constexpr std::chrono::nanoseconds kRefreshPeriod { 16'666'667 };
    static constexpr int kMaximumFramesPerSecond = 60;

    // A link that calls `target` once it is added to a refresh. The refresh it
    // is added to keeps it alive until it is invalidated.
    static std::shared_ptr<DisplayLink> create(Callback target);
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Starts firing on the next refresh of `refresh` (the main screen's by
    // default), then every frameInterval refreshes. False when the link was
    // already added or is invalidated.
    bool addToRunLoop(DisplayRefresh& refresh);
    bool addToRunLoop();

    // Stops the link for good and releases the callback (after the current
    // call when the callback invalidates its own link).
    void invalidate();
    bool isValid() const { return m_valid; }

    // A paused link keeps its place but skips refreshes until unpaused.
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused) { m_paused = paused; }

    // Refreshes per callback, 1 by default. A value below 1 is refused (false,
    // interval unchanged): a link that fires on no refresh is meaningless.
    [[nodiscard]] bool setFrameInterval(int interval);
    int frameInterval() const { return m_frameInterval; }
    // The wished rate: 0 means the screen's maximum. Sets the frame interval to
    // the whole number of refreshes nearest 60 / fps (at least 1). A negative
    // rate is refused.
    [[nodiscard]] bool setPreferredFramesPerSecond(int framesPerSecond);
    int preferredFramesPerSecond() const { return m_preferredFramesPerSecond; }

    // The time of the refresh that fired the current (or last) callback, on
    // the process clock; the epoch before the first call.
    TimePoint timestamp() const { return m_timestamp; }
    // When the next callback is due: timestamp + frameInterval refreshes.
    TimePoint targetTimestamp() const { return m_timestamp + duration() * m_frameInterval; }
    // The time between two refreshes.
    std::chrono::nanoseconds duration() const { return kRefreshPeriod; }

private:
    friend class DisplayRefresh;
    explicit DisplayLink(Callback target);
    // Called by the refresh on each screen refresh.
    void refresh(TimePoint timestamp);

    Callback m_callback;
    bool m_valid = true;
    bool m_added = false;
    bool m_paused = false;
    bool m_firing = false;
    int m_frameInterval = 1;
    int m_preferredFramesPerSecond = 0;
    int m_refreshesUntilFire = 1;
    TimePoint m_timestamp {};
};

} // namespace host
