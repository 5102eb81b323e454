#include "engine/render/gl/GLCalls.h"

#include "engine/render/gl/GLStateCache.h"

// The plain wrappers: object creation and deletion, shaders, uploads and
// queries. Only deleting a buffer touches the cache.

namespace ostrel {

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
    return name;
}

void cachedDeleteBuffer(GLuint buffer)
{
    glDeleteBuffers(1, &buffer);
    GLStateCache* c = GLStateCache::current();
    if (!c)
        return;
    if (c->arrayBuffer == buffer)
        c->arrayBuffer = 0;
    if (c->elementArrayBuffer == buffer)
        c->elementArrayBuffer = 0;
}

void cachedDeleteFramebuffer(GLuint framebuffer) { glDeleteFramebuffers(1, &framebuffer); }
void cachedDeleteRenderbuffer(GLuint renderbuffer) { glDeleteRenderbuffers(1, &renderbuffer); }
void cachedDeleteTexture(GLuint texture) { glDeleteTextures(1, &texture); }

void cachedShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings)
{
    glShaderSource(shader, count, strings, nullptr);
}

void cachedBindAttribLocation(GLuint program, GLuint index, const GLchar* name) { glBindAttribLocation(program, index, name); }
GLuint cachedCreateProgram() { return glCreateProgram(); }
GLuint cachedCreateShader(GLenum type) { return glCreateShader(type); }
void cachedAttachShader(GLuint program, GLuint shader) { glAttachShader(program, shader); }
void cachedCompileShader(GLuint shader) { glCompileShader(shader); }
void cachedLinkProgram(GLuint program) { glLinkProgram(program); }
void cachedGetProgramiv(GLuint program, GLenum pname, GLint* params) { glGetProgramiv(program, pname, params); }
void cachedGetShaderiv(GLuint shader, GLenum pname, GLint* params) { glGetShaderiv(shader, pname, params); }
void cachedDeleteProgram(GLuint program) { glDeleteProgram(program); }
void cachedDeleteShader(GLuint shader) { glDeleteShader(shader); }
GLint cachedGetUniformLocation(GLuint program, const GLchar* name) { return glGetUniformLocation(program, name); }
GLint cachedGetAttribLocation(GLuint program, const GLchar* name) { return glGetAttribLocation(program, name); }
void cachedGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) { glGetShaderInfoLog(shader, bufSize, length, infoLog); }
void cachedUniform1f(GLint location, GLfloat value) { glUniform1f(location, value); }
void cachedUniform1i(GLint location, GLint value) { glUniform1i(location, value); }
void cachedUniform2fv(GLint location, GLsizei count, const GLfloat* value) { glUniform2fv(location, count, value); }
void cachedUniform4fv(GLint location, GLsizei count, const GLfloat* value) { glUniform4fv(location, count, value); }

void cachedBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) { glBufferData(target, size, data, usage); }

void cachedBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    glBufferSubData(target, offset, size, data);
}

void cachedTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels)
{
    glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

void cachedTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const void* pixels)
{
    glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void cachedCopyTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height)
{
    glCopyTexSubImage2D(target, level, xoffset, yoffset, x, y, width, height);
}

void cachedTexParameteri(GLenum target, GLenum pname, GLint param) { glTexParameteri(target, pname, param); }
void cachedGenerateMipmap(GLenum target) { glGenerateMipmap(target); }

void cachedFramebufferRenderbuffer(GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer)
{
    glFramebufferRenderbuffer(target, attachment, renderbuffertarget, renderbuffer);
}

void cachedFramebufferTexture2D(GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)
{
    glFramebufferTexture2D(target, attachment, textarget, texture, level);
}

void cachedRenderbufferStorage(GLenum target, GLenum internalformat, GLsizei width, GLsizei height)
{
    glRenderbufferStorage(target, internalformat, width, height);
}

GLenum cachedCheckFramebufferStatus(GLenum target) { return glCheckFramebufferStatus(target); }

GLenum cachedGetError() { return glGetError(); }
void cachedGetIntegerv(GLenum pname, GLint* data) { glGetIntegerv(pname, data); }
const GLubyte* cachedGetString(GLenum name) { return glGetString(name); }
void cachedFinish() { glFinish(); }
void cachedFlush() { glFlush(); }

} // namespace ostrel
