// The GL half of the renderer: what each render command does when the list
// runs, the programs and their uniforms, and the textures of bitmap data.

#include "engine/render/displaylist/OpenGLRenderer.h"

#include "engine/base/Log.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/FilterRecord.h"
#include "engine/render/displaylist/GraphicsNode.h"
#include "engine/render/displaylist/NodeTables.h"
#include "engine/render/displaylist/ProgramCache.h"
#include "engine/render/displaylist/RenderBufferRecord.h"
#include "engine/render/displaylist/TextNode.h"
#include "engine/render/displaylist/TextureAtlas.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageSystem.h"
#include "engine/render/webgl/WebGLObjects.h"
#include "engine/render/webgl/WebGLRenderingContext.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <utility>

namespace ostrel {

namespace {

// This is a WebGL pixel-store setting that plain GLES2 lacks. Images uploaded with it on have
// their colour already multiplied by alpha, which is what the GL_ONE source factor in setBlendMode
// expects.
constexpr GLenum kUnpackPremultiplyAlpha = 0x9241;

// Values of a uniform as GL takes them: `count` values from the filter's
// slot, converted.
template <class T>
std::vector<T> slotValues(const FilterRecord& filter, const UniformSlot& slot, size_t count)
{
    std::vector<T> values(count);
    // The read has no bounds check of its own: uploadFilterUniform has already made sure that
    // offset + count stays within uniformData. The cast to GLint drops any fraction, so 2.7
    // becomes 2.
    for (size_t i = 0; i < count; ++i)
        values[i] = static_cast<T>(filter.uniformData()[static_cast<size_t>(slot.offset) + i]);
    return values;
}

// Values per element of a GL uniform type; 0 for a type filters cannot set.
size_t componentsOf(GLenum type)
{
    switch (type) {
    case GL_INT: case GL_BOOL: case GL_SAMPLER_2D: case GL_SAMPLER_CUBE: case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: case GL_INT_VEC2: case GL_BOOL_VEC2: return 2;
    case GL_FLOAT_VEC3: case GL_INT_VEC3: case GL_BOOL_VEC3: return 3;
    case GL_FLOAT_VEC4: case GL_INT_VEC4: case GL_BOOL_VEC4: return 4;
    case GL_FLOAT_MAT3: return 9;
    case GL_FLOAT_MAT4: return 16;
    // GL_FLOAT_MAT2 ends up here too. The 0 makes uploadFilterUniform log the uniform and skip it.
    default: return 0;
    }
}

// Whether each of `count` quads, as addQuad writes them (four vertices of
// five floats: x, y, u, v, colour; corners in the order left top, right top,
// right bottom, left bottom of the picture), shows a texture of `width` x
// `height` texels one texel to a pixel: upright, its edges on whole pixels
// and on texel edges, and as many pixels as texels each way (mirrored or
// not). Positions are in pixels. Coordinates computed in floats may miss a
// texel edge by far less than `kTexelSlack`.
bool quadsShowTexelsOnPixels(const float* quads, int32_t count, float width, float height)
{
    constexpr float kTexelSlack = 1.0f / 4096;
    // Positions must be exactly whole, without slack: half a pixel off, and a linear filter would
    // blend two texels where nearest sampling picks one.
    const auto whole = [](float value) { return value == std::floor(value); };
    const auto onTexelEdge = [](float texels) { return std::fabs(texels - std::round(texels)) <= kTexelSlack; };
    for (int32_t q = 0; q < count; ++q) {
        // One quad is 4 vertices of 5 floats. Elements 4, 9, 14 and 19 are the colours, which
        // lookOfQuads tests separately.
        const float* v = quads + 20 * static_cast<std::ptrdiff_t>(q);
        const float x0 = v[0], y0 = v[1], u0 = v[2], t0 = v[3];
        const float x1 = v[5], y1 = v[6], u1 = v[7], t1 = v[8];
        const float x2 = v[10], y2 = v[11], u2 = v[12], t2 = v[13];
        const float x3 = v[15], y3 = v[16], u3 = v[17], t3 = v[18];
        // Positions and texture coordinates must both form upright rectangles with matching
        // corners. A rotated quad fails, and so does one whose picture lies turned in its texture,
        // because u then changes along a vertical edge. NaN differs from itself, so it fails as
        // well.
        if (y1 != y0 || x2 != x1 || y3 != y2 || x3 != x0 || t1 != t0 || u2 != u1 || t3 != t2 || u3 != u0)
            return false;
        // Four values are enough, since the test above made x2 equal x1 and y3 equal y2.
        if (!whole(x0) || !whole(x1) || !whole(y0) || !whole(y2))
            return false;
        const float texelsX = (u1 - u0) * width;
        const float texelsY = (t2 - t0) * height;
        // With a 256 texel wide texture, u from 0.25 to 0.5 spans 64 texels, so the quad must be
        // 64 pixels wide. The absolute values let a mirrored quad, with a span of -64, pass too.
        if (std::fabs(std::fabs(texelsX) - std::fabs(x1 - x0)) > kTexelSlack
            || std::fabs(std::fabs(texelsY) - std::fabs(y2 - y0)) > kTexelSlack)
            return false;
        // Testing the first corner covers the opposite one: the span equals a whole number of
        // pixels, so a start on a texel edge also ends on one, within the slack.
        if (!onTexelEdge(u0 * width) || !onTexelEdge(t0 * height))
            return false;
    }
    return true;
}

} // namespace

// Makes a program current and points its attributes into the vertex buffer. The pointers refer to
// whatever is bound to GL_ARRAY_BUFFER at this moment, so a segment must have been uploaded first.
void OpenGLRenderer::useProgram(ShaderProgram* program)
{
    // Skipping the current program is sound because uploadVertices refills the same buffer object,
    // so the attribute pointers set earlier still apply to the new segment.
    if (!program || program == m_program)
        return;
    m_program = program;
    m_gl->useProgram(program->program.get());
    for (const ShaderVariable& attribute : program->attributes) {
        // GL gives location -1 to an attribute the linked program does not use; cast to GLuint, it
        // would be an invalid index.
        if (attribute.location < 0)
            continue;
        const auto index = static_cast<GLuint>(attribute.location);
        if (attribute.name == "aVertexPosition") {
            m_gl->enableVertexAttribArray(index);
            // The stride of 20 bytes is five floats: position at byte 0, texture coordinate at 8,
            // colour at 16. A change to the layout addQuad writes must be repeated here.
            m_gl->vertexAttribPointer(index, 2, GL_FLOAT, false, 20, 0);
        } else if (attribute.name == "aTextureCoord") {
            m_gl->enableVertexAttribArray(index);
            m_gl->vertexAttribPointer(index, 2, GL_FLOAT, false, 20, 8);
        } else if (attribute.name == "aColor") {
            m_gl->enableVertexAttribArray(index);
            // The fifth float holds four packed colour bytes, not a number. Normalising maps 0 to
            // 255 onto 0 to 1 for the shader.
            m_gl->vertexAttribPointer(index, 4, GL_UNSIGNED_BYTE, true, 20, 16);
        }
    }
}

// Runs for each draw, even when the program stays the same, because the viewport, texture size and
// filter values may have changed since the last one.
void OpenGLRenderer::setUniforms(ShaderProgram& program, FilterRecord* filter, float width, float height)
{
    // The four names below belong to the renderer, so a filter slot with one of these names is not
    // consulted. Without a filter, other uniforms keep the values they had.
    for (const ShaderVariable& uniform : program.uniforms) {
        // Half the viewport with the height negated: 800 x 600 gives (400, -300).
        if (uniform.name == "projectionVector")
            m_gl->uniform2f(uniform.location, m_viewportWidth / 2, -m_viewportHeight / 2);
        else if (uniform.name == "uTextureSize")
            m_gl->uniform2f(uniform.location, width, height);
        else if (uniform.name == "uSampler")
            m_gl->uniform1i(uniform.location, 0);
        else if (uniform.name == "uSamplerAlphaMask")
            m_gl->uniform1i(uniform.location, 1);
        else if (filter)
            uploadFilterUniform(uniform, *filter);
    }
}

void OpenGLRenderer::uploadFilterUniform(const ShaderVariable& uniform, FilterRecord& filter)
{
    std::string name = uniform.name;
    int32_t slotIndex = filter.slotOf(name);
    // GL names an array uniform after its first element.
    if (slotIndex < 0 && name.ends_with("[0]"))
        slotIndex = filter.slotOf(name.substr(0, name.size() - 3));
    // An array of four vec3 needs 3 * 4 = 12 values. The max treats a size below 1 as a single
    // element.
    const size_t count = componentsOf(uniform.type) * static_cast<size_t>(std::max(uniform.size, 1));
    const UniformSlot* slot = slotIndex >= 0 ? &filter.slots()[static_cast<size_t>(slotIndex)] : nullptr;
    // A slot that holds fewer values than the uniform needs is treated as
    // missing, so no upload reads past the filter's data.
    if (!slot || count == 0 || slot->offset < 0 || static_cast<size_t>(slot->count) < count
        || static_cast<size_t>(slot->offset) + count > filter.uniformData().size()) {
        // The draw still goes ahead; the uniform just keeps the value it last had in this program.
        logMessage(kLogWarning, "filter custom: uniform not defined: %s", uniform.name.c_str());
        return;
    }
    const GLint location = uniform.location;
    switch (uniform.type) {
    // GL sets booleans and samplers through the integer calls. For a sampler the value is a
    // texture unit, not a texture id.
    case GL_INT: case GL_BOOL: case GL_SAMPLER_2D: case GL_SAMPLER_CUBE: m_gl->uniform1iv(location, slotValues<GLint>(filter, *slot, count)); break;
    case GL_FLOAT: m_gl->uniform1fv(location, slotValues<GLfloat>(filter, *slot, count)); break;
    case GL_FLOAT_VEC2: m_gl->uniform2fv(location, slotValues<GLfloat>(filter, *slot, count)); break;
    case GL_FLOAT_VEC3: m_gl->uniform3fv(location, slotValues<GLfloat>(filter, *slot, count)); break;
    case GL_FLOAT_VEC4: m_gl->uniform4fv(location, slotValues<GLfloat>(filter, *slot, count)); break;
    case GL_INT_VEC2: case GL_BOOL_VEC2: m_gl->uniform2iv(location, slotValues<GLint>(filter, *slot, count)); break;
    case GL_INT_VEC3: case GL_BOOL_VEC3: m_gl->uniform3iv(location, slotValues<GLint>(filter, *slot, count)); break;
    case GL_INT_VEC4: case GL_BOOL_VEC4: m_gl->uniform4iv(location, slotValues<GLint>(filter, *slot, count)); break;
    // Without transposing, GL reads the slot's nine values column by column; the same holds for
    // the sixteen below.
    case GL_FLOAT_MAT3: m_gl->uniformMatrix3fv(location, false, slotValues<GLfloat>(filter, *slot, count)); break;
    case GL_FLOAT_MAT4: m_gl->uniformMatrix4fv(location, false, slotValues<GLfloat>(filter, *slot, count)); break;
    default: break;
    }
}

// Draws unfiltered triangles with the cheapest program and sampling that the look allows. An empty
// QuadsLook selects the general path, which is right for any content.
void OpenGLRenderer::drawTextured(WebGLTexture* texture, int32_t triangles, int32_t offset, QuadsLook look)
{
    if (!texture)
        return;
    // OPTIMIZATION: quads that are all opaque white would multiply each
    // texel by one; the untinted program leaves the product out.
    const bool untinted = look.untinted && m_untintedAllowed;
    ShaderProgram* program = m_programs->builtIn(untinted ? kUntintedTextureProgram : kTextureProgram);
    // A companion overrides the untinted choice, since the alpha must be read from a second
    // texture. It goes on unit 1, the unit setUniforms gives uSamplerAlphaMask. Unit 0 is made
    // active again because the bind and the filter changes below act on the active unit.
    if (WebGLTexture* alpha = texture->companion()) {
        program = m_programs->builtIn(kAlphaMaskProgram);
        m_gl->activeTexture(GL_TEXTURE1);
        m_gl->bindTexture(GL_TEXTURE_2D, alpha);
        m_gl->activeTexture(GL_TEXTURE0);
    } else if (untinted) {
        ++m_untintedDraws;
    }
    m_gl->bindTexture(GL_TEXTURE_2D, texture);
    useProgram(program);
    setUniforms(*program, nullptr, -1, -1);
    // OPTIMIZATION: linear filtering is a large part of a software
    // rasteriser's time for a sprite. Where every pixel centre falls on a
    // texel centre, the linear filter takes that texel whole, so nearest
    // sampling gives the same pixels. Sprites at whole-pixel places at their
    // own size are like that. A companion alpha texture is sampled at the
    // same places with its own filter, so those draws keep linear sampling.
    const bool nearest = look.texelsOnPixels && m_nearestAllowed && texture->smoothing() && !texture->companion();
    // Filters belong to the texture, not to the draw, so the change would leak into later draws.
    // Only textures with smoothing() on get here, which is why putting both filters back to
    // GL_LINEAR afterwards restores their state.
    if (nearest) {
        m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    }
    // OPTIMIZATION: llvmpipe draws a draw of one upright quad sampled
    // nearest into the screen without its depth and stencil buffers (see
    // runList) as a rectangle, on a path much cheaper than setting up and
    // walking two triangles. A frame of 10,000 such sprites took 13-20% less
    // time so, although its main thread pays for the extra draws. The quads
    // are drawn in order with the same state, so the pixels are those of
    // one draw.
    if (nearest && untinted && m_screenDepthStencilOff && !activeRecord()) {
        // Two triangles make a quad of six indices, so the second quad (drawn = 2) starts at
        // offset + 6. The min keeps an odd triangle count from reading past the draw.
        for (int32_t drawn = 0; drawn < triangles; drawn += 2)
            drawFlushingTriangles(std::min(2, triangles - drawn), offset + 3 * drawn);
        // Counts the bitmap draw once, however many quads it was split into.
        ++m_quadByQuadDraws;
    } else {
        drawFlushingTriangles(triangles, offset);
    }
    if (nearest) {
        m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        ++m_nearestSampledDraws;
    }
}

void OpenGLRenderer::drawFlushingTriangles(int32_t triangles, int32_t offset)
{
    while (triangles > 0) {
        // With a limit of 4000 and 3900 triangles already counted, a draw of 9000 goes out as 100,
        // 4000, 4000 and 900, with a flush after each of the first three. The max with 1 matters
        // when setFlushTriangles lowers the limit below the running count: a piece of zero or
        // fewer triangles would keep the loop from ending.
        const int32_t count = m_flushTriangles > 0 ? std::min(triangles, std::max(m_flushTriangles - m_trianglesSinceFlush, 1)) : triangles;
        // The offset counts indices while GL wants bytes, and an index has 2 bytes.
        m_gl->drawElements(GL_TRIANGLES, 3 * count, GL_UNSIGNED_SHORT, 2 * int64_t { offset });
        offset += 3 * count;
        triangles -= count;
        m_trianglesSinceFlush += count;
        if (m_flushTriangles > 0 && m_trianglesSinceFlush >= m_flushTriangles) {
            m_gl->flush();
            m_trianglesSinceFlush = 0;
            ++m_midFrameFlushes;
        }
    }
}

OpenGLRenderer::QuadsLook OpenGLRenderer::lookOfQuads(int32_t textureId, int32_t triangles, int32_t offset)
{
    // The fixed indices use six per quad, so only an offset divisible by 6 and an even triangle
    // count map onto whole quads. A mesh brings its own indices, and its vertices need not form
    // quads.
    if (m_segmentOwnIndices || triangles <= 0 || triangles % 2 != 0 || offset < 0 || offset % 6 != 0)
        return {};
    // Index offset 12 is quad 2, so in a segment that starts at float 101 its vertices begin at
    // 101 + 40 = 141. The 64-bit arithmetic keeps large counts from overflowing before the range
    // check.
    const int64_t first = m_segmentFrom + int64_t { offset } / 6 * 20;
    const int64_t quads = triangles / 2;
    if (first + quads * 20 > m_segmentTo || m_segmentTo > static_cast<int64_t>(m_vertices.size()))
        return {};
    // This reads the renderer's own array rather than GL's copy, so the segment's floats must not
    // change between uploadVertices and the draw.
    const float* vertices = m_vertices.data() + first;
    QuadsLook look;
    look.untinted = true;
    // The colour is compared as bits. Read as a float, 0xffffffff is a NaN, which equals nothing,
    // so a float comparison would fail even for opaque white.
    for (int64_t i = 0; i < quads * 4 && look.untinted; ++i)
        look.untinted = std::bit_cast<uint32_t>(vertices[5 * i + 4]) == 0xffffffffu;

    // The texture's size in texels, where the renderer made it: an atlas
    // page, or an image's own texture, which gets the image as it is.
    int32_t width = 0, height = 0;
    if (TextureAtlas::isPageId(textureId)) {
        width = height = TextureAtlas::pageSide(textureId);
    } else {
        DisplayList* current = list();
        BitmapDataRecord* record = current ? current->lookupBitmapData(textureId) : nullptr;
        ImageSystem* images = currentImageSystem();
        const Image* image = record && record->kind() == BitmapDataRecord::kImageSource && images
            ? images->find(static_cast<uint32_t>(record->value()))
            : nullptr;
        // Other sources leave the size at 0, which turns off texelsOnPixels but not untinted,
        // since that depends on the vertices alone.
        if (image && image->isLoaded() && !image->isCompressed()) {
            width = image->width();
            height = image->height();
        }
    }
    // Positions are in pixels when the viewport is a whole number of them.
    look.texelsOnPixels = width > 0 && height > 0 && m_viewportWidth == std::floor(m_viewportWidth)
        && m_viewportHeight == std::floor(m_viewportHeight)
        && quadsShowTexelsOnPixels(vertices, static_cast<int32_t>(quads), static_cast<float>(width), static_cast<float>(height));
    return look;
}

// Draws with the program of the filter's type. Only the colour transform (type 1) has a variant
// that reads a companion alpha texture; the other types sample the main texture alone. An unknown
// type draws nothing.
void OpenGLRenderer::drawFiltered(WebGLTexture* texture, int32_t triangles, int32_t offset, FilterRecord* filter,
    float width, float height)
{
    if (!texture || !filter)
        return;
    ShaderProgram* program = nullptr;
    switch (filter->type()) {
    case 1:
        if (WebGLTexture* alpha = texture->companion()) {
            m_gl->activeTexture(GL_TEXTURE1);
            m_gl->bindTexture(GL_TEXTURE_2D, alpha);
            m_gl->activeTexture(GL_TEXTURE0);
            program = m_programs->builtIn(kColorTransformAlphaMaskProgram);
        } else {
            program = m_programs->builtIn(kColorTransformProgram);
        }
        break;
    case 2: program = m_programs->builtIn(kBlurProgram); break;
    case 3: program = m_programs->builtIn(kGlowProgram); break;
    case 4: program = m_programs->findOrCreate("custom", filter->vertexSource(), filter->fragmentSource()); break;
    default: return;
    }
    m_gl->bindTexture(GL_TEXTURE_2D, texture);
    useProgram(program);
    setUniforms(*program, filter, width, height);
    // Filtered draws go straight to GL: they are not cut into pieces and do not count towards the
    // next mid-frame flush.
    m_gl->drawElements(GL_TRIANGLES, 3 * triangles, GL_UNSIGNED_SHORT, 2 * int64_t { offset });
}

WebGLTexture* OpenGLRenderer::getTexture(int32_t bitmapDataId)
{
    if (bitmapDataId == -1)
        return nullptr;
    // Atlas pages share the id range of bitmap data in the command list, so they must be
    // recognised before the record lookup.
    if (TextureAtlas::isPageId(bitmapDataId))
        return m_atlas ? m_atlas->pageTexture(bitmapDataId, *m_gl, currentImageSystem()) : nullptr;
    DisplayList* current = list();
    BitmapDataRecord* record = current ? current->lookupBitmapData(bitmapDataId) : nullptr;
    if (!record)
        return nullptr;
    if (record->kind() == BitmapDataRecord::kRenderBufferSource) {
        // The buffer may have been deleted since the texture was cached.
        RenderBufferRecord* buffer = RenderBufferRecord::lookup(record->value());
        if (!buffer || !buffer->texture()) {
            record->setTexture(nullptr);
            return nullptr;
        }
        // The buffer's texture may have been replaced as well as deleted, so the record is brought
        // up to date on each use instead of trusting its cached one.
        if (record->texture() != buffer->texture())
            record->setTexture(buffer->texture());
        return record->texture();
    }
    if (WebGLTexture* cached = record->texture())
        return cached;
    switch (record->kind()) {
    case BitmapDataRecord::kImageSource: return makeImageTexture(*record);
    case BitmapDataRecord::kCompressedSource: return makeCompressedTexture(*record);
    default:
        logMessage(kLogWarning, "%s getTexture id=%d type =%ld error ", "getTexture", bitmapDataId,
            static_cast<long>(record->kind()));
        return nullptr;
    }
}

WebGLTexture* OpenGLRenderer::makeImageTexture(BitmapDataRecord& record)
{
    ImageSystem* images = currentImageSystem();
    Image* image = images ? images->find(static_cast<uint32_t>(record.value())) : nullptr;
    // Nothing is cached on failure, so a later draw tries again and succeeds once the image
    // exists.
    if (!image)
        return nullptr;
    ObjectRef<WebGLTexture> texture = m_gl->createTexture();
    m_gl->bindTexture(GL_TEXTURE_2D, texture.get());
    m_gl->pixelStorei(kUnpackPremultiplyAlpha, 1);
    // GL's default minifying filter needs mipmaps, and none are made here; without this line the
    // texture would be incomplete and sample as black. GLES2 likewise requires clamping for sizes
    // that are not powers of two.
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GLES2 wants the internal format to equal the pixel format, hence the same value twice.
    m_gl->texImage2DImage(GL_TEXTURE_2D, 0, static_cast<GLint>(image->format()), image->format(), image->type(), image);
    record.setTexture(texture.get());
    return record.texture();
}

WebGLTexture* OpenGLRenderer::makeCompressedTexture(BitmapDataRecord& record)
{
    const CompressedTextureData* data = record.compressedData();
    if (!data)
        return nullptr;
    ObjectRef<WebGLTexture> texture = m_gl->createTexture();
    m_gl->bindTexture(GL_TEXTURE_2D, texture.get());
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    std::vector<uint8_t> bytes = data->bytes;
    const WebGLArrayView view { bytes.data(), bytes.size(), ElementKind::Uint8 };
    m_gl->compressedTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLenum>(data->internalFormat), data->width, data->height, 0, view);
    // Cached before the alpha mask is resolved, so masks that name each
    // other find this texture instead of making it again.
    record.setTexture(texture.get());
    // GL has its own copy by now. `data` came from the record and must not be read after this
    // line.
    record.releaseCompressedData();
    // Take A and B that name each other. A is cached, then B is made and finds A, which has no
    // companion yet, so B takes A. Back in A, B's companion is already A, so A takes none and no
    // cycle of references forms.
    if (record.alphaMaskId() != -1) {
        WebGLTexture* alpha = getTexture(record.alphaMaskId());
        // A mask that names this texture back would keep both alive.
        if (alpha != texture.get() && (!alpha || alpha->companion() != texture.get()))
            texture->setCompanion(alpha);
    }
    return record.texture();
}

