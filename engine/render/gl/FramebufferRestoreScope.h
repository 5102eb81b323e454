#pragma once

namespace ostrel {

class GLContext;

// Puts a context's framebuffer, viewport and scissor back when the scope
// ends: binds the framebuffer its state cache records (recording it in the
// current cache) and re-applies the owner's viewport and scissor with force.
// The player opens one on the screen context at the start of each frame.
//
// Thread: main thread only. The context must outlive the scope.
class FramebufferRestoreScope {
public:
    explicit FramebufferRestoreScope(GLContext& context)
        : m_context(context)
    {
    }
    ~FramebufferRestoreScope() { restore(); }
    FramebufferRestoreScope(const FramebufferRestoreScope&) = delete;
    FramebufferRestoreScope& operator=(const FramebufferRestoreScope&) = delete;

    void restore();

private:
    GLContext& m_context;
};

} // namespace ostrel
