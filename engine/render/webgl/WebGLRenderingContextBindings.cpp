// The script class "WebGLRenderingContext": one native function per WebGL
// call, converting the script arguments and calling the operation of the
// same name.

#include "engine/render/webgl/WebGLRenderingContext.h"

namespace ostrel {

constinit const ScriptClass kWebGLRenderingContextClass { "WebGLRenderingContext", nullptr, {}, {},
    ScriptBinding::notAConstructor };

void WebGLRenderingContext::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kWebGLRenderingContextClass, this);
}

} // namespace ostrel
