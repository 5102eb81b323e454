// Drawing side of VectorGLBackend: flush replays the recorded calls.
#include "engine/render/vector/VectorGLBackend.h"

#include "engine/render/gl/GLCalls.h"
#include "engine/render/vector/VectorDrawCommands.h"
#include "engine/render/vector/VectorGradient.h"

#include <algorithm>
#include <cmath>

namespace ostrel {

namespace {

// 16-bit indices address this many vertices.
constexpr size_t kMaxUint16Vertices = 65536;

bool g_solidFillAllowed = true;

bool drawsContent(int32_t kind)
{
    return kind == 1 || kind == 2 || kind == 3 || kind == 7 || kind == 8;
}

} // namespace

void VectorGLBackend::flush(int flipY)
{
    finishCall();
    if (m_calls.size() > m_submittedCalls && m_program)
        drawPending(flipY);
    resetRecording();
}

// OPTIMIZATION: a frame drawn only at its end leaves the driver idle while
// the script records it, then keeps the script waiting while a software
// rasteriser's threads draw it all. Submitting the calls recorded so far
// (the canvas does at a batch size) lets those threads draw them while the
// script goes on. The recording stays whole until flush, so a target that is
// re-made during the frame still gets the whole frame (redrawFrame).
bool VectorGLBackend::submit(int flipY)
{
    // Drawing under a clip goes through the clip layer, whose state lasts
    // from the clip to its end; large frames without 32-bit indices are drawn
    // from a copy that only a whole frame can make.
    if (!canSubmit())
        return false;
    finishCall();
    if (m_calls.size() == m_submittedCalls)
        return false;
    drawPending(flipY);
    cachedFlush();
    return true;
}

void VectorGLBackend::redrawFrame()
{
    checkRunTextures();
    m_submittedCalls = 0;
    m_uploadedVertices = 0;
    m_uploadedIndices = 0;
}

void VectorGLBackend::drawPending(int flipY)
{
    beginFlush(flipY);
    prepareImageCalls();
    m_stencilDetached = detachStencilForRectangles();
    uploadFrame(flipY);
    drawCalls();
    compositeClipLayer();
    m_clipStack.clear();
    if (m_hasLayer && m_layer.active) {
        m_layer.active = false;
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_targetFramebuffer);
    }
    endFlush();
    if (m_stencilDetached) {
        cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencilRenderbuffer);
        m_stencilDetached = false;
    }
    m_submittedCalls = m_calls.size();
}

bool VectorGLBackend::detachStencilForRectangles()
{
    if (!m_bgraTarget)
        return false;
    bool sprites = false;
    for (size_t i = m_submittedCalls; i < m_calls.size(); ++i) {
        const Call& call = m_calls[i];
        if (call.kind == kStencilFill || call.kind == kStroke || call.kind == kClip || call.kind == kClipEnd)
            return false;
        sprites = sprites || (call.kind == kImageCommand && call.texelsOnPixels && call.fillIndexCount > 6);
    }
    if (!sprites)
        return false;
    // The caller bound the target's framebuffer.
    cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    return true;
}

void VectorGLBackend::beginFlush(int flipY)
{
    cachedUseProgram(m_program->program());
    setCulling(true);
    cachedCullFace(GL_BACK);
    m_frontFace = flipY ? GL_CCW : GL_CW;
    cachedFrontFace(m_frontFace);
    cachedSetCapability(GL_BLEND, true);
    cachedSetCapability(GL_DEPTH_TEST, false);
    cachedSetCapability(GL_SCISSOR_TEST, false);
    cachedColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    cachedStencilMask(0xffffffffu);
    cachedStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    cachedStencilFunc(GL_ALWAYS, 0, 0xffffffffu);
    cachedActiveTexture(GL_TEXTURE0);
    cachedBindTexture(GL_TEXTURE_2D, 0);
    m_filter = StateFilter { m_program.get(), 0, 0xffffffffu, GL_ALWAYS, 0, 0xffffffffu, {} };
}

