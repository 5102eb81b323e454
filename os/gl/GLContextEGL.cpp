#include "os/gl/GLContextEGL.h"

#include "os/gl/DisplayEGL.h"
#include "os/gl/Extensions.h"
#include "os/gl/FrameSink.h"
#include "os/gl/PngCodec.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gl {

// The live contexts of one object space. A new context of the group is made
// with any live member as its share context; EGL keeps the shared objects
// while any member lives.
class Sharegroup : public std::enable_shared_from_this<Sharegroup> {
public:
    std::vector<EGLContext> members;
};

namespace {

thread_local GLContextEGL* t_current = nullptr;

// A fence set by a context for the others; `source` is null once that
// context is gone.
struct PendingFence {
    const GLContextEGL* source;
    EGLSyncKHR sync;
};

// At most one fence per context: a context's newer fence passes after its
// older ones.
thread_local std::vector<PendingFence> t_pendingFences;

// Has GL wait, in the context just made current, for the fences other
// contexts set that have not passed yet; forgets those that have.
void waitForPendingFences(const GLContextEGL* current, EGLDisplay display)
{
    const DisplayEGL::FenceSync* fences = DisplayEGL::shared()->fenceSync();
    if (!fences)
        return;
    for (auto pending = t_pendingFences.begin(); pending != t_pendingFences.end();) {
        EGLint status = 0;
        if (fences->getAttribute(display, pending->sync, EGL_SYNC_STATUS_KHR, &status) && status == EGL_SIGNALED_KHR) {
            fences->destroy(display, pending->sync);
            pending = t_pendingFences.erase(pending);
            continue;
        }
        if (pending->source != current)
            fences->wait(display, pending->sync, 0);
        ++pending;
    }
}

// Makes a context current for a scope and puts back what was current.
class CurrentSwitch {
public:
    explicit CurrentSwitch(GLContextEGL* context)
        : m_previous(GLContextEGL::currentContext())
    {
        if (m_previous != context)
            GLContextEGL::setCurrentContext(context);
    }
    ~CurrentSwitch()
    {
        if (GLContextEGL::currentContext() != m_previous)
            GLContextEGL::setCurrentContext(m_previous);
    }

private:
    GLContextEGL* m_previous;
};

std::string eglFailure(const char* what)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%s failed (EGL error 0x%04x)", what, static_cast<unsigned>(eglGetError()));
    return buffer;
}

} // namespace

std::unique_ptr<GLContextEGL> GLContextEGL::create(const Sharegroup* sharegroup, std::string& error)
{
    DisplayEGL* display = DisplayEGL::shared(&error);
    if (!display)
        return nullptr;
    if (sharegroup && sharegroup->members.empty()) {
        error = "the sharegroup has no live context";
        return nullptr;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        error = eglFailure("eglBindAPI(OpenGL ES)");
        return nullptr;
    }
    EGLContext shareContext = sharegroup ? sharegroup->members.front() : EGL_NO_CONTEXT;
    // Every context asks for robust access when the display offers it, so the
    // members of a sharegroup always agree (EGL refuses to share between
    // robust and plain contexts).
    const bool robust = display->offersRobustAccess();
    const EGLint attributes[] = { EGL_CONTEXT_CLIENT_VERSION, 2,
        robust ? EGL_CONTEXT_OPENGL_ROBUST_ACCESS_EXT : EGL_NONE, EGL_TRUE, EGL_NONE };
    EGLContext context = eglCreateContext(display->display(), display->config(), shareContext, attributes);
    if (context == EGL_NO_CONTEXT) {
        error = eglFailure("eglCreateContext");
        return nullptr;
    }
    std::unique_ptr<GLContextEGL> result(new GLContextEGL());
    result->m_context = context;
    result->m_robustAccess = robust;
    result->m_sharegroup = sharegroup ? const_cast<Sharegroup*>(sharegroup)->shared_from_this() : std::make_shared<Sharegroup>();
    result->m_sharegroup->members.push_back(context);
    return result;
}

GLContextEGL::~GLContextEGL()
{
    EGLDisplay display = DisplayEGL::shared()->display();
    if (m_readFramebuffer) {
        CurrentSwitch scope(this);
        glDeleteFramebuffers(1, &m_readFramebuffer);
    }
    if (t_current == this) {
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        t_current = nullptr;
    }
    // Its fence still orders the drawing it covers for the other contexts.
    for (PendingFence& pending : t_pendingFences) {
        if (pending.source == this)
            pending.source = nullptr;
    }
    auto& members = m_sharegroup->members;
    members.erase(std::remove(members.begin(), members.end(), m_context), members.end());
    eglDestroyContext(display, m_context);
}

