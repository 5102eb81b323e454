#pragma once

#include "engine/render/canvas/Shared2dContext.h"
#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/image/Image.h"
#include "engine/render/vector/VectorDrawCommands.h"
#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <array>
#include <cstdint>

namespace ostrel {

// Whether the quad (four corners of x, y, u, v in the 2D context's order)
// maps a texture of that size one texel to one pixel, upright, with texel
// edges on pixel edges: every pixel centre then samples a texel centre.
bool quadShowsTexelsOnPixels(const std::array<float, 16>& quad, int32_t textureWidth, int32_t textureHeight);

// An image quad of the 2D canvas: a source image (its texture is made from
// the image's data when first drawn and kept by the image) or a source
// canvas's texture copy. A small source image sampled inside its edges
// draws from the shared context's image atlas instead, when it has room:
// the quad's texture coordinates then point into the atlas page, which the
// command holds until it is destroyed.
//
// Thread: main thread, with the shared 2D GL context current when drawn and
// destroyed.
class CanvasImageDrawCommand final : public CanvasImageCommand {
public:
    // `shared` (null for none) is the context whose atlas the picture may
    // draw from.
    CanvasImageDrawCommand(Image& image, const std::array<float, 16>& vertices, Shared2dContext* shared);
    CanvasImageDrawCommand(ObjectRef<WebGLTexture> texture, const std::array<float, 16>& vertices);
    // Lets go of the atlas page it draws from.
    ~CanvasImageDrawCommand() override;
    CanvasImageDrawCommand(const CanvasImageDrawCommand&) = delete;
    CanvasImageDrawCommand& operator=(const CanvasImageDrawCommand&) = delete;

    // The first resolve decides between the atlas and the image's own
    // texture for good.
    GLuint resolveTexture() override;
    const std::array<float, 16>& vertices() const override { return m_atlasPage >= 0 ? m_atlasVertices : m_vertices; }
    // Known for source images only: their textures are made here, at the
    // image's size, with linear filtering.
    bool texelsOnPixels() const override;

    // Makes the image's texture from its data when it has none (decoded
    // premultiplied, not flipped); 0 for an image without data.
    static GLuint textureOfImage(Image& image);

private:
    ObjectRef<Image> m_image;
    ObjectRef<WebGLTexture> m_textureObject;
    ObjectRef<Shared2dContext> m_shared;
    std::array<float, 16> m_vertices {};
    // Drawing from an atlas page: the page, its texture and the quad with
    // coordinates in the page.
    int32_t m_atlasPage = -1;
    GLuint m_atlasTexture = 0;
    std::array<float, 16> m_atlasVertices {};
    bool m_resolved = false;
};

} // namespace ostrel
