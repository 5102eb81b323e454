#include "engine/render/image/TextureUpload.h"

#include "engine/base/Log.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/ScreenContextSource.h"
#include "engine/render/image/ImagePixels.h"

namespace ostrel {

namespace {

// The context the upload goes to. Texture bindings belong to one GL context,
// so uploading anywhere but in the context whose binding the caller set up
// would fill another texture: the screen context is only a fallback.
GLContext* uploadContext()
{
    if (GLContext* current = GLContext::current())
        return current;
    GLContext* screen = currentScreenContext();
    if (screen)
        screen->makeCurrent();
    return screen;
}

// The bytes of one packed row: 2 a pixel for the packed 16-bit types, else
// one a channel.
int64_t packedRowBytes(GLsizei width, GLenum format, GLenum type)
{
    const int64_t bytesPerPixel = type == GL_UNSIGNED_BYTE ? unsizedFormatChannels(format) : 2;
    return static_cast<int64_t>(width) * bytesPerPixel;
}

} // namespace

void uploadTexture(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLenum format,
    GLenum type, const void* pixels)
{
    if (GLContext* context = uploadContext()) {
        const int32_t limit = context->maxTextureSize();
        if (limit > 0 && (width > limit || height > limit))
            logMessage(kLogWarning, "The size of textrue(%d,%d) exceeds the limitted size(%d) of this device.", width, height, limit);
    }
    const GLStateCache* cache = GLStateCache::current();
    const GLint alignment = cache ? cache->unpackAlignment : 4;
    // The pixels are packed rows; GL would step through them at the unpack
    // alignment (up to 8, which WebGL lets scripts set) and read past the
    // buffer's end unless every row already is a multiple of it.
    const bool realign = alignment != 1 && packedRowBytes(width, format, type) % alignment != 0;
    if (realign)
        cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    cachedTexImage2D(target, level, internalFormat, width, height, 0, format, type, pixels);
    if (realign)
        cachedPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

} // namespace ostrel
