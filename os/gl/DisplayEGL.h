#pragma once

#include <EGL/egl.h>

#include <string>

namespace gl {

// The one EGL display of the process, on Mesa's surfaceless platform: every
// context of the engine lives on it, so contexts can share objects and none
// needs a window. Rendering goes to framebuffer objects; finished frames
// leave through a frame sink.
//
// Thread: first use on the main thread; the display stays initialised for
// the life of the process (terminating it at exit would race with contexts
// that static objects still hold).
class DisplayEGL {
public:
    // The initialised display, or null when EGL cannot be brought up; then
    // `error` (when given) says why. A failure is remembered: later calls
    // fail the same way without retrying.
    static DisplayEGL* shared(std::string* error = nullptr);

    EGLDisplay display() const { return m_display; }
    // The config contexts are made with, or EGL_NO_CONFIG_KHR when the
    // display allows contexts without a config.
    EGLConfig config() const { return m_config; }

private:
    DisplayEGL() = default;
    bool initialise(std::string& error);

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLConfig m_config = nullptr;
};

} // namespace gl
