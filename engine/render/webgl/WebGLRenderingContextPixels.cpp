// Pixel transfers: uploads from arrays, images and canvases, compressed
// uploads, read-back, renderbuffer storage, extensions, the picture as a
// data URL or a file, and the canvas copies.

#include "engine/render/webgl/WebGLRenderingContext.h"

#include "engine/render/webgl/WebGLError.h"

namespace ostrel {

namespace {

// Placeholder until the pixel transfers land: logs and does nothing.
void notImplemented(const char* call)
{
    logWebGLError(call, WebGLErrorCode::kInvalidOperation, "not implemented");
}

} // namespace

void WebGLRenderingContext::texImage2DPixels(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum,
    const WebGLArrayView&)
{
    notImplemented("texImage2D");
}

void WebGLRenderingContext::texSubImage2DPixels(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum,
    const WebGLArrayView&)
{
    notImplemented("texSubImage2D");
}

void WebGLRenderingContext::texImage2DImage(GLenum, GLint, GLint, GLenum, GLenum, Image*)
{
    notImplemented("texImage2D");
}

void WebGLRenderingContext::texSubImage2DImage(GLenum, GLint, GLint, GLint, GLenum, GLenum, Image*)
{
    notImplemented("texSubImage2D");
}

void WebGLRenderingContext::texImage2DCanvas(GLenum, GLint, GLint, GLenum, GLenum, HTMLCanvasElement*)
{
    notImplemented("texImage2D_canvas");
}

void WebGLRenderingContext::texSubImage2DCanvas(GLenum, GLint, GLint, GLint, GLenum, GLenum, HTMLCanvasElement*)
{
    notImplemented("texSubImage2D_canvas");
}

void WebGLRenderingContext::texImage2DRaw(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)
{
    notImplemented("texImage2D");
}

void WebGLRenderingContext::compressedTexImage2D(GLenum, GLint, GLenum, GLsizei, GLsizei, GLint,
    const WebGLArrayView&)
{
    notImplemented("compressedTexImage2D");
}

void WebGLRenderingContext::compressedTexSubImage2D(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum,
    const WebGLArrayView&)
{
    notImplemented("compressedTexSubImage2D");
}

void WebGLRenderingContext::readPixels(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const WebGLArrayView&)
{
    notImplemented("readPixels");
}

void WebGLRenderingContext::readPixelsChecked(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*, uint64_t, int32_t)
{
    notImplemented("readPixels");
}

void WebGLRenderingContext::renderbufferStorage(GLenum, GLenum, GLsizei, GLsizei)
{
    notImplemented("renderbufferStorage");
}

ObjectRef<WebGLExtensionObject> WebGLRenderingContext::getExtension(const std::string&)
{
    notImplemented("getExtension");
    return {};
}

std::vector<std::string> WebGLRenderingContext::getSupportedExtensions()
{
    notImplemented("getSupportedExtensions");
    return {};
}

std::string WebGLRenderingContext::toDataURL()
{
    notImplemented("toDataURL");
    return {};
}

std::string WebGLRenderingContext::toTempFilePathSync(GLint, GLint, GLsizei, GLsizei, GLsizei, GLsizei, bool, int32_t)
{
    notImplemented("toTempFilePathSync");
    return {};
}

void WebGLRenderingContext::copyToTexture(GLuint, GLenum, GLint, GLenum)
{
    notImplemented("copyToTexture");
}

void WebGLRenderingContext::copyToSubTexture(GLuint, GLenum, GLint, GLint, GLint)
{
    notImplemented("copyToSubTexture");
}

ObjectRef<WebGLTexture> WebGLRenderingContext::textureObject()
{
    notImplemented("textureObject");
    return {};
}

} // namespace ostrel
