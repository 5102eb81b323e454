#include "engine/render/canvas/CanvasImageDrawCommand.h"

#include "engine/render/gl/GLCalls.h"

#include <utility>

namespace ostrel {

CanvasImageDrawCommand::CanvasImageDrawCommand(Image& image, const std::array<float, 16>& vertices)
    : m_image(&image)
    , m_vertices(vertices)
{
}

CanvasImageDrawCommand::CanvasImageDrawCommand(ObjectRef<WebGLTexture> texture, const std::array<float, 16>& vertices)
    : m_textureObject(std::move(texture))
    , m_vertices(vertices)
{
}

GLuint CanvasImageDrawCommand::resolveTexture()
{
    if (m_textureObject)
        return m_textureObject->name();
    return m_image ? textureOfImage(*m_image) : 0;
}

GLuint CanvasImageDrawCommand::textureOfImage(Image& image)
{
    if (image.texture() >= 0)
        return static_cast<GLuint>(image.texture());
    const GLenum format = image.format();
    if (format == GL_INVALID_VALUE)
        return 0;
    const std::optional<DecodedImage> pixels = image.decodePixels(GL_UNSIGNED_BYTE, image.channels(), true, false);
    if (!pixels)
        return 0;
    const GLuint texture = cachedGenTexture();
    cachedBindTexture(GL_TEXTURE_2D, texture);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cachedTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), pixels->width, pixels->height, 0, format,
        GL_UNSIGNED_BYTE, pixels->pixels.get());
    image.setTexture(static_cast<GLint>(texture));
    return texture;
}

} // namespace ostrel
