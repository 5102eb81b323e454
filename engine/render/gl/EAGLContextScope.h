#pragma once

namespace gl {
class GLContextEGL;
}

namespace ostrel {

// Keeps the host's GL context and the engine's apart on the main thread: the
// player enters the engine's context before any engine work and leaves it
// afterwards, so the host's context (if any) is current outside the engine
// and the engine finds its own last context current inside it.
//
// Thread: main thread only. Neither context is owned.
class EAGLContextScope {
public:
    // Records the context current now as the host's; the engine's is none yet.
    EAGLContextScope();

    // Records the current context as the host's and, when it is not the
    // engine's, makes the engine's current.
    void enterNativeContext();
    // Records the current context as the engine's and makes the host's
    // current again (none when the host had none).
    void exitNativeContext();

    gl::GLContextEGL* otherContext() const { return m_otherContext; }
    gl::GLContextEGL* myContext() const { return m_myContext; }

private:
    gl::GLContextEGL* m_otherContext = nullptr;
    gl::GLContextEGL* m_myContext = nullptr;
};

// Enters the scope's engine context for its lifetime.
class EngineContextBracket {
public:
    explicit EngineContextBracket(EAGLContextScope& scope)
        : m_scope(scope)
    {
        m_scope.enterNativeContext();
    }
    ~EngineContextBracket() { m_scope.exitNativeContext(); }
    EngineContextBracket(const EngineContextBracket&) = delete;
    EngineContextBracket& operator=(const EngineContextBracket&) = delete;

private:
    EAGLContextScope& m_scope;
};

} // namespace ostrel
