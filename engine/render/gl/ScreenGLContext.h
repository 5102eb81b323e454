#pragma once

#include "engine/render/gl/GLContext.h"

#include <memory>

namespace gl {
struct Drawable;
}

namespace ostrel {

// The root context of the screen: its default framebuffer has a colour
// renderbuffer that presents to the view's drawable and one packed
// depth-stencil renderbuffer (the depth renderbuffer is also the stencil
// renderbuffer).
//
// Thread: main thread only. Owned by the runtime context.
class ScreenGLContext final : public GLContext {
public:
    // Makes the screen context, or null when no GL context can be made: the
    // failure is logged at ERROR and the runtime's start must fail.
    [[nodiscard]] static std::unique_ptr<ScreenGLContext> create();

    // Prefer create(); a context built directly must be checked with
    // isValid().
    ScreenGLContext();
    ~ScreenGLContext() override;

    // Gives the colour renderbuffer storage from the drawable (the view's
    // pixel size; presents go to its sink) and the depth-stencil renderbuffer
    // DEPTH24_STENCIL8 storage of the same size, attached as both depth and
    // stencil. The game view calls it on every layout. False when the
    // storage cannot be made or the framebuffer is then incomplete.
    [[nodiscard]] bool setDrawable(const gl::Drawable& drawable);

    // Discards the depth attachment (where GL offers that), binds the colour
    // renderbuffer and presents it; a failed present is logged at DEBUG.
    void swapBuffers() override;

    // OPTIMIZATION: a 2D screen canvas of the screen's pixel size becomes the
    // screen's colour storage itself (an EGL image of its texture) instead of
    // being copied into it at every present: a frame's pixels then go from
    // the canvas to the presenter without that copy, about a fifth of a
    // frame of 500 sprites on a software rasteriser.
    bool shareColourStorage(GLuint texture) override;
    void ownColourStorage() override;
    // Whether the colour storage is a texture's (see shareColourStorage).
    bool sharesColourStorage() const { return m_sharesStorage; }

    GLuint colorRenderbuffer() const { return m_colorRenderbuffer; }

    // The depth-stencil renderbuffer setDrawable attached.
    bool detachDepthStencil() override;
    void attachDepthStencil() override;
    bool depthStencilDetached() const override { return m_depthStencilOff; }

private:
    void createRenderbuffers();
    void attachDepthStencilBuffer(GLuint renderbuffer);

    GLuint m_colorRenderbuffer = 0;
    bool m_sharesStorage = false;
    bool m_depthStencilAttached = false;
    bool m_depthStencilOff = false;
};

} // namespace ostrel
