/*
 * Wraps a set of GL entry points so that a test can see which state queries and glFinish calls
 * were made. Each wrapper finds the library's function on its first call, notes the call if a spy
 * is armed, and then forwards it unchanged. What is noted lives in file-level variables, where the
 * C functions can reach it, so GLCallSpy objects hold nothing themselves and share one record.
 */
#include "engine/render/gl/GLCallSpy.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// The definitions below take the place of libGLESv2's for this program; each
// records the call when the spy is armed and forwards to the library's own
// entry point.

namespace ostrel::test {
namespace {

bool g_armed = false;
std::vector<std::string> g_queries;
int g_finishes = 0;

void recordQuery(const char* function, GLenum pname)
{
    if (!g_armed)
        return;
    // The longest name here has 37 characters, so with a blank, "0x" and eight hex digits it still
    // fits. Padding to four digits keeps entries searchable as "0x0D33".
    char text[64];
    std::snprintf(text, sizeof text, "%s 0x%04X", function, static_cast<unsigned>(pname));
    g_queries.emplace_back(text);
}

template <class Function>
Function next(const char* name)
{
    // RTLD_NEXT skips this program's own definition; an ordinary lookup would find the wrapper
    // itself and recurse without end.
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        std::fprintf(stderr, "GLCallSpy: %s not found in the GL library\n", name);
        std::abort();
    }
    // Nothing checks the type against the symbol, so each caller must pass the entry point's exact
    // signature.
    return reinterpret_cast<Function>(symbol);
}

} // namespace

GLCallSpy::GLCallSpy()
{
    // Starting a second spy while one is alive wipes the first one's record, and ending either
    // disarms both.
    g_queries.clear();
    g_finishes = 0;
    g_armed = true;
}

GLCallSpy::~GLCallSpy()
{
    g_armed = false;
}

const std::vector<std::string>& GLCallSpy::queries() const
{
    return g_queries;
}

int GLCallSpy::finishCount() const
{
    return g_finishes;
}

std::string GLCallSpy::describe() const
{
    std::string text;
    for (const std::string& query : g_queries)
        text += query + "; ";
    return text;
}

} // namespace ostrel::test

using ostrel::test::next;
using ostrel::test::recordQuery;

extern "C" {

GL_APICALL void GL_APIENTRY glGetIntegerv(GLenum pname, GLint* data)
{
    static auto real = next<void (*)(GLenum, GLint*)>("glGetIntegerv");
    recordQuery("glGetIntegerv", pname);
    real(pname, data);
}

GL_APICALL void GL_APIENTRY glGetBooleanv(GLenum pname, GLboolean* data)
{
    static auto real = next<void (*)(GLenum, GLboolean*)>("glGetBooleanv");
    recordQuery("glGetBooleanv", pname);
    real(pname, data);
}

GL_APICALL void GL_APIENTRY glGetFloatv(GLenum pname, GLfloat* data)
{
    static auto real = next<void (*)(GLenum, GLfloat*)>("glGetFloatv");
    recordQuery("glGetFloatv", pname);
    real(pname, data);
}

GL_APICALL GLboolean GL_APIENTRY glIsEnabled(GLenum cap)
{
    static auto real = next<GLboolean (*)(GLenum)>("glIsEnabled");
    recordQuery("glIsEnabled", cap);
    return real(cap);
}

GL_APICALL const GLubyte* GL_APIENTRY glGetString(GLenum name)
{
    static auto real = next<const GLubyte* (*)(GLenum)>("glGetString");
    recordQuery("glGetString", name);
    return real(name);
}

GL_APICALL void GL_APIENTRY glGetVertexAttribiv(GLuint index, GLenum pname, GLint* params)
{
    static auto real = next<void (*)(GLuint, GLenum, GLint*)>("glGetVertexAttribiv");
    // Only the parameter is recorded, so queries for different attribute indices give equal
    // entries.
    recordQuery("glGetVertexAttribiv", pname);
    real(index, pname, params);
}

GL_APICALL void GL_APIENTRY glGetTexParameteriv(GLenum target, GLenum pname, GLint* params)
{
    static auto real = next<void (*)(GLenum, GLenum, GLint*)>("glGetTexParameteriv");
    recordQuery("glGetTexParameteriv", pname);
    real(target, pname, params);
}

GL_APICALL void GL_APIENTRY glGetFramebufferAttachmentParameteriv(GLenum target, GLenum attachment, GLenum pname, GLint* params)
{
    static auto real = next<void (*)(GLenum, GLenum, GLenum, GLint*)>("glGetFramebufferAttachmentParameteriv");
    recordQuery("glGetFramebufferAttachmentParameteriv", pname);
    real(target, attachment, pname, params);
}

GL_APICALL void GL_APIENTRY glFinish(void)
{
    static auto real = next<void (*)()>("glFinish");
    // Counted apart from the queries, so a glFinish does not show up in queries() or describe().
    if (ostrel::test::g_armed)
        ++ostrel::test::g_finishes;
    real();
}

} // extern "C"
