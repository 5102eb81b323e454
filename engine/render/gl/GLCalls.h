#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

// Cached GL calls. Engine code changes GL state through these instead of the
// bare GL functions: each issues the GL call with the same arguments and then
// records the new value in the current GLStateCache (when there is one), so
// readers ask the cache rather than GL. Wrappers marked "plain" only forward;
// they exist so that every GL call of the renderers goes through one place.
//
// Thread: main thread only, with the GL context of the current cache current.

namespace ostrel {

// Draw calls issued since the last present, and the count of the last
// presented frame (read by the FPS board). Process-wide.
uint32_t drawCallCount();
uint32_t lastFrameDrawCalls();
// Publishes the running count as the last frame's and starts counting again.
void publishDrawCalls();
// Both counters to 0 (the runtime does this when it starts).
void resetDrawCallCounters();
// Counts one draw call for work that stands in for one without a draw
// entry point (the screen copy made as a framebuffer copy).
void countDrawCall();

// Records only, for callers that issue the stencil call themselves: per face
// (GL_FRONT, GL_BACK or GL_FRONT_AND_BACK) in the current cache.
void recordStencilFunc(GLenum face, GLenum func, GLint ref, GLuint mask);
void recordStencilOp(GLenum face, GLenum fail, GLenum depthFail, GLenum pass);

// Bindings and program.
void cachedBindFramebuffer(GLenum target, GLuint framebuffer);
void cachedBindRenderbuffer(GLenum target, GLuint renderbuffer);
// Records the active unit (and raises the highest unit used) only for units
// below the cache's unit count; the call is issued regardless.
void cachedActiveTexture(GLenum texture);
void cachedBindTexture(GLenum target, GLuint texture);
// Array and element-array buffers are recorded; other targets are not.
void cachedBindBuffer(GLenum target, GLuint buffer);
void cachedUseProgram(GLuint program);

// Fixed-function state.
void cachedViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void cachedScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void cachedEnable(GLenum cap);
void cachedDisable(GLenum cap);
// OPTIMIZATION: cachedEnable or cachedDisable, skipped when the current cache
// already records the capability in that state. Renderers that switch a
// capability per draw (culling around image quads) would otherwise toggle it
// in the driver twice a draw. Capabilities the cache does not keep, or no
// current cache, always reach GL.
void cachedSetCapability(GLenum cap, bool enabled);
void cachedBlendFunc(GLenum sfactor, GLenum dfactor);
void cachedBlendFuncSeparate(GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha);
void cachedColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha);
void cachedClearColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void cachedCullFace(GLenum mode);
void cachedFrontFace(GLenum mode);
void cachedPixelStorei(GLenum pname, GLint param);
void cachedStencilFunc(GLenum func, GLint ref, GLuint mask);
void cachedStencilFuncSeparate(GLenum face, GLenum func, GLint ref, GLuint mask);
void cachedStencilMask(GLuint mask);
void cachedStencilMaskSeparate(GLenum face, GLuint mask);
void cachedStencilOp(GLenum fail, GLenum depthFail, GLenum pass);
void cachedStencilOpSeparate(GLenum face, GLenum fail, GLenum depthFail, GLenum pass);

// Vertex attributes.
void cachedEnableVertexAttribArray(GLuint index);
void cachedDisableVertexAttribArray(GLuint index);
void cachedVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer);

// Drawing. Both draw wrappers count one draw call.
void cachedClear(GLbitfield mask);
void cachedDrawArrays(GLenum mode, GLint first, GLsizei count);
void cachedDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices);
// No call at all when `pixels` is null.
void cachedReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels);

// Objects: one name per call. Deleting a buffer clears the cache's array and
// element-array bindings that held it.
GLuint cachedGenBuffer();
GLuint cachedGenFramebuffer();
GLuint cachedGenRenderbuffer();
GLuint cachedGenTexture();
// A new texture, bound to TEXTURE_2D, sampled linearly and clamped at its
// edges (the usual setting for a picture drawn once to a quad).
GLuint cachedGenLinearClampedTexture();
void cachedDeleteBuffer(GLuint buffer);
void cachedDeleteFramebuffer(GLuint framebuffer);
void cachedDeleteRenderbuffer(GLuint renderbuffer);
void cachedDeleteTexture(GLuint texture);

// Shaders and programs (plain). The source strings are NUL-terminated.
void cachedShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings);
void cachedBindAttribLocation(GLuint program, GLuint index, const GLchar* name);
GLuint cachedCreateProgram();
GLuint cachedCreateShader(GLenum type);
void cachedAttachShader(GLuint program, GLuint shader);
void cachedCompileShader(GLuint shader);
void cachedLinkProgram(GLuint program);
void cachedGetProgramiv(GLuint program, GLenum pname, GLint* params);
void cachedGetShaderiv(GLuint shader, GLenum pname, GLint* params);
void cachedDeleteProgram(GLuint program);
void cachedDeleteShader(GLuint shader);
GLint cachedGetUniformLocation(GLuint program, const GLchar* name);
GLint cachedGetAttribLocation(GLuint program, const GLchar* name);
void cachedGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog);
void cachedUniform1f(GLint location, GLfloat value);
void cachedUniform1i(GLint location, GLint value);
void cachedUniform2fv(GLint location, GLsizei count, const GLfloat* value);
void cachedUniform4fv(GLint location, GLsizei count, const GLfloat* value);

