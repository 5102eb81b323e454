#include "os/gl/FrameSinkSdlWindow.h"

#include "os/foundation/SystemLog.h"
#include "os/gl/FrameFit.h"

#include <SDL2/SDL.h>

namespace gl {
namespace {

// A surface over the frame's own pixels, copied from without blending.
SDL_Surface* wrapFrame(const RgbaImage& frame)
{
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(frame.pixels.data()), frame.width,
        frame.height, 32, frame.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface)
        SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    return surface;
}

// Paints the window outside the frame's place black: the bars beside a frame
// of another shape than the window's.
bool fillBars(SDL_Surface* window, const FrameFit& fit)
{
    const Uint32 black = SDL_MapRGB(window->format, 0, 0, 0);
    const SDL_Rect bars[] = {
        { 0, 0, window->w, fit.y },
        { 0, fit.y + fit.height, window->w, window->h - fit.y - fit.height },
        { 0, fit.y, fit.x, fit.height },
        { fit.x + fit.width, fit.y, window->w - fit.x - fit.width, fit.height },
    };
    for (const SDL_Rect& bar : bars) {
        if (bar.w > 0 && bar.h > 0 && SDL_FillRect(window, &bar, black) != 0)
            return false;
    }
    return true;
}

} // namespace

std::unique_ptr<FrameSinkSdlWindow> FrameSinkSdlWindow::create(const std::string& title, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    // Left to itself, SDL backs a window's surface with its GL renderer,
    // whose context would take the presenting thread from the engine's
    // contexts. The override wins over the environment's SDL variables too.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        foundation::systemLog(std::string("FrameSinkSdlWindow: no video: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<FrameSinkSdlWindow> sink(new FrameSinkSdlWindow());
    sink->m_window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_RESIZABLE);
    // A video driver with no pixels of its own for a window (one that shows
    // windows only through GL) cannot take frames this way.
    if (!sink->m_window || !SDL_GetWindowSurface(sink->m_window)) {
        foundation::systemLog(std::string("FrameSinkSdlWindow: cannot open a window: ") + SDL_GetError());
        return nullptr;
    }
    return sink;
}

FrameSinkSdlWindow::~FrameSinkSdlWindow()
{
    if (m_scaled)
        SDL_FreeSurface(m_scaled);
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

SDL_Surface* FrameSinkSdlWindow::scaledSurface(int width, int height)
{
    if (m_scaled && m_scaled->w == width && m_scaled->h == height)
        return m_scaled;
    if (m_scaled)
        SDL_FreeSurface(m_scaled);
    m_scaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (m_scaled)
        SDL_SetSurfaceBlendMode(m_scaled, SDL_BLENDMODE_NONE);
    return m_scaled;
}

bool FrameSinkSdlWindow::presentFrame(const RgbaImage& frame)
{
    if (frame.width <= 0 || frame.height <= 0
        || frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4)
        return false;
    // The window's pixels are made again after the window changed size.
    SDL_Surface* window = SDL_GetWindowSurface(m_window);
    SDL_Surface* source = window ? wrapFrame(frame) : nullptr;
    if (!source)
        return false;
    const FrameFit fit = fitFrame(frame.width, frame.height, window->w, window->h);
    SDL_Rect place { fit.x, fit.y, fit.width, fit.height };
    bool copied = fillBars(window, fit);
    if (fit.width == frame.width && fit.height == frame.height) {
        copied = copied && SDL_BlitSurface(source, nullptr, window, &place) == 0;
    } else {
        // A smooth stretch (a point-per-pixel frame halved keeps its thin
        // lines and text), then the copy into the window's own format.
        SDL_Surface* scaled = scaledSurface(fit.width, fit.height);
        copied = copied && scaled && SDL_SoftStretchLinear(source, nullptr, scaled, nullptr) == 0
            && SDL_BlitSurface(scaled, nullptr, window, &place) == 0;
    }
    SDL_FreeSurface(source);
    return copied && SDL_UpdateWindowSurface(m_window) == 0;
}

} // namespace gl