void OpenGLRenderer::clearScreen()
{
    // Clears whichever framebuffer is bound, not just the screen, to transparent black. A scissor
    // that is still enabled limits the cleared area.
    m_gl->clearColor(0, 0, 0, 0);
    m_gl->clear(GL_COLOR_BUFFER_BIT);
}

void OpenGLRenderer::drawTexture(int32_t textureId, int32_t triangles, int32_t offset)
{
    WebGLTexture* texture = getTexture(textureId);
    if (texture)
        drawTextured(texture, triangles, offset, lookOfQuads(textureId, triangles, offset));
}

void OpenGLRenderer::setBlendMode(int32_t mode)
{
    // For premultiplied colours, row 0 draws over the target, row 1 adds to it, row 2 erases it by
    // the source's alpha, and row 3 keeps it only in proportion to that alpha. With source alpha
    // 0.25, row 2 leaves 75% of the target and row 3 leaves 25%.
    static constexpr GLenum kFactors[][2] = {
        { GL_ONE, GL_ONE_MINUS_SRC_ALPHA },
        { GL_ONE, GL_ONE },
        { GL_ZERO, GL_ONE_MINUS_SRC_ALPHA },
        { GL_ZERO, GL_SRC_ALPHA },
    };
    // An unknown mode leaves the previous blending in force.
    if (mode < 0 || mode > 3)
        return;
    m_blendSource = kFactors[mode][0];
    m_blendDestination = kFactors[mode][1];
    m_gl->blendFunc(m_blendSource, m_blendDestination);
}

