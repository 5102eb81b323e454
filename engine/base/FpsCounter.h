#pragma once

#include <cstdint>
#include <optional>

namespace ostrel {

// Counts frames and works out the frame rate about once a second. The
// runtime keeps one per measured loop, resets it when a game launches or
// resumes, and ticks it once per frame. Main thread.
class FpsCounter {
public:
    FpsCounter() = default;

    // Forgets the last tick, the frames counted and the last rate.
    void reset();

    // Counts a frame at the current time of day (the process clock). Returns
    // whether the rounded rate changed.
    bool tick();

    // Counts a frame at the given time of day. The first frame after a reset
    // only marks the start. Once at least a second has accumulated, the rate
    // becomes frames / elapsed time and counting starts over; returns whether
    // the rounded rate changed. A clock that steps back subtracts time.
    bool update(int64_t seconds, int64_t microseconds);

    // The last rate rounded to the nearest whole number.
    [[nodiscard]] int fps() const;

private:
    std::optional<int64_t> m_lastMicros;
    int64_t m_accumulatedMicros = 0;
    uint32_t m_frames = 0;
    float m_fps = 0;
};

// Seconds and microseconds as seconds.
[[nodiscard]] double timevalToSeconds(int64_t seconds, int64_t microseconds);

} // namespace ostrel
