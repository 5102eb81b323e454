#pragma once

#include "engine/base/Installed.h"

namespace ostrel {

class GLContext;
class HTMLCanvasElement;
class ImageCache;
class Shared2dContext;

// What canvases and their contexts need of the runtime that runs them: the
// screen's GL context, the 2D context shared by the offscreen canvases, and
// the choice of the canvas shown on the screen. The runtime context
// implements it and installs itself when it is made; a rendering context
// keeps the host current at its creation.
//
// Thread: main thread only.
class CanvasHost : public Installed<CanvasHost> {
public:
    // The screen's GL context, or null. Not owned.
    [[nodiscard]] virtual GLContext* screenContext() const = 0;
    // The shared 2D context, made on first use; null without a screen
    // context. Not owned.
    [[nodiscard]] virtual Shared2dContext* getShared2dContext() = 0;
    // Makes `canvas` the screen canvas when there is none yet (and the
    // runtime's display list does not stand in for it); true when there was
    // no screen canvas before.
    virtual bool adoptScreenCanvas(HTMLCanvasElement* canvas) = 0;
    // The canvas shown on the screen, or null. Not owned.
    [[nodiscard]] virtual HTMLCanvasElement* screenCanvas() const = 0;
    // The texture cache of WebGL's textures, or null. Not owned.
    [[nodiscard]] virtual ImageCache* imageCache() const = 0;
    // The start option "runtime.mode" (0, 1 or 2).
    [[nodiscard]] virtual int runtimeMode() const = 0;

protected:
    ~CanvasHost() = default;
};

} // namespace ostrel
