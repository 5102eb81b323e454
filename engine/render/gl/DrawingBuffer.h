#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>

namespace ostrel {

class GLContext;
struct DrawingBufferProgram;

// Copies the picture handed over for a frame (a GL texture) into its
// context's default framebuffer with a fixed copy program: one quad over the
// stage area, drawn as a triangle strip.
//
// Thread: main thread only. Owned by its GL context, made by the context's
// first setDrawingBufferTexture.
class DrawingBuffer {
public:
    // `flipY` is the orientation of the first picture: with it the
    // texture's first row shows at the top (canvas pictures), without it at
    // the bottom (GL pictures).
    DrawingBuffer(GLContext& owner, bool flipY);
    ~DrawingBuffer();
    DrawingBuffer(const DrawingBuffer&) = delete;
    DrawingBuffer& operator=(const DrawingBuffer&) = delete;

    // The texture shown by the next draw, not owned, in its own orientation
    // (`flipY` as for the constructor), whatever the pictures before it had:
    // the screen passes from a 2D canvas to a WebGL one and back. `width` x
    // `height` is its size in texels where the caller knows it (0 where
    // not): a texture of the stage area's pixel size, filtered linearly, is
    // then copied with nearest sampling, which gives the same pixels.
    void setTexture(GLuint texture, bool flipY, int32_t width = 0, int32_t height = 0);
    GLuint texture() const { return m_texture; }
    bool flipY() const { return m_flipY; }

    // Draws the texture into the owner's default framebuffer over the stage
    // area (the view less the stage offsets on both sides), turned by the
    // stage's quarter turns. Counts one draw
    // call. True when the framebuffer now holds the picture's first row in
    // its own first row, which GL shows at the bottom: a flipY picture
    // copied as it is stored, which only `firstRowOnTopAllowed` permits (the
    // presenter must then know; nothing may draw over it in GL's
    // orientation before the present).
    bool draw(bool firstRowOnTopAllowed = false);

    // Test hook: whether a picture of the whole framebuffer's size may be
    // copied with a framebuffer copy rather than drawn (on by default).
    static void setFramebufferCopyAllowed(bool allowed);
    // Test hook: whether such a picture's texture may become the
    // framebuffer's colour storage instead of being copied (on by default;
    // only where copying is allowed).
    static void setStorageShareAllowed(bool allowed);

    // Builds the copy program. Failures are logged at ERROR and leave the
    // record incomplete.
    static std::unique_ptr<DrawingBufferProgram> createProgram();
    // Compiles one shader; 0 (after logging the info log at WARNING) when it
    // does not compile.
    static GLuint createShader(GLenum type, const char* source);

private:
    void setup();
    // Copies the texture into the default framebuffer as it is stored; false
    // where GL has no framebuffer copy or the texture cannot be read as a
    // framebuffer. `width` x `height`: the framebuffer's size, the texture's.
    bool copyAsStored(GLsizei width, GLsizei height);
    // Puts the quad for the picture turned by `quarterTurns`, in the
    // picture's orientation, into the vertex buffer, unless it already holds
    // it.
    void uploadQuad(int32_t quarterTurns);

    GLContext& m_owner;
    GLuint m_texture = 0;
    int32_t m_textureWidth = 0;
    int32_t m_textureHeight = 0;
    GLuint m_vertexBuffer = 0;
    // The quarter turns and the orientation of the quad the vertex buffer
    // holds.
    int32_t m_quadTurns = 0;
    bool m_quadFlipY = false;
    // The framebuffer through which the copy reads the texture, made on
    // first use; m_copyUnavailable once GL turned out to have no copy.
    GLuint m_readFramebuffer = 0;
    bool m_copyUnavailable = false;
    bool m_flipY = false;
};

// The shader sources the drawing buffer and the splash share.
extern const char* const kDrawingBufferVertexSource;

} // namespace ostrel
