// Fixed-function state, pixel storage and texture parameters. State that the
// engine keeps goes through the recording wrappers; the rest through plain
// ones.

#include "engine/render/webgl/WebGLRenderingContext.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"

namespace ostrel {

namespace {

// GL takes flags as GLboolean, so colorMask, depthMask and sampleCoverage pass their bool
// arguments through here instead of relying on an implicit conversion.
GLboolean glBool(bool value)
{
    return value ? GL_TRUE : GL_FALSE;
}

} // namespace

// The setters follow one pattern: ready() decides whether the call may go on, and when it says no,
// the call is dropped with no error reported here. Arguments are not checked at this level; a bad
// enum goes on to the wrapper as it is. A new setter for recorded state has to use the wrapper
// too, since a direct GL call would leave the record out of date.
void WebGLRenderingContext::activeTexture(GLenum texture)
{
    if (ready())
        cachedActiveTexture(texture);
}

void WebGLRenderingContext::blendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (ready())
        cachedBlendColor(red, green, blue, alpha);
}

void WebGLRenderingContext::blendEquation(GLenum mode)
{
    if (ready())
        cachedBlendEquation(mode);
}

void WebGLRenderingContext::blendEquationSeparate(GLenum modeRGB, GLenum modeAlpha)
{
    if (ready())
        cachedBlendEquationSeparate(modeRGB, modeAlpha);
}

void WebGLRenderingContext::blendFunc(GLenum sfactor, GLenum dfactor)
{
    if (ready())
        cachedBlendFunc(sfactor, dfactor);
}

void WebGLRenderingContext::blendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha)
{
    if (ready())
        cachedBlendFuncSeparate(srcRGB, dstRGB, srcAlpha, dstAlpha);
}

void WebGLRenderingContext::clearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    if (ready())
        cachedClearColor(red, green, blue, alpha);
}

void WebGLRenderingContext::clearDepth(GLfloat depth)
{
    // GL ES has only the float form of this call, hence the f in the wrapper's name; depthRange is
    // the same case.
    if (ready())
        cachedClearDepthf(depth);
}

void WebGLRenderingContext::clearStencil(GLint stencil)
{
    if (ready())
        cachedClearStencil(stencil);
}

void WebGLRenderingContext::colorMask(bool red, bool green, bool blue, bool alpha)
{
    if (ready())
        cachedColorMask(glBool(red), glBool(green), glBool(blue), glBool(alpha));
}

void WebGLRenderingContext::cullFace(GLenum mode)
{
    if (ready())
        cachedCullFace(mode);
}

void WebGLRenderingContext::depthFunc(GLenum func)
{
    if (ready())
        cachedDepthFunc(func);
}

void WebGLRenderingContext::depthMask(bool flag)
{
    if (ready())
        cachedDepthMask(glBool(flag));
}

void WebGLRenderingContext::depthRange(GLfloat zNear, GLfloat zFar)
{
    if (ready())
        cachedDepthRangef(zNear, zFar);
}

void WebGLRenderingContext::disable(GLenum cap)
{
    if (ready())
        cachedDisable(cap);
}

void WebGLRenderingContext::enable(GLenum cap)
{
    if (ready())
        cachedEnable(cap);
}

void WebGLRenderingContext::frontFace(GLenum mode)
{
    if (ready())
        cachedFrontFace(mode);
}

// The parameters are unnamed because neither is looked at, so an invalid hint raises no error
// either.
void WebGLRenderingContext::hint(GLenum, GLenum)
{
    // Hints change nothing on these drivers; the call only selects the
    // context, as every call does.
    makeCurrent();
}

bool WebGLRenderingContext::isEnabled(GLenum cap)
{
    // ready() is asked first, so a context that is not ready answers false for every capability
    // without reaching the wrapper.
    return ready() && cachedIsEnabled(cap) == GL_TRUE;
}

void WebGLRenderingContext::lineWidth(GLfloat width)
{
    if (ready())
        cachedLineWidth(width);
}

// Splits the names into two groups: the alignments go on to GL, the two unpack switches stay in
// this object's members. Because ready() is asked first, neither group changes while the context
// is not ready.
void WebGLRenderingContext::pixelStorei(GLenum pname, GLint param)
{
    if (!ready())
        return;
    switch (pname) {
    case GL_PACK_ALIGNMENT:
    case GL_UNPACK_ALIGNMENT:
        // These four are the alignments GL accepts. Another value, such as 3, is dropped here: it
        // raises no GL error and the earlier alignment stays in force.
        if (param == 1 || param == 2 || param == 4 || param == 8)
            cachedPixelStorei(pname, param);
        break;
    case kUnpackFlipY:
        // Kept as a flag and not sent to GL from here. Any non-zero param switches it on, so 1 and
        // -1 both give true and only 0 gives false.
        m_unpackFlipY = param != 0;
        break;
    case kUnpackPremultiplyAlpha:
        m_unpackPremultiplyAlpha = param != 0;
        break;
    // Other names are ignored without an error.
    default:
        break;
    }
}

