#pragma once

#include "engine/render/canvas/RenderingContext.h"
#include "engine/render/webgl/WebGLObjects.h"

#include <cstdint>
#include <memory>

namespace ostrel {

class GLContext;
class WebGLExtensionSupport;

// The part of a WebGL context that does not depend on its version: the
// extension support and the objects bound now, which it keeps alive with
// counted references.
//
// Lifetime: as RenderingContext. The derived context releases the bindings
// while its GL context is still current (releaseBindings), so an object it
// held last is deleted in that context before the context goes; the
// destructor releases the extension support and anything left.
// Thread: main thread only.
class WebGLContextBase : public RenderingContext {
public:
    ~WebGLContextBase() override;

    // The WebGL version the context implements.
    [[nodiscard]] virtual int32_t version() const { return 1; }
    // Attaches a GL context (the screen's or a new child when `context` is
    // null). Nothing in the base.
    virtual void attachGLContext(GLContext* context) { (void)context; }

    WebGLProgram* currentProgram() const { return m_currentProgram.get(); }
    WebGLBuffer* arrayBuffer() const { return m_arrayBuffer.get(); }
    WebGLBuffer* elementArrayBuffer() const { return m_elementArrayBuffer.get(); }
    WebGLRenderbuffer* boundRenderbuffer() const { return m_renderbuffer.get(); }
    WebGLFramebuffer* boundFramebuffer() const { return m_framebuffer.get(); }

protected:
    WebGLContextBase(HTMLCanvasElement* canvas);

    // Drops the bound program, buffers, renderbuffer and framebuffer; an
    // object nothing else holds is deleted in the GL context current now.
    void releaseBindings();

    // Built on first need by the extension calls.
    std::unique_ptr<WebGLExtensionSupport> m_extensionSupport;
    ObjectRef<WebGLProgram> m_currentProgram;
    ObjectRef<WebGLBuffer> m_arrayBuffer;
    ObjectRef<WebGLBuffer> m_elementArrayBuffer;
    ObjectRef<WebGLRenderbuffer> m_renderbuffer;
    ObjectRef<WebGLFramebuffer> m_framebuffer;
};

} // namespace ostrel
