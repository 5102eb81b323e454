/*
 * Brings up a surfaceless EGL display on first request and hands the same object to later callers.
 * Initialisation checks client extensions, opens and initialises the display, then reads the
 * display's own extensions, which decide the optional entry points and whether a config must be
 * chosen. A missing requirement stops it with an error text, while a missing optional feature just
 * leaves its table empty.
 */
#include "os/gl/DisplayEGL.h"

#include "os/gl/Extensions.h"

#include <EGL/eglext.h>

#include <cstdio>

namespace gl {
namespace {

std::string eglErrorText(const char* what)
{
    char buffer[96];
    // eglGetError reports on the latest EGL call of this thread and resets the code, so call this
    // right after the failure. Code 0x3001 from eglInitialize gives "eglInitialize failed (EGL
    // error 0x3001)".
    std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return buffer;
}

} // namespace

DisplayEGL* DisplayEGL::shared(std::string* error)
{
    static DisplayEGL* instance = nullptr;
    static std::string failure;
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so a failed one also counts and later calls get the stored text.
        tried = true;
        auto* display = new DisplayEGL();
        if (display->initialise(failure))
            instance = display;
        else
            delete display;
    }
    if (!instance && error)
        *error = failure;
    return instance;
}

bool DisplayEGL::initialise(std::string& error)
{
    // Client extensions are queried without a display, because they tell whether the surfaceless
    // platform can be asked for one.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!hasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless missing)";
        return false;
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "eglGetPlatformDisplayEXT is missing";
        return false;
    }
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (m_display == EGL_NO_DISPLAY) {
        error = eglErrorText("eglGetPlatformDisplayEXT(surfaceless)");
        return false;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(m_display, &major, &minor)) {
        error = eglErrorText("eglInitialize");
        return false;
    }
    const char* extensions = eglQueryString(m_display, EGL_EXTENSIONS);
    if (!hasExtension(extensions, "EGL_KHR_surfaceless_context")) {
        error = "EGL display lacks EGL_KHR_surfaceless_context";
        return false;
    }
    lookUpFenceSync(extensions);
    lookUpTextureImages(extensions);
    m_robustAccess = hasExtension(extensions, "EGL_EXT_create_context_robustness");
    if (hasExtension(extensions, "EGL_KHR_no_config_context"))
        return true; // m_config stays EGL_NO_CONFIG_KHR (a null handle)
    // EGL_SURFACE_TYPE defaults to window support when left out; EGL_DONT_CARE also admits configs
    // that cannot draw to windows.
    const EGLint attributes[] = { EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_DONT_CARE, EGL_NONE };
    EGLint count = 0;
    // eglChooseConfig succeeds even when nothing matches, so the count is checked too.
    if (!eglChooseConfig(m_display, attributes, &m_config, 1, &count) || count < 1) {
        error = "no EGL config for OpenGL ES 2";
        return false;
    }
    return true;
}

void DisplayEGL::lookUpFenceSync(const char* extensions)
{
    // The wait call comes from EGL_KHR_wait_sync, the other three from EGL_KHR_fence_sync.
    if (!hasExtension(extensions, "EGL_KHR_fence_sync") || !hasExtension(extensions, "EGL_KHR_wait_sync"))
        return;
    FenceSync found;
    found.create = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    found.destroy = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    found.getAttribute = reinterpret_cast<PFNEGLGETSYNCATTRIBKHRPROC>(eglGetProcAddress("eglGetSyncAttribKHR"));
    found.wait = reinterpret_cast<PFNEGLWAITSYNCKHRPROC>(eglGetProcAddress("eglWaitSyncKHR"));
    // Stored all or nothing: fenceSync() tests only create, so a partial set would hand out null
    // pointers.
    if (found.create && found.destroy && found.getAttribute && found.wait)
        m_fenceSync = found;
}

void DisplayEGL::lookUpTextureImages(const char* extensions)
{
    if (!hasExtension(extensions, "EGL_KHR_image_base") || !hasExtension(extensions, "EGL_KHR_gl_texture_2D_image"))
        return;
    TextureImages found;
    found.create = reinterpret_cast<PFNEGLCREATEIMAGEKHRPROC>(eglGetProcAddress("eglCreateImageKHR"));
    found.destroy = reinterpret_cast<PFNEGLDESTROYIMAGEKHRPROC>(eglGetProcAddress("eglDestroyImageKHR"));
    // textureImages() likewise tests create alone, so both must be found.
    if (found.create && found.destroy)
        m_textureImages = found;
}

} // namespace gl
