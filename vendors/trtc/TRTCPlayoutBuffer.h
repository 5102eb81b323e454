#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vendors::trtc {

// The frames of one remote member waiting to be played, one pop() per frame
// the sound thread plays.
//
// Frames come off the network unevenly (a late one, then several at once
// when the sender's thread was held up). The buffer starts playing once its
// target depth (kStartFrames at first) has gathered, so a late frame finds
// the ones before it still there to play.
// - A frame missing while it plays is concealed: the last frame is played
//   again, fading out over kConcealFrames frames, until the target depth
//   has gathered again; after kConcealFrames the member is silent, and the
//   buffer gathers its depth before it goes on.
// - Missing frames that come back within kRecurWindow raise the target
//   depth by a frame (at most kMostTargetFrames); each kCalmFrames played
//   without a missing frame lower it by one again, down to kStartFrames.
// - A burst is kept (up to kMostFrames, beyond which the oldest frames go):
//   nothing is cut. What the buffer held beyond its target throughout the
//   last kWindowFrames frames is a standing delay, not a cushion against
//   jitter: it is played away by skipping every other frame until it is
//   gone, so after a burst the member is heard with the usual delay again.
//   The windows follow one another whatever happens in them: a gap in one
//   (the buffer ran empty) says it held no backlog, and a backlog that
//   stands through the next is drained however often gaps came before. A
//   buffer at or below its target depth is never skipped: frames that come
//   on time are all played.
//
// Thread: one thread at a time; the owner locks.
class TRTCPlayoutBuffer {
public:
    static constexpr size_t kStartFrames = 3;
    static constexpr size_t kMostTargetFrames = 6;
    static constexpr size_t kMostFrames = 100;
    static constexpr int kConcealFrames = 5;
    static constexpr int64_t kRecurWindow = 100;
    static constexpr int64_t kCalmFrames = 250;
    static constexpr int64_t kWindowFrames = 50;

    void push(std::vector<int16_t> frame);
    // Moves the next frame to play into `out` (a received or a concealing
    // one); false (play silence) while the buffer gathers its depth.
    bool pop(std::vector<int16_t>& out);

    size_t size() const { return m_frames.size(); }
    bool isPlaying() const { return m_playing; }
    size_t targetFrames() const { return m_target; }
    // Frames played as concealment, and frames skipped to drain a backlog.
    int64_t concealedFrames() const { return m_concealed; }
    int64_t skippedFrames() const { return m_skipped; }

private:
    bool conceal(std::vector<int16_t>& out);
    void noteMissing();
    void watchDepth();

    std::deque<std::vector<int16_t>> m_frames;
    bool m_playing = false;
    size_t m_target = kStartFrames;
    std::vector<int16_t> m_last;
    int m_concealing = 0;
    int64_t m_pops = 0;
    int64_t m_lastMissing = -kRecurWindow - 1;
    int64_t m_lastLowered = 0;
    // The least depth of the window so far, and what it left to drain.
    size_t m_windowLeast = SIZE_MAX;
    int64_t m_windowStart = 0;
    size_t m_surplus = 0;
    int64_t m_concealed = 0;
    int64_t m_skipped = 0;
};

} // namespace vendors::trtc
