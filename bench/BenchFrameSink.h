#pragma once

#include "os/gl/FrameSink.h"

namespace bench {

// Where a benchmark's screen presents: nowhere, as in the headless player
// run without a snapshot. Nothing looks at the frames, so the GL layer only
// submits each one and never reads it back, which is what the player pays
// a frame when nothing shows it (and what headless Chromium pays).
class HeadlessFrameSink final : public gl::FrameSink {
public:
    bool presentFrame(const gl::RgbaImage&) override { return true; }
    bool wantsPixels() const override { return false; }
};

} // namespace bench
