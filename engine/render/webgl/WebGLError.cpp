/*
 * Translates the engine's WebGL error codes into GL names and GL values, and logs refused calls
 * under those names.
 */
#include "engine/render/webgl/WebGLError.h"

#include "engine/base/Log.h"

#include <GLES2/gl2.h>

namespace ostrel {

const char* webGLErrorName(WebGLErrorCode code)
{
    switch (code) {
    case WebGLErrorCode::kInvalidEnum:
        return "GL_INVALID_ENUM";
    case WebGLErrorCode::kInvalidValue:
        return "GL_INVALID_VALUE";
    case WebGLErrorCode::kInvalidOperation:
        return "GL_INVALID_OPERATION";
    }
    // Reached only by a value outside the enumerators, such as a cast integer. It then counts as
    // an invalid operation, and webGLErrorEnum makes the same choice, so name and value agree.
    return "GL_INVALID_OPERATION";
}

unsigned webGLErrorEnum(WebGLErrorCode code)
{
    switch (code) {
    case WebGLErrorCode::kInvalidEnum:
        return GL_INVALID_ENUM;
    case WebGLErrorCode::kInvalidValue:
        return GL_INVALID_VALUE;
    case WebGLErrorCode::kInvalidOperation:
        return GL_INVALID_OPERATION;
    }
    return GL_INVALID_OPERATION;
}

void logWebGLError(const char* call, WebGLErrorCode code, const char* message)
{
    logMessage(kLogError, "WebGL.%s: Error(%s): %s", call, webGLErrorName(code), message);
}

} // namespace ostrel
