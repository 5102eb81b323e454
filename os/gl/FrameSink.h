#pragma once

#include "os/gl/PngCodec.h"

#include <memory>
#include <string>

namespace gl {

// Where presented frames go: a window on a display, or memory and PNG files
// when there is no display. The GL layer reads the presented colour buffer
// back and hands it over as an RGBA picture, rows top first.
//
// Thread: called on the thread that presents (the main thread).
class FrameSink {
public:
    virtual ~FrameSink() = default;

    // Takes one presented frame. False when the frame could not be shown.
    virtual bool presentFrame(const RgbaImage& frame) = 0;

    // Takes one presented frame by exchange: the sink may swap `frame` with
    // a picture of its own (of any size, possibly empty) instead of copying
    // it, and the presenter reads the next frame into what it got back.
    // OPTIMIZATION: a screen-sized frame changes hands without a copy, and
    // the two buffers keep circulating, so presenting allocates nothing.
    // By default the frame is copied through presentFrame.
    virtual bool takeFrame(RgbaImage& frame) { return presentFrame(frame); }

    // Whether the sink looks at the pixels of the frames it gets. One that
    // does not (nothing shows them, nothing keeps them) is handed
    // presentFrameWithoutPixels instead, so the presenter can skip reading
    // the frame back. True by default.
    virtual bool wantsPixels() const { return true; }
    // A frame of `width` x `height` pixels was presented and not read back,
    // because wantsPixels said so. False when the frame could not be shown.
    virtual bool presentFrameWithoutPixels(int width, int height)
    {
        (void)width;
        (void)height;
        return true;
    }
};

enum class FrameSinkKind {
    Png,    // keeps the last frame in memory, optionally writes it as PNG
    Window, // an SDL window
};

// The window when the environment names a display (DISPLAY or
// WAYLAND_DISPLAY) and OSTREL_HEADLESS is not set to 1; PNG otherwise.
FrameSinkKind defaultFrameSinkKind();

// Makes a sink of the kind. A window sink is `width` x `height` pixels with
// the title; null when no window can be opened (the caller may fall back to
// PNG). The caller owns the sink.
std::unique_ptr<FrameSink> createFrameSink(FrameSinkKind kind, int width, int height, const std::string& title);

} // namespace gl
