#pragma once

#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <memory>

namespace ostrel {

class CanvasImageAtlas;
class CanvasRenderTarget;
class GLContext;

// The child GL context that every 2D canvas draws in, with the canvas render
// target bound now. While no canvas is bound its default framebuffer has a
// 4x4 texture as colour attachment, so the framebuffer stays complete.
// Reference-counted like script objects but never handed to scripts.
//
// Thread: main thread only. The runtime keeps one, made on first use.
class Shared2dContext final : public ScriptObject {
public:
    // Makes a child context of `screen` (attributes: alpha and stencil) and
    // wraps it. Null when the GL context cannot be made (logged at ERROR).
    // The holder owns the creator's reference.
    [[nodiscard]] static ObjectRef<Shared2dContext> create(GLContext& screen);

    // Takes the context, makes it current and gives its default framebuffer
    // the 4x4 placeholder texture and a 4x4 stencil buffer.
    explicit Shared2dContext(std::unique_ptr<GLContext> context);
    // Deletes the image atlas's pages and the placeholder texture, then the
    // child context (its parent becomes current).
    ~Shared2dContext() override;

    // Has no script class: makes no wrapper.
    void createScriptObject(JSContextRef context) override;

    GLContext& context() const { return *m_context; }
    // The canvas render target whose framebuffer is bound now; not owned.
    CanvasRenderTarget* currentTarget() const { return m_currentTarget; }
    void setCurrentTarget(CanvasRenderTarget* target) { m_currentTarget = target; }
    GLuint placeholderTexture() const { return m_texture; }
    // The pages that the 2D canvases' small pictures share.
    CanvasImageAtlas& imageAtlas() const { return *m_imageAtlas; }

private:
    std::unique_ptr<GLContext> m_context;
    std::unique_ptr<CanvasImageAtlas> m_imageAtlas;
    CanvasRenderTarget* m_currentTarget = nullptr;
    GLuint m_texture = 0;
};

} // namespace ostrel
