/*
 * Forwards GL calls to the driver and mirrors the values they set in whichever GLStateCache is
 * current at that moment. The cache is looked up afresh for each record, so switching contexts
 * redirects the recording without any change in the callers. Values are recorded as passed,
 * without asking GL whether it accepted them. Draws also advance a process-wide counter, which
 * publishDrawCalls turns into the last frame's figure.
 */
#include "engine/render/gl/GLCalls.h"

#include "engine/render/gl/GLStateCache.h"

namespace ostrel {
namespace {

uint32_t g_drawCallCount = 0;
uint32_t g_lastFrameDrawCalls = 0;

// Null when no cache is current, so callers test the result before recording.
GLStateCache* cache()
{
    return GLStateCache::current();
}

} // namespace

uint32_t drawCallCount() { return g_drawCallCount; }
uint32_t lastFrameDrawCalls() { return g_lastFrameDrawCalls; }

void publishDrawCalls()
{
    // Copied before it is cleared: after 12 draws lastFrameDrawCalls() gives 12 and
    // drawCallCount() 0.
    g_lastFrameDrawCalls = g_drawCallCount;
    g_drawCallCount = 0;
}

void resetDrawCallCounters()
{
    g_drawCallCount = 0;
    g_lastFrameDrawCalls = 0;
}

void countDrawCall()
{
    ++g_drawCallCount;
}

void recordStencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    if (GLStateCache* c = cache())
        c->recordStencilFunc(face, func, ref, mask);
}

void recordStencilOp(GLenum face, GLenum fail, GLenum depthFail, GLenum pass)
{
    if (GLStateCache* c = cache())
        c->recordStencilOp(face, fail, depthFail, pass);
}

// GLContext::drawsToScreen compares the name recorded here with its default framebuffer, so a bare
// glBindFramebuffer would make it choose the viewport scaling from a stale name.
void cachedBindFramebuffer(GLenum target, GLuint framebuffer)
{
    glBindFramebuffer(target, framebuffer);
    if (GLStateCache* c = cache())
        c->framebuffer = framebuffer;
}

void cachedBindRenderbuffer(GLenum target, GLuint renderbuffer)
{
    glBindRenderbuffer(target, renderbuffer);
    if (GLStateCache* c = cache())
        c->renderbuffer = renderbuffer;
}

void cachedActiveTexture(GLenum texture)
{
    glActiveTexture(texture);
    GLStateCache* c = cache();
    if (!c)
        return;
    // Texture unit enums are consecutive, so the difference is a zero-based index: GL_TEXTURE3
    // gives 3. Signed arithmetic turns an enum below GL_TEXTURE0 into a negative unit, which the
    // range test then rejects.
    const GLint unit = static_cast<GLint>(texture) - static_cast<GLint>(GL_TEXTURE0);
    if (unit < 0 || unit >= c->unitCount)
        return;
    c->activeUnit = unit;
    // This mark is not lowered here: unit 5 followed by unit 2 leaves it at 5.
    if (unit > c->highestUnit)
        c->highestUnit = unit;
}

// GL binds to the active unit, so cachedActiveTexture has to come first when a particular unit is
// meant.
void cachedBindTexture(GLenum target, GLuint texture)
{
    glBindTexture(target, texture);
    if (GLStateCache* c = cache())
        c->recordTextureName(target, texture);
}

void cachedBindBuffer(GLenum target, GLuint buffer)
{
    glBindBuffer(target, buffer);
    GLStateCache* c = cache();
    if (!c)
        return;
    // The array buffer noted here is the one cachedVertexAttribPointer later stores as an
    // attribute's source.
    if (target == GL_ARRAY_BUFFER)
        c->arrayBuffer = buffer;
    else if (target == GL_ELEMENT_ARRAY_BUFFER)
        c->elementArrayBuffer = buffer;
}

void cachedUseProgram(GLuint program)
{
    glUseProgram(program);
    if (GLStateCache* c = cache())
        c->program = program;
}

void cachedViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    glViewport(x, y, width, height);
    if (GLStateCache* c = cache())
        c->viewport = GLRect { x, y, width, height };
}

void cachedScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    glScissor(x, y, width, height);
    if (GLStateCache* c = cache())
        c->scissor = GLRect { x, y, width, height };
}

void cachedEnable(GLenum cap)
{
    glEnable(cap);
    if (GLStateCache* c = cache())
        c->recordCapability(cap, true);
}

void cachedDisable(GLenum cap)
{
    glDisable(cap);
    if (GLStateCache* c = cache())
        c->recordCapability(cap, false);
}

void cachedSetCapability(GLenum cap, bool enabled)
{
    GLStateCache* c = cache();
    // The recorded value is read only once a cache exists and is known to keep this capability.
    // Since an equal record suppresses the call, a bare glEnable or glDisable elsewhere could
    // cause a needed switch to be skipped.
    if (c && GLStateCache::keepsCapability(cap) && c->capability(cap) == enabled)
        return;
    if (enabled)
        cachedEnable(cap);
    else
        cachedDisable(cap);
}

