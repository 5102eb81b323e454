/*
 * Keeps a copy of each presented frame and writes PNG files from that copy.
 */
#include "os/gl/FrameSinkPng.h"

#include <utility>

namespace gl {

FrameSinkPng::FrameSinkPng(std::string snapshotPath)
    : m_snapshotPath(std::move(snapshotPath))
{
}

bool FrameSinkPng::presentFrame(const RgbaImage& frame)
{
    m_lastFrame = frame;
    ++m_frameCount;
    if (m_snapshotPath.empty())
        return true;
    // On a failed write the frame is still kept and counted, so writeLastFrame can try again.
    return writePngFile(m_snapshotPath, m_lastFrame);
}

bool FrameSinkPng::writeLastFrame(const std::string& path) const
{
    if (m_frameCount == 0)
        return false;
    return writePngFile(path, m_lastFrame);
}

} // namespace gl
