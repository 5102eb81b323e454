#pragma once

#include "os/gl/FrameSink.h"

#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace gl {

// The windowed sink: an SDL window whose renderer shows each presented frame,
// scaled to the window. The engine's GL contexts live on their own display,
// so frames arrive as read-back pixels and are uploaded to the window's
// texture. Events are pumped by the host's main loop, not here.
//
// Thread: main thread (SDL's video calls must stay on it).
class FrameSinkSdlWindow final : public FrameSink {
public:
    // Opens the window; null (after logging why) when SDL has no video
    // device. The caller owns the sink; it closes the window when destroyed.
    static std::unique_ptr<FrameSinkSdlWindow> create(const std::string& title, int width, int height);
    ~FrameSinkSdlWindow() override;

    bool presentFrame(const RgbaImage& frame) override;

private:
    FrameSinkSdlWindow() = default;
    bool ensureTexture(int width, int height);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    int m_textureWidth = 0;
    int m_textureHeight = 0;
};

} // namespace gl
