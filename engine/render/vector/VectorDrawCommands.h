#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <cstddef>

namespace ostrel {

// Text and image drawing of the 2D canvas reach the vector back end as
// opaque commands, recorded in order with the fills and strokes and drawn at
// the frame's end. The back end owns each command from the moment it is
// handed over and deletes it after drawing it (or when the frame is dropped).
//
// Thread: main thread, with the canvas's GL context current when drawn.

// A run of text the canvas text renderer lays out and draws itself.
class CanvasTextCommand {
public:
    virtual ~CanvasTextCommand() = default;

    // Draws the text into the bound framebuffer of `viewWidth` x
    // `viewHeight` pixels. The back end's program is in use with the call's
    // shader data set (colour = texel times the paint's alpha); the vertex
    // and index buffers are unbound, so the drawer supplies its vertices
    // through attributes 0 (position) and 1 (texture coordinates) and its
    // texture on unit 0. `screen` is 0 for canvas drawing.
    virtual void draw(int viewWidth, int viewHeight, int screen) = 0;
};

// A textured quad the back end draws itself: four vertices of x, y, u, v,
// drawn as the triangles (2, 1, 0) and (1, 2, 3).
class CanvasImageCommand {
public:
    virtual ~CanvasImageCommand() = default;

    // The GL texture to sample, resolved when the command is drawn (a source
    // image is decoded then when it has no texture yet); 0 for none.
    virtual GLuint resolveTexture() = 0;
    // Four interleaved vertices (x, y, u, v).
    virtual const std::array<float, 16>& vertices() const = 0;
    // Whether the quad shows the texels of a texture that its owner samples
    // with linear filtering one to one on whole pixels, so that sampling the
    // nearest texel gives the same pixels. False when not known.
    virtual bool texelsOnPixels() const { return false; }
};

// Whether every texture coordinate of the four vertices (x, y, u, v) lies
// within 0..1, so the quad samples nothing beyond its texture's edge texels.
inline bool quadSamplesInsideTexture(const std::array<float, 16>& quad)
{
    for (size_t corner = 0; corner < 4; ++corner) {
        const float u = quad[corner * 4 + 2];
        const float v = quad[corner * 4 + 3];
        if (!(u >= 0 && u <= 1 && v >= 0 && v <= 1))
            return false;
    }
    return true;
}

} // namespace ostrel