// Id 0 means the root: the render buffer set as root if there is one, otherwise the screen. The
// width and height passed in apply only to a buffer found by its id; the root buffer and the
// screen use their own sizes. An id that no longer names a buffer falls back to the screen.
void OpenGLRenderer::bindTarget(int32_t bufferId, float width, float height)
{
    RenderBufferRecord* root = rootRecord();
    if (bufferId == 0 && root && root->framebuffer()) {
        m_activeBufferId = root->id();
        m_gl->bindFramebuffer(GL_FRAMEBUFFER, root->framebuffer());
        setViewport(static_cast<float>(root->width()), static_cast<float>(root->height()));
        return;
    }
    RenderBufferRecord* record = RenderBufferRecord::lookup(bufferId);
    if (record && record->framebuffer()) {
        m_activeBufferId = bufferId;
        m_gl->bindFramebuffer(GL_FRAMEBUFFER, record->framebuffer());
        setViewport(width, height);
        return;
    }
    m_activeBufferId = 0;
    m_gl->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
    setViewport(m_root->width, m_root->height);
}

void OpenGLRenderer::resizeBuffer(int32_t bufferId, float width, float height)
{
    // Sizes are cut to whole pixels, so 100.7 becomes 100. A buffer that is gone by the time the
    // list runs is skipped.
    if (RenderBufferRecord* record = RenderBufferRecord::lookup(bufferId))
        record->resize(std::trunc(width), std::trunc(height));
}