void VectorGLBackend::uploadFrame(int flipY)
{
    // The layer was drawn with the same flip as the target, so its quad
    // samples it the same way up only when the texture's v follows the flip.
    if (flipY && m_hasLayer && m_layer.quadOffset >= 0 && !m_layerQuadFlipped) {
        for (int i = 0; i < 6; ++i) {
            VectorVertex& v = m_vertices[static_cast<size_t>(m_layer.quadOffset + i)];
            v.v = 1 - v.v;
        }
        m_layerQuadFlipped = true;
        // The quad may already be in the buffer.
        m_uploadedVertices = std::min(m_uploadedVertices, static_cast<size_t>(m_layer.quadOffset));
    }
    if (m_indices32)
        m_indexUpload = IndexUpload::Uint32;
    else if (m_vertices.size() <= kMaxUint16Vertices)
        m_indexUpload = IndexUpload::Uint16;
    else
        m_indexUpload = IndexUpload::Unindexed;

    if (m_indexUpload == IndexUpload::Unindexed) {
        // Without 32-bit indices a large frame is drawn from a copy of the
        // index stream's vertices, in index order, after the frame's own.
        m_unindexedBase = static_cast<int32_t>(m_vertices.size());
        m_vertices.reserve(m_vertices.size() + m_indices.size());
        for (uint32_t index : m_indices)
            m_vertices.push_back(m_vertices[index]);
    }
    // OPTIMIZATION: the buffers keep their stores from frame to frame and
    // get only what was recorded since the last upload: a submitted part of
    // a frame is not sent again, and a steady frame size allocates nothing.
    // The driver has read a draw's vertices by the time the call returns, so
    // writing other bytes of the store later does not wait for drawing.
    cachedBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    uploadTail(GL_ARRAY_BUFFER, m_vertexBufferBytes, m_vertices.data(), m_vertices.size() * sizeof(VectorVertex),
        m_uploadedVertices * sizeof(VectorVertex));
    m_uploadedVertices = m_vertices.size();
    bindFrameBuffers();
    if (m_indexUpload == IndexUpload::Uint32) {
        uploadTail(GL_ELEMENT_ARRAY_BUFFER, m_indexBufferBytes, m_indices.data(), m_indices.size() * sizeof(uint32_t),
            m_uploadedIndices * sizeof(uint32_t));
        m_uploadedIndices = m_indices.size();
    } else if (m_indexUpload == IndexUpload::Uint16) {
        std::vector<uint16_t> narrow(m_indices.begin(), m_indices.end());
        uploadTail(GL_ELEMENT_ARRAY_BUFFER, m_indexBufferBytes, narrow.data(), narrow.size() * sizeof(uint16_t), 0);
    }
    cachedEnableVertexAttribArray(0);
    cachedEnableVertexAttribArray(1);
    const auto first = m_calls.begin() + static_cast<std::ptrdiff_t>(m_submittedCalls);
    for (const VectorGLProgram* program :
        { m_imageProgram.get(), m_fullAlphaImageProgram.get(), m_solidFillProgram.get(), m_patternFillProgram.get(),
            m_gradientFillProgram.get() }) {
        const bool used = program && std::any_of(first, m_calls.end(), [this, program](const Call& call) {
            return &programFor(call) == program;
        });
        if (used)
            setFrameUniforms(*program, flipY);
    }
    setFrameUniforms(*m_program, flipY);
}

void VectorGLBackend::uploadTail(GLenum target, size_t& capacity, const void* data, size_t size, size_t from)
{
    if (size > capacity) {
        // Room to grow, so a frame a little larger than the last does not
        // make a new store again.
        capacity = size + size / 2;
        cachedBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        from = 0;
    }
    if (size > from)
        cachedBufferSubData(target, static_cast<GLintptr>(from), static_cast<GLsizeiptr>(size - from), static_cast<const uint8_t*>(data) + from);
}

void VectorGLBackend::setFrameUniforms(const VectorGLProgram& program, int flipY)
{
    useProgram(program);
    cachedUniform1i(program.texLocation(), 0);
    cachedUniform2fv(program.viewSizeLocation(), 1, m_view.data());
    cachedUniform1i(program.flipYLocation(), flipY);
}

