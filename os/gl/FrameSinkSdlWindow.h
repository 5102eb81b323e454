#pragma once

#include "os/gl/FrameSink.h"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Surface;

namespace gl {

// The windowed sink: an SDL window that shows each presented frame scaled to
// the window with its shape kept (fitFrame), centred between black bars. Frames arrive as finished pixels, read back from the engine's
// contexts on their own display, and are copied into the window's pixels on
// the CPU (SDL's window surface, with SDL's GPU-backed surface turned off):
// the window makes no GL context, so none ever becomes current on the
// presenting thread beside the engine's, and what the engine knows of its
// current context stays true. Events are pumped by the host's main loop, not
// here.
//
// Thread: main thread (SDL's video calls must stay on it).
class FrameSinkSdlWindow final : public FrameSink {
public:
    // Opens the window; null (after logging why) when SDL has no video
    // device or cannot give the window pixels of its own. The caller owns the
    // sink; it closes the window when destroyed.
    static std::unique_ptr<FrameSinkSdlWindow> create(const std::string& title, int width, int height);
    ~FrameSinkSdlWindow() override;
    FrameSinkSdlWindow(const FrameSinkSdlWindow&) = delete;
    FrameSinkSdlWindow& operator=(const FrameSinkSdlWindow&) = delete;

    // Shows the frame as large as the window has room for with its shape
    // kept, whatever size and shape the window has now.
    bool presentFrame(const RgbaImage& frame) override;

private:
    FrameSinkSdlWindow() = default;
    // The frame scaled to `width` x `height`, in the frame's own format;
    // kept from one frame to the next while the window keeps its size.
    SDL_Surface* scaledSurface(int width, int height);

    SDL_Window* m_window = nullptr;
    SDL_Surface* m_scaled = nullptr;
};

} // namespace gl
