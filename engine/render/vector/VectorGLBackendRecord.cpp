// Recording side of VectorGLBackend: every drawing callback becomes a call
// with its path records, vertices, indices and shader data.
#include "engine/render/vector/VectorGLBackend.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/vector/VectorDrawCommands.h"

#include <cstring>

namespace ostrel {

namespace {

// Turns drawing callbacks into entries of m_calls that refer by offset to shared arrays of path
// records, vertices, indices and shader data. A fill or stroke first tries to join the call at the
// end of the list; if it can't, finishCall closes that call and a new one is opened, with m_merge
// holding what the next one must match. Vertices are copied at once, but the indices of fills and
// strokes wait for finishCall, since merging may still add paths. Every other callback that
// records a call therefore runs finishCall first. Opening a clip may also call GL directly to set
// up the layer texture.
static_assert(sizeof(VectorPaint) == 80, "paints are compared byte for byte");
static_assert(sizeof(VectorCompositeState) == 16);
static_assert(sizeof(VectorScissor) == 32);

// Compares representations, not values: 0.0f and -0.0f count as different, and so would differing
// padding bytes. A false mismatch only costs a missed merge or a second copy of shader data, never
// a wrong colour.
template <typename T>
bool sameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A paint of one colour throughout, which no transform or gradient geometry
// changes (the shader mixes the colour with itself).
bool isPlainColour(const VectorPaint& paint)
{
    return paint.image == 0 && sameBytes(paint.innerColor, paint.outerColor);
}

// Paints that shade every fragment alike.
bool shadeAlike(const VectorPaint& a, const VectorPaint& b)
{
    // OPTIMIZATION: plain colours are alike whatever transform they were
    // used under, so fills and strokes of one colour join one call across
    // the moves, scales and turns between them.
    if (isPlainColour(a) && isPlainColour(b))
        return sameBytes(a.innerColor, b.innerColor);
    return sameBytes(a, b);
}

} // namespace

// Tells whether a new fill or stroke can join the last call. The kind check also guards against a
// stale m_merge: text, image, clip and clear calls leave m_merge untouched, but their kinds never
// equal the fill or stroke kind asked for here.
bool VectorGLBackend::tryMerge(
    int32_t kind, const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor& scissor, float fringe, float width)
{
    // A finished call (drawn already, or about to be) takes no more paths.
    if (m_calls.size() <= m_finishedCalls || m_calls.back().kind != kind)
        return false;
    // The width sets how the edges fade, so strokes of other widths need
    // shader data of their own.
    return shadeAlike(paint, m_merge.paint) && sameBytes(composite, m_merge.composite) && sameBytes(scissor, m_merge.scissor)
        && fringe == m_merge.fringe && width == m_merge.width;
}

// Appends one record per path, plus its vertices, in two passes: all fill vertices first, then all
// stroke vertices. The first pass pushes a record even for a path without fill, so that pathOffset
// + i finds path i in the second. When merging, the new records land directly behind those of the
// open call, so its pathOffset with a larger pathCount still covers them all.
void VectorGLBackend::copyPathVertices(std::span<const VectorPath> paths, bool withFill, int32_t& pathOffset, int32_t& vertexCount)
{
    pathOffset = static_cast<int32_t>(m_paths.size());
    vertexCount = 0;
    size_t total = 0;
    for (const VectorPath& path : paths)
        total += static_cast<size_t>((withFill ? path.fillCount : 0) + path.strokeCount);
    reserveMore(m_paths, paths.size(), 128);
    reserveMore(m_vertices, total, 4096);
    for (const VectorPath& path : paths) {
        PathRecord record;
        if (withFill && path.fill && path.fillCount > 0) {
            record.fillVertexOffset = static_cast<int32_t>(m_vertices.size());
            record.fillVertexCount = path.fillCount;
            m_vertices.insert(m_vertices.end(), path.fill, path.fill + path.fillCount);
        }
        m_paths.push_back(record);
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        const VectorPath& path = paths[i];
        PathRecord& record = m_paths[static_cast<size_t>(pathOffset) + i];
        if (path.stroke && path.strokeCount > 0) {
            record.stripVertexOffset = static_cast<int32_t>(m_vertices.size());
            record.stripVertexCount = path.strokeCount;
            m_vertices.insert(m_vertices.end(), path.stroke, path.stroke + path.strokeCount);
        }
    }
    vertexCount = static_cast<int32_t>(total);
}

// Builds the call without adding it to m_calls. The uniform offset is the current end of
// m_uniforms, so the caller must push the call's shader data after this and before any other.
VectorGLBackend::Call VectorGLBackend::pathCall(int32_t kind, const VectorPaint& paint, const VectorCompositeState& composite,
    size_t pathCount, int32_t pathOffset, int32_t vertexCount)
{
    Call call;
    call.kind = kind;
    call.pathOffset = pathOffset;
    call.pathCount = static_cast<int32_t>(pathCount);
    call.vertexCount = vertexCount;
    call.image = paint.image;
    call.blend = blendFactors(composite);
    call.uniformOffset = static_cast<int32_t>(m_uniforms.size());
    // Room for the most a path call pushes: two blocks for a stencil fill or a stroke, one for a
    // convex fill.
    reserveMore(m_uniforms, 2, 128);
    return call;
}

VectorGLBackend::FragmentUniforms VectorGLBackend::stencilOnlyUniforms()
{
    FragmentUniforms uniforms;
    // The shader discards fragments whose stroke mask is below this threshold; -1 lets every mask
    // of 0 or more through, so the stencil gets the whole shape.
    uniforms.at(10, 1) = -1;
    // Shader type 2, which writes a constant and ignores paint and scissor.
    uniforms.at(10, 3) = 2;
    return uniforms;
}

// Shader data and blend factors stay those of the call's first shape, which is why tryMerge has to
// find them alike.
void VectorGLBackend::extendLastCall(size_t pathCount, int32_t vertexCount)
{
    Call& call = m_calls.back();
    call.pathCount += static_cast<int32_t>(pathCount);
    call.vertexCount += vertexCount;
}

void VectorGLBackend::fill(const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor& scissor, float fringe,
    const VectorBounds& bounds, std::span<const VectorPath> paths)
{
    // Only a lone convex path skips the stencil. Merging can still give a convex call several
    // paths, each convex by itself. An empty span is never indexed and becomes a stencil fill
    // without paths.
    const int32_t kind = paths.size() == 1 && paths[0].convex ? kConvexFill : kStencilFill;
    int32_t pathOffset = 0, vertexCount = 0;
    if (tryMerge(kind, paint, composite, scissor, fringe, fringe)) {
        copyPathVertices(paths, true, pathOffset, vertexCount);
        extendLastCall(paths.size(), vertexCount);
        // The cover quad is made from these bounds in finishCall, so they must grow to enclose
        // every merged shape; otherwise parts of the later ones would be left uncovered.
        m_merge.bounds = { std::min(m_merge.bounds[0], bounds[0]), std::min(m_merge.bounds[1], bounds[1]),
            std::max(m_merge.bounds[2], bounds[2]), std::max(m_merge.bounds[3], bounds[3]) };
        return;
    }
    // Must come before m_merge is replaced and the new call is pushed: it reads the old call's
    // bounds and works on the last entry of m_calls.
    finishCall();
    copyPathVertices(paths, true, pathOffset, vertexCount);
    const Call call = pathCall(kind, paint, composite, paths.size(), pathOffset, vertexCount);
    if (kind == kStencilFill)
        m_uniforms.push_back(stencilOnlyUniforms());
    // For a stencil fill this is the second block, at uniformOffset + 1, behind the stencil-only
    // one; for a convex fill it is the first.
    m_uniforms.push_back(uniformsFromPaint(paint, fringe, fringe, -1));
    reserveMore(m_calls, 1, 128);
    m_calls.push_back(call);
    m_merge = MergeState { paint, composite, scissor, fringe, bounds, fringe };
}

void VectorGLBackend::stroke(const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor& scissor, float fringe,
    float strokeWidth, std::span<const VectorPath> paths)
{
    int32_t pathOffset = 0, vertexCount = 0;
    if (tryMerge(kStroke, paint, composite, scissor, fringe, strokeWidth)) {
        copyPathVertices(paths, false, pathOffset, vertexCount);
        extendLastCall(paths.size(), vertexCount);
        return;
    }
    finishCall();
    copyPathVertices(paths, false, pathOffset, vertexCount);
    const Call call = pathCall(kStroke, paint, composite, paths.size(), pathOffset, vertexCount);
    m_uniforms.push_back(uniformsFromPaint(paint, strokeWidth, fringe, -1));
    // Second block of a stroke, with a threshold of about 0.998 (1 - 0.5/255): it keeps only
    // fragments whose mask is within half an 8-bit step of full, while the first block, at -1,
    // keeps the faded edges too.
    m_uniforms.push_back(uniformsFromPaint(paint, strokeWidth, fringe, 1.0f - 0.5f / 255.0f));
    reserveMore(m_calls, 1, 128);
    m_calls.push_back(call);
    // The bounds stay empty because strokes get no cover quad.
    m_merge = MergeState { paint, composite, scissor, fringe, {}, strokeWidth };
}

// Splits a fan into separate triangles around its first vertex, so the fans of many paths can
// share one index range. Five vertices from offset 10 give 10 11 12, 10 12 13, 10 13 14. Fewer
// than three give no index, but the offset is still set.
void VectorGLBackend::writeFanIndices(PathRecord& path, int32_t fillCount)
{
    path.fillIndexOffset = static_cast<int32_t>(m_indices.size());
    const uint32_t v = static_cast<uint32_t>(path.fillVertexOffset);
    for (int32_t j = 2; j < fillCount; ++j) {
        m_indices.push_back(v);
        m_indices.push_back(v + static_cast<uint32_t>(j) - 1);
        m_indices.push_back(v + static_cast<uint32_t>(j));
    }
}

// All strips of the call become one strip: every path but the first starts
// with its first vertex repeated and every path but the last ends with its
// last vertex repeated, which joins them by degenerate triangles. Strips have
// even lengths, so each keeps its winding.
void VectorGLBackend::writeJoinedStrip(const Call& call, bool withFill)
{
    // The call parameter is a copy taken by finishCall, so the counts have to be written to the
    // entry in m_calls.
    Call& target = m_calls.back();
    const size_t begin = m_indices.size();
    // All fans are written before any strip, which keeps each of the two groups in one unbroken
    // index range for the whole call.
    for (int32_t i = 0; i < call.pathCount; ++i) {
        PathRecord& path = m_paths[static_cast<size_t>(call.pathOffset + i)];
        if (withFill && path.fillVertexCount >= 3)
            writeFanIndices(path, path.fillVertexCount);
        else
            path.fillIndexOffset = static_cast<int32_t>(m_indices.size());
    }
    target.fillIndexCount = static_cast<int32_t>(m_indices.size() - begin);
    const size_t stripBegin = m_indices.size();
    for (int32_t i = 0; i < call.pathCount; ++i) {
        PathRecord& path = m_paths[static_cast<size_t>(call.pathOffset + i)];
        path.stripIndexOffset = static_cast<int32_t>(m_indices.size());
        // Without this skip a count of 0 would set last to first - 1, which wraps round when first
        // is 0 and would make the loop below run without end.
        if (path.stripVertexCount < 1)
            continue;
        const uint32_t first = static_cast<uint32_t>(path.stripVertexOffset);
        const uint32_t last = first + static_cast<uint32_t>(path.stripVertexCount) - 1;
        if (m_indices.size() > stripBegin)
            m_indices.push_back(first);
        for (uint32_t v = first; v <= last; ++v)
            m_indices.push_back(v);
        // Strips 0-3 and 4-7 come out as 0 1 2 3 3 4 4 5 6 7: the second strip proper starts at
        // the even position 6, so its triangles face the same way as before.
        m_indices.push_back(last);
    }
    // The last path's closing repeat joins nothing.
    if (m_indices.size() > stripBegin)
        m_indices.pop_back();
    target.stripIndexCount = static_cast<int32_t>(m_indices.size() - stripBegin);
}

// Closes the last call to merging and writes what depends on its full set of paths. A second run
// in a row does nothing, so callers needn't check whether a call is open. Calls other than fills
// and strokes are only marked finished.
void VectorGLBackend::finishCall()
{
    if (m_calls.size() <= m_finishedCalls)
        return;
    m_finishedCalls = m_calls.size();
    const Call call = m_calls.back();
    if (call.kind == kStencilFill || call.kind == kConvexFill) {
        reserveMore(m_indices, static_cast<size_t>(call.vertexCount) * 2, 4096);
        writeJoinedStrip(call, true);
        const VectorBounds& b = m_merge.bounds;
        Call& target = m_calls.back();
        target.coverOffset = static_cast<int32_t>(m_vertices.size());
        target.coverCount = 6;
        // Two triangles over the merged bounds. The texture coordinates 0.5, 1 sit where the
        // stroke mask peaks, so the quad has no faded edge.
        const VectorVertex cover[6] = { { b[0], b[3], 0.5f, 1 }, { b[2], b[3], 0.5f, 1 }, { b[2], b[1], 0.5f, 1 },
            { b[0], b[3], 0.5f, 1 }, { b[2], b[1], 0.5f, 1 }, { b[0], b[1], 0.5f, 1 } };
        m_vertices.insert(m_vertices.end(), cover, cover + 6);
    } else if (call.kind == kStroke) {
        // Enough for every strip: a path adds its own vertices and at most two repeats.
        reserveMore(m_indices, static_cast<size_t>(call.vertexCount + 2 * call.pathCount), 4096);
        writeJoinedStrip(call, false);
    }
}

// Records a clip shape as stencil-only fans. Clip calls never merge, so their indices can be
// written here instead of in finishCall.
void VectorGLBackend::clip(const VectorCompositeState& composite, std::span<const VectorPath> paths)
{
    finishCall();
    Call call;
    call.kind = kClip;
    call.pathOffset = static_cast<int32_t>(m_paths.size());
    call.pathCount = static_cast<int32_t>(paths.size());
    call.blend = blendFactors(composite);
    const size_t fillBegin = m_indices.size();
    for (const VectorPath& path : paths) {
        PathRecord record;
        record.fillVertexOffset = static_cast<int32_t>(m_vertices.size());
        record.fillVertexCount = path.clipCount;
        if (path.clip && path.clipCount > 0)
            m_vertices.insert(m_vertices.end(), path.clip, path.clip + path.clipCount);
        writeFanIndices(record, path.clipCount);
        m_paths.push_back(record);
    }
    call.fillIndexCount = static_cast<int32_t>(m_indices.size() - fillBegin);
    call.uniformOffset = static_cast<int32_t>(m_uniforms.size());
    m_uniforms.push_back(stencilOnlyUniforms());
    m_calls.push_back(call);
    ++m_openClips;
    prepareClipLayer();
}

void VectorGLBackend::prepareClipLayer()
{
    const int width = static_cast<int>(m_view[0]);
    const int height = static_cast<int>(m_view[1]);
    // The texture is allocated again only when the view size changes; the framebuffer and texture
    // names are kept.
    if (!m_hasLayer || m_layer.width != width || m_layer.height != height) {
        if (!m_hasLayer) {
            m_layer.framebuffer = cachedGenFramebuffer();
            m_layer.texture = cachedGenTexture();
            m_hasLayer = true;
        }
        cachedActiveTexture(GL_TEXTURE0);
        cachedBindTexture(GL_TEXTURE_2D, m_layer.texture);
        // A new texture's default minifying filter expects mipmaps, which this one lacks, and
        // OpenGL ES 2 samples sizes that aren't powers of two only with clamped edges.
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        cachedPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_layer.framebuffer);
        cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_layer.texture, 0);
        cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencilRenderbuffer);
        // Recording happens between other GL work, so the target framebuffer is bound again after
        // the attachments are set.
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_targetFramebuffer);
        cachedBindTexture(GL_TEXTURE_2D, 0);
        m_layer.width = width;
        m_layer.height = height;
    }
    // An offset of -1 means no layer quad is in m_vertices yet; further clips reuse the one
    // recorded.
    if (m_layer.quadOffset == -1) {
        const float w = static_cast<float>(m_layer.width);
        const float h = static_cast<float>(m_layer.height);
        m_layer.quadOffset = static_cast<int32_t>(m_vertices.size());
        const VectorVertex quad[6] = { { 0, h, 0, 1 }, { w, h, 1, 1 }, { w, 0, 1, 0 }, { 0, h, 0, 1 }, { w, 0, 1, 0 }, { 0, 0, 0, 0 } };
        m_vertices.insert(m_vertices.end(), quad, quad + 6);
    }
}

