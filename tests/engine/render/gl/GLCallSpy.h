#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <vector>

namespace ostrel::test {

// Watches the GL entry points that read state back (glGet*, glIsEnabled)
// and glFinish. The test program defines those entry points itself, so every
// call from the engine and the GL layer passes through the spy on its way to
// GL; nothing is recorded while the spy is not armed.
//
// Thread: main thread only.
class GLCallSpy {
public:
    GLCallSpy();  // arms
    ~GLCallSpy(); // disarms
    GLCallSpy(const GLCallSpy&) = delete;
    GLCallSpy& operator=(const GLCallSpy&) = delete;

    // One entry per state query: the function name and, for the parameter
    // queries, the parameter in hex (e.g. "glGetIntegerv 0x0D33").
    const std::vector<std::string>& queries() const;
    int finishCount() const;
    // The recorded queries joined, for failure messages.
    std::string describe() const;
};

} // namespace ostrel::test