void OpenGLRenderer::enableScissor(float x, float y, float width, float height)
{
    // The target's real height is needed, and the viewport may differ from it because bindTarget
    // takes the viewport from the command. The viewport height serves only when no buffer is
    // active or root.
    float targetHeight = m_viewportHeight;
    if (RenderBufferRecord* active = activeRecord())
        targetHeight = static_cast<float>(active->height());
    else if (RenderBufferRecord* root = rootRecord())
        targetHeight = static_cast<float>(root->height());
    m_gl->enable(GL_SCISSOR_TEST);
    // GL measures the scissor from the bottom, and y arrives relative to the target's top edge. In
    // a target 600 high, y = -150 puts the rectangle's lower edge at 450.
    m_gl->scissor(static_cast<GLint>(x), static_cast<GLint>(targetHeight + y), static_cast<GLsizei>(width),
        static_cast<GLsizei>(height));
}

void OpenGLRenderer::disableScissor()
{
    m_gl->disable(GL_SCISSOR_TEST);
}

void OpenGLRenderer::enableStencil()
{
    // Depth and stencil storage is supplied on demand, and it must be there before the test is
    // enabled: without a stencil buffer GL lets every pixel pass, so masks would have no effect.
    // The exchange clears the flag, so the screen's buffers are attached once, not at each mask.
    if (RenderBufferRecord* active = activeRecord())
        active->ensureDepthStencil();
    else if (std::exchange(m_screenDepthStencilOff, false))
        m_gl->glContext()->attachDepthStencil();
    m_gl->enable(GL_STENCIL_TEST);
}