bool GLContextEGL::setCurrentContext(GLContextEGL* context)
{
    DisplayEGL* display = DisplayEGL::shared();
    if (!display)
        return context == nullptr;
    EGLContext eglContext = context ? context->m_context : EGL_NO_CONTEXT;
    if (!eglMakeCurrent(display->display(), EGL_NO_SURFACE, EGL_NO_SURFACE, eglContext))
        return false;
    t_current = context;
    if (context && !t_pendingFences.empty())
        waitForPendingFences(context, display->display());
    return true;
}

bool GLContextEGL::fenceForSharing()
{
    if (t_current != this)
        return false;
    EGLDisplay display = DisplayEGL::shared()->display();
    const DisplayEGL::FenceSync* fences = DisplayEGL::shared()->fenceSync();
    const EGLSyncKHR sync = fences ? fences->create(display, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    if (sync == EGL_NO_SYNC_KHR) {
        glFinish();
        return false;
    }
    // The fence must reach GL before another context can wait for it.
    glFlush();
    for (PendingFence& pending : t_pendingFences) {
        if (pending.source == this) {
            fences->destroy(display, pending.sync);
            pending.sync = sync;
            return true;
        }
    }
    t_pendingFences.push_back({ this, sync });
    return true;
}

GLContextEGL* GLContextEGL::currentContext()
{
    return t_current;
}

bool GLContextEGL::renderbufferStorageFromDrawable(GLenum target, const Drawable& drawable)
{
    if (target != GL_RENDERBUFFER || t_current != this || drawable.pixelWidth <= 0 || drawable.pixelHeight <= 0)
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0)
        return false;
    if (!bgraStorage(drawable.pixelWidth, drawable.pixelHeight))
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, drawable.pixelWidth, drawable.pixelHeight);
    m_drawables[static_cast<GLuint>(bound)] = drawable;
    return true;
}

// OPTIMIZATION: a 2D canvas draws into a BGRA texture, and copying it into
// the screen is a plain memory copy for llvmpipe only between like formats
// (a shaded pass over every pixel otherwise, over three times the CPU). GL ES
// has no BGRA renderbuffer storage, but a renderbuffer can take a BGRA
// texture's storage through an EGL image. The texture and the image go at
// once; the renderbuffer keeps the storage. Reads give the same RGBA values.
bool GLContextEGL::bgraStorage(GLsizei width, GLsizei height)
{
    if (!hasExtension(glExtensionList(), "GL_EXT_texture_format_BGRA8888"))
        return false;
    GLint boundTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, width, height, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
    GLint madeWidth = 0;
    GLint madeHeight = 0;
    const bool made = imageStorage(texture, madeWidth, madeHeight);
    glDeleteTextures(1, &texture);
    return made && madeWidth == width && madeHeight == height;
}

bool GLContextEGL::imageStorage(GLuint texture, GLint& width, GLint& height)
{
    width = 0;
    height = 0;
    const DisplayEGL::TextureImages* images = DisplayEGL::shared()->textureImages();
    if (m_imageStorageState == 0) {
        // Looked up once: the screen takes a canvas's storage at every present.
        if (hasExtension(glExtensionList(), "GL_OES_EGL_image"))
            m_imageStorage = reinterpret_cast<decltype(m_imageStorage)>(eglGetProcAddress("glEGLImageTargetRenderbufferStorageOES"));
        m_imageStorageState = m_imageStorage ? 1 : 2;
    }
    if (!images || !m_imageStorage)
        return false;
    // EGL refuses a texture without storage, and the renderbuffer has the
    // size only once it took the image's: GL's error flag, which a game may
    // be about to read, is left alone. The image may go at once; the
    // renderbuffer keeps the storage.
    EGLDisplay display = DisplayEGL::shared()->display();
    EGLImageKHR image
        = images->create(display, m_context, EGL_GL_TEXTURE_2D_KHR, reinterpret_cast<EGLClientBuffer>(static_cast<uintptr_t>(texture)), nullptr);
    if (image == EGL_NO_IMAGE_KHR)
        return false;
    m_imageStorage(GL_RENDERBUFFER, image);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    images->destroy(display, image);
    return true;
}

const std::pair<const GLuint, Drawable>* GLContextEGL::boundRenderbuffer(GLenum target) const
{
    if (target != GL_RENDERBUFFER || t_current != this)
        return nullptr;
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    const auto found = m_drawables.find(static_cast<GLuint>(bound));
    return found != m_drawables.end() ? &*found : nullptr;
}

