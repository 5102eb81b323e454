/*
 * Deletes the GL objects behind the script-visible WebGL handles and keeps a program's record of
 * its attached shaders. Each destructor acts only while the name is not 0, so an object whose name
 * was cleared earlier causes no second delete. The attach and detach records share slotFor to find
 * their slot; they make no GL call themselves.
 */
#include "engine/render/webgl/WebGLObjects.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/webgl/WebGLBufferRecords.h"

namespace ostrel {

// Only the parent's address is used here, so constinit holds whatever the order in which other
// static objects are initialised.
constinit const ScriptClass kWebGLBufferClass { "WebGLBuffer", &kWebGLObjectClass, {}, {},
    ScriptBinding::notAConstructor };
constinit const ScriptClass kWebGLFramebufferClass { "WebGLFramebuffer", &kWebGLObjectClass, {}, {},
    ScriptBinding::notAConstructor };
constinit const ScriptClass kWebGLRenderbufferClass { "WebGLRenderbuffer", &kWebGLObjectClass, {}, {},
    ScriptBinding::notAConstructor };
constinit const ScriptClass kWebGLShaderClass { "WebGLShader", &kWebGLObjectClass, {}, {},
    ScriptBinding::notAConstructor };
constinit const ScriptClass kWebGLProgramClass { "WebGLProgram", &kWebGLObjectClass, {}, {},
    ScriptBinding::notAConstructor };

WebGLBuffer::~WebGLBuffer()
{
    if (m_name == 0)
        return;
    // GL may hand out a deleted name again. A record left behind would then give the draw checks
    // the old buffer's size and index bytes.
    WebGLBufferRecords::forget(m_name);
    cachedDeleteBuffer(m_name);
}

void WebGLBuffer::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kWebGLBufferClass, this);
}

WebGLFramebuffer::~WebGLFramebuffer()
{
    if (m_name != 0)
        cachedDeleteFramebuffer(m_name);
}

void WebGLFramebuffer::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kWebGLFramebufferClass, this);
}

WebGLRenderbuffer::~WebGLRenderbuffer()
{
    if (m_name != 0)
        cachedDeleteRenderbuffer(m_name);
}

void WebGLRenderbuffer::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kWebGLRenderbufferClass, this);
}

WebGLShader::~WebGLShader()
{
    if (m_name != 0)
        cachedDeleteShader(m_name);
}

void WebGLShader::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kWebGLShaderClass, this);
}

WebGLProgram::~WebGLProgram()
{
    if (m_name != 0)
        cachedDeleteProgram(m_name);
}

void WebGLProgram::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kWebGLProgramClass, this);
}

// Returns the slot's address so that callers can both read and set it. A shader can carry any type
// value, hence the null for other types.
const WebGLShader** WebGLProgram::slotFor(GLenum type)
{
    if (type == GL_VERTEX_SHADER)
        return &m_vertexShader;
    if (type == GL_FRAGMENT_SHADER)
        return &m_fragmentShader;
    return nullptr;
}

bool WebGLProgram::recordAttach(const WebGLShader& shader)
{
    const WebGLShader** slot = slotFor(shader.type());
    // The null test on the slot must come before its dereference, as an unknown type has no slot.
    if (shader.name() == 0 || !slot || *slot)
        return false;
    *slot = &shader;
    return true;
}

bool WebGLProgram::recordDetach(const WebGLShader& shader)
{
    const WebGLShader** slot = slotFor(shader.type());
    // Only the address is compared, so a shader whose name is already 0 can still be detached,
    // though recordAttach would refuse it.
    if (!slot || *slot != &shader)
        return false;
    *slot = nullptr;
    return true;
}

} // namespace ostrel
