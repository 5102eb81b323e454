#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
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
//   nothing is cut. Depth the buffer held beyond its target throughout the
//   last kWindowFrames pops is a standing delay, not a cushion against
//   jitter: it is played away by skipping every other frame as soon as it
//   has stood that long, until the buffer is back at its target, so after
//   any stall the member is heard with the usual delay again within a
//   second or two. The window slides with every pop: a gap (the buffer ran
//   empty) shows as a depth of nothing until it has passed out of the
//   window, and whatever came before never holds off the drain of a
//   backlog that stands now. A buffer at or below its target depth is
//   never skipped: frames that come on time are all played.
// - A sender that stopped (its sound became unavailable, or it left) is
//   not missing: endAfterQueued() marks the end of its stream behind the
//   frames held now, which are played out without waiting for the depth,
//   and then the member is silent, with nothing concealed. Frames pushed
//   after the mark are a new stream, which gathers its depth first.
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
    static constexpr int64_t kWindowFrames = 25;

    void push(std::vector<int16_t> frame);
    // Moves the next frame to play into `out` (a received or a concealing
    // one); false (play silence) while the buffer gathers its depth.
    bool pop(std::vector<int16_t>& out);
    // The sender's stream ends after the frames held now.
    void endAfterQueued();

    size_t size() const { return m_frames.size(); }
    bool isPlaying() const { return m_playing; }
    size_t targetFrames() const { return m_target; }
    // Frames played as concealment, and frames skipped to drain a backlog.
    int64_t concealedFrames() const { return m_concealed; }
    int64_t skippedFrames() const { return m_skipped; }

private:
    bool conceal(std::vector<int16_t>& out);
    // Takes the oldest frame, counting it against a marked end.
    std::vector<int16_t> takeFront();
    void noteMissing();
    // What the buffer held beyond its target at every pop of the last
    // window; counts this pop.
    size_t standingBacklog();

    std::deque<std::vector<int16_t>> m_frames;
    bool m_playing = false;
    size_t m_target = kStartFrames;
    std::vector<int16_t> m_last;
    // Frames left before the marked end of the stream; -1 without one.
    int64_t m_framesBeforeEnd = -1;
    int m_concealing = 0;
    int64_t m_pops = 0;
    int64_t m_lastMissing = -kRecurWindow - 1;
    int64_t m_lastLowered = 0;
    // The depths of the window's pops that no later pop undercut, oldest
    // first (pop, depth): the front is the least depth of the window.
    std::deque<std::pair<int64_t, size_t>> m_leastDepths;
    int64_t m_concealed = 0;
    int64_t m_skipped = 0;
};

} // namespace vendors::trtc
