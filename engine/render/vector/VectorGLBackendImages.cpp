// Image commands of VectorGLBackend: at flush their quads join the frame's
// vertex and index streams, and runs of them become single draws.
#include "engine/render/vector/VectorGLBackend.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/vector/VectorDrawCommands.h"

#include <algorithm>

namespace ostrel {

namespace {

// The two triangles of an image quad, over its corners (left, bottom),
// (left, top), (right, bottom), (right, top).
constexpr uint32_t kQuadIndices[6] = { 2, 1, 0, 1, 2, 3 };

} // namespace

// OPTIMIZATION: an image command was one draw of its own, from client memory,
// with a uniform upload and two texture binds. Games draw sprites by the
// thousand a frame and that per-draw cost in the driver came to dominate, so
// at flush every image quad joins the frame's vertex and index streams (its
// corners were transformed on the CPU when recorded), and each run of
// consecutive image commands that sample one texture with one blend and one
// alpha is drawn as one call. Only neighbours merge, so a fill, stroke, text,
// clip or clip end between two images keeps them apart; within one draw GL
// blends the triangles in order, so the pixels are those of separate draws.
void VectorGLBackend::prepareImageCalls()
{
    const size_t begin = m_preparedCalls;
    m_preparedCalls = m_calls.size();
    size_t images = 0;
    for (size_t i = begin; i < m_calls.size(); ++i)
        images += m_calls[i].kind == kImageCommand ? 1 : 0;
    if (images == 0)
        return;
    reserveMore(m_vertices, images * 4, 4096);
    reserveMore(m_indices, images * 6, 4096);
    // Calls prepared earlier were drawn already: no run reaches back into
    // them.
    size_t kept = begin;
    for (size_t i = begin; i < m_calls.size(); ++i) {
        Call call = m_calls[i];
        const size_t index = static_cast<size_t>(call.image);
        if (call.kind == kImageCommand && call.image >= 0 && index < m_imageCommands.size() && m_imageCommands[index]) {
            CanvasImageCommand& command = *m_imageCommands[index];
            call.texture = command.resolveTexture();
            call.texelsOnPixels = command.texelsOnPixels();
            call.insideTexture = quadSamplesInsideTexture(command.vertices());
            call.indexOffset = static_cast<int32_t>(m_indices.size());
            call.fillIndexCount = 6;
            const uint32_t base = static_cast<uint32_t>(m_vertices.size());
            const std::array<float, 16>& corners = command.vertices();
            for (size_t v = 0; v < 4; ++v)
                m_vertices.push_back(VectorVertex { corners[v * 4], corners[v * 4 + 1], corners[v * 4 + 2], corners[v * 4 + 3] });
            for (uint32_t q : kQuadIndices)
                m_indices.push_back(base + q);
            if (kept > begin && joinsImageCall(m_calls[kept - 1], call)) {
                Call& run = m_calls[kept - 1];
                run.fillIndexCount += call.fillIndexCount;
                run.texelsOnPixels = run.texelsOnPixels && call.texelsOnPixels;
                run.insideTexture = run.insideTexture && call.insideTexture;
                continue;
            }
        }
        m_calls[kept++] = call;
    }
    m_calls.resize(kept);
    m_preparedCalls = kept;
    // Every call was finished before preparing; merged runs took their
    // places, so a call recorded next must not count as finished.
    m_finishedCalls = kept;
    // Making an image's texture binds it.
    m_filter.texture = kUnknownTexture;
}

// Image shading reads only the texel and the inner colour's alpha, so equal
// alphas are enough to share the uniforms.
bool VectorGLBackend::joinsImageCall(const Call& last, const Call& call) const
{
    return last.kind == kImageCommand && last.fillIndexCount > 0 && last.texture == call.texture && last.blend == call.blend
        && last.indexOffset + last.fillIndexCount == call.indexOffset
        && (last.uniformOffset == call.uniformOffset
            || m_uniforms[static_cast<size_t>(last.uniformOffset)].at(6, 3) == m_uniforms[static_cast<size_t>(call.uniformOffset)].at(6, 3));
}

// A run's quads come from consecutive image commands, six indices each, from
// the command the run started with.
CanvasImageCommand* VectorGLBackend::runCommand(const Call& run, int32_t quad) const
{
    const size_t index = static_cast<size_t>(run.image) + static_cast<size_t>(quad);
    return run.image >= 0 && index < m_imageCommands.size() ? m_imageCommands[index].get() : nullptr;
}

// An image given a new picture since its calls were drawn gives the redrawn
// frame its new texture, as a frame drawn only at its end would show (and
// the old texture may be gone).
void VectorGLBackend::checkRunTextures()
{
    for (size_t i = 0; i < m_preparedCalls; ++i) {
        Call& run = m_calls[i];
        if (run.kind != kImageCommand || run.fillIndexCount <= 0)
            continue;
        for (int32_t quad = 0; quad < run.fillIndexCount / 6 && !run.texturePerQuad; ++quad) {
            CanvasImageCommand* command = runCommand(run, quad);
            run.texturePerQuad = command && command->resolveTexture() != run.texture;
        }
    }
}

void VectorGLBackend::drawImageCall(const Call& call)
{
    if (call.fillIndexCount <= 0)
        return;
    setUniformBlock(call.uniformOffset);
    checkDrawError("imageCmd");
    // A mirroring transform turns a quad's back to the viewer.
    setCulling(false);
    if (call.texturePerQuad) {
        // Linear sampling is right for every quad.
        for (int32_t quad = 0; quad < call.fillIndexCount / 6; ++quad) {
            CanvasImageCommand* command = runCommand(call, quad);
            const GLuint texture = command ? command->resolveTexture() : 0;
            bindTexture(texture);
            setNearestSampling(texture, false);
            drawIndexed(GL_TRIANGLES, call.indexOffset + quad * 6, 6);
        }
        return;
    }
    bindTexture(call.texture);
    setNearestSampling(call.texture, call.texelsOnPixels);
    if (m_stencilDetached && call.texelsOnPixels) {
        for (int32_t quad = 0; quad < call.fillIndexCount / 6; ++quad)
            drawIndexed(GL_TRIANGLES, call.indexOffset + quad * 6, 6);
        return;
    }
    drawIndexed(GL_TRIANGLES, call.indexOffset, call.fillIndexCount);
}

// OPTIMIZATION: linear filtering costs a software rasteriser about half of
// an image quad's time. Where every pixel centre of a run falls on a texel
// centre, the linear filter takes that texel whole, so nearest sampling gives
// the same pixels at a fraction of the cost. Sprites drawn at whole-pixel
// places at their own size are like that. The texture is bound; it gets its
// linear filtering back at the end of the flush.
void VectorGLBackend::setNearestSampling(GLuint texture, bool nearest)
{
    if (texture == 0)
        return;
    const auto it = std::find(m_nearestTextures.begin(), m_nearestTextures.end(), texture);
    const bool isNearest = it != m_nearestTextures.end();
    if (nearest == isNearest)
        return;
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    if (nearest)
        m_nearestTextures.push_back(texture);
    else
        m_nearestTextures.erase(it);
}

void VectorGLBackend::restoreLinearSampling()
{
    for (GLuint texture : m_nearestTextures) {
        bindTexture(texture);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    m_nearestTextures.clear();
}

} // namespace ostrel
