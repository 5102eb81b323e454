/*
 * Creates and deletes the GL objects of the vector back end, keeps its table of textures, and
 * turns paints and composite states into the uniform values and blend factors that recorded calls
 * carry. create has to succeed before drawing, and only the paths program is essential to it.
 * Textures are known outside by integer ids, which findTexture maps to table records;
 * uniformsFromPaint uses the same lookup to tell the shader an image's pixel format. Deleted
 * textures leave empty records that createTexture fills again.
 */
#include "engine/render/vector/VectorGLBackend.h"

#include "engine/base/Log.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/vector/VectorDrawCommands.h"
#include "engine/render/vector/VectorTransform.h"
#include "os/gl/Extensions.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

namespace ostrel {

namespace {

// Clearing the lowest set bit leaves nothing only for a power of two: 8 & 7 is 0, but 6 & 5 is 4.
// The sign test keeps out 0, which would pass the bit test.
bool isPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// Scales the colour by its alpha, as the default blend of GL_ONE and GL_ONE_MINUS_SRC_ALPHA
// expects: opaque red taken to alpha 0.5 becomes (0.5, 0, 0, 0.5).
void premultiplied(float* out, const VectorColor& c)
{
    out[0] = c.r * c.a;
    out[1] = c.g * c.a;
    out[2] = c.b * c.a;
    out[3] = c.a;
}

} // namespace

VectorGLBackend::VectorGLBackend(GLuint targetFramebuffer, GLuint stencilRenderbuffer, int flags)
    : m_targetFramebuffer(targetFramebuffer)
    , m_stencilRenderbuffer(stencilRenderbuffer)
    , m_flags(flags)
{
}

// The buffer names are tested because create can return before making them, and texture names
// because deleted records stay in the table with name 0.
VectorGLBackend::~VectorGLBackend()
{
    m_program.reset();
    m_imageProgram.reset();
    m_fullAlphaImageProgram.reset();
    m_solidFillProgram.reset();
    m_patternFillProgram.reset();
    m_gradientFillProgram.reset();
    if (m_vertexBuffer)
        cachedDeleteBuffer(m_vertexBuffer);
    if (m_indexBuffer)
        cachedDeleteBuffer(m_indexBuffer);
    for (const TextureRecord& record : m_textures) {
        if (record.name)
            cachedDeleteTexture(record.name);
    }
    deleteClipLayer();
}

// Resets the whole record, not just the names, so size, content flag and quad offset do not
// outlive the GL objects they describe. The stencil renderbuffer belongs to the caller and is left
// alone.
void VectorGLBackend::deleteClipLayer()
{
    if (!m_hasLayer)
        return;
    if (m_layer.framebuffer)
        cachedDeleteFramebuffer(m_layer.framebuffer);
    if (m_layer.texture)
        cachedDeleteTexture(m_layer.texture);
    m_layer = ClipLayer {};
    m_hasLayer = false;
}

// The label names the step just finished, but GL keeps an error until it is read, so one raised
// earlier shows up under the next label that is checked.
void VectorGLBackend::checkError(const char* label) const
{
    if (!(m_flags & kDebug))
        return;
    const GLenum error = cachedGetError();
    if (error != GL_NO_ERROR)
        logMessage(kLogError, "Error %08x after %s\n", error, label);
}

void VectorGLBackend::checkDrawError(const char* label) const
{
    // OPTIMIZATION: reading the GL error waits for the driver, and a frame
    // has a step per draw. Release builds read it once, after the frame's
    // drawing ("after draw"), which still reports any error the frame made.
#ifndef NDEBUG
    checkError(label);
#else
    (void)label;
#endif
}

bool VectorGLBackend::create()
{
    // Reads out an error left by earlier GL work, so it is not blamed on the steps below.
    checkError("init");
    m_program = VectorGLProgram::create(m_flags & kAntialias);
    if (!m_program)
        return false;
    // Without it image commands draw with the paths program, more slowly.
    m_imageProgram = VectorGLProgram::create(m_flags & kAntialias, VectorGLProgram::Shading::ImageQuads);
    // Made only beside the general image program, since imageProgram falls back to the paths
    // program when that one is absent and would never choose this one.
    if (m_imageProgram)
        m_fullAlphaImageProgram = VectorGLProgram::create(m_flags & kAntialias, VectorGLProgram::Shading::ImageQuadsAtFullAlpha);
    // Without it plain fills draw with the paths program, more slowly.
    m_solidFillProgram = VectorGLProgram::create(m_flags & kAntialias, VectorGLProgram::Shading::SolidFill);
    // Without them pattern and gradient fills draw with the paths program,
    // more slowly.
    m_patternFillProgram = VectorGLProgram::create(m_flags & kAntialias, VectorGLProgram::Shading::PatternFill);
    m_gradientFillProgram = VectorGLProgram::create(m_flags & kAntialias, VectorGLProgram::Shading::GradientFill);
    checkError("uniform locations");
    m_vertexBuffer = cachedGenBuffer();
    m_indexBuffer = cachedGenBuffer();
    const char* extensions = reinterpret_cast<const char*>(cachedGetString(GL_EXTENSIONS));
    m_hasUintExtension = gl::hasExtension(extensions, "GL_OES_element_index_uint");
    m_indices32 = m_hasUintExtension;
    checkError("create done");
    cachedFinish();
    return true;
}

// Allowing cannot switch on what GL does not offer: without the extension the result stays false.
// Switching it off also makes canSubmit false.
void VectorGLBackend::setAllow32BitIndices(bool allow)
{
    m_indices32 = allow && m_hasUintExtension;
}

const VectorGLBackend::TextureRecord* VectorGLBackend::findTexture(int32_t id) const
{
    // Id 0 marks a free record, so without this test a lookup of 0 would return an emptied slot as
    // if it were a texture.
    if (id == 0)
        return nullptr;
    for (const TextureRecord& record : m_textures) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

GLuint VectorGLBackend::textureName(int32_t id) const
{
    const TextureRecord* record = findTexture(id);
    return record ? record->name : 0;
}

// Returns the new id, or 0 with nothing made when a dimension is not positive. Leaves texture 0
// bound and the unpack alignment at 4.
int32_t VectorGLBackend::createTexture(VectorTextureType type, int width, int height, int imageFlags, const uint8_t* pixels)
{
    if (width <= 0 || height <= 0)
        return 0;
    auto free = std::find_if(m_textures.begin(), m_textures.end(), [](const TextureRecord& r) { return r.id == 0; });
    if (free == m_textures.end()) {
        // An empty table reserves 4 records; a full one of 4 grows to max(5, 4) + 2 = 7.
        if (m_textures.size() == m_textures.capacity())
            m_textures.reserve(std::max<size_t>(m_textures.size() + 1, 4) + m_textures.capacity() / 2);
        free = m_textures.insert(m_textures.end(), TextureRecord {});
    }
    TextureRecord& record = *free;
    // OpenGL ES 2 samples a texture of such a size as black if it repeats or uses mipmaps. The
    // flags are dropped before the record is written, so the stored flags and the wrap and filter
    // settings below agree.
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
        if (imageFlags & (kVectorImageRepeatX | kVectorImageRepeatY)) {
            std::printf("Repeat X/Y is not supported for non power-of-two textures (%d x %d)\n", width, height);
            imageFlags &= ~(kVectorImageRepeatX | kVectorImageRepeatY);
        }
        if (imageFlags & kVectorImageGenerateMipmaps) {
            std::printf("Mip-maps is not support for non power-of-two textures (%d x %d)\n", width, height);
            imageFlags &= ~kVectorImageGenerateMipmaps;
        }
        std::fflush(stdout);
    }
    // Ids count up instead of following the slot, so the id of a deleted texture does not find the
    // one that took over its record.
    record = TextureRecord { ++m_lastTextureId, cachedGenTexture(), width, height, type, imageFlags };
    cachedBindTexture(GL_TEXTURE_2D, record.name);
    // Rows are tightly packed. At the default alignment of 4, a one-byte-per-pixel image 5 wide
    // would be read as 8 bytes a row.
    cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLenum format = type == VectorTextureType::Rgba ? GL_RGBA : GL_LUMINANCE;
    cachedTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
    const bool nearest = imageFlags & kVectorImageNearest;
    GLint minFilter = nearest ? GL_NEAREST : GL_LINEAR;
    // Only the minifying filter has mipmap forms, so the magnifying one below depends on the
    // nearest flag alone.
    if (imageFlags & kVectorImageGenerateMipmaps)
        minFilter = nearest ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, (imageFlags & kVectorImageRepeatX) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, (imageFlags & kVectorImageRepeatY) ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    cachedPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Has to follow the upload, since the smaller levels are computed from level 0.
    if (imageFlags & kVectorImageGenerateMipmaps)
        cachedGenerateMipmap(GL_TEXTURE_2D);
    checkError("create tex");
    cachedBindTexture(GL_TEXTURE_2D, 0);
    return record.id;
}

bool VectorGLBackend::deleteTexture(int32_t id)
{
    for (TextureRecord& record : m_textures) {
        if (id != 0 && record.id == id) {
            if (record.name)
                cachedDeleteTexture(record.name);
            // Emptying the record sets its id to 0, which is how createTexture recognises a slot
            // it can reuse.
            record = TextureRecord {};
            return true;
        }
    }
    return false;
}

void VectorGLBackend::viewport(float width, float height, float /*devicePixelRatio*/)
{
    m_view = { width, height };
}

// Fills the shader's block: vectors 3 to 5 hold the inverse paint matrix, 6 and 7 the
// premultiplied colours, 8 the scissor extent and scale, 9 the paint's extent, radius and feather,
// and 10 the stroke factor, stroke threshold, texture format and paint kind. The shaders read by
// position, so an index changed here must change there too.
VectorGLBackend::FragmentUniforms VectorGLBackend::uniformsFromPaint(
    const VectorPaint& paint, float width, float fringe, float strokeThreshold) const
{
    FragmentUniforms frag;
    premultiplied(&frag.at(6, 0), paint.innerColor);
    premultiplied(&frag.at(7, 0), paint.outerColor);
    // No scissor is ever set: a zero scissor matrix with extent and scale 1
    // makes the scissor mask 1 everywhere.
    frag.at(8, 0) = 1;
    frag.at(8, 1) = 1;
    frag.at(8, 2) = 1;
    frag.at(8, 3) = 1;
    frag.at(9, 0) = paint.extent[0];
    frag.at(9, 1) = paint.extent[1];
    // Half the width plus half the fringe, measured in fringes: a stroke 4 wide with fringe 1
    // gives 2.5, and a fill, whose width is its fringe, gives 1. The fringe must not be 0.
    frag.at(10, 0) = (width * 0.5f + fringe * 0.5f) / fringe;
    frag.at(10, 1) = strokeThreshold;

    VectorTransform inverse = kVectorIdentity;
    if (paint.image != 0) {
        const TextureRecord* record = findTexture(paint.image);
        if (!record)
            return frag;
        // Inverted because the shader starts from a drawn position and needs the matching place in
        // the paint's own space.
        vectorTransformInverse(inverse, paint.transform);
        // Radius and feather are passed only for the radial kind here; for other image paints they
        // stay 0.
        if (paint.kind == VectorPaintKind::Radial) {
            frag.at(10, 3) = 4;
            frag.at(9, 2) = paint.radius;
            frag.at(9, 3) = paint.feather;
        } else {
            frag.at(10, 3) = 1;
        }
        // Format code for the shader: 0 for RGBA flagged as premultiplied, 1 for other RGBA, 2 for
        // single-channel textures.
        if (record->type == VectorTextureType::Rgba)
            frag.at(10, 2) = (record->flags & kVectorImagePremultiplied) ? 0 : 1;
        else
            frag.at(10, 2) = 2;
    } else {
        frag.at(10, 3) = 0;
        frag.at(9, 2) = paint.radius;
        frag.at(9, 3) = paint.feather;
        // OPTIMIZATION: a plain colour (both colours the same) does not
        // depend on where the gradient position falls, as mixing a colour
        // with itself gives that colour whatever the position. Its paint
        // matrix is left at identity instead of following the transform, so
        // the shader data of plain fills in one colour stay the same from one
        // draw to the next however the context moves between them, and the
        // GL driver then has no new uniforms to take in for each draw.
        if (std::memcmp(&paint.innerColor, &paint.outerColor, sizeof paint.innerColor) != 0)
            vectorTransformInverse(inverse, paint.transform);
    }
    // Pads the six matrix values to three vectors of four floats, with the translation in the
    // last. A paint moved by (10, 20) has the inverse translation (-10, -20), so that vector is
    // (-10, -20, 1, 0).
    const float rows[3][4] = { { inverse[0], inverse[1], 0, 0 }, { inverse[2], inverse[3], 0, 0 }, { inverse[4], inverse[5], 1, 0 } };
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            frag.at(3 + r, c) = rows[r][c];
    }
    return frag;
}

