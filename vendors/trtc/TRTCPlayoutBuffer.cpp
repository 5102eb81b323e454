#include "vendors/trtc/TRTCPlayoutBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vendors::trtc {

namespace {

constexpr size_t kShortestPeriod = 40; // 1.2 kHz at 48 kHz
constexpr size_t kLongestPeriod = 800; // 60 Hz, below a low man's voice
// A lag that repeats the sound less alike than this is no pitch period.
constexpr double kLeastPeriodScore = 0.5;
// A stretched frame fades in and out over this part of its length each.
constexpr size_t kFadeParts = 4;

int peakOfFrame(const std::vector<int16_t>& frame)
{
    int peak = 0;
    for (int16_t sample : frame)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

// The lag at which the end of `sound` best repeats what came before it:
// its pitch period where it has one, to a fraction of a sample. The
// shortest lag that matches better than its neighbours and nearly as well
// as the best, so a steady tone gives its own period rather than a multiple
// of it; then the peak of a parabola through that lag's score and its
// neighbours', as a tone's period is seldom a whole number of samples.
// Lags up to `longest` are searched; 0 when none repeats the sound.
double pitchPeriod(const std::vector<int16_t>& sound, size_t longest)
{
    const size_t count = sound.size();
    const size_t window = count - longest;
    std::vector<double> scores(longest + 2, 0.0);
    double best = 0;
    for (size_t lag = kShortestPeriod - 1; lag <= longest; ++lag) {
        double both = 0;
        double now = 0;
        double then = 0;
        for (size_t i = count - window; i < count; ++i) {
            const double a = sound[i];
            const double b = sound[i - lag];
            both += a * b;
            now += a * a;
            then += b * b;
        }
        scores[lag] = both / std::sqrt(now * then + 1.0);
        if (lag >= kShortestPeriod)
            best = std::max(best, scores[lag]);
    }
    if (best < kLeastPeriodScore)
        return 0;
    for (size_t lag = kShortestPeriod; lag < longest; ++lag) {
        const double before = scores[lag - 1];
        const double after = scores[lag + 1];
        if (scores[lag] < before || scores[lag] < after || scores[lag] < best - 0.05)
            continue;
        const double curve = before - 2 * scores[lag] + after;
        const double offset = curve < 0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
        return static_cast<double>(lag) + offset;
    }
    return 0;
}

// Raised-cosine weight from 0 at `part` = 0 to 1 at `part` = 1.
double rising(double part)
{
    return 0.5 - 0.5 * std::cos(M_PI * part);
}

// The sound of `last` held for one frame more, played between `last` and
// `next`: a stretch of the sound's end (`before` and `last` one after the
// other; `before` may be empty) repeated a whole number of times and
// resampled to the frame's length. The stretch is the last pitch period
// where there is one (for one frame, a pitch change of a few per cent for
// most voices, up to a fifth on average for the lowest, whose period fits
// a frame fewer times); where nothing repeats, half a frame. Each repeat
// fades across its whole length from the stretch into the stretch before
// it, which ends where the stretch begins, so a repeat meets the next one
// without a step also where the period was read wrong or the pitch glides.
// Its ends are faded into the frames beside it: it begins as `next`
// begins, which is what follows `last`, and ends as `last` ends, which is
// what comes before `next`, so neither join steps whatever the pitch.
// A frame too short to search is held as it is.
std::vector<int16_t> stretchedFrame(
    const std::vector<int16_t>& before, const std::vector<int16_t>& last, const std::vector<int16_t>& next)
{
    const size_t count = last.size();
    if (count < 2 * kShortestPeriod || next.size() != count)
        return last;
    std::vector<int16_t> sound;
    if (before.size() == count)
        sound = before;
    sound.insert(sound.end(), last.begin(), last.end());
    // Two periods of sound are needed behind the end, and a window to
    // compare them over.
    const size_t longest = std::min(kLongestPeriod, sound.size() / 2 - 1);
    double period = pitchPeriod(sound, longest);
    if (period <= 0)
        period = std::min(static_cast<double>(count / 2), static_cast<double>(longest));
    const double periods = std::max(1.0, std::round(static_cast<double>(count) / period));
    // The repeats are read at the speed that fits them to the frame, reached
    // gradually from the speed they were spoken at, at both ends: the frame
    // begins and ends in the pitch of the frames beside it. Where it is read
    // faster than spoken, the sound moves more from one sample to the next;
    // softened somewhat more than it is sped up (the softening itself moves
    // the sound too), it moves no more than the voice does.
    const double frame = static_cast<double>(count);
    const double faster = periods * period / frame - 1;
    const auto speedAt = [&](double i) { return 1 + faster * (1 - std::cos(2 * M_PI * i / frame)); };
    const auto readAt = [&](double i) { return i + faster * (i - frame / (2 * M_PI) * std::sin(2 * M_PI * i / frame)); };
    const double end = static_cast<double>(sound.size());
    // The sound read between its samples.
    const auto sampleAt = [&](double position) {
        position = std::clamp(position, 0.0, end - 1);
        const auto whole = std::min(static_cast<size_t>(position), sound.size() - 2);
        const double part = position - static_cast<double>(whole);
        return sound[whole] * (1 - part) + sound[whole + 1] * part;
    };
    // The stretch read at `x` samples into it, repeated.
    const auto held = [&](double x) {
        const double into = std::fmod(x, period);
        const double weight = rising(into / period);
        return sampleAt(end - period + into) * (1 - weight) + sampleAt(end - 2 * period + into) * weight;
    };
    const size_t fade = count / kFadeParts;
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const auto at = static_cast<double>(i);
        double value = std::min(1.0, std::pow(speedAt(at), -1.5)) * held(readAt(at));
        if (i < fade) {
            const double weight = rising(static_cast<double>(i) / static_cast<double>(fade));
            value = next[i] * (1 - weight) + value * weight;
        } else if (i >= count - fade) {
            const double weight = rising(static_cast<double>(i - (count - fade) + 1) / static_cast<double>(fade));
            value = value * (1 - weight) + last[i] * weight;
        }
        out[i] = static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
    }
    return out;
}

} // namespace