void VectorGLBackend::setSolidFillAllowed(bool allowed)
{
    g_solidFillAllowed = allowed;
}

const VectorGLProgram& VectorGLBackend::pathProgram(const Call& call) const
{
    // Where the paths program's stroke mask could fall below 1 (a fringe is
    // drawn, or the multiplier is under 1) or the paint is not one colour,
    // only it gives the right pixels.
    if (!g_solidFillAllowed || call.kind != kConvexFill || (call.stripIndexCount > 0 && (m_flags & kAntialias)))
        return *m_program;
    const FragmentUniforms& uniforms = m_uniforms[static_cast<size_t>(call.uniformOffset)];
    // The stroke mask's multiplier (10.x) of 1 or more keeps the mask at 1.
    if (uniforms.at(10, 0) < 1)
        return *m_program;
    // 10.w is the shader type: 0 colour, 1 image pattern (also a linear
    // gradient's ramp), 4 gradient texture sampled by distance.
    const float type = uniforms.at(10, 3);
    if (type == 1 && call.image != 0 && m_patternFillProgram) {
        // Only a gradient's ramp, where the neighbouring texel that a last
        // bit may pick is one step of colour away; a picture's pattern keeps
        // the paths program's exact texels.
        const TextureRecord* texture = findTexture(call.image);
        const bool ramp = texture && texture->width == kVectorGradientWidth && texture->height == 1;
        return ramp ? *m_patternFillProgram : *m_program;
    }
    if (type == 4 && call.image != 0 && m_gradientFillProgram)
        return *m_gradientFillProgram;
    if (type != 0 || call.image != 0 || !m_solidFillProgram)
        return *m_program;
    // Vectors 6 and 7 are the inner and the outer colour.
    const auto inner = uniforms.values.begin() + 6 * 4;
    return std::equal(inner, inner + 4, inner + 4) ? *m_solidFillProgram : *m_program;
}

void VectorGLBackend::useProgram(const VectorGLProgram& program)
{
    if (m_filter.program == &program)
        return;
    m_filter.program = &program;
    cachedUseProgram(program.program());
}

// Binds the vertex and index buffers and points both attributes into the
// vertex buffer.
void VectorGLBackend::bindFrameBuffers()
{
    cachedBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    cachedBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    cachedVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(VectorVertex), nullptr);
    cachedVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(VectorVertex), reinterpret_cast<const void*>(2 * sizeof(float)));
}

void VectorGLBackend::drawCalls()
{
    bool inCommandRun = false;
    for (size_t i = m_submittedCalls; i < m_calls.size(); ++i) {
        const Call& call = m_calls[i];
        // Text commands bring their own vertices; image commands draw from
        // the frame's buffers like the paths.
        const bool isCommand = call.kind == kTextCommand;
        if (isCommand && !inCommandRun) {
            cachedBindBuffer(GL_ARRAY_BUFFER, 0);
            cachedBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        } else if (!isCommand && inCommandRun) {
            bindFrameBuffers();
        }
        inCommandRun = isCommand;
        useProgram(programFor(call));
        if (call.kind != kClipEnd && call.kind != kClear)
            setBlend(call.blend);
        drawCall(call);
        if (drawsContent(call.kind) && m_hasLayer && m_layer.active)
            m_layer.hasContent = true;
    }
    if (inCommandRun)
        bindFrameBuffers();
}

void VectorGLBackend::drawCall(const Call& call)
{
    switch (call.kind) {
    case kStencilFill: drawStencilFill(call); break;
    case kConvexFill: drawConvexFill(call); break;
    case kStroke: drawStroke(call); break;
    case kClip: drawClip(call); break;
    case kClipEnd: drawClipEnd(); break;
    case kTextCommand: drawTextCommand(call); break;
    case kImageCommand: drawImageCall(call); break;
    case kClear: drawClear(); break;
    default: break;
    }
}

