/*
 * Forwards GL calls to the driver, keeping the engine's own records in step where a call changes
 * them. Calls that define a texture level go to GL first and then store the level's size in
 * TextureLevelSizes; sub-image calls consult that store before GL is reached, and creating or
 * deleting a texture name empties its entry. Deleting a buffer corrects the current GLStateCache.
 * The other wrappers hold no state, so GL's own rules on the current context, the bound object and
 * the program in use apply to them directly.
 */
#include "engine/render/gl/GLCalls.h"

#include "engine/base/Log.h"
#include "engine/render/gl/GLStateCache.h"
#include "engine/render/gl/TextureLevelSizes.h"
#include "os/gl/Extensions.h"

// The plain wrappers: object creation and deletion, shaders, uploads and
// queries. Only deleting a buffer touches the cache; texture definitions and
// deletions keep the record of level sizes, against which every sub-image
// is checked before GL sees it.

namespace ostrel {

namespace {

// Whether a sub-image (or a copy into one) may reach GL: the rectangle must
// lie inside the level. Callers check first and report refusals their own
// way; this is the last guard, so that no caller can hand GL a rectangle
// whose far edge wraps in the driver's 32-bit arithmetic.
bool subImageAllowed(const char* call, GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
    GLsizei height)
{
    // GL ES 2 has no query for the size of a texture level, so the check relies on the sizes
    // recorded when levels were defined. As an example of the wrap, an xoffset of 2147483647 plus
    // a width of 1 becomes -2147483648 in 32-bit arithmetic, which a plain comparison with the
    // level's width would accept.
    if (TextureLevelSizes::subImageFits(target, level, xoffset, yoffset, width, height))
        return true;
    // A refused call never reaches GL and so raises no GL error; this log entry is the only trace
    // the wrappers leave of it.
    logMessage(kLogError, "GL: %s of %d x %d at (%d, %d) refused: it does not lie inside level %d of the texture", call,
        width, height, xoffset, yoffset, level);
    return false;
}

// Whether a copy's source rectangle can be clipped to the framebuffer
// without overflow.
bool copySourceAllowed(const char* call, GLint x, GLint y, GLsizei width, GLsizei height)
{
    // The source may lie partly outside the framebuffer, which GL permits, so only a rectangle
    // whose edges cannot be computed is turned away.
    if (TextureLevelSizes::sourceRectFits(x, y, width, height))
        return true;
    logMessage(kLogError, "GL: %s from %d x %d at (%d, %d) refused: the source rectangle overflows", call, width, height,
        x, y);
    return false;
}

} // namespace

// The name starts at 0 in this and the other creating wrappers, so the caller gets 0, GL's name
// for no object, if GL writes nothing.
GLuint cachedGenBuffer()
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    return name;
}

GLuint cachedGenFramebuffer()
{
    GLuint name = 0;
    glGenFramebuffers(1, &name);
    return name;
}

GLuint cachedGenRenderbuffer()
{
    GLuint name = 0;
    glGenRenderbuffers(1, &name);
    return name;
}

GLuint cachedGenTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // A name handed out again after a deletion outside the wrappers must not
    // keep the sizes of its earlier texture.
    TextureLevelSizes::forget(name);
    return name;
}

// Leaves the new texture bound to GL_TEXTURE_2D on the active unit, so the caller can define its
// storage straight away; a caller that needs the earlier binding has to put it back. The texture
// has no storage yet.
GLuint cachedGenLinearClampedTexture()
{
    const GLuint texture = cachedGenTexture();
    cachedBindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter reads mipmaps, and a texture with only level 0 would then
    // count as incomplete and sample as black.
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Besides keeping the opposite edge from bleeding in, clamping is what GL ES 2 requires for
    // textures whose sides are not powers of two.
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
}