void WebGLRenderingContext::polygonOffset(GLfloat factor, GLfloat units)
{
    if (ready())
        cachedPolygonOffset(factor, units);
}

void WebGLRenderingContext::sampleCoverage(GLfloat value, bool invert)
{
    if (ready())
        cachedSampleCoverage(value, glBool(invert));
}

void WebGLRenderingContext::stencilFunc(GLenum func, GLint ref, GLuint mask)
{
    if (ready())
        cachedStencilFunc(func, ref, mask);
}

void WebGLRenderingContext::stencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask)
{
    if (ready())
        cachedStencilFuncSeparate(face, func, ref, mask);
}

void WebGLRenderingContext::stencilMask(GLuint mask)
{
    if (ready())
        cachedStencilMask(mask);
}

void WebGLRenderingContext::stencilMaskSeparate(GLenum face, GLuint mask)
{
    if (ready())
        cachedStencilMaskSeparate(face, mask);
}

void WebGLRenderingContext::stencilOp(GLenum fail, GLenum zfail, GLenum zpass)
{
    if (ready())
        cachedStencilOp(fail, zfail, zpass);
}

void WebGLRenderingContext::stencilOpSeparate(GLenum face, GLenum fail, GLenum zfail, GLenum zpass)
{
    if (ready())
        cachedStencilOpSeparate(face, fail, zfail, zpass);
}

void WebGLRenderingContext::copyTexImage2D(GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y,
    GLsizei width, GLsizei height, GLint border)
{
    if (!ready())
        return;
    // The rectangle is converted once, and both the check and the copy use the converted one.
    // Checking the arguments as given could test a different area from the one GL reads. The size
    // of the new texture level also comes from the converted rectangle.
    const GLRect source = mapToTarget(GLRect { x, y, width, height });
    if (!checkCopySource("copyTexImage2D", source))
        return;
    // Stands after the checks, so a refused copy does not get this far, and before the copy
    // itself.
    clearHandedOverPicture();
    cachedCopyTexImage2D(target, level, internalFormat, source.x, source.y, source.width, source.height, border);
}

void WebGLRenderingContext::copyTexSubImage2D(GLenum target, GLint level, GLint xOffset, GLint yOffset, GLint x,
    GLint y, GLsizei width, GLsizei height)
{
    if (!ready())
        return;
    const GLRect source = mapToTarget(GLRect { x, y, width, height });
    // The destination is tested first, and || stops there when it is refused, so the source check
    // runs only for a destination that passed. xOffset and yOffset are places in the texture and
    // go through as given; only the framebuffer rectangle is mapped, and its mapped size is what
    // has to fit.
    if (!checkSubImageRect("copyTexSubImage2D", target, level, xOffset, yOffset, source.width, source.height)
        || !checkCopySource("copyTexSubImage2D", source))
        return;
    clearHandedOverPicture();
    cachedCopyTexSubImage2D(target, level, xOffset, yOffset, source.x, source.y, source.width, source.height);
}

void WebGLRenderingContext::generateMipmap(GLenum target)
{
    if (ready())
        cachedGenerateMipmap(target);
}

GLint WebGLRenderingContext::getTexParameter(GLenum target, GLenum pname)
{
    switch (pname) {
    case GL_TEXTURE_MAG_FILTER:
    case GL_TEXTURE_MIN_FILTER:
    case GL_TEXTURE_WRAP_S:
    case GL_TEXTURE_WRAP_T: {
        // Stays 0 when the context is not ready, so the caller gets 0 and not the -1 of an
        // unsupported name.
        GLint value = 0;
        if (ready())
            cachedGetTexParameteriv(target, pname, &value);
        return value;
    }
    default:
        // Decided from the name alone, before ready() is asked.
        return -1;
    }
}

void WebGLRenderingContext::texParameterf(GLenum target, GLenum pname, GLfloat param)
{
    if (ready())
        cachedTexParameterf(target, pname, param);
}

void WebGLRenderingContext::texParameteri(GLenum target, GLenum pname, GLint param)
{
    if (ready())
        cachedTexParameteri(target, pname, param);
}

void WebGLRenderingContext::finish()
{
    // COMPAT: finish only flushes; games call it every frame and waiting
    // would stall them.
    if (ready())
        cachedFlush();
}

void WebGLRenderingContext::flush()
{
    // The same call as in finish(), so the two behave alike.
    if (ready())
        cachedFlush();
}

} // namespace ostrel