void VectorGLBackend::drawIndexed(GLenum mode, int32_t indexOffset, int32_t count)
{
    if (count <= 0)
        return;
    switch (m_indexUpload) {
    case IndexUpload::Uint32:
        cachedDrawElements(mode, count, GL_UNSIGNED_INT, reinterpret_cast<const void*>(static_cast<uintptr_t>(indexOffset) * 4));
        break;
    case IndexUpload::Uint16:
        cachedDrawElements(mode, count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(static_cast<uintptr_t>(indexOffset) * 2));
        break;
    case IndexUpload::Unindexed:
        cachedDrawArrays(mode, m_unindexedBase + indexOffset, count);
        break;
    }
}

// Counts the winding of the call's fan triangles into the stencil buffer
// (front faces up, back faces down) without touching the colours.
void VectorGLBackend::writeWindingToStencil(const Call& call, const char* step)
{
    const PathRecord& first = m_paths[static_cast<size_t>(call.pathOffset)];
    setStencilFunc(GL_ALWAYS);
    cachedColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    setUniforms(call.uniformOffset, 0);
    checkDrawError(step);
    cachedStencilOpSeparate(GL_FRONT, GL_KEEP, GL_KEEP, GL_INCR_WRAP);
    cachedStencilOpSeparate(GL_BACK, GL_KEEP, GL_KEEP, GL_DECR_WRAP);
    // Both windings count, so no face may be culled.
    setCulling(false);
    drawIndexed(GL_TRIANGLES, first.fillIndexOffset, call.fillIndexCount);
    cachedColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void VectorGLBackend::drawStencilFill(const Call& call)
{
    const PathRecord& first = m_paths[static_cast<size_t>(call.pathOffset)];
    cachedEnable(GL_STENCIL_TEST);
    setStencilMask(0xff);
    writeWindingToStencil(call, "fill simple");
    setCulling(true);
    setUniforms(call.uniformOffset + 1, call.image);
    checkDrawError("fill fill");
    if (m_flags & kAntialias) {
        setStencilFunc(GL_EQUAL);
        cachedStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        drawIndexed(GL_TRIANGLE_STRIP, first.stripIndexOffset, call.stripIndexCount);
    }
    setStencilFunc(GL_NOTEQUAL);
    cachedStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    cachedDrawArrays(GL_TRIANGLES, call.coverOffset, call.coverCount);
    cachedDisable(GL_STENCIL_TEST);
}

void VectorGLBackend::drawConvexFill(const Call& call)
{
    const PathRecord& first = m_paths[static_cast<size_t>(call.pathOffset)];
    setCulling(true);
    setUniforms(call.uniformOffset, call.image);
    checkDrawError("convex fill");
    drawIndexed(GL_TRIANGLES, first.fillIndexOffset, call.fillIndexCount);
    if (m_flags & kAntialias)
        drawIndexed(GL_TRIANGLE_STRIP, first.stripIndexOffset, call.stripIndexCount);
}

void VectorGLBackend::drawStroke(const Call& call)
{
    const PathRecord& first = m_paths[static_cast<size_t>(call.pathOffset)];
    setCulling(true);
    cachedEnable(GL_STENCIL_TEST);
    setStencilMask(0xff);
    // Fill the solid middle once, marking it in the stencil, so overlapping
    // parts of the stroke are not blended twice.
    setStencilFunc(GL_EQUAL);
    cachedStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    setUniforms(call.uniformOffset + 1, call.image);
    checkDrawError("stroke fill 0");
    drawIndexed(GL_TRIANGLE_STRIP, first.stripIndexOffset, call.stripIndexCount);
    // Then the antialiased edges where nothing was drawn yet.
    setUniforms(call.uniformOffset, call.image);
    setStencilFunc(GL_EQUAL);
    cachedStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    drawIndexed(GL_TRIANGLE_STRIP, first.stripIndexOffset, call.stripIndexCount);
    // And clear the stencil again.
    cachedColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    setStencilFunc(GL_ALWAYS);
    cachedStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    checkDrawError("stroke fill 1");
    drawIndexed(GL_TRIANGLE_STRIP, first.stripIndexOffset, call.stripIndexCount);
    cachedColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    cachedDisable(GL_STENCIL_TEST);
}

VectorGLBackend::PixelRect VectorGLBackend::clipPixelRect(const Call& clip) const
{
    float minX = 1e6f, minY = 1e6f, maxX = -1e6f, maxY = -1e6f;
    for (int32_t p = 0; p < clip.pathCount; ++p) {
        const PathRecord& path = m_paths[static_cast<size_t>(clip.pathOffset + p)];
        for (int32_t i = 0; i < path.fillVertexCount; ++i) {
            const VectorVertex& v = m_vertices[static_cast<size_t>(path.fillVertexOffset + i)];
            minX = std::min(minX, v.x);
            minY = std::min(minY, v.y);
            maxX = std::max(maxX, v.x);
            maxY = std::max(maxY, v.y);
        }
    }
    const int width = m_layer.width;
    const int height = m_layer.height;
    // A flipped frame puts device row y at framebuffer row height - y.
    if (m_frontFace == GL_CCW) {
        const float top = minY;
        minY = static_cast<float>(height) - maxY;
        maxY = static_cast<float>(height) - top;
    }
    const int left = std::clamp(static_cast<int>(std::floor(minX)), 0, width);
    const int bottom = std::clamp(static_cast<int>(std::floor(minY)), 0, height);
    const int right = std::clamp(static_cast<int>(std::ceil(maxX)), 0, width);
    const int top = std::clamp(static_cast<int>(std::ceil(maxY)), 0, height);
    return PixelRect { left, bottom, std::max(right - left, 0), std::max(top - bottom, 0) };
}

// Drawing under a clip goes to the layer, which starts as a copy of the
// target where the clip lies: every composite operation then meets the
// target's own pixels, and the layer can replace the target inside the clip.
void VectorGLBackend::seedClipLayer(const Call& clip)
{
    const PixelRect rect = clipPixelRect(clip);
    if (rect.width > 0 && rect.height > 0) {
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_targetFramebuffer);
        bindTexture(m_layer.texture);
        cachedCopyTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.x, rect.y, rect.width, rect.height);
        bindTexture(0);
    }
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_layer.framebuffer);
    setStencilMask(0xff);
    cachedClear(GL_STENCIL_BUFFER_BIT);
    m_layer.hasContent = false;
}