// Mirrors what GL does on deletion: bindings of the buffer in the current context fall back to 0.
// Only the current cache is corrected, because GL leaves the bindings of other contexts alone.
void cachedDeleteBuffer(GLuint buffer)
{
    glDeleteBuffers(1, &buffer);
    GLStateCache* c = GLStateCache::current();
    if (!c)
        return;
    // GL may give the freed name to a new buffer, and a stale record would make that buffer look
    // bound already.
    if (c->arrayBuffer == buffer)
        c->arrayBuffer = 0;
    if (c->elementArrayBuffer == buffer)
        c->elementArrayBuffer = 0;
    // Several attributes can read from one buffer, so the loop goes through them all. Deleting
    // buffer 7 while attributes 0 and 2 record 7 and attribute 1 records 9 sets the first two to 0
    // and leaves the 9.
    for (VertexAttribRecord& record : c->vertexAttribs) {
        if (record.buffer == buffer)
            record.buffer = 0;
    }
}

void cachedDeleteFramebuffer(GLuint framebuffer) { glDeleteFramebuffers(1, &framebuffer); }
void cachedDeleteRenderbuffer(GLuint renderbuffer) { glDeleteRenderbuffers(1, &renderbuffer); }
void cachedDeleteTexture(GLuint texture)
{
    glDeleteTextures(1, &texture);
    // The sizes go with the texture, as GL is free to hand the name out again for one of another
    // size.
    TextureLevelSizes::forget(texture);
}

void cachedShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings)
{
    // The null length array tells GL that each string ends with a zero byte. GL copies the text,
    // so the caller may free the strings afterwards.
    glShaderSource(shader, count, strings, nullptr);
}

// Takes effect at the next link of the program; calling it after cachedLinkProgram does not move
// an attribute until the program is linked again.
void cachedBindAttribLocation(GLuint program, GLuint index, const GLchar* name) { glBindAttribLocation(program, index, name); }
GLuint cachedCreateProgram() { return glCreateProgram(); }
GLuint cachedCreateShader(GLenum type) { return glCreateShader(type); }
void cachedAttachShader(GLuint program, GLuint shader) { glAttachShader(program, shader); }
// Compiling reports nothing by itself. The outcome is read with cachedGetShaderiv and
// GL_COMPILE_STATUS, and the messages with cachedGetShaderInfoLog.
void cachedCompileShader(GLuint shader) { glCompileShader(shader); }
// Uniform locations hold for one successful link only: linking again may move them and sets the
// uniforms back to 0.
void cachedLinkProgram(GLuint program) { glLinkProgram(program); }
void cachedGetProgramiv(GLuint program, GLenum pname, GLint* params) { glGetProgramiv(program, pname, params); }
void cachedGetShaderiv(GLuint shader, GLenum pname, GLint* params) { glGetShaderiv(shader, pname, params); }
// A program still in use is only marked, and goes once it is no longer current in any context.
void cachedDeleteProgram(GLuint program) { glDeleteProgram(program); }
// A shader still attached to a program lives on until it is detached, so it can be deleted right
// after linking.
void cachedDeleteShader(GLuint shader) { glDeleteShader(shader); }
// Gives -1 for a name that is not an active uniform, for instance one the shader compiler dropped.
// The uniform setters ignore location -1, so such a result can be passed on.
GLint cachedGetUniformLocation(GLuint program, const GLchar* name) { return glGetUniformLocation(program, name); }
// A result of -1 must be checked before use as an attribute index: converted to GLuint it becomes
// 4294967295, which GL rejects.
GLint cachedGetAttribLocation(GLuint program, const GLchar* name) { return glGetAttribLocation(program, name); }
void cachedGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) { glGetShaderInfoLog(shader, bufSize, length, infoLog); }
// The uniform setters write to the program in use, not to one named by the caller, so that program
// has to be made current first.
void cachedUniform1f(GLint location, GLfloat value) { glUniform1f(location, value); }
// Sampler uniforms are set through this call too, with the unit's index: 2 for GL_TEXTURE2, not
// the enum itself.
void cachedUniform1i(GLint location, GLint value) { glUniform1i(location, value); }
void cachedUniform2fv(GLint location, GLsizei count, const GLfloat* value) { glUniform2fv(location, count, value); }
// Here count is a number of vectors, not of floats: a count of 2 reads 8 floats from value.
void cachedUniform4fv(GLint location, GLsizei count, const GLfloat* value) { glUniform4fv(location, count, value); }

