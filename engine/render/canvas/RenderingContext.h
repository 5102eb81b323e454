#pragma once

#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel {

class HTMLCanvasElement;
class CanvasHost;
class WebGLTexture;

// What a batch stream's writer registers for a context (the stream's
// target). The context owns it and destroys it in its own destructor, so the
// stream never keeps a target whose context is gone. Implemented above the
// canvas layer; its destructor must not call back into the context, which is
// then already partly destroyed.
class ContextBatchTarget {
public:
    virtual ~ContextBatchTarget() = default;
    // The canvas is about to change the context's size: drawing the stream
    // still holds for the old size must run first. May run script.
    virtual void willResize() = 0;
    // The writer (the stream's native object) the target belongs to.
    virtual const ScriptObject* writer() const = 0;
};

// The kinds of rendering context a canvas can have.
enum class RenderingContextKind : int32_t {
    k2d = 0,
    kWebGL = 1,
};

// Abstract base of a canvas's rendering contexts: CanvasRenderingContext2D
// (kind 0) and WebGLRenderingContext (kind 1). The render pass, the batch
// stream, other canvases and the display list use a context only through the
// virtual operations below, without knowing its kind.
//
// Lifetime: reference-counted (ScriptObject). A context lives while its
// script wrapper lives or another holder keeps a reference. While it lives
// it protects its canvas's script object, so the canvas cannot be collected
// before its context; its destructor detaches it from the canvas, which may
// then get a new context of any kind.
//
// Thread: main thread only.
class RenderingContext : public ScriptObject {
public:
    // Reference count 1 (the creator's). Takes the runtime from
    // CanvasHost::current(), protects `canvas` (which may be null: the
    // batch stream and the display-list renderer make private contexts) and
    // takes the next image id from the process-wide counter. The canvas's
    // renderingContext pointer is set by HTMLCanvasElement::getContext, not
    // here.
    RenderingContext(HTMLCanvasElement* canvas, RenderingContextKind kind);
    // Destroys the batch target, clears the canvas's pointer to this context
    // and unprotects the canvas.
    ~RenderingContext() override;

    // Resizes the drawing surface to `width` × `height` canvas pixels; the
    // context applies its own device limits. Keeps the drawing state: the
    // display list resizes its private contexts between draws.
    virtual void resize(int32_t width, int32_t height) = 0;
    // The page set the canvas's width or height (HTMLCanvasElement::setWidth,
    // setHeight). The 2D context clears its picture and takes its default
    // drawing state; WebGL keeps its drawing buffer, so the base does nothing.
    virtual void resetToDefaults() {}
    // A "data:image/png;base64," URL of the current picture.
    [[nodiscard]] virtual std::string toDataURL() = 0;
    // Makes the context's GL context current and its drawing surface the
    // bound target.
    virtual void makeCurrent() = 0;
    // Copies the current picture into `texture` (of the shared GL namespace),
    // allocating `level` of `target` at the picture's size.
    virtual void copyToTexture(GLuint texture, GLenum target, GLint level, GLenum internalFormat) = 0;
    // Copies the current picture into `texture` at the offset; the level must
    // already be large enough.
    virtual void copyToSubTexture(GLuint texture, GLenum target, GLint level, GLint xOffset, GLint yOffset) = 0;
    // A texture object holding a copy of the current picture; the caller
    // owns the returned reference. The 2D context caches one copy per drawn
    // frame; WebGL makes a new one per call. Null when no copy can be made.
    [[nodiscard]] virtual ObjectRef<WebGLTexture> textureObject() = 0;

    // The batch streams' targets for this context: one per writer, so that
    // a second writer that registers the context never takes it from the
    // first (whose stream would then find its target gone and draw nothing).
    // The target of `writer`, or null.
    ContextBatchTarget* batchTargetOf(const ScriptObject* writer) const;
    // Gives `writer` the target (null: none), destroying the writer's
    // previous target first; other writers' targets stay.
    void setBatchTarget(const ScriptObject* writer, std::unique_ptr<ContextBatchTarget> target);
    // Tells every writer's target that the size is about to change. May run
    // script, which may drop targets or the context: callers keep the
    // context alive.
    void batchTargetsWillResize();

    CanvasHost* runtime() const { return m_runtime; }
    HTMLCanvasElement* canvas() const { return m_canvas; }
    RenderingContextKind kind() const { return m_kind; }
    int32_t imageId() const { return m_imageId; }

    // The viewport and scissor rectangles. WebGL keeps them; the 2D context
    // leaves them at zero. The screen GL context reads them from its owner
    // (GLContext::applyViewportAndScissor).
    struct ContextRect {
        int32_t x = 0;
        int32_t y = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    const ContextRect& viewport() const { return m_viewport; }
    const ContextRect& scissor() const { return m_scissor; }

    // Installs the reader through which GL contexts see their owner's
    // rectangles. Every construction does it, so the reader is in place
    // before any context can become a GL context's owner.
    static void installOwnerRectsReader();

protected:
    CanvasHost* m_runtime = nullptr;
    ContextRect m_viewport;
    ContextRect m_scissor;
    HTMLCanvasElement* m_canvas = nullptr;
    std::vector<std::unique_ptr<ContextBatchTarget>> m_batchTargets;
    RenderingContextKind m_kind;
    int32_t m_imageId = 0;
};

} // namespace ostrel
