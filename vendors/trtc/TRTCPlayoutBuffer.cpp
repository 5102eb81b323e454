#include "vendors/trtc/TRTCPlayoutBuffer.h"

namespace vendors::trtc {

void TRTCPlayoutBuffer::push(std::vector<int16_t> frame)
{
    m_frames.push_back(std::move(frame));
    if (m_frames.size() > kMostFrames) {
        while (m_frames.size() > kStartFrames)
            m_frames.pop_front();
    }
}

bool TRTCPlayoutBuffer::pop(std::vector<int16_t>& out)
{
    if (!m_playing && m_frames.size() < kStartFrames)
        return false;
    if (m_frames.empty()) {
        // Ran dry: gather a start again before playing on.
        m_playing = false;
        return false;
    }
    m_playing = true;
    out = std::move(m_frames.front());
    m_frames.pop_front();
    return true;
}

} // namespace vendors::trtc
