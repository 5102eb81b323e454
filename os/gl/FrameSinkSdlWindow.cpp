#include "os/gl/FrameSinkSdlWindow.h"

#include "os/foundation/SystemLog.h"

#include <SDL2/SDL.h>

namespace gl {

std::unique_ptr<FrameSinkSdlWindow> FrameSinkSdlWindow::create(const std::string& title, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        foundation::systemLog(std::string("FrameSinkSdlWindow: no video: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<FrameSinkSdlWindow> sink(new FrameSinkSdlWindow());
    sink->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE);
    if (sink->m_window)
        sink->m_renderer = SDL_CreateRenderer(sink->m_window, -1, 0);
    if (sink->m_window && !sink->m_renderer)
        sink->m_renderer = SDL_CreateRenderer(sink->m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!sink->m_renderer) {
        foundation::systemLog(std::string("FrameSinkSdlWindow: cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    return sink;
}

FrameSinkSdlWindow::~FrameSinkSdlWindow()
{
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool FrameSinkSdlWindow::ensureTexture(int width, int height)
{
    if (m_texture && width == m_textureWidth && height == m_textureHeight)
        return true;
    if (m_texture)
        SDL_DestroyTexture(m_texture);
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width, height);
    m_textureWidth = m_texture ? width : 0;
    m_textureHeight = m_texture ? height : 0;
    return m_texture != nullptr;
}

bool FrameSinkSdlWindow::presentFrame(const RgbaImage& frame)
{
    if (frame.width <= 0 || frame.height <= 0 || !ensureTexture(frame.width, frame.height))
        return false;
    if (SDL_UpdateTexture(m_texture, nullptr, frame.pixels.data(), frame.width * 4) != 0)
        return false;
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    return true;
}

} // namespace gl