// Replaces the whole store of the buffer bound to target. With null data the store has the given
// size and undefined contents.
void cachedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) { glBufferData(target, size, data, usage); }

void cachedTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels)
{
    glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
    // The size is filed under the texture bound to target, so the binding must not change between
    // the GL call and this line. After a definition of 256 x 128, a sub-image 56 wide at x 200
    // ends at 256 and passes, while one 57 wide ends at 257 and is refused.
    TextureLevelSizes::recordBound(target, level, width, height);
}

void cachedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    if (subImageAllowed("texSubImage2D", target, level, xoffset, yoffset, width, height))
        glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void cachedCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height)
{
    // The destination is checked first and the source only if that passes, so a refused copy logs
    // one message rather than two.
    if (subImageAllowed("copyTexSubImage2D", target, level, xoffset, yoffset, width, height)
        && copySourceAllowed("copyTexSubImage2D", x, y, width, height))
        glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

void cachedTexParameteri(GLenum target, GLenum pname, GLint param) { glTexParameteri(target, pname, param); }
void cachedGenerateMipmap(GLenum target)
{
    glGenerateMipmap(target);
    // GL has just defined the smaller levels, and later sub-images into them need sizes to be
    // checked against. From a base of 8 x 4 these are 4 x 2, 2 x 1 and 1 x 1.
    TextureLevelSizes::recordMipmapsOfBound(target);
}

void cachedFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer)
{
    // Acts on the framebuffer bound to target; renderbuffer 0 detaches what the attachment point
    // held.
    glFramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer);
}

void cachedFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
{
    // For a cube map textarget names a single face. GL ES 2 itself accepts only level 0 here.
    glFramebufferTexture2D(target, attachment, textarget, texture, level);
}

void cachedRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height)
{
    // Gives new storage to the bound renderbuffer, whose earlier contents are lost.
    glRenderbufferStorage(target, internalformat, width, height);
}

GLenum cachedCheckFramebufferStatus(GLenum target) { return glCheckFramebufferStatus(target); }

// Reading an error also clears it, so a caller that drops the result hides the error from whoever
// asks next.
GLenum cachedGetError() { return glGetError(); }
void cachedGetIntegerv(GLenum pname, GLint* data) { glGetIntegerv(pname, data); }
const GLubyte* cachedGetString(GLenum name)
{
    // The extension list comes through the one reader that tests can hide
    // names from.
    if (name == GL_EXTENSIONS)
        return reinterpret_cast<const GLubyte*>(gl::glExtensionList());
    // The string belongs to GL and must not be freed; an unknown name gives null.
    return glGetString(name);
}
// Waits until GL has completed the commands given so far, whereas cachedFlush only sends them on
// their way and returns.
void cachedFinish() { glFinish(); }
void cachedFlush() { glFlush(); }

