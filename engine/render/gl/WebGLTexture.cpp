#include "engine/render/gl/WebGLTexture.h"

#include "engine/render/gl/GLCalls.h"

namespace ostrel {

constinit const ScriptClass kWebGLObjectClass { "WebGLObject", nullptr, {}, {}, ScriptBinding::notAConstructor };
constinit const ScriptClass kWebGLTextureClass { "WebGLTexture", &kWebGLObjectClass, {}, {},
    ScriptBinding::notAConstructor };

WebGLTexture::WebGLTexture(GLuint name)
    : m_name(name)
{
}

WebGLTexture::~WebGLTexture()
{
    // A cache must never keep a pointer to a texture that is gone, whatever
    // happened to the name.
    if (m_imageCache)
        m_imageCache->removeTexture(this);
    // Every engine GL context shares one sharegroup, so the name is valid in
    // whichever context is current.
    if (m_name != 0)
        cachedDeleteTexture(m_name);
}

void WebGLTexture::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kWebGLTextureClass, this);
}

void WebGLTexture::setUploadInfo(GLenum target, GLint level, GLenum internalFormat, GLenum type, int32_t width,
    int32_t height, bool premultiply, bool flipY)
{
    m_target = target;
    m_level = level;
    m_internalFormat = internalFormat;
    m_type = type;
    m_width = width;
    m_height = height;
    m_premultiply = premultiply;
    m_flipY = flipY;
}

void WebGLTexture::setSourcePath(const std::string& path)
{
    m_sourcePath = path;
    m_hasSourcePath = !path.empty();
}

} // namespace ostrel
