#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vendors::trtc {

// The frames of one remote member waiting to be played. Frames come off the
// network unevenly (a late one, then two at once); the buffer starts playing
// only once kStartFrames have gathered, so a late frame finds the ones before
// it still there to play, and after it runs dry it gathers kStartFrames again
// before it goes on. A backlog beyond kMostFrames (sound that arrived far
// faster than it plays) is cut back to kStartFrames, oldest first, so the
// member is not heard later and later.
//
// Thread: one thread at a time; the owner locks.
class TRTCPlayoutBuffer {
public:
    static constexpr size_t kStartFrames = 3;
    static constexpr size_t kMostFrames = 15;

    void push(std::vector<int16_t> frame);
    // Moves the next frame to play into `out`; false (play silence) while the
    // buffer gathers its start.
    bool pop(std::vector<int16_t>& out);

    size_t size() const { return m_frames.size(); }
    bool isPlaying() const { return m_playing; }

private:
    std::deque<std::vector<int16_t>> m_frames;
    bool m_playing = false;
};

} // namespace vendors::trtc