std::array<GLenum, 4> VectorGLBackend::blendFactors(const VectorCompositeState& composite)
{
    auto convert = [](int32_t code) -> GLenum {
        switch (code) {
        case kVectorZero: return GL_ZERO;
        case kVectorOne: return GL_ONE;
        case kVectorSrcColor: return GL_SRC_COLOR;
        case kVectorOneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case kVectorDstColor: return GL_DST_COLOR;
        case kVectorOneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
        case kVectorSrcAlpha: return GL_SRC_ALPHA;
        case kVectorOneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case kVectorDstAlpha: return GL_DST_ALPHA;
        case kVectorOneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case kVectorSrcAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
        // An error code is never a blend factor, so it can mark a code that has no GL equivalent.
        default: return GL_INVALID_ENUM;
        }
    };
    const std::array<GLenum, 4> factors { convert(composite.srcRGB), convert(composite.dstRGB), convert(composite.srcAlpha),
        convert(composite.dstAlpha) };
    // One unknown code replaces all four factors, not just its own, so the result is plain
    // premultiplied source-over and not a mix of requested and default factors.
    if (std::find(factors.begin(), factors.end(), static_cast<GLenum>(GL_INVALID_ENUM)) != factors.end())
        return { GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA };
    return factors;
}

} // namespace ostrel
