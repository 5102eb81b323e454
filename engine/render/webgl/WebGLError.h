#pragma once

namespace ostrel {

// The GL errors that the engine's own WebGL checks stand for.
enum class WebGLErrorCode {
    kInvalidEnum,
    kInvalidValue,
    kInvalidOperation,
};

// "GL_INVALID_ENUM", "GL_INVALID_VALUE" or "GL_INVALID_OPERATION".
const char* webGLErrorName(WebGLErrorCode code);
// The GL error value the code stands for (GL_INVALID_ENUM, …).
unsigned webGLErrorEnum(WebGLErrorCode code);

// Logs a check that the engine made itself and that refused a WebGL call:
// "WebGL.<call>: Error(<GL error name>): <message>" at level ERROR. The
// caller then skips its GL call. GL's error flag is not touched: a context
// records the error for getError itself (WebGLRenderingContext::refuse).
// Main thread.
void logWebGLError(const char* call, WebGLErrorCode code, const char* message);

} // namespace ostrel