void TRTCPlayoutBuffer::push(std::vector<int16_t> frame, TimePoint arrivedAt)
{
    m_frames.push_back(std::move(frame));
    m_newestArrival = arrivedAt;
    while (m_frames.size() > kMostFrames)
        takeFront();
}

void TRTCPlayoutBuffer::endAfterQueued()
{
    if (!m_frames.empty()) {
        m_framesBeforeEnd = static_cast<int64_t>(m_frames.size());
        return;
    }
    // Nothing more was on its way: a concealment under way stops here.
    m_framesBeforeEnd = -1;
    m_playing = false;
    m_concealing = 0;
}

std::vector<int16_t> TRTCPlayoutBuffer::takeFront()
{
    std::vector<int16_t> frame = std::move(m_frames.front());
    m_frames.pop_front();
    if (m_framesBeforeEnd > 0 && --m_framesBeforeEnd == 0) {
        // The stream's last frame: what comes next starts afresh.
        m_framesBeforeEnd = -1;
        m_playing = false;
    }
    return frame;
}

std::chrono::steady_clock::duration TRTCPlayoutBuffer::cushion(TimePoint now) const
{
    if (m_frames.empty())
        return std::chrono::steady_clock::duration::zero();
    // The next frame is due a frame after the newest one; one that is
    // overdue may come at any moment. A pop run late, in a catch-up, may
    // find frames that came after the time it plays for: they are there.
    const auto sinceNewest = std::clamp<std::chrono::steady_clock::duration>(
        now - m_newestArrival, std::chrono::steady_clock::duration::zero(), kFrameDuration);
    return static_cast<int64_t>(m_frames.size() - 1) * kFrameDuration + sinceNewest;
}

bool TRTCPlayoutBuffer::pop(std::vector<int16_t>& out, TimePoint now)
{
    ++m_pops;
    // The frames before a marked end are all there will be: they play
    // without waiting for a depth that would never come.
    const bool ending = m_framesBeforeEnd > 0;
    const auto target = static_cast<int64_t>(m_target);
    if (!m_playing && !ending && (m_frames.size() < m_target || cushion(now) <= (target - 1) * kFrameDuration)) {
        m_deepPops = 0;
        m_backlogPops = 0;
        m_draining = false;
        m_shallowPops = 0;
        m_nextFollowsLast = false;
        return false;
    }
    // After a gap the concealment goes on until the depth is back, so the
    // next late frame is not missing again.
    if (m_frames.empty() || (m_concealing > 0 && !ending && m_frames.size() < m_target)) {
        m_deepPops = 0;
        m_backlogPops = 0;
        m_draining = false;
        m_shallowPops = 0;
        return conceal(out);
    }
    noteCushion(now);
    if (skipDue()) {
        // Skips a frame of the standing delay.
        takeFront();
        ++m_skipped;
        m_nextFollowsLast = false;
    }
    m_playing = true;
    m_concealing = 0;
    if (stretchDue()) {
        out = stretchedFrame(m_beforeLast, m_last, m_frames.front());
        // It ends as the last frame ends: the next frame follows it.
        m_beforeLast = std::move(m_last);
        m_last = out;
        m_nextFollowsLast = true;
        m_shallowPops = 0;
        ++m_stretched;
        return true;
    }
    out = takeFront();
    if (m_nextFollowsLast)
        m_beforeLast = std::move(m_last);
    else
        m_beforeLast.clear();
    m_last = out;
    m_nextFollowsLast = true;
    if (m_target > kStartFrames && m_pops - std::max(m_lastMissing, m_lastLowered) >= kCalmFrames) {
        --m_target;
        m_lastLowered = m_pops;
    }
    return true;
}

