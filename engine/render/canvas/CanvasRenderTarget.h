#pragma once

#include "engine/render/canvas/Shared2dContext.h"
#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <cstdint>

namespace ostrel {

class GLContext;
class CanvasHost;

// The drawing surface of one 2D canvas: a colour texture of its own, drawn
// through the framebuffer and stencil renderbuffer that every 2D canvas
// shares on the shared 2D GL context. Binding a target re-attaches its
// texture and re-sizes the shared stencil storage to it.
//
// Thread: main thread only. Owned by its CanvasRenderingContext2D.
class CanvasRenderTarget {
public:
    static constexpr int32_t kDefaultWidth = 300;
    static constexpr int32_t kDefaultHeight = 150;

    // Takes a reference to the runtime's shared 2D context (none when the
    // runtime is null or has no GL); without it the target has no GL context
    // and every GL operation does nothing.
    CanvasRenderTarget(CanvasHost* runtime, int32_t imageId);
    // Makes the GL context current, unbinds the shared framebuffer when this
    // target is bound, deletes the colour texture and lets the shared context
    // go.
    ~CanvasRenderTarget();
    CanvasRenderTarget(const CanvasRenderTarget&) = delete;
    CanvasRenderTarget& operator=(const CanvasRenderTarget&) = delete;

    // The most pixels a canvas picture may have: the runtime option
    // "canvas.maxPixels" when it holds a positive number, else
    // kDefaultMaxPixels (4096 x 4096, the area mobile browsers allow a
    // canvas). Any thread.
    static constexpr int64_t kDefaultMaxPixels = int64_t { 4096 } * 4096;
    [[nodiscard]] static int64_t maxPixels();

    // Ignores negative sizes; caps each side at the device limit (with a
    // warning), makes 0 into 1, and marks the target dirty when the size
    // changes. The picture is discarded at the next bind. A size of more
    // than maxPixels pixels (after the cap) is refused with a warning that
    // names the limit; the target keeps its size and picture.
    void resize(int32_t width, int32_t height);
    // Marks the target dirty at its size: its next bind allocates it afresh
    // and clears it.
    void discardPicture() { m_dirty = true; }
    // Binds the framebuffer with this target's texture and the shared stencil
    // sized to it; a dirty target is (re)allocated and cleared instead.
    void bind();
    // Makes the GL context current and this target the shared context's
    // current target.
    void makeCurrent();

    // Gives up the colour texture: the caller owns the returned name and the
    // target allocates a new texture at its next use.
    [[nodiscard]] GLuint detachTexture();
    // Makes `texture` the target's colour texture (the target owns it from
    // now on) and marks the target dirty. It keeps RGBA storage.
    void adoptTexture(GLuint texture);
    // Whether the colour texture is stored BGRA: a texture the target makes
    // itself is, where GL offers it (see rebuild). Reads and copies give RGBA
    // either way.
    bool isBgra() const { return m_bgra; }

    bool hasGL() const { return m_glContext != nullptr; }
    // The shared 2D context the target draws on; null without GL.
    Shared2dContext* shared2d() const { return m_shared2d.get(); }
    GLContext* glContext() const { return m_glContext; }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    bool isDirty() const { return m_dirty; }
    GLuint framebuffer() const { return m_framebuffer; }
    GLuint texture() const { return m_texture; }
    GLuint stencilRenderbuffer() const { return m_stencilRenderbuffer; }
    int32_t maxTextureSize() const;
    int32_t imageId() const { return m_imageId; }

private:
    void rebuild();

    CanvasHost* m_runtime = nullptr;
    ObjectRef<Shared2dContext> m_shared2d;
    GLContext* m_glContext = nullptr;
    int32_t m_imageId = 0;
    int32_t m_width = kDefaultWidth;
    int32_t m_height = kDefaultHeight;
    bool m_dirty = true;
    bool m_bgra = false;
    // The colour texture was handed over by adoptTexture.
    bool m_adopted = false;
    GLuint m_framebuffer = 0;
    GLuint m_texture = 0;
    GLuint m_stencilRenderbuffer = 0;
};

} // namespace ostrel
