/*
 * Picks a sink kind from the environment and builds the sink; a failed window comes back as null,
 * with no switch to PNG here.
 */
#include "os/gl/FrameSink.h"

#include "os/gl/FrameSinkPng.h"
#include "os/gl/FrameSinkSdlWindow.h"

#include <cstdlib>
#include <cstring>

namespace gl {

FrameSinkKind defaultFrameSinkKind()
{
    const char* headless = std::getenv("OSTREL_HEADLESS");
    // Exactly "1" counts: "0" or "true" falls through to the display check.
    if (headless && std::strcmp(headless, "1") == 0)
        return FrameSinkKind::Png;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable set to an empty string names no display.
    if ((x11 && *x11) || (wayland && *wayland))
        return FrameSinkKind::Window;
    return FrameSinkKind::Png;
}

std::unique_ptr<FrameSink> createFrameSink(FrameSinkKind kind, int width, int height, const std::string& title)
{
    if (kind == FrameSinkKind::Window)
        return FrameSinkSdlWindow::create(title, width, height);
    return std::make_unique<FrameSinkPng>();
}

} // namespace gl