void VectorGLBackend::popClip()
{
    finishCall();
    Call call;
    call.kind = kClipEnd;
    m_calls.push_back(call);
    // A pop without an open clip still records its call, but the count stays at 0 so that
    // clearView doesn't see a negative depth.
    if (m_openClips > 0)
        --m_openClips;
}

// Returns false and records nothing while a clip is open; the caller must then clear in some other
// way.
bool VectorGLBackend::clearView()
{
    if (m_openClips > 0)
        return false;
    finishCall();
    Call call;
    call.kind = kClear;
    reserveMore(m_calls, 1, 128);
    m_calls.push_back(call);
    return true;
}

// For text and image calls the image field holds an index into m_textCommands or m_imageCommands,
// not a texture; the kind tells which.
void VectorGLBackend::recordCommandCall(int32_t kind, int32_t commandIndex, const VectorCompositeState& composite, const VectorPaint& paint)
{
    Call call;
    call.kind = kind;
    call.image = commandIndex;
    call.blend = blendFactors(composite);
    // OPTIMIZATION: sprites come by the thousand with one paint; they share
    // the shader data of the frame's last image with that paint instead of
    // each building a copy.
    if (kind == kImageCommand && m_imageUniforms >= 0 && sameBytes(paint, m_imagePaint)) {
        call.uniformOffset = m_imageUniforms;
        m_calls.push_back(call);
        return;
    }
    call.uniformOffset = static_cast<int32_t>(m_uniforms.size());
    FragmentUniforms frag = uniformsFromPaint(paint, 1, 1, -1);
    // Replaces the shader type derived from the paint: 5 applies the scissor mask, 6 doesn't.
    frag.at(10, 3) = kind == kTextCommand ? 5 : 6;
    m_uniforms.push_back(frag);
    m_calls.push_back(call);
    if (kind == kImageCommand) {
        m_imagePaint = paint;
        m_imageUniforms = call.uniformOffset;
    }
}

void VectorGLBackend::text(std::unique_ptr<CanvasTextCommand> command, const VectorCompositeState& composite, const VectorPaint& paint,
    const VectorScissor& /*scissor*/)
{
    // Has to precede recordCommandCall, which pushes a new last call and would leave an open fill
    // or stroke without its indices.
    finishCall();
    m_textCommands.push_back(std::move(command));
    recordCommandCall(kTextCommand, static_cast<int32_t>(m_textCommands.size() - 1), composite, paint);
}

void VectorGLBackend::image(std::unique_ptr<CanvasImageCommand> command, const VectorCompositeState& composite,
    const VectorPaint& paint, const VectorScissor& /*scissor*/)
{
    finishCall();
    m_imageCommands.push_back(std::move(command));
    recordCommandCall(kImageCommand, static_cast<int32_t>(m_imageCommands.size() - 1), composite, paint);
}

} // namespace ostrel