void OpenGLRenderer::disableStencil()
{
    // The attachments stay in place. A later mask on the screen need not attach them again, and
    // drawTextured stops drawing quad by quad there while they are on.
    m_gl->disable(GL_STENCIL_TEST);
}

void OpenGLRenderer::drawStencilQuad(int32_t offset)
{
    ShaderProgram* program = m_programs->builtIn(kPrimitiveProgram);
    useProgram(program);
    setUniforms(*program, nullptr, -1, -1);
    m_gl->drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 2 * int64_t { offset });
}

// Adds a rectangle to the nested masks. At level 0, pixels of the quad holding 0 become 1, and
// later draws pass only where the value is 1. A second mask at level 1 raises only pixels already
// at 1, so what shows is the intersection of both.
void OpenGLRenderer::pushMask(int32_t level, int32_t offset)
{
    // The quad only marks the stencil; with colour writes on it would be visible.
    m_gl->colorMask(false, false, false, false);
    m_gl->stencilFunc(GL_EQUAL, level, 0xFF);
    m_gl->stencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    drawStencilQuad(offset);
    m_gl->stencilFunc(GL_EQUAL, level + 1, 0xFF);
    m_gl->colorMask(true, true, true, true);
    // Content drawn inside the mask must not change the counts, or popMask would no longer find
    // its pixels.
    m_gl->stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

// Undoes pushMask: pixels at level + 1 drop back to level, and drawing is again limited to the
// outer mask. It needs the level and rectangle of the matching push, and pops must run in reverse
// order; otherwise stale marks stay in the stencil.
void OpenGLRenderer::popMask(int32_t level, int32_t offset)
{
    m_gl->colorMask(false, false, false, false);
    m_gl->stencilFunc(GL_EQUAL, level + 1, 0xFF);
    m_gl->stencilOp(GL_KEEP, GL_KEEP, GL_DECR);
    drawStencilQuad(offset);
    m_gl->stencilFunc(GL_EQUAL, level, 0xFF);
    m_gl->colorMask(true, true, true, true);
    m_gl->stencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void OpenGLRenderer::clearBuffers(bool color, bool depth, bool stencil)
{
    if (color)
        m_gl->clear(GL_COLOR_BUFFER_BIT);
    if (depth)
        m_gl->clear(GL_DEPTH_BUFFER_BIT);
    if (stencil)
        m_gl->clear(GL_STENCIL_BUFFER_BIT);
}

void OpenGLRenderer::uploadVertices(int32_t from, int32_t to)
{
    // Both ends count floats, and `to` is exclusive. A refused range leaves the previous segment
    // in GL and in m_segmentFrom and m_segmentTo, so the two still agree.
    if (to < from || from < 0 || to > kVertexFloats)
        return;
    m_gl->bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer.get());
    // The segment lands at the start of the GL buffer, so vertex 0 of its indices is the float at
    // `from`. This restart is what lets 16-bit indices serve a frame with more vertices than they
    // could number.
    m_gl->bufferDataRaw(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(to - from) * 4, m_vertices.data() + from, GL_DYNAMIC_DRAW);
    m_segmentFrom = from;
    m_segmentTo = to;
}

void OpenGLRenderer::uploadIndices(int32_t from, int32_t to, bool ownIndices)
{
    m_segmentOwnIndices = ownIndices;
    if (ownIndices) {
        if (to < from || from < 0 || to > kIndexCount)
            return;
        // No bind happens here, so the index buffer must already be bound to
        // GL_ELEMENT_ARRAY_BUFFER.
        m_gl->bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(to - from) * 2, m_indices.data() + from,
            GL_DYNAMIC_DRAW);
        // The mesh's indices have overwritten the fixed quad indices in the shared buffer, so the
        // next segment of plain quads has to upload them again.
        m_quadIndicesBound = false;
    } else if (!m_quadIndicesBound) {
        uploadQuadIndices();
    }
}