bool GLContextEGL::shareTextureStorage(GLenum target, GLuint texture)
{
    const auto* bound = boundRenderbuffer(target);
    if (!bound || texture == 0 || glIsTexture(texture) != GL_TRUE)
        return false;
    const Drawable& drawable = bound->second;
    GLint width = 0;
    GLint height = 0;
    if (imageStorage(texture, width, height) && width == drawable.pixelWidth && height == drawable.pixelHeight)
        return true;
    // GL ES cannot tell a texture's size before the renderbuffer took its
    // storage: after one of another size it gets storage of its own again.
    if (width != 0 || height != 0)
        (void)ownStorage(target);
    return false;
}

bool GLContextEGL::ownStorage(GLenum target)
{
    const auto* bound = boundRenderbuffer(target);
    // A copy: storing from the drawable records it again.
    return bound && renderbufferStorageFromDrawable(target, Drawable(bound->second));
}

bool GLContextEGL::presentRenderbuffer(GLenum target, bool firstRowOnTop)
{
    const auto* bound = boundRenderbuffer(target);
    if (!bound || !bound->second.sink)
        return false;
    const Drawable& drawable = bound->second;
    FrameSink& sink = *drawable.sink;
    if (!sink.wantsPixels()) {
        // OPTIMIZATION: nothing looks at the pixels, so the frame is neither
        // waited for nor copied out of GL; it is only submitted, as a swap
        // would, so its drawing is done now rather than piling up.
        glFlush();
        return sink.presentFrameWithoutPixels(drawable.pixelWidth, drawable.pixelHeight);
    }
    if (!readRenderbuffer(bound->first, drawable, firstRowOnTop, m_frame))
        return false;
    return sink.takeFrame(m_frame);
}

bool GLContextEGL::readRenderbuffer(GLuint renderbuffer, const Drawable& drawable, bool firstRowOnTop, RgbaImage& frame)
{
    GLint previousFramebuffer = 0;
    GLint packAlignment = 4;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    if (!m_readFramebuffer)
        glGenFramebuffers(1, &m_readFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_readFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // OPTIMIZATION: the frame's own buffer is reused from frame to frame
        // and filled in place (rows packed at 4 bytes, which RGBA rows always
        // meet), so a present allocates nothing and copies the picture once.
        frame.width = drawable.pixelWidth;
        frame.height = drawable.pixelHeight;
        frame.pixels.resize(static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4);
        if (packAlignment != 4)
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
        if (packAlignment != 4)
            glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    if (!complete)
        return false;
    if (!firstRowOnTop)
        flipRows(frame);
    return true;
}

void GLContextEGL::flipRows(RgbaImage& frame)
{
    // GL's rows run bottom up; frames run top down.
    const size_t rowBytes = static_cast<size_t>(frame.width) * 4;
    m_rowBuffer.resize(rowBytes);
    uint8_t* top = frame.pixels.data();
    uint8_t* bottom = top + rowBytes * static_cast<size_t>(frame.height - 1);
    for (; top < bottom; top += rowBytes, bottom -= rowBytes) {
        std::memcpy(m_rowBuffer.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, m_rowBuffer.data(), rowBytes);
    }
}

bool GLContextEGL::blitFramebuffer(GLuint source, GLuint destination, GLsizei width, GLsizei height)
{
    if (t_current != this)
        return false;
    if (m_blitState == 0) {
        // Mesa gives an OpenGL ES 3 context where 2 was asked for; the blit
        // is then core.
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        int major = 0;
        if (version && std::sscanf(version, "OpenGL ES %d", &major) == 1 && major >= 3)
            m_blit = reinterpret_cast<decltype(m_blit)>(eglGetProcAddress("glBlitFramebuffer"));
        else if (hasExtension(glExtensionList(), "GL_NV_framebuffer_blit"))
            m_blit = reinterpret_cast<decltype(m_blit)>(eglGetProcAddress("glBlitFramebufferNV"));
        m_blitState = m_blit ? 1 : 2;
    }
    if (!m_blit)
        return false;
    // The read and draw bindings share their values with the NV extension's.
    glBindFramebuffer(GL_READ_FRAMEBUFFER_NV, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER_NV, destination);
    m_blit(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, destination);
    return true;
}

bool GLContextEGL::discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments)
{
    if (t_current != this)
        return false;
    if (m_discardState == 0) {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (hasExtension(extensions, "GL_EXT_discard_framebuffer"))
            m_discard = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(eglGetProcAddress("glDiscardFramebufferEXT"));
        m_discardState = m_discard ? 1 : 2;
    }
    if (!m_discard)
        return false;
    m_discard(target, count, attachments);
    return true;
}

} // namespace gl