void VectorGLBackend::drawClip(const Call& call)
{
    compositeClipLayer();
    m_clipStack.push_back(call);
    m_layer.active = true;
    seedClipLayer(call);
}

void VectorGLBackend::drawClipEnd()
{
    if (!m_hasLayer)
        return;
    compositeClipLayer();
    if (!m_clipStack.empty())
        m_clipStack.pop_back();
    if (m_clipStack.empty()) {
        if (m_layer.active) {
            m_layer.active = false;
            cachedBindFramebuffer(GL_FRAMEBUFFER, m_targetFramebuffer);
        }
        return;
    }
    if (m_layer.active)
        seedClipLayer(m_clipStack.back());
}

void VectorGLBackend::compositeClipLayer()
{
    if (!m_hasLayer || !m_layer.active || !m_layer.hasContent || m_clipStack.empty())
        return;
    const Call& clip = m_clipStack.back();
    useProgram(*m_program);
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_targetFramebuffer);
    cachedEnable(GL_STENCIL_TEST);
    setStencilMask(0xff);
    cachedClear(GL_STENCIL_BUFFER_BIT);
    writeWindingToStencil(clip, "clip");

    setStencilFunc(GL_NOTEQUAL);
    cachedStencilOp(GL_ZERO, GL_ZERO, GL_ZERO);
    FragmentUniforms& frag = m_uniforms[static_cast<size_t>(clip.uniformOffset)];
    frag = FragmentUniforms {};
    frag.at(10, 1) = -1;
    frag.at(10, 3) = 6;
    frag.at(6, 3) = 1;
    setUniforms(clip.uniformOffset, 0);
    // The layer holds the finished picture inside the clip: it replaces the
    // target there.
    setBlend({ GL_ONE, GL_ZERO, GL_ONE, GL_ZERO });
    setCulling(false);
    bindTexture(m_layer.texture);
    cachedDrawArrays(GL_TRIANGLES, m_layer.quadOffset, 6);
    cachedDisable(GL_STENCIL_TEST);
    m_layer.hasContent = false;
}