// Plain wrappers of the WebGL calls.
void cachedBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha) { glBlendColor(red, green, blue, alpha); }
void cachedBlendEquation(GLenum mode) { glBlendEquation(mode); }
void cachedBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha) { glBlendEquationSeparate(modeRGB, modeAlpha); }
void cachedClearDepthf(GLfloat depth) { glClearDepthf(depth); }
void cachedClearStencil(GLint stencil) { glClearStencil(stencil); }
void cachedDepthFunc(GLenum func) { glDepthFunc(func); }
// The mask also governs clearing: with it off, glClear leaves the depth buffer as it was.
void cachedDepthMask(GLboolean flag) { glDepthMask(flag); }
void cachedDepthRangef(GLfloat zNear, GLfloat zFar) { glDepthRangef(zNear, zFar); }
void cachedLineWidth(GLfloat width) { glLineWidth(width); }
void cachedPolygonOffset(GLfloat factor, GLfloat units) { glPolygonOffset(factor, units); }
void cachedSampleCoverage(GLfloat value, GLboolean invert) { glSampleCoverage(value, invert); }
void cachedTexParameterf(GLenum target, GLenum pname, GLfloat param) { glTexParameterf(target, pname, param); }

void cachedBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    // Cannot grow the store: GL answers a range past its end with GL_INVALID_VALUE and writes
    // nothing.
    glBufferSubData(target, offset, size, data);
}

void cachedCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height,
    GLint border, GLsizei imageSize, const void* data)
{
    glCompressedTexImage2D(target, level, internalformat, width, height, border, imageSize, data);
    // Recorded in texels, as for uncompressed levels, so the same check serves both kinds of
    // sub-image.
    TextureLevelSizes::recordBound(target, level, width, height);
}

void cachedCompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
    GLsizei height, GLenum format, GLsizei imageSize, const void* data)
{
    // The check covers the rectangle in texels; whether it falls on the format's block boundaries
    // is left to GL.
    if (subImageAllowed("compressedTexSubImage2D", target, level, xoffset, yoffset, width, height))
        glCompressedTexSubImage2D(target, level, xoffset, yoffset, width, height, format, imageSize, data);
}

void cachedCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width,
    GLsizei height, GLint border)
{
    // This call defines the level, so there is no destination size to compare with and only the
    // source is checked. A refusal leaves the old level and its recorded size in place.
    if (!copySourceAllowed("copyTexImage2D", x, y, width, height))
        return;
    glCopyTexImage2D(target, level, internalformat, x, y, width, height, border);
    TextureLevelSizes::recordBound(target, level, width, height);
}

void cachedDetachShader(GLuint program, GLuint shader) { glDetachShader(program, shader); }
// Judges the program against the GL state of this moment, so the result, read with
// GL_VALIDATE_STATUS, can change when bindings do.
void cachedValidateProgram(GLuint program) { glValidateProgram(program); }
void cachedGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog)
{
    glGetProgramInfoLog(program, bufSize, length, infoLog);
}

void cachedGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
    GLchar* name)
{
    // Index counts the active attributes from 0 and is not a location; the location comes from
    // cachedGetAttribLocation with the returned name.
    glGetActiveAttrib(program, index, bufSize, length, size, type, name);
}

void cachedGetActiveUniform(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type,
    GLchar* name)
{
    // An array uniform is reported once, with the number of its elements in size.
    glGetActiveUniform(program, index, bufSize, length, size, type, name);
}

void cachedGetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype, GLint* range, GLint* precision)
{
    // Writes two values to range and one to precision, so range must have room for both.
    glGetShaderPrecisionFormat(shadertype, precisiontype, range, precision);
}

void cachedUniform2f(GLint location, GLfloat x, GLfloat y) { glUniform2f(location, x, y); }
void cachedUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z) { glUniform3f(location, x, y, z); }
void cachedUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w) { glUniform4f(location, x, y, z, w); }
void cachedUniform2i(GLint location, GLint x, GLint y) { glUniform2i(location, x, y); }
void cachedUniform3i(GLint location, GLint x, GLint y, GLint z) { glUniform3i(location, x, y, z); }
void cachedUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w) { glUniform4i(location, x, y, z, w); }
void cachedUniform1fv(GLint location, GLsizei count, const GLfloat* value) { glUniform1fv(location, count, value); }
void cachedUniform3fv(GLint location, GLsizei count, const GLfloat* value) { glUniform3fv(location, count, value); }
void cachedUniform1iv(GLint location, GLsizei count, const GLint* value) { glUniform1iv(location, count, value); }
void cachedUniform2iv(GLint location, GLsizei count, const GLint* value) { glUniform2iv(location, count, value); }
void cachedUniform3iv(GLint location, GLsizei count, const GLint* value) { glUniform3iv(location, count, value); }
void cachedUniform4iv(GLint location, GLsizei count, const GLint* value) { glUniform4iv(location, count, value); }

void cachedUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    // GL ES 2 requires transpose to be GL_FALSE: the values must already be in column order.
    glUniformMatrix2fv(location, count, transpose, value);
}

void cachedUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    // Reads 9 floats for each matrix, so a count of 2 takes 18.
    glUniformMatrix3fv(location, count, transpose, value);
}

void cachedUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    glUniformMatrix4fv(location, count, transpose, value);
}

// Sets the constant value a vertex shader reads while the attribute's array is disabled.
// Components not given are filled from (0, 0, 0, 1), so x alone gives (x, 0, 0, 1).
void cachedVertexAttrib1f(GLuint index, GLfloat x) { glVertexAttrib1f(index, x); }
void cachedVertexAttrib2f(GLuint index, GLfloat x, GLfloat y) { glVertexAttrib2f(index, x, y); }
void cachedVertexAttrib3f(GLuint index, GLfloat x, GLfloat y, GLfloat z) { glVertexAttrib3f(index, x, y, z); }
void cachedVertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w) { glVertexAttrib4f(index, x, y, z, w); }
void cachedVertexAttrib1fv(GLuint index, const GLfloat* values) { glVertexAttrib1fv(index, values); }
void cachedVertexAttrib2fv(GLuint index, const GLfloat* values) { glVertexAttrib2fv(index, values); }
void cachedVertexAttrib3fv(GLuint index, const GLfloat* values) { glVertexAttrib3fv(index, values); }
void cachedVertexAttrib4fv(GLuint index, const GLfloat* values) { glVertexAttrib4fv(index, values); }

// Asks the driver itself, unlike GLStateCache::capability, which answers from the record.
GLboolean cachedIsEnabled(GLenum cap) { return glIsEnabled(cap); }
// A name fresh from cachedGenBuffer is not a buffer yet and gives false until it is first bound.
GLboolean cachedIsBuffer(GLuint buffer) { return glIsBuffer(buffer); }
GLboolean cachedIsFramebuffer(GLuint framebuffer) { return glIsFramebuffer(framebuffer); }
GLboolean cachedIsProgram(GLuint program) { return glIsProgram(program); }
GLboolean cachedIsRenderbuffer(GLuint renderbuffer) { return glIsRenderbuffer(renderbuffer); }
GLboolean cachedIsShader(GLuint shader) { return glIsShader(shader); }
GLboolean cachedIsTexture(GLuint texture) { return glIsTexture(texture); }
// The number of values written depends on pname, so data must be large enough:
// GL_COLOR_CLEAR_VALUE, for one, writes four.
void cachedGetFloatv(GLenum pname, GLfloat* data) { glGetFloatv(pname, data); }
void cachedGetBooleanv(GLenum pname, GLboolean* data) { glGetBooleanv(pname, data); }
void cachedGetBufferParameteriv(GLenum target, GLenum pname, GLint* params) { glGetBufferParameteriv(target, pname, params); }
void cachedGetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params)
{
    glGetRenderbufferParameteriv(target, pname, params);
}
void cachedGetTexParameteriv(GLenum target, GLenum pname, GLint* params) { glGetTexParameteriv(target, pname, params); }
void cachedGetVertexAttribPointerv(GLuint index, GLenum pname, void** pointer)
{
    // Where the attribute reads from a buffer object, the pointer given back is really a byte
    // offset into it.
    glGetVertexAttribPointerv(index, pname, pointer);
}

} // namespace ostrel
