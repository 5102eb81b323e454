#pragma once

#include "engine/render/gl/GLStateCache.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace gl {
class GLContextEGL;
}

namespace ostrel {

class DrawingBuffer;
class RenderingContext;
struct DrawingBufferProgram;

// Bits of a context's attribute word, as the scripts build it for getContext.
enum GLContextAttribute : int32_t {
    kGLContextAlpha = 1,
    kGLContextAntialias = 2,
    kGLContextDepth = 4,
    kGLContextStencil = 8,
};

// The viewport and scissor rectangles of a context's owner, in the owner's
// (design) pixels.
struct OwnerRects {
    GLRect viewport;
    GLRect scissor;
};

// One GL context of the engine with its default framebuffer, stencil
// renderbuffer and state cache. The screen has a root context; offscreen
// users (the shared 2D context, WebGL canvases that do not draw to the
// screen) have child contexts in the root's sharegroup, so textures made in
// any of them can be sampled in any other.
//
// Thread: main thread only. Exactly one context is current at a time.
class GLContext {
public:
    // Makes the GL context (in `parent`'s sharegroup when given; the parent
    // must outlive the child) and makes it current. When no GL context can be
    // made the failure is logged at ERROR and the context stays without GL:
    // isValid() is false and the caller must not use it for drawing.
    GLContext(GLContext* parent, int32_t attributes);
    virtual ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    // Shows the presented colour buffer (nothing in the base class).
    virtual void swapBuffers() { }

    bool isValid() const { return m_eaglContext != nullptr; }

    // The context made current last, or null.
    static GLContext* current();
    // Makes this context and its state cache current. Nothing when it already
    // is; leaving an offscreen child fences its GL work first (glFinish where
    // GL has no fences), so what it drew into shared textures is complete
    // before another context samples them.
    void makeCurrent();

    GLuint defaultFramebuffer() const { return m_defaultFramebuffer; }
    // The pixel size of the default framebuffer's colour storage where a
    // drawable gave it one (the screen); 0 x 0 otherwise.
    int32_t defaultFramebufferWidth() const { return m_defaultFramebufferWidth; }
    int32_t defaultFramebufferHeight() const { return m_defaultFramebufferHeight; }
    // A root context without one gets a stencil renderbuffer of the view's
    // pixel size first.
    GLuint stencilRenderbuffer();
    GLuint depthRenderbuffer() const { return m_depthRenderbuffer; }

    // Records the size of the offscreen target drawn next; a changed size
    // makes the next allocateStencil reset the viewport.
    void setTargetSize(int32_t width, int32_t height);
    // Gives the stencil renderbuffer STENCIL_INDEX8 storage and attaches it
    // to the bound framebuffer.
    void allocateStencil(int32_t width, int32_t height);
    // The same with packed DEPTH24_STENCIL8 storage attached as both the
    // depth and the stencil buffer, for drawing that tests depth. Only where
    // hasPackedDepthStencil().
    void allocateDepthStencil(int32_t width, int32_t height);

    // Takes the default framebuffer's depth and stencil buffers off it until
    // attachDepthStencil puts them back, their contents kept. False, and
    // nothing changed, where they are off already or the context attached
    // none of its own making (the base class never takes them off). For
    // drawing that needs neither: a software rasteriser draws some of it
    // faster without them (see OpenGLRenderer::drawTextured). The context
    // must be current; the framebuffer binding is kept.
    virtual bool detachDepthStencil() { return false; }
    virtual void attachDepthStencil() { }
    virtual bool depthStencilDetached() const { return false; }

    // Applies the owner's viewport and scissor. Drawing to the screen (a root
    // context with its default framebuffer bound) maps them from design
    // pixels to view pixels with the stage transform; otherwise they apply
    // as they are. A rectangle already applied in the same form is skipped
    // unless `force`. Nothing without an owner.
    void applyViewportAndScissor(bool force);
    // Apply one rectangle given in the owner's pixels now, in the form that
    // suits the framebuffer bound (mapped when drawing to the screen), and
    // remember that form for applyViewportAndScissor.
    void applyViewport(const GLRect& rect);
    void applyScissor(const GLRect& rect);
    // Whether drawing reaches the screen: a root context with its default
    // framebuffer bound in its state cache.
    bool drawsToScreen() const;
    // A rectangle in design pixels in view pixels, with the stage transform;
    // each value truncated toward zero.
    static GLRect toViewPixels(const GLRect& rect);