void OpenGLRenderer::drawBuffer(int32_t bufferId, int32_t triangles, int32_t offset)
{
    // The empty look claims nothing about the quads, so a buffer is drawn with its vertex colours
    // and its usual sampling.
    if (RenderBufferRecord* record = RenderBufferRecord::lookup(bufferId))
        drawTextured(record->texture(), triangles, offset, QuadsLook {});
}

void OpenGLRenderer::drawFilteredTexture(int32_t textureId, int32_t triangles, int32_t filterId, int32_t offset)
{
    drawFiltered(getTexture(textureId), triangles, offset, lookupFilter(filterId), -1, -1);
}

void OpenGLRenderer::drawFilteredBuffer(int32_t bufferId, int32_t triangles, int32_t filterId, int32_t offset)
{
    RenderBufferRecord* record = RenderBufferRecord::lookup(bufferId);
    if (record)
        drawFiltered(record->texture(), triangles, offset, lookupFilter(filterId), static_cast<float>(record->width()),
            static_cast<float>(record->height()));
}

void OpenGLRenderer::drawText(int32_t nodeId, int32_t triangles, int32_t filterId, int32_t offset)
{
    DisplayNode* node = lookupNode(nodeId);
    // The command carries only an id, so the node is checked when the list runs. The kind test is
    // also what makes the cast below valid.
    if (!node || node->kind() != kTextNodeKind) {
        logMessage(kLogError, "%s%d", "draw text id error = ", nodeId);
        return;
    }
    auto& text = static_cast<TextNode&>(*node);
    WebGLTexture* texture = text.cachedTexture();
    // A texture object can outlive its GL texture; name 0 means there is nothing left to sample.
    if (!text.isDrawn() || !texture || texture->name() == 0)
        return;
    if (filterId == 0)
        drawTextured(texture, triangles, offset, QuadsLook {});
    else if (FilterRecord* filter = lookupFilter(filterId))
        drawFiltered(texture, triangles, offset, filter, -1, -1);
}

void OpenGLRenderer::drawGraphics(int32_t ownerId, int32_t triangles, int32_t filterId, int32_t offset)
{
    DisplayList* current = list();
    // Graphics are found by the id of the node that owns them, not by an id of their own.
    GraphicsNode* graphics = current ? current->findGraphics(ownerId) : nullptr;
    if (!graphics) {
        logMessage(kLogError, "%s%d", "draw graphic id error = ", ownerId);
        return;
    }
    WebGLTexture* texture = graphics->cachedTexture();
    if (!graphics->isDrawn() || !texture || texture->name() == 0)
        return;
    if (filterId == 0)
        drawTextured(texture, triangles, offset, QuadsLook {});
    else if (FilterRecord* filter = lookupFilter(filterId))
        drawFiltered(texture, triangles, offset, filter, -1, -1);
}

void OpenGLRenderer::setSmoothing(int32_t textureId, bool smooth)
{
    // getTexture makes the texture when needed, so the setting also works before the first draw.
    // It stays with the texture until changed, for all draws that share it, including those from
    // the same atlas page.
    WebGLTexture* texture = getTexture(textureId);
    if (!texture)
        return;
    m_gl->bindTexture(GL_TEXTURE_2D, texture);
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
    m_gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
}

} // namespace ostrel