void TRTCPlayoutBuffer::noteCushion(TimePoint now)
{
    const auto held = cushion(now);
    const auto target = static_cast<int64_t>(m_target) * kFrameDuration;
    // A backlog that stands is a delay also when the stream ends behind it;
    // a stream that ends has no cushion to build back.
    m_deepPops = held > target ? m_deepPops + 1 : 0;
    m_backlogPops = held > target + kSmallExcessFrames * kFrameDuration ? m_backlogPops + 1 : 0;
    // A backlog that has stood a window is played away down to the target,
    // however loud; a cushion back at the target ends that.
    if (m_backlogPops >= kWindowFrames)
        m_draining = true;
    else if (m_deepPops == 0)
        m_draining = false;
    m_shallowPops = held <= target - kFrameDuration && m_framesBeforeEnd < 0 ? m_shallowPops + 1 : 0;
}

bool TRTCPlayoutBuffer::skipDue()
{
    // Never a stream's last frame, and never the frame that would be
    // played instead of one skipped.
    if (m_framesBeforeEnd == 1 || m_frames.size() < 2)
        return false;
    if (m_draining)
        return m_pops % 2 == 0;
    if (m_deepPops < kWindowFrames)
        return false;
    // A frame or two over the target (a frame that came early) is no
    // delay worth cutting into a sound for: it waits for a moment where the
    // frame skipped and both frames beside it are quiet, then counts as a
    // new excess, so a second frame over waits a window of its own.
    const bool quiet = peakOfFrame(m_last) < kQuietPeak && peakOfFrame(m_frames[0]) < kQuietPeak
        && peakOfFrame(m_frames[1]) < kQuietPeak;
    if (quiet)
        m_deepPops = 0;
    return quiet;
}

bool TRTCPlayoutBuffer::stretchDue()
{
    if (m_shallowPops < kWindowFrames || m_last.empty() || m_frames.empty())
        return false;
    // A moment held longer is least heard where the voice is quiet.
    const bool quiet = peakOfFrame(m_last) < kQuietPeak && peakOfFrame(m_frames.front()) < kQuietPeak;
    return quiet || m_shallowPops >= kWindowFrames + kMostStretchWait;
}

bool TRTCPlayoutBuffer::conceal(std::vector<int16_t>& out)
{
    if (m_concealing == 0)
        noteMissing();
    m_nextFollowsLast = false;
    if (m_concealing >= kConcealFrames || m_last.empty()) {
        // Faded out: silent until the target depth has gathered again.
        m_playing = false;
        m_concealing = 0;
        return false;
    }
    // The last frame again, its gain falling linearly across the frame from
    // where the previous concealing frame ended, so there is no step.
    const double from = 1.0 - static_cast<double>(m_concealing) / kConcealFrames;
    const double to = 1.0 - static_cast<double>(m_concealing + 1) / kConcealFrames;
    out.resize(m_last.size());
    const double count = static_cast<double>(m_last.size());
    for (size_t i = 0; i < m_last.size(); ++i) {
        const double gain = from + (to - from) * static_cast<double>(i) / count;
        out[i] = static_cast<int16_t>(m_last[i] * gain);
    }
    ++m_concealing;
    ++m_concealed;
    return true;
}

void TRTCPlayoutBuffer::noteMissing()
{
    // A one-off gap (a sender held up once) is concealed and forgotten;
    // gaps that recur mean the network is that jittery, and a deeper
    // buffer rides them out.
    if (m_pops - m_lastMissing <= kRecurWindow)
        m_target = std::min(m_target + 1, kMostTargetFrames);
    m_lastMissing = m_pops;
}

} // namespace vendors::trtc