void cachedBlendFunc(GLenum sfactor, GLenum dfactor)
{
    glBlendFunc(sfactor, dfactor);
    if (GLStateCache* c = cache()) {
        // This form sets colour and alpha factors alike, so all four fields are filled, as after
        // the separate form.
        c->blendSrcRGB = c->blendSrcAlpha = sfactor;
        c->blendDstRGB = c->blendDstAlpha = dfactor;
    }
}

void cachedBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha)
{
    glBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
    if (GLStateCache* c = cache()) {
        c->blendSrcRGB = srcRGB;
        c->blendDstRGB = dstRGB;
        c->blendSrcAlpha = srcAlpha;
        c->blendDstAlpha = dstAlpha;
    }
}

void cachedColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    glColorMask(red, green, blue, alpha);
    if (GLStateCache* c = cache())
        c->colorMask = { red != GL_FALSE, green != GL_FALSE, blue != GL_FALSE, alpha != GL_FALSE };
}

void cachedClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    glClearColor(red, green, blue, alpha);
    if (GLStateCache* c = cache())
        c->clearColor = { red, green, blue, alpha };
}

void cachedCullFace(GLenum mode)
{
    glCullFace(mode);
    if (GLStateCache* c = cache())
        c->cullFace = mode;
}

void cachedFrontFace(GLenum mode)
{
    glFrontFace(mode);
    if (GLStateCache* c = cache())
        c->frontFace = mode;
}

void cachedPixelStorei(GLenum pname, GLint param)
{
    glPixelStorei(pname, param);
    GLStateCache* c = cache();
    if (!c)
        return;
    if (pname == GL_PACK_ALIGNMENT)
        c->packAlignment = param;
    else if (pname == GL_UNPACK_ALIGNMENT)
        c->unpackAlignment = param;
}

void cachedStencilFunc(GLenum func, GLint ref, GLuint mask)
{
    glStencilFunc(func, ref, mask);
    // Without a face argument GL sets both faces, and the record has to cover both too.
    recordStencilFunc(GL_FRONT_AND_BACK, func, ref, mask);
}

void cachedStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    glStencilFuncSeparate(face, func, ref, mask);
    recordStencilFunc(face, func, ref, mask);
}

void cachedStencilMask(GLuint mask)
{
    glStencilMask(mask);
    if (GLStateCache* c = cache())
        c->recordStencilWriteMask(GL_FRONT_AND_BACK, mask);
}

void cachedStencilMaskSeparate(GLenum face, GLuint mask)
{
    glStencilMaskSeparate(face, mask);
    if (GLStateCache* c = cache())
        c->recordStencilWriteMask(face, mask);
}

void cachedStencilOp(GLenum fail, GLenum depthFail, GLenum pass)
{
    glStencilOp(fail, depthFail, pass);
    recordStencilOp(GL_FRONT_AND_BACK, fail, depthFail, pass);
}

void cachedStencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail, GLenum pass)
{
    glStencilOpSeparate(face, fail, depthFail, pass);
    recordStencilOp(face, fail, depthFail, pass);
}

void cachedEnableVertexAttribArray(GLuint index)
{
    glEnableVertexAttribArray(index);
    GLStateCache* c = cache();
    // The table's size bounds the write: a larger index still reaches GL but leaves no record.
    if (c && index < c->vertexAttribs.size())
        c->vertexAttribs[index].enabled = true;
}

void cachedDisableVertexAttribArray(GLuint index)
{
    glDisableVertexAttribArray(index);
    GLStateCache* c = cache();
    if (c && index < c->vertexAttribs.size())
        c->vertexAttribs[index].enabled = false;
}

void cachedVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer)
{
    glVertexAttribPointer(index, size, type, normalized, stride, pointer);
    GLStateCache* c = cache();
    if (!c || index >= c->vertexAttribs.size())
        return;
    VertexAttribRecord& record = c->vertexAttribs[index];
    record.size = size;
    record.type = type;
    record.normalized = normalized != GL_FALSE;
    record.stride = stride;
    // While an array buffer is bound, GL takes the pointer as a byte offset into it, hence the
    // integer.
    record.offset = reinterpret_cast<uintptr_t>(pointer);
    // GL ties the attribute to the array buffer bound at this call, so the record copies it now.
    // An attribute set up with buffer 7 bound keeps 7 even after buffer 9 is bound.
    record.buffer = c->arrayBuffer;
}

void cachedClear(GLbitfield mask)
{
    glClear(mask);
}

void cachedDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    glDrawArrays(mode, first, count);
    // One per call whatever the vertex count, zero included.
    ++g_drawCallCount;
}

void cachedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    glDrawElements(mode, count, type, indices);
    ++g_drawCallCount;
}

void cachedReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    // GL would write through the pointer, so without a destination the read is dropped.
    if (pixels)
        glReadPixels(x, y, width, height, format, type, pixels);
}

} // namespace ostrel