    // Hands over a finished picture for the next present, shown in its own
    // orientation (`flipY` true: the texture's first row shows at the top)
    // whatever the pictures before it had. The first call creates the
    // drawing buffer. `width` x `height`: the texture's size in texels where
    // the caller knows it (see DrawingBuffer::setTexture).
    void setDrawingBufferTexture(GLuint texture, bool flipY, int32_t width = 0, int32_t height = 0);
    // Drops the handed-over picture: presents show the default framebuffer
    // again. The owner of a handed-over texture calls it before the texture
    // goes.
    void clearDrawingBuffer();
    // Clears the default framebuffer's colour to transparent black, whatever
    // clear colour, colour mask, scissor test and framebuffer the owner left
    // set, and puts each of them back afterwards through the state cache: a
    // WebGL game shares this context and expects its own state to hold from
    // frame to frame. Makes this context current.
    void clearDefaultFramebuffer();
    // Draws the handed-over picture into the default framebuffer when there is
    // an owner and a new frame, then publishes the frame's draw-call count.
    void present();
    // Lets the default framebuffer's colour storage be handed-over texture
    // `texture`'s own, so the picture drawn into the texture is the
    // framebuffer's with no copy, until ownColourStorage. The texture must
    // be of the framebuffer's pixel size. False, and the framebuffer's
    // pixels then undefined, where the context cannot (the base class never
    // can).
    virtual bool shareColourStorage(GLuint /*texture*/) { return false; }
    // Gives the default framebuffer colour storage of its own again where it
    // shared a texture's; its pixels are then undefined. Whatever draws into
    // the default framebuffer calls it first, so that no drawing reaches
    // the texture.
    virtual void ownColourStorage() { }
    // Whether present may leave a picture whose first row shows at the top
    // in the default framebuffer's first row (see DrawingBuffer::draw): not
    // while something else draws into the framebuffer after it. Allowed
    // until said otherwise.
    void setFirstRowOnTopAllowed(bool allowed) { m_firstRowOnTopAllowed = allowed; }
    // Whether the default framebuffer's first row holds the top of its
    // picture (GL's own orientation has it at the bottom), as the last
    // present left it.
    bool firstRowOnTop() const { return m_firstRowOnTop; }
    // The root's copy program, built on first use (possibly incomplete when
    // building failed; it is not retried).
    const DrawingBufferProgram& drawingBufferProgram();

    RenderingContext* owner() const { return m_owner; }
    void setOwner(RenderingContext* owner) { m_owner = owner; }
    bool newFrame() const { return m_newFrame; }
    void setNewFrame(bool value) { m_newFrame = value; }
    int32_t maxTextureSize() const { return m_maxTextureSize; }
    bool hasPackedDepthStencil() const { return m_hasPackedDepthStencil; }
    int32_t attributes() const { return m_attributes; }
    GLContext* parent() const { return m_parent; }
    GLStateCache& stateCache() { return *m_stateCache; }
    DrawingBuffer* drawingBuffer() const { return m_drawingBuffer.get(); }
    gl::GLContextEGL* eaglContext() const { return m_eaglContext.get(); }

    // How a context reads its owner's rectangles. The rendering contexts
    // install the reader; without one, owners have no known rectangles.
    using OwnerRectsReader = std::function<OwnerRects(const RenderingContext* owner)>;
    static void setOwnerRectsReader(OwnerRectsReader reader);

protected:
    // Deletes the default framebuffer and the owned renderbuffers.
    void deleteBuffers();

    RenderingContext* m_owner = nullptr;
    bool m_newFrame = false;
    bool m_firstRowOnTop = false;
    bool m_firstRowOnTopAllowed = true;
    int32_t m_maxTextureSize = 0;
    bool m_hasPackedDepthStencil = false;
    GLuint m_defaultFramebuffer = 0;
    int32_t m_defaultFramebufferWidth = 0;
    int32_t m_defaultFramebufferHeight = 0;
    GLuint m_stencilRenderbuffer = 0;
    GLuint m_depthRenderbuffer = 0;
    std::unique_ptr<gl::GLContextEGL> m_eaglContext;
    int32_t m_attributes = 0;
    bool m_ownsStencilRenderbuffer = false;
    bool m_ownsDepthRenderbuffer = false;

private:
    void queryDeviceLimits();
    // Gives the stencil renderbuffer `format` storage of the size and
    // attaches it to the bound framebuffer: as the stencil buffer, and as the
    // depth buffer too where the format holds depth.
    void allocateDepthStencilStorage(GLenum format, int32_t width, int32_t height);
    // Applies a rectangle of the owner's with `apply`, mapped when drawing to
    // the screen; gives whether it was mapped.
    bool applyRect(const GLRect& rect, void (*apply)(GLint, GLint, GLsizei, GLsizei));
    // Called when this offscreen child stops being current.
    void shareDrawing();
    void createDefaultFramebuffer();

    GLContext* m_parent = nullptr;
    std::unique_ptr<GLStateCache> m_stateCache;
    std::unique_ptr<DrawingBufferProgram> m_drawingBufferProgram;
    bool m_viewportScaled = false;
    bool m_scissorScaled = false;
    int32_t m_targetWidth = 0;
    int32_t m_targetHeight = 0;
    bool m_targetSizeDirty = false;
    std::unique_ptr<DrawingBuffer> m_drawingBuffer;
};

// Whether GL's extension list names the extension: a hit counts when the
// character after it is a blank or the end of the list. A null list gives
// false.
bool hasGLExtension(const char* extensions, const char* name);

} // namespace ostrel