// Buffers, textures and framebuffers (plain).
void cachedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage);
void cachedTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels);
void cachedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels);
void cachedCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height);
void cachedTexParameteri(GLenum target, GLenum pname, GLint param);
void cachedGenerateMipmap(GLenum target);
void cachedFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer);
void cachedFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level);
void cachedRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height);
GLenum cachedCheckFramebufferStatus(GLenum target);

// The rest of WebGL's calls (plain).
void cachedBlendColor(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);
void cachedBlendEquation(GLenum mode);
void cachedBlendEquationSeparate(GLenum modeRGB, GLenum modeAlpha);
void cachedClearDepthf(GLfloat depth);
void cachedClearStencil(GLint stencil);
void cachedDepthFunc(GLenum func);
void cachedDepthMask(GLboolean flag);
void cachedDepthRangef(GLfloat zNear, GLfloat zFar);
void cachedLineWidth(GLfloat width);
void cachedPolygonOffset(GLfloat factor, GLfloat units);
void cachedSampleCoverage(GLfloat value, GLboolean invert);
void cachedTexParameterf(GLenum target, GLenum pname, GLfloat param);
void cachedBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data);
void cachedCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const void* data);
void cachedCompressedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const void* data);
void cachedCopyTexImage2D(GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border);
void cachedDetachShader(GLuint program, GLuint shader);
void cachedValidateProgram(GLuint program);
void cachedGetProgramInfoLog(GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog);
void cachedGetActiveAttrib(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name);
void cachedGetActiveUniform(GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name);
void cachedGetShaderPrecisionFormat(GLenum shadertype, GLenum precisiontype, GLint* range, GLint* precision);
void cachedUniform2f(GLint location, GLfloat x, GLfloat y);
void cachedUniform3f(GLint location, GLfloat x, GLfloat y, GLfloat z);
void cachedUniform4f(GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void cachedUniform2i(GLint location, GLint x, GLint y);
void cachedUniform3i(GLint location, GLint x, GLint y, GLint z);
void cachedUniform4i(GLint location, GLint x, GLint y, GLint z, GLint w);
void cachedUniform1fv(GLint location, GLsizei count, const GLfloat* value);
void cachedUniform3fv(GLint location, GLsizei count, const GLfloat* value);
void cachedUniform1iv(GLint location, GLsizei count, const GLint* value);
void cachedUniform2iv(GLint location, GLsizei count, const GLint* value);
void cachedUniform3iv(GLint location, GLsizei count, const GLint* value);
void cachedUniform4iv(GLint location, GLsizei count, const GLint* value);
void cachedUniformMatrix2fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
void cachedUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
void cachedUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value);
void cachedVertexAttrib1f(GLuint index, GLfloat x);
void cachedVertexAttrib2f(GLuint index, GLfloat x, GLfloat y);
void cachedVertexAttrib3f(GLuint index, GLfloat x, GLfloat y, GLfloat z);
void cachedVertexAttrib4f(GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w);
void cachedVertexAttrib1fv(GLuint index, const GLfloat* values);
void cachedVertexAttrib2fv(GLuint index, const GLfloat* values);
void cachedVertexAttrib3fv(GLuint index, const GLfloat* values);
void cachedVertexAttrib4fv(GLuint index, const GLfloat* values);

// Queries that WebGL passes on to scripts (plain): state the engine set is
// answered from the cache instead.
GLboolean cachedIsEnabled(GLenum cap);
GLboolean cachedIsBuffer(GLuint buffer);
GLboolean cachedIsFramebuffer(GLuint framebuffer);
GLboolean cachedIsProgram(GLuint program);
GLboolean cachedIsRenderbuffer(GLuint renderbuffer);
GLboolean cachedIsShader(GLuint shader);
GLboolean cachedIsTexture(GLuint texture);
void cachedGetFloatv(GLenum pname, GLfloat* data);
void cachedGetBooleanv(GLenum pname, GLboolean* data);
void cachedGetBufferParameteriv(GLenum target, GLenum pname, GLint* params);
void cachedGetRenderbufferParameteriv(GLenum target, GLenum pname, GLint* params);
void cachedGetTexParameteriv(GLenum target, GLenum pname, GLint* params);
void cachedGetVertexAttribPointerv(GLuint index, GLenum pname, void** pointer);

// Queries and synchronisation (plain). Ask GL only for what the engine did
// not set itself; set state is read from the cache.
GLenum cachedGetError();
void cachedGetIntegerv(GLenum pname, GLint* data);
const GLubyte* cachedGetString(GLenum name);
void cachedFinish();
void cachedFlush();

} // namespace ostrel
