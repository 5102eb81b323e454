/*
 * Constructs the version-independent context base and drops its counted object bindings on
 * request.
 */
#include "engine/render/webgl/WebGLContextBase.h"

#include "engine/render/webgl/WebGLExtensionSupport.h"

namespace ostrel {

WebGLContextBase::WebGLContextBase(HTMLCanvasElement* canvas)
    : RenderingContext(canvas, RenderingContextKind::kWebGL)
{
}

// Defined here because deleting the unique_ptr member needs the complete WebGLExtensionSupport
// type, which the header only declares.
WebGLContextBase::~WebGLContextBase() = default;

void WebGLContextBase::releaseBindings()
{
    m_currentProgram.reset();
    m_arrayBuffer.reset();
    m_elementArrayBuffer.reset();
    m_renderbuffer.reset();
    m_framebuffer.reset();
}

} // namespace ostrel
