/*
 * Swaps two remembered GL contexts. Each switch first stores the context being left, so a context
 * changed in between is the one returned to, and equal contexts cost no call.
 */
#include "engine/render/gl/EAGLContextScope.h"

#include "os/gl/GLContextEGL.h"

namespace ostrel {

EAGLContextScope::EAGLContextScope()
    : m_otherContext(gl::GLContextEGL::currentContext())
{
}

void EAGLContextScope::enterNativeContext()
{
    m_otherContext = gl::GLContextEGL::currentContext();
    if (m_otherContext != m_myContext)
        gl::GLContextEGL::setCurrentContext(m_myContext);
}

void EAGLContextScope::exitNativeContext()
{
    m_myContext = gl::GLContextEGL::currentContext();
    if (m_myContext != m_otherContext)
        gl::GLContextEGL::setCurrentContext(m_otherContext);
}

} // namespace ostrel
