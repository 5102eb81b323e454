/*
 * Turns one image quad into the texture and vertices to draw it with. resolveTexture hands out a
 * source canvas's texture directly; for an image it tries the atlas once and otherwise falls back
 * to the image's own texture, made on demand by textureOfImage. An atlas hit rewrites the texture
 * coordinates and holds the page until the destructor releases it. vertices() switches to the
 * rewritten quad at that point, so it must be read after resolveTexture to match the texture.
 */
#include "engine/render/canvas/CanvasImageDrawCommand.h"

#include "engine/render/canvas/CanvasImageAtlas.h"
#include "engine/render/gl/GLCalls.h"

#include <cmath>
#include <utility>

namespace ostrel {

bool quadShowsTexelsOnPixels(const std::array<float, 16>& quad, int32_t textureWidth, int32_t textureHeight)
{
    if (textureWidth <= 0 || textureHeight <= 0)
        return false;
    // Corners (left, bottom), (left, top), (right, bottom), (right, top),
    // four floats each. Products of a float and a texture side are exact in
    // double, so every test below is exact.
    auto at = [&quad](size_t corner, size_t field) { return static_cast<double>(quad[corner * 4 + field]); };
    enum { kX, kY, kU, kV };
    const bool upright = at(0, kX) == at(1, kX) && at(2, kX) == at(3, kX) && at(0, kY) == at(2, kY) && at(1, kY) == at(3, kY)
        && at(0, kU) == at(1, kU) && at(2, kU) == at(3, kU) && at(0, kV) == at(2, kV) && at(1, kV) == at(3, kV);
    if (!upright)
        return false;
    const double width = textureWidth;
    const double height = textureHeight;
    // One texel a pixel, the right way round.
    const double across = at(2, kX) - at(0, kX);
    const double down = at(0, kY) - at(1, kY);
    // Mirrored and empty quads fail the sign tests. For a 32 wide texture, u from 0.25 to 0.75
    // spans 16 texels, so the quad must be exactly 16 pixels wide.
    if (across <= 0 || down <= 0 || across != (at(2, kU) - at(0, kU)) * width || down != (at(0, kV) - at(1, kV)) * height)
        return false;
    // Texel edges on pixel edges.
    const double left = at(0, kX) - at(0, kU) * width;
    const double top = at(1, kY) - at(1, kV) * height;
    // left and top are the pixel positions where texture coordinate 0 would fall. With width 32
    // and u = 0.25, a left corner at x = 10 gives 2 and passes, while 10.5 gives 2.5 and fails.
    return left == std::floor(left) && top == std::floor(top);
}

CanvasImageDrawCommand::CanvasImageDrawCommand(Image& image, const std::array<float, 16>& vertices, Shared2dContext* shared)
    : m_image(&image)
    , m_shared(shared)
    , m_vertices(vertices)
{
}

CanvasImageDrawCommand::CanvasImageDrawCommand(ObjectRef<WebGLTexture> texture, const std::array<float, 16>& vertices)
    : m_textureObject(std::move(texture))
    , m_vertices(vertices)
{
}

CanvasImageDrawCommand::~CanvasImageDrawCommand()
{
    // A page is only ever set by an acquire through m_shared, so the pointer is not null here.
    if (m_atlasPage >= 0)
        m_shared->imageAtlas().release(m_atlasPage);
}

GLuint CanvasImageDrawCommand::resolveTexture()
{
    if (m_textureObject)
        return m_textureObject->name();
    if (!m_image)
        return 0;
    if (m_atlasPage >= 0)
        return m_atlasTexture;
    if (!m_resolved) {
        // Set before the attempt, so a refusal is final too; later draws do not try the atlas
        // again.
        m_resolved = true;
        CanvasImageAtlas::Place place;
        // A quad reaching past the picture's edges needs the edge clamping of its own texture; in
        // a page it would sample neighbouring pictures.
        if (m_shared && quadSamplesInsideTexture(m_vertices) && m_shared->imageAtlas().acquire(*m_image, place)) {
            // Scale and offset are exact (sides and places over the page's
            // side, a power of two).
            m_atlasPage = place.page;
            m_atlasTexture = place.texture;
            // Copies all four corners for their x and y; the loop then replaces only u and v,
            // fields 2 and 3 of each.
            m_atlasVertices = m_vertices;
            for (size_t corner = 0; corner < 4; ++corner) {
                m_atlasVertices[corner * 4 + 2] = m_vertices[corner * 4 + 2] * place.scaleX + place.offsetX;
                m_atlasVertices[corner * 4 + 3] = m_vertices[corner * 4 + 3] * place.scaleY + place.offsetY;
            }
            return m_atlasTexture;
        }
    }
    return textureOfImage(*m_image);
}

bool CanvasImageDrawCommand::texelsOnPixels() const
{
    if (!m_image || m_textureObject)
        return false;
    // Judged on the original quad and the image's size, so the answer is the same before and after
    // a move into the atlas.
    return quadShowsTexelsOnPixels(m_vertices, m_image->width(), m_image->height());
}

GLuint CanvasImageDrawCommand::textureOfImage(Image& image)
{
    // A negative name means the image has no texture yet.
    if (image.texture() >= 0)
        return static_cast<GLuint>(image.texture());
    const GLenum format = image.format();
    if (format == GL_INVALID_VALUE)
        return 0;
    const std::optional<DecodedImage> pixels = image.decodePixels(GL_UNSIGNED_BYTE, image.channels(), true, false);
    if (!pixels)
        return 0;
    const GLuint texture = cachedGenLinearClampedTexture();
    // Rows come without padding: a three-channel picture 5 pixels wide has 15-byte rows, where
    // GL's default alignment of 4 would step 16.
    cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cachedTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), pixels->width, pixels->height, 0, format,
        GL_UNSIGNED_BYTE, pixels->pixels.get());
    // Kept on the image, so later calls for it, from other commands too, take the early return
    // above.
    image.setTexture(static_cast<GLint>(texture));
    return texture;
}

} // namespace ostrel
