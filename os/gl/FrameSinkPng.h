#pragma once

#include "os/gl/FrameSink.h"

#include <cstdint>
#include <string>

namespace gl {

// The headless sink: keeps the last presented frame and, when a path is set,
// writes every presented frame to that PNG file (the file holds the latest).
//
// Thread: main thread, like presenting.
class FrameSinkPng final : public FrameSink {
public:
    FrameSinkPng() = default;
    explicit FrameSinkPng(std::string snapshotPath);

    bool presentFrame(const RgbaImage& frame) override;

    // The last frame presented (empty before the first).
    const RgbaImage& lastFrame() const { return m_lastFrame; }
    uint64_t frameCount() const { return m_frameCount; }

    // Writes the last frame to a PNG file. False when there is none yet or the
    // file cannot be written.
    [[nodiscard]] bool writeLastFrame(const std::string& path) const;

    void setSnapshotPath(std::string path) { m_snapshotPath = std::move(path); }

private:
    std::string m_snapshotPath;
    RgbaImage m_lastFrame;
    uint64_t m_frameCount = 0;
};

} // namespace gl
