// WebGL's GL objects: creation, binding, deletion, buffer uploads and
// framebuffer attachments. The context's bindings hold counted references;
// bound names are read from the state cache, never from GL.

#include "engine/render/webgl/WebGLRenderingContext.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/image/ImageCache.h"
#include "engine/render/webgl/WebGLBufferRecords.h"
#include "engine/render/webgl/WebGLError.h"

namespace ostrel {

namespace {

// Only ES 3 knows it; a version-1 context answers it without GL.
constexpr GLenum kRenderbufferSamples = 0x8CAB;

// Shared by the bind calls and useProgram, so a deleted object is refused with the same words
// everywhere.
constexpr const char* kDeletedObject = "object deleted";

// Deleting an object sets its name to 0 for good; binding it again would
// bind nothing (or the default framebuffer) without a word.
template <class Object>
bool isDeleted(const Object* object)
{
    // Null counts as not deleted, because binding null is a legal way to unbind; callers that
    // accept null handle it after this test.
    return object && object->name() == 0;
}

// recordBufferData relies on this list matching what GL accepts. If GL took a usage that is
// missing here, the record would go on describing the old store, and draws would be checked
// against the wrong size.
bool isBufferUsage(GLenum usage)
{
    return usage == GL_STREAM_DRAW || usage == GL_STATIC_DRAW || usage == GL_DYNAMIC_DRAW;
}

} // namespace

// Like the other create methods, returns an empty reference while the context is not ready, so
// callers must test the result before using it.
ObjectRef<WebGLBuffer> WebGLRenderingContext::createBuffer()
{
    if (!ready())
        return {};
    const GLuint name = cachedGenBuffer();
    // A name GL hands out again starts without recorded data.
    WebGLBufferRecords::forget(name);
    return ObjectRef<WebGLBuffer>::adopt(new WebGLBuffer(name));
}

ObjectRef<WebGLFramebuffer> WebGLRenderingContext::createFramebuffer()
{
    if (!ready())
        return {};
    return ObjectRef<WebGLFramebuffer>::adopt(new WebGLFramebuffer(cachedGenFramebuffer()));
}

ObjectRef<WebGLProgram> WebGLRenderingContext::createProgram()
{
    if (!ready())
        return {};
    return ObjectRef<WebGLProgram>::adopt(new WebGLProgram(cachedCreateProgram()));
}

ObjectRef<WebGLRenderbuffer> WebGLRenderingContext::createRenderbuffer()
{
    if (!ready())
        return {};
    return ObjectRef<WebGLRenderbuffer>::adopt(new WebGLRenderbuffer(cachedGenRenderbuffer()));
}

ObjectRef<WebGLShader> WebGLRenderingContext::createShader(GLenum type)
{
    if (!ready())
        return {};
    return ObjectRef<WebGLShader>::adopt(new WebGLShader(cachedCreateShader(type), type));
}

ObjectRef<WebGLTexture> WebGLRenderingContext::createTexture()
{
    if (!ready())
        return {};
    auto texture = ObjectRef<WebGLTexture>::adopt(new WebGLTexture(cachedGenTexture()));
    // The image cache is told of the texture here and told to drop it in deleteTexture; the two
    // calls belong together.
    if (ImageCache* cache = imageCache())
        cache->addTexture(texture.get());
    return texture;
}

void WebGLRenderingContext::deleteBuffer(WebGLBuffer* buffer)
{
    if (!buffer || !ready())
        return;
    if (buffer->name() != 0) {
        // Both calls need the name, so it is cleared only after them. For name 5, record 5 is
        // dropped, GL deletes 5 and the object then holds 0, so a second deleteBuffer skips this
        // block.
        WebGLBufferRecords::forget(buffer->name());
        cachedDeleteBuffer(buffer->name());
        buffer->setName(0);
    }
    // bindBuffer lets one buffer sit in both members, hence two separate tests. The first reset
    // may release the last reference, so from here on the pointer may only be compared, not
    // dereferenced.
    if (m_arrayBuffer.get() == buffer)
        m_arrayBuffer.reset();
    if (m_elementArrayBuffer.get() == buffer)
        m_elementArrayBuffer.reset();
}

void WebGLRenderingContext::deleteFramebuffer(WebGLFramebuffer* framebuffer)
{
    if (!framebuffer || !ready())
        return;
    if (framebuffer->name() != 0) {
        cachedDeleteFramebuffer(framebuffer->name());
        framebuffer->setName(0);
    }
    // GL falls back to framebuffer 0 when the bound one is deleted, but this context's default may
    // have another name. Going through bindFramebuffer with null binds the right one and applies
    // viewport and scissor again; a plain reset of the member would do neither.
    if (m_framebuffer.get() == framebuffer)
        bindFramebuffer(GL_FRAMEBUFFER, nullptr);
}

void WebGLRenderingContext::deleteProgram(WebGLProgram* program)
{
    if (!program || !ready())
        return;
    if (program->name() != 0) {
        cachedDeleteProgram(program->name());
        program->setName(0);
    }
    // No other program is selected here, since GL keeps a deleted program in use until it is
    // replaced. With the member empty, everyAttributeRead can no longer ask for the program's
    // active attributes and checks every enabled one instead.
    if (m_currentProgram.get() == program)
        m_currentProgram.reset();
}

void WebGLRenderingContext::deleteRenderbuffer(WebGLRenderbuffer* renderbuffer)
{
    if (!renderbuffer || !ready())
        return;
    // Copied first, because the comparison with the state cache below comes after setName(0) has
    // wiped the name from the object.
    const GLuint name = renderbuffer->name();
    if (name != 0) {
        cachedDeleteRenderbuffer(name);
        renderbuffer->setName(0);
        // GL unbinds a deleted renderbuffer; the record follows.
        if (stateCache().renderbuffer == name)
            stateCache().renderbuffer = 0;
    }
    if (m_renderbuffer.get() == renderbuffer)
        m_renderbuffer.reset();
}

void WebGLRenderingContext::deleteShader(WebGLShader* shader)
{
    if (!shader || !ready())
        return;
    // The context keeps no reference to shaders, so there is no member to release. GL itself puts
    // off deleting a shader that is still attached to a program, but the object loses its name at
    // once.
    if (shader->name() != 0) {
        cachedDeleteShader(shader->name());
        shader->setName(0);
    }
}

void WebGLRenderingContext::deleteTexture(WebGLTexture* texture)
{
    if (!texture || !ready())
        return;
    // The unit slots may hold the last references but the script's: keep the
    // texture alive until it has left every list.
    ObjectRef<WebGLTexture> keep(texture);
    if (texture->name() != 0) {
        cachedDeleteTexture(texture->name());
        texture->setName(0);
    }
    // This call and the cache's removal take the object, not its name, and stand outside the block
    // above, so they also run when the texture had been deleted before.
    stateCache().forgetTexture(texture);
    if (ImageCache* cache = imageCache())
        cache->removeTexture(texture);
}

// In the six queries of this kind the order of the tests matters: null is ruled out before name()
// is called, and GL is not asked while the context is not ready. A deleted object asks about name
// 0, which GL never counts as an object.
bool WebGLRenderingContext::isBuffer(WebGLBuffer* buffer)
{
    return buffer && ready() && cachedIsBuffer(buffer->name()) == GL_TRUE;
}

bool WebGLRenderingContext::isFramebuffer(WebGLFramebuffer* framebuffer)
{
    return framebuffer && ready() && cachedIsFramebuffer(framebuffer->name()) == GL_TRUE;
}

bool WebGLRenderingContext::isProgram(WebGLProgram* program)
{
    // A program deleted while in use may live on in GL, yet its object already holds name 0, so
    // the answer turns false at once.
    return program && ready() && cachedIsProgram(program->name()) == GL_TRUE;
}

bool WebGLRenderingContext::isRenderbuffer(WebGLRenderbuffer* renderbuffer)
{
    return renderbuffer && ready() && cachedIsRenderbuffer(renderbuffer->name()) == GL_TRUE;
}

bool WebGLRenderingContext::isShader(WebGLShader* shader)
{
    return shader && ready() && cachedIsShader(shader->name()) == GL_TRUE;
}

bool WebGLRenderingContext::isTexture(WebGLTexture* texture)
{
    return texture && ready() && cachedIsTexture(texture->name()) == GL_TRUE;
}

void WebGLRenderingContext::bindBuffer(GLenum target, WebGLBuffer* buffer)
{
    // COMPAT: binding none keeps the previous buffer bound.
    if (!buffer || !ready())
        return;
    // Refused before any member changes, so the earlier binding stays intact in both the context
    // and GL.
    if (isDeleted(buffer)) {
        refuse("bindBuffer", WebGLErrorCode::kInvalidOperation, kDeletedObject);
        return;
    }
    // A target other than these two changes neither member but is still passed on to
    // cachedBindBuffer.
    if (target == GL_ARRAY_BUFFER)
        m_arrayBuffer.reset(buffer);
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        m_elementArrayBuffer.reset(buffer);
    cachedBindBuffer(target, buffer->name());
}

void WebGLRenderingContext::bindFramebuffer(GLenum target, WebGLFramebuffer* framebuffer)
{
    if (target != GL_FRAMEBUFFER || !ready())
        return;
    if (isDeleted(framebuffer)) {
        refuse("bindFramebuffer", WebGLErrorCode::kInvalidOperation, kDeletedObject);
        return;
    }
    // For the default framebuffer the member is null while GL gets m_defaultFramebuffer, which
    // need not be 0. GL_FRAMEBUFFER_BINDING therefore answers null to scripts and does not reveal
    // the engine's own framebuffer.
    m_framebuffer.reset(framebuffer);
    cachedBindFramebuffer(GL_FRAMEBUFFER, framebuffer ? framebuffer->name() : m_defaultFramebuffer);
    // Comes after the bind, and so also covers the switch to the default framebuffer that
    // deleteFramebuffer makes through this method.
    m_glContext->applyViewportAndScissor(false);
}

void WebGLRenderingContext::bindRenderbuffer(GLenum target, WebGLRenderbuffer* renderbuffer)
{
    if (target != GL_RENDERBUFFER || !ready())
        return;
    if (isDeleted(renderbuffer)) {
        refuse("bindRenderbuffer", WebGLErrorCode::kInvalidOperation, kDeletedObject);
        return;
    }
    m_renderbuffer.reset(renderbuffer);
    cachedBindRenderbuffer(GL_RENDERBUFFER, renderbuffer ? renderbuffer->name() : 0);
}

void WebGLRenderingContext::bindTexture(GLenum target, WebGLTexture* texture)
{
    // Names from 0x80000000 up turn negative in the cast, for example 0xFFFFFFFF becomes -1, and
    // are refused even while the context is not ready. Name 0 passes here and is caught by
    // isDeleted below.
    if (texture && static_cast<int32_t>(texture->name()) < 0) {
        refuse("bindTexture", WebGLErrorCode::kInvalidValue, "texture id inValid");
        return;
    }
    if (!ready())
        return;
    if (isDeleted(texture)) {
        refuse("bindTexture", WebGLErrorCode::kInvalidOperation, kDeletedObject);
        return;
    }
    cachedBindTexture(target, texture ? texture->name() : 0);
    // GL knows only names, so the object is recorded too: getParameter hands it back for the
    // texture bindings. Null is recorded as well, which clears the slot's earlier object.
    stateCache().recordTextureBinding(target, texture);
    if (ImageCache* cache = imageCache())
        cache->setCurrentTexture(texture);
}

void WebGLRenderingContext::useProgram(WebGLProgram* program)
{
    if (!ready())
        return;
    if (isDeleted(program)) {
        refuse("useProgram", WebGLErrorCode::kInvalidOperation, kDeletedObject);
        return;
    }
    // The member and the name in the state cache should change together: the draw checks use the
    // program's active attributes only while the two names agree.
    m_currentProgram.reset(program);
    cachedUseProgram(program ? program->name() : 0);
}

// Gives the name an upload to this target reaches. 0 means either that nothing is bound or that
// the target is neither of the two.
GLuint WebGLRenderingContext::boundBufferName(GLenum target) const
{
    if (target == GL_ARRAY_BUFFER)
        return stateCache().arrayBuffer;
    if (target == GL_ELEMENT_ARRAY_BUFFER)
        return stateCache().elementArrayBuffer;
    return 0;
}

void WebGLRenderingContext::recordBufferData(GLenum target, int64_t size, const void* data, GLenum usage)
{
    // Only a store GL accepts changes the record; GL refuses the rest
    // without touching the buffer.
    if (size < 0 || !isBufferUsage(usage))
        return;
    // The last argument is true for element buffers only, because drawElements must search their
    // contents for the largest index. For attribute buffers the draw checks need just the byte
    // size.
    WebGLBufferRecords::recordData(boundBufferName(target), static_cast<uint64_t>(size), data,
        target == GL_ELEMENT_ARRAY_BUFFER);
}

void WebGLRenderingContext::bufferData(GLenum target, int64_t size, GLenum usage)
{
    if (!ready())
        return;
    cachedBufferData(target, static_cast<GLsizeiptr>(size), nullptr, usage);
    // The null data is recorded with the new size, so the next draw is checked against this store
    // and not the one it replaced.
    recordBufferData(target, size, nullptr, usage);
}

void WebGLRenderingContext::bufferData(GLenum target, const WebGLArrayView& data, GLenum usage)
{
    // Neither a size nor a view: no call at all.
    if (!data.isView() || !ready())
        return;
    const auto size = static_cast<int64_t>(data.byteLength);
    cachedBufferData(target, static_cast<GLsizeiptr>(size), data.data, usage);
    recordBufferData(target, size, data.data, usage);
}

void WebGLRenderingContext::bufferSubData(GLenum target, int64_t offset, const WebGLArrayView& data)
{
    if (!ready())
        return;
    const auto size = static_cast<GLsizeiptr>(data.byteLength);
    cachedBufferSubData(target, static_cast<GLintptr>(offset), size, data.data);
    // The size stays the same, but the contents must follow: if this write turns an index 3 into
    // 9, the next drawElements has to be checked up to vertex 9.
    WebGLBufferRecords::recordSubData(boundBufferName(target), offset, data.data, data.byteLength);
}

// Takes a bare pointer without a length to check against. The caller must make sure that a
// non-null data holds size bytes, as GL reads that many.
void WebGLRenderingContext::bufferDataRaw(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    if (!ready())
        return;
    cachedBufferData(target, size, data, usage);
    recordBufferData(target, size, data, usage);
}

GLint WebGLRenderingContext::getBufferParameter(GLenum target, GLenum pname)
{
    // Stays 0 when the context is not ready or GL rejects the query without writing a value.
    GLint value = 0;
    if (ready())
        cachedGetBufferParameteriv(target, pname, &value);
    return value;
}

GLenum WebGLRenderingContext::checkFramebufferStatus(GLenum target)
{
    // 0 is none of GL's status values, so a script comparing with GL_FRAMEBUFFER_COMPLETE sees an
    // incomplete framebuffer.
    return ready() ? cachedCheckFramebufferStatus(target) : 0;
}

bool WebGLRenderingContext::framebufferTakesAttachments() const
{
    // The context's default framebuffer (the screen's, or the child's with
    // its colour texture) is the engine's, not the script's.
    const GLuint bound = stateCache().framebuffer;
    // Both tests are needed, as the default may have a name other than 0. With a default of 7, a
    // script's framebuffer 9 takes attachments, while 0 and 7 do not.
    return bound != 0 && bound != m_defaultFramebuffer;
}

void WebGLRenderingContext::framebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbufferTarget,
    WebGLRenderbuffer* renderbuffer)
{
    // Null is ignored and does not detach what is attached.
    if (!renderbuffer)
        return;
    framebufferRenderbufferName(target, attachment, renderbufferTarget, renderbuffer->name());
}

