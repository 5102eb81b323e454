#include "engine/render/webgl/WebGLContextBase.h"

#include "engine/render/webgl/WebGLExtensionSupport.h"

namespace ostrel {

WebGLContextBase::WebGLContextBase(HTMLCanvasElement* canvas)
    : RenderingContext(canvas, RenderingContextKind::kWebGL)
{
}

WebGLContextBase::~WebGLContextBase() = default;

} // namespace ostrel
