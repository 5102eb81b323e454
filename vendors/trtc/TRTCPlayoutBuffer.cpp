#include "vendors/trtc/TRTCPlayoutBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vendors::trtc {

namespace {

constexpr size_t kShortestPeriod = 40; // 1.2 kHz at 48 kHz
constexpr size_t kLongestPeriod = 480; // 100 Hz
// A stretched frame fades in and out over this part of its length each.
constexpr size_t kFadeParts = 4;

int peakOfFrame(const std::vector<int16_t>& frame)
{
    int peak = 0;
    for (int16_t sample : frame)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

// The lag at which the end of the frame best repeats what came before it:
// its pitch period where it has one, to a fraction of a sample. The
// shortest lag that matches better than its neighbours and nearly as well
// as the best, so a steady tone gives its own period rather than a multiple
// of it; then the peak of a parabola through that lag's score and its
// neighbours', as a tone's period is seldom a whole number of samples.
double pitchPeriod(const std::vector<int16_t>& frame)
{
    const size_t count = frame.size();
    const size_t window = count - kLongestPeriod;
    std::vector<double> scores(kLongestPeriod + 2, 0.0);
    double best = 0;
    for (size_t lag = kShortestPeriod - 1; lag <= kLongestPeriod; ++lag) {
        double both = 0;
        double now = 0;
        double then = 0;
        for (size_t i = count - window; i < count; ++i) {
            const double a = frame[i];
            const double b = frame[i - lag];
            both += a * b;
            now += a * a;
            then += b * b;
        }
        scores[lag] = both / std::sqrt(now * then + 1.0);
        if (lag >= kShortestPeriod)
            best = std::max(best, scores[lag]);
    }
    for (size_t lag = kShortestPeriod; lag < kLongestPeriod; ++lag) {
        const double before = scores[lag - 1];
        const double after = scores[lag + 1];
        if (scores[lag] < before || scores[lag] < after || scores[lag] < best - 0.05)
            continue;
        const double curve = before - 2 * scores[lag] + after;
        const double offset = curve < 0 ? std::clamp(0.5 * (before - after) / curve, -0.5, 0.5) : 0.0;
        return static_cast<double>(lag) + offset;
    }
    return static_cast<double>(kLongestPeriod);
}

// Raised-cosine weight from 0 at `i` = 0 to 1 at `i` = `length`.
double rising(size_t i, size_t length)
{
    return 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / static_cast<double>(length));
}

// The sound of `last` held for one frame more, played between `last` and
// `next`: its last pitch period repeated a whole number of times and
// resampled to the frame's length (for one frame, a pitch change of a few
// per cent for most voices, up to a fifth for the lowest, whose period fits
// a frame fewer times). Its ends are faded into the frames beside it: it
// begins as `next` begins, which is what follows `last`, and ends as `last`
// ends, which is what comes before `next`, so neither join steps whatever
// the pitch (a pitch that glides only blends the held period with the
// frames beside it).
// A frame too short to search is held as it is.
std::vector<int16_t> stretchedFrame(const std::vector<int16_t>& last, const std::vector<int16_t>& next)
{
    const size_t count = last.size();
    if (count < 2 * kLongestPeriod || next.size() != count)
        return last;
    const double period = pitchPeriod(last);
    const double periods = std::max(1.0, std::round(static_cast<double>(count) / period));
    // `last` read between its samples.
    const auto sampleAt = [&](double position) {
        const auto whole = std::min(static_cast<size_t>(position), count - 2);
        const double part = position - static_cast<double>(whole);
        return last[whole] * (1 - part) + last[whole + 1] * part;
    };
    // The last period read at `x` samples into it, repeated: read between
    // samples, so that a period of a fraction of a sample more or less
    // meets its own start again without a step. Past the frame's last
    // sample it goes on to the period's start.
    const double start = static_cast<double>(count) - period;
    const double afterEnd = sampleAt(start);
    const auto held = [&](double x) {
        const double position = start + std::fmod(x, period);
        const double end = static_cast<double>(count - 1);
        if (position <= end)
            return sampleAt(position);
        const double part = position - end;
        return last[count - 1] * (1 - part) + afterEnd * part;
    };
    const size_t fade = count / kFadeParts;
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        double value = held(static_cast<double>(i) * periods * period / static_cast<double>(count));
        if (i < fade) {
            const double weight = rising(i, fade);
            value = next[i] * (1 - weight) + value * weight;
        } else if (i >= count - fade) {
            const double weight = rising(i - (count - fade) + 1, fade);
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
    }
    m_playing = true;
    m_concealing = 0;
    if (stretchDue()) {
        out = stretchedFrame(m_last, m_frames.front());
        m_last = out;
        m_shallowPops = 0;
        ++m_stretched;
        return true;
    }
    out = takeFront();
    m_last = out;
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