void VectorGLBackend::drawTextCommand(const Call& call)
{
    const size_t index = static_cast<size_t>(call.image);
    if (call.image < 0 || index >= m_textCommands.size() || !m_textCommands[index])
        return;
    setUniforms(call.uniformOffset, 0);
    checkDrawError("textCmd");
    // The drawer draws its quad unculled (a mirroring transform turns it
    // away); with culling off already it has nothing to switch.
    setCulling(false);
    // The command stays until the frame ends: a redrawn frame draws it again.
    m_textCommands[index]->draw(static_cast<int>(m_view[0]), static_cast<int>(m_view[1]), 0);
    // The drawer binds textures of its own.
    m_filter.texture = kUnknownTexture;
}

void VectorGLBackend::drawClear()
{
    cachedColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    cachedClearColor(0, 0, 0, 0);
    cachedClear(GL_COLOR_BUFFER_BIT);
}

void VectorGLBackend::endFlush()
{
    restoreLinearSampling();
    cachedDisableVertexAttribArray(0);
    cachedDisableVertexAttribArray(1);
    setCulling(false);
    cachedBindBuffer(GL_ARRAY_BUFFER, 0);
    cachedUseProgram(0);
    if (m_filter.texture != 0)
        cachedBindTexture(GL_TEXTURE_2D, 0);
    checkError("after draw");
}

void VectorGLBackend::resetRecording()
{
    m_vertices.clear();
    m_indices.clear();
    m_paths.clear();
    m_calls.clear();
    m_uniforms.clear();
    // Commands of a frame that drew nothing are dropped here.
    m_textCommands.clear();
    m_imageCommands.clear();
    m_clipStack.clear();
    m_layer.quadOffset = -1;
    m_imageUniforms = -1;
    m_finishedCalls = 0;
    m_preparedCalls = 0;
    m_submittedCalls = 0;
    m_uploadedVertices = 0;
    m_uploadedIndices = 0;
    m_layerQuadFlipped = false;
    m_openClips = 0;
}

void VectorGLBackend::setUniforms(int32_t uniformOffset, int32_t image)
{
    setUniformBlock(uniformOffset);
    bindTexture(image != 0 ? textureName(image) : 0);
    if (image != 0)
        checkDrawError("tex paint tex");
}

void VectorGLBackend::setUniformBlock(int32_t uniformOffset)
{
    cachedUniform4fv(
        m_filter.program->fragLocation(), VectorGLProgram::kUniformVectors, m_uniforms[static_cast<size_t>(uniformOffset)].values.data());
}

// OPTIMIZATION: culling changes through the state cache, which skips the
// call when the flag is already set: draws that need it off (windings,
// images, the clip layer) and on (fills and strokes) alternate within a
// frame, and runs of one kind then cost nothing.
void VectorGLBackend::setCulling(bool enabled)
{
    cachedSetCapability(GL_CULL_FACE, enabled);
}

void VectorGLBackend::bindTexture(GLuint name)
{
    if (m_filter.texture == name)
        return;
    m_filter.texture = name;
    cachedBindTexture(GL_TEXTURE_2D, name);
}

void VectorGLBackend::setStencilMask(GLuint mask)
{
    if (m_filter.stencilMask == mask)
        return;
    m_filter.stencilMask = mask;
    cachedStencilMask(mask);
}

void VectorGLBackend::setStencilFunc(GLenum func)
{
    if (m_filter.stencilFunc == func && m_filter.stencilRef == 0 && m_filter.stencilFuncMask == 0xff)
        return;
    m_filter.stencilFunc = func;
    m_filter.stencilRef = 0;
    m_filter.stencilFuncMask = 0xff;
    cachedStencilFunc(func, 0, 0xff);
}

void VectorGLBackend::setBlend(const std::array<GLenum, 4>& blend)
{
    if (m_filter.blend == blend)
        return;
    m_filter.blend = blend;
    cachedBlendFuncSeparate(blend[0], blend[1], blend[2], blend[3]);
}

} // namespace ostrel
