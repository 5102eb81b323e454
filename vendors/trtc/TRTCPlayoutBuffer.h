#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace vendors::trtc {

// The frames of one remote member waiting to be played, one pop() per frame
// the sound thread plays.
//
// Frames come off the network unevenly (a late one, then several at once
// when the sender's thread was held up). The buffer keeps a cushion of
// frames ahead of what plays, so a late frame finds the ones before it still
// there to play. The cushion is measured in time: at each pop, how long the
// frames held cover the play before the next frame is expected (a frame
// after the newest one, at most a frame from now), so it reads the same
// whether the newest frame came just before the pop or just after the one
// before. A buffer holds its target depth (kStartFrames at first) while
// that cushion is more than the target less a frame, and at most the target.
// - It starts playing once that depth has gathered.
// - A frame missing while it plays is concealed: the last frame is played
//   again, fading out over kConcealFrames frames, until the target depth
//   has gathered again; after kConcealFrames the member is silent, and the
//   buffer gathers its depth before it goes on.
// - Missing frames that come back within kRecurWindow raise the target
//   depth by a frame (at most kMostTargetFrames); each kCalmFrames played
//   without a missing frame lower it by one again, down to kStartFrames.
// - A burst is kept (up to kMostFrames, beyond which the oldest frames go):
//   nothing is cut. A cushion beyond the target throughout the last
//   kWindowFrames pops is a standing delay, not a cushion against jitter.
//   More than kSmallExcessFrames beyond it is a backlog (a stall's burst):
//   it is played away by skipping every other frame as soon as it has stood
//   that long, until the buffer is back at its target (also behind a
//   stream's marked end), so after any stall the member is heard with the
//   usual delay again within a second or two. A frame or two beyond it (a
//   frame that came early, as when a member is seated) is skipped only at a
//   quiet moment, where the frame skipped and both frames beside it are
//   below kQuietPeak, however long that takes: cutting it out of a sound
//   would be heard, and it delays the member by no more than a frame or
//   two. A pop run late, in a catch-up, counts the frames that came after
//   the time it plays for as there.
//   A gap (the buffer ran empty) breaks the run, and a buffer at or below
//   its target depth is never skipped: frames that come on time are all
//   played.
// - A cushion short of the target throughout the last kWindowFrames pops
//   while frames keep coming (a frame that came late once and was absorbed
//   leaves the buffer that much shallower for good, with nothing concealed
//   to rebuild it) is built back by a stretched frame: the sound of the last
//   frame held for one frame more, its last pitch period (down to 60 Hz,
//   read over the last two frames) repeated, each repeat faded into the
//   period before it, and resampled to a frame's length, its start faded
//   in from the next frame's and its end faded out into the last frame's,
//   so it steps nowhere whatever the pitch. It is played at a quiet moment (the last frame
//   and the next one both below kQuietPeak) when one comes within
//   kMostStretchWait pops, else then.
// - A sender that stopped (its sound became unavailable, or it left) is
//   not missing: endAfterQueued() marks the end of its stream behind the
//   frames held now, which are played out without waiting for the depth,
//   and then the member is silent, with nothing concealed. Frames pushed
//   after the mark are a new stream, which gathers its depth first.
//
// Thread: one thread at a time; the owner locks.
class TRTCPlayoutBuffer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr std::chrono::milliseconds kFrameDuration { 20 };
    static constexpr size_t kStartFrames = 3;
    static constexpr size_t kMostTargetFrames = 6;
    static constexpr size_t kMostFrames = 100;
    static constexpr int kConcealFrames = 5;
    static constexpr int64_t kRecurWindow = 100;
    static constexpr int64_t kCalmFrames = 250;
    static constexpr int64_t kWindowFrames = 25;
    static constexpr int64_t kSmallExcessFrames = 2;
    static constexpr int64_t kMostStretchWait = 50;
    static constexpr int kQuietPeak = 1000;

    // A frame that came at `arrivedAt`.
    void push(std::vector<int16_t> frame, TimePoint arrivedAt);
    // Moves the frame to play at `now` into `out` (a received, concealing or
    // stretched one); false (play silence) while the buffer gathers its
    // depth.
    bool pop(std::vector<int16_t>& out, TimePoint now);
    // The sender's stream ends after the frames held now.
    void endAfterQueued();

    size_t size() const { return m_frames.size(); }
    bool isPlaying() const { return m_playing; }
    // Played out: nothing held and nothing playing.
    bool isIdle() const { return m_frames.empty() && !m_playing; }
    size_t targetFrames() const { return m_target; }
    // Frames played as concealment, frames skipped to drain a backlog, and
    // stretched frames played to rebuild the cushion.
    int64_t concealedFrames() const { return m_concealed; }
    int64_t skippedFrames() const { return m_skipped; }
    int64_t stretchedFrames() const { return m_stretched; }

private:
    bool conceal(std::vector<int16_t>& out);
    // Takes the oldest frame, counting it against a marked end.
    std::vector<int16_t> takeFront();
    void noteMissing();
    // How long the frames held cover the play from `now` before the next
    // frame is due to come.
    std::chrono::steady_clock::duration cushion(TimePoint now) const;
    // Notes this pop's cushion against the target; whether a backlog has
    // stood beyond it, and whether a shortfall has stood below it, for a
    // whole window.
    void noteCushion(TimePoint now);
    // Whether this pop skips the next frame to play away a standing delay.
    bool skipDue();
    // Whether this pop plays a stretched frame instead of the next one.
    bool stretchDue();

    std::deque<std::vector<int16_t>> m_frames;
    TimePoint m_newestArrival {};
    bool m_playing = false;
    size_t m_target = kStartFrames;
    std::vector<int16_t> m_last;
    // The frame played before m_last, for a pitch period too long to read
    // in one frame.
    std::vector<int16_t> m_beforeLast;
    // Whether the next frame held follows m_last in the stream: no gap,
    // concealment or skipped frame came between them.
    bool m_nextFollowsLast = false;
    // Frames left before the marked end of the stream; -1 without one.
    int64_t m_framesBeforeEnd = -1;
    int m_concealing = 0;
    int64_t m_pops = 0;
    int64_t m_lastMissing = -kRecurWindow - 1;
    int64_t m_lastLowered = 0;
    // Pops in a row whose cushion was beyond the target, more than a small
    // excess beyond it, and short of it; whether a backlog is being played
    // away.
    int64_t m_deepPops = 0;
    int64_t m_backlogPops = 0;
    int64_t m_shallowPops = 0;
    bool m_draining = false;
    int64_t m_concealed = 0;
    int64_t m_skipped = 0;
    int64_t m_stretched = 0;
};

} // namespace vendors::trtc
