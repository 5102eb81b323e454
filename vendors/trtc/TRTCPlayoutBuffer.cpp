#include "vendors/trtc/TRTCPlayoutBuffer.h"

#include <algorithm>

namespace vendors::trtc {

void TRTCPlayoutBuffer::push(std::vector<int16_t> frame)
{
    m_frames.push_back(std::move(frame));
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

bool TRTCPlayoutBuffer::pop(std::vector<int16_t>& out)
{
    ++m_pops;
    // Every pop counts, whatever it plays: a gap shows in the window as the
    // empty buffer it is until it has passed out of it.
    const size_t standing = standingBacklog();
    // The frames before a marked end are all there will be: they play
    // without waiting for a depth that would never come.
    const bool ending = m_framesBeforeEnd > 0;
    if (!m_playing && !ending && m_frames.size() < m_target)
        return false;
    // After a gap the concealment goes on until the depth is back, so the
    // next late frame is not missing again.
    if (m_frames.empty() || (m_concealing > 0 && !ending && m_frames.size() < m_target))
        return conceal(out);
    if (standing > 0 && m_frames.size() > m_target && m_pops % 2 == 0 && m_framesBeforeEnd != 1) {
        // Skips a frame of the standing backlog (never a stream's last).
        takeFront();
        ++m_skipped;
    }
    m_playing = true;
    m_concealing = 0;
    out = takeFront();
    m_last = out;
    if (m_target > kStartFrames && m_pops - std::max(m_lastMissing, m_lastLowered) >= kCalmFrames) {
        --m_target;
        m_lastLowered = m_pops;
    }
    return true;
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

size_t TRTCPlayoutBuffer::standingBacklog()
{
    // A sliding minimum: a depth is dropped once a later pop found the
    // buffer as shallow or shallower, or once it has left the window.
    const size_t depth = m_frames.size();
    while (!m_leastDepths.empty() && m_leastDepths.back().second >= depth)
        m_leastDepths.pop_back();
    m_leastDepths.emplace_back(m_pops, depth);
    while (m_leastDepths.front().first <= m_pops - kWindowFrames)
        m_leastDepths.pop_front();
    // Until a whole window has been seen nothing stands yet.
    if (m_pops < kWindowFrames)
        return 0;
    const size_t least = m_leastDepths.front().second;
    return least > m_target ? least - m_target : 0;
}

} // namespace vendors::trtc
