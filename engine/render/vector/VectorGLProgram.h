#pragma once

#include <GLES2/gl2.h>

#include <memory>

namespace ostrel {

// A shader program of the vector back end: vertex stage with an optional y
// flip; the paths program's fragment stage draws colours, box gradients,
// image patterns, gradient textures, stencil-only output and the text, image
// and clip-layer passes, the image-quads programs only image commands and
// the solid-fill program only plain colour fills. All take the same
// attributes and uniforms. Owns its GL program and shaders.
//
// Thread: main thread, with the GL context it was made in current for
// creation and destruction.
class VectorGLProgram {
public:
    enum class Shading {
        Paths,
        // OPTIMIZATION: the paths program picks its shading per fragment
        // from a uniform, and a software rasteriser runs every branch for
        // every fragment. Image quads, thousands a frame in sprite games,
        // are shaded three times faster by a program of their own branch.
        // Only for quads whose texture coordinates lie within 0..1.
        ImageQuads,
        // OPTIMIZATION: image quads drawn at global alpha 1, the common case,
        // need no multiply by the alpha: the texel is the colour. A product
        // with 1 is exact, so the pixels are those of ImageQuads, and the
        // software rasteriser saves close to a tenth of a sprite's time.
        ImageQuadsAtFullAlpha,
        // OPTIMIZATION: a fill of one plain colour without an anti-aliased
        // fringe (rectangles on whole pixels, the usual panels and bars of a
        // game) is its colour at every fragment: the paths program's
        // gradient mixes the colour with itself and its masks are 1 there.
        // This program writes the colour alone, with the same pixels.
        SolidFill,
        // OPTIMIZATION: the same for fills of a linear gradient (drawn as an
        // image pattern of its ramp) and of a radial gradient
        // without a fringe (a sky or a backdrop over the whole canvas,
        // redrawn every frame): the paths program's branch of that shading
        // with its masks at 1, the same arithmetic without the other
        // branches that the software rasteriser would run for every pixel.
        // Compiled apart, a texture position may round differently in its
        // last bit, so a few pixels take the neighbouring texel (one step of
        // a colour channel at most in a ramp).
        PatternFill,
        GradientFill,
    };

    // Compiles and links the program; null after logging the shader or link
    // error. `edgeAntialias` compiles in the stroke mask and its discard.
    [[nodiscard]] static std::unique_ptr<VectorGLProgram> create(bool edgeAntialias, Shading shading = Shading::Paths);
    ~VectorGLProgram();
    VectorGLProgram(const VectorGLProgram&) = delete;
    VectorGLProgram& operator=(const VectorGLProgram&) = delete;

    GLuint program() const { return m_program; }
    GLint viewSizeLocation() const { return m_viewSize; }
    GLint texLocation() const { return m_tex; }
    GLint fragLocation() const { return m_frag; }
    GLint flipYLocation() const { return m_flipY; }

    static constexpr int kUniformVectors = 11;

private:
    VectorGLProgram() = default;
    bool build(bool edgeAntialias, Shading shading);

    GLuint m_program = 0;
    GLuint m_vertexShader = 0;
    GLuint m_fragmentShader = 0;
    GLint m_viewSize = -1;
    GLint m_tex = -1;
    GLint m_frag = -1;
    GLint m_flipY = -1;
};

} // namespace ostrel
