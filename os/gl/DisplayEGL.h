#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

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

    // Fences that one context sets and another waits for on the GL side.
    struct FenceSync {
        PFNEGLCREATESYNCKHRPROC create = nullptr;
        PFNEGLDESTROYSYNCKHRPROC destroy = nullptr;
        PFNEGLGETSYNCATTRIBKHRPROC getAttribute = nullptr;
        PFNEGLWAITSYNCKHRPROC wait = nullptr;
    };
    // The fence entry points, or null when the display lacks fences or
    // GL-side waits (EGL_KHR_fence_sync, EGL_KHR_wait_sync).
    const FenceSync* fenceSync() const { return m_fenceSync.create ? &m_fenceSync : nullptr; }

    // Images made from a context's 2D texture, to give a renderbuffer the
    // texture's storage.
    struct TextureImages {
        PFNEGLCREATEIMAGEKHRPROC create = nullptr;
        PFNEGLDESTROYIMAGEKHRPROC destroy = nullptr;
    };
    // The image entry points, or null when the display cannot make images
    // of textures (EGL_KHR_image_base, EGL_KHR_gl_texture_2D_image).
    const TextureImages* textureImages() const { return m_textureImages.create ? &m_textureImages : nullptr; }

    // Whether contexts can be made with robust buffer access
    // (EGL_EXT_create_context_robustness): GL then never reads or writes
    // outside a buffer object, whatever a draw call's ranges say.
    bool offersRobustAccess() const { return m_robustAccess; }

private:
    DisplayEGL() = default;
    bool initialise(std::string& error);
    void lookUpFenceSync(const char* extensions);
    void lookUpTextureImages(const char* extensions);

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLConfig m_config = nullptr;
    FenceSync m_fenceSync;
    TextureImages m_textureImages;
    bool m_robustAccess = false;
};

} // namespace gl