// The renderbuffer target is left unnamed because GL_RENDERBUFFER is passed whatever the caller
// gave. A name of 0 goes through to GL, where it means detaching.
void WebGLRenderingContext::framebufferRenderbufferName(GLenum target, GLenum attachment, GLenum, GLuint renderbuffer)
{
    if (!ready() || !framebufferTakesAttachments())
        return;
    cachedFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, renderbuffer);
}

void WebGLRenderingContext::framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget,
    WebGLTexture* texture, GLint level)
{
    // Name 0 would make GL detach the current texture, so null and deleted textures stop here,
    // without an error.
    if (!texture || texture->name() == 0 || !ready() || !framebufferTakesAttachments())
        return;
    cachedFramebufferTexture2D(target, attachment, textureTarget, texture->name(), level);
}

GLint WebGLRenderingContext::getRenderbufferParameter(GLenum target, GLenum pname)
{
    switch (pname) {
    case GL_RENDERBUFFER_WIDTH:
    case GL_RENDERBUFFER_HEIGHT:
    case GL_RENDERBUFFER_INTERNAL_FORMAT:
    case GL_RENDERBUFFER_RED_SIZE:
    case GL_RENDERBUFFER_GREEN_SIZE:
    case GL_RENDERBUFFER_BLUE_SIZE:
    case GL_RENDERBUFFER_ALPHA_SIZE:
    case GL_RENDERBUFFER_DEPTH_SIZE:
    case GL_RENDERBUFFER_STENCIL_SIZE: {
        // -1 stands for no answer: it remains when the context is not ready or GL writes nothing,
        // and unknown names below give it too.
        GLint value = -1;
        if (ready())
            cachedGetRenderbufferParameteriv(target, pname, &value);
        return value;
    }
    case kRenderbufferSamples:
        // Multisampled renderbuffers start with version 2.
        return version() < 2 ? -1 : 0;
    default:
        return -1;
    }
}

} // namespace ostrel
