#pragma once

#include "os/gl/Drawable.h"
#include "os/gl/PngCodec.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gl {

// The set of contexts that share one object space (textures, buffers,
// programs, renderbuffers). Opaque: callers only compare and pass it on.
class Sharegroup;

// An OpenGL ES 2 context in the manner of an EAGL context, over EGL on the
// process's surfaceless display. A context made with another's sharegroup
// shares its objects. Contexts have no window surface: they are made current
// without one and draw into framebuffer objects; the colour renderbuffer that
// got its storage from a drawable is presented by reading it back into the
// drawable's frame sink.
//
// Thread: a context is made, made current, used and destroyed on one thread
// (the main thread). The current context is per thread.
class GLContextEGL {
public:
    // Makes an OpenGL ES 2 context; in `sharegroup` when it is not null (it
    // must come from a live context), else in a sharegroup of its own. Null
    // when EGL or the context cannot be made; `error` then says why. The
    // caller owns the context.
    [[nodiscard]] static std::unique_ptr<GLContextEGL> create(const Sharegroup* sharegroup, std::string& error);
    ~GLContextEGL();
    GLContextEGL(const GLContextEGL&) = delete;
    GLContextEGL& operator=(const GLContextEGL&) = delete;

    const Sharegroup* sharegroup() const { return m_sharegroup.get(); }
    // Whether the context was made with robust buffer access (made so
    // wherever EGL offers it).
    bool hasRobustAccess() const { return m_robustAccess; }

    // Makes the context current on this thread; null releases the current
    // one. False when EGL refuses (the previous context then stays current).
    static bool setCurrentContext(GLContextEGL* context);
    static GLContextEGL* currentContext();

    // Gives the renderbuffer bound to GL_RENDERBUFFER colour storage of the
    // drawable's pixel size and ties it to the drawable for presenting. This
    // context must be current. False when the target is not GL_RENDERBUFFER,
    // no renderbuffer is bound or the size is not positive.
    [[nodiscard]] bool renderbufferStorageFromDrawable(GLenum target, const Drawable& drawable);

    // Gives the renderbuffer bound to GL_RENDERBUFFER, which got its storage
    // from a drawable, the storage of 2D texture `texture` (a name of this
    // context's sharegroup) through an EGL image: the two then hold the same
    // pixels, so what is drawn into the texture is the renderbuffer's picture
    // without a copy, and the renderbuffer keeps the storage when the texture
    // goes. The renderbuffer keeps presenting to its drawable. False where GL
    // or EGL cannot or the texture is not of the drawable's pixel size; the
    // renderbuffer then has storage of its own, whose pixels are undefined
    // if it took the texture's first. GL bindings are left as they were.
    // This context must be current.
    [[nodiscard]] bool shareTextureStorage(GLenum target, GLuint texture);
    // Gives that renderbuffer storage of its own again, of its drawable's size
    // (its pixels undefined), as renderbufferStorageFromDrawable does. False
    // when it got no storage from a drawable.
    [[nodiscard]] bool ownStorage(GLenum target);

    // Shows the renderbuffer bound to GL_RENDERBUFFER in its drawable's sink:
    // reads it back and hands it over (takeFrame), top row first; a sink that
    // wants no pixels is only told of the frame, which is then flushed but
    // not read back. The picture's top row is GL's last row, unless
    // `firstRowOnTop` says the buffer holds it in its first row (a picture
    // copied in as stored, see blitFramebuffer). GL bindings are left as they
    // were. This context must be current. False when nothing can be
    // presented (no storage from a drawable, no sink, unreadable buffer) or
    // the sink refuses the frame.
    [[nodiscard]] bool presentRenderbuffer(GLenum target, bool firstRowOnTop = false);

    // Copies the colour of the lower left `width` x `height` pixels of
    // framebuffer `source` into the same pixels of framebuffer `destination`
    // as they are stored (a framebuffer blit, which a software rasteriser
    // runs as a plain memory copy), where the context's GL offers one
    // (OpenGL ES 3, or GL_NV_framebuffer_blit); false, with nothing done,
    // where it does not. The copy obeys the scissor test like a draw.
    // GL_FRAMEBUFFER is bound to `destination` afterwards. This context must
    // be current.
    bool blitFramebuffer(GLuint source, GLuint destination, GLsizei width, GLsizei height);

    // Makes what this context has drawn so far complete for the other
    // contexts of its sharegroup before they use it, as glFinish would, but
    // without blocking this thread where EGL can order the work: a fence goes
    // into this context's commands, and every other context made current on
    // this thread afterwards has GL wait for it, until it has passed. Without
    // fences, glFinish. This context must be current. True when a fence was
    // set, false when glFinish ran instead.
    bool fenceForSharing();

    // glDiscardFramebufferEXT when the context's GL offers it; false (and no
    // call) when it does not. This context must be current.
    bool discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments);

private:
    GLContextEGL() = default;
    // Gives the bound renderbuffer BGRA storage of that size; false (and
    // nothing done to it) where GL or EGL cannot.
    bool bgraStorage(GLsizei width, GLsizei height);
    // Gives the bound renderbuffer the storage of `texture` through an EGL
    // image; the renderbuffer's size afterwards in `width` x `height` (0 x 0
    // where nothing was done).
    bool imageStorage(GLuint texture, GLint& width, GLint& height);
    // The name and drawable of the renderbuffer bound to `target`, when that
    // is GL_RENDERBUFFER, this context is current and the renderbuffer got
    // its storage from a drawable; null otherwise.
    const std::pair<const GLuint, Drawable>* boundRenderbuffer(GLenum target) const;
    bool readRenderbuffer(GLuint renderbuffer, const Drawable& drawable, bool firstRowOnTop, RgbaImage& frame);
    void flipRows(RgbaImage& frame);

    EGLContext m_context = EGL_NO_CONTEXT;
    bool m_robustAccess = false;
    std::shared_ptr<Sharegroup> m_sharegroup;
    // Renderbuffers that got their storage from a drawable, by GL name.
    std::unordered_map<GLuint, Drawable> m_drawables;
    // A framebuffer of this context used only to read renderbuffers back.
    GLuint m_readFramebuffer = 0;
    // The frame read back, and one row of scratch for turning it upright;
    // both are kept so that presenting reuses them.
    RgbaImage m_frame;
    std::vector<uint8_t> m_rowBuffer;
    // glDiscardFramebufferEXT, looked up on first use; state 0 unknown,
    // 1 available, 2 missing.
    int m_discardState = 0;
    void (*m_discard)(GLenum, GLsizei, const GLenum*) = nullptr;
    // glBlitFramebuffer (or its NV form), looked up on first use; states as
    // for the discard.
    int m_blitState = 0;
    void (*m_blit)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield, GLenum) = nullptr;
    // glEGLImageTargetRenderbufferStorageOES where GL_OES_EGL_image is
    // offered, looked up on first use; states as for the discard.
    int m_imageStorageState = 0;
    void (*m_imageStorage)(GLenum, void*) = nullptr;
};

} // namespace gl
