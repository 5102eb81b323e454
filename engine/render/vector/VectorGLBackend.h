#pragma once

#include "engine/render/vector/VectorGLProgram.h"
#include "engine/render/vector/VectorRendererCallbacks.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel {

class CanvasImageCommand;
class CanvasTextCommand;

// The OpenGL ES 2 back end of the vector rasteriser. During a frame it
// records: every fill, stroke, clip, clip end, clear, text and image command
// becomes a call with its vertices, indices and shader data. flush draws the
// calls with one program and one upload of the frame's vertices and indices,
// then empties the recording. submit draws the calls recorded so far during
// the frame and keeps the recording, so redrawFrame can have flush draw the
// whole frame again when the target lost what was submitted. Consecutive fills or strokes with equal paint,
// composite state, scissor and fringe are merged into one call, and so are
// consecutive image commands that sample one texture with one blend and one
// alpha (see prepareImageCalls).
//
// Clipping draws through an offscreen layer that shares the target's stencil
// buffer: the layer starts as a copy of the target, drawing after a clip goes
// to the layer with its own composite operation, and the layer then replaces
// the target inside the clip paths only. Nested clips do not intersect: the
// innermost clip alone cuts what is drawn under it.
//
// Every GL state change goes through the cached call wrappers, so the
// current GLStateCache stays true.
//
// Thread: main thread, with the GL context that owns the target framebuffer
// current for creation, every call and destruction. Owned by its
// VectorContext.
class VectorGLBackend final : public VectorRendererCallbacks {
public:
    enum Flag : int {
        kAntialias = 1,
        kStencilStrokes = 2,
        // Reads the GL error after creation steps and after each frame's
        // drawing and logs it; debug builds also read it after each labelled
        // drawing step.
        kDebug = 4,
    };

    // Draws into `targetFramebuffer`, whose stencil attachment is
    // `stencilRenderbuffer`; both stay owned by the caller. Nothing is made
    // in GL before create().
    VectorGLBackend(GLuint targetFramebuffer, GLuint stencilRenderbuffer, int flags);
    // Deletes the program, buffers, every texture and the clip layer.
    ~VectorGLBackend() override;
    VectorGLBackend(const VectorGLBackend&) = delete;
    VectorGLBackend& operator=(const VectorGLBackend&) = delete;

    bool edgeAntiAlias() const override { return m_flags & kAntialias; }
    [[nodiscard]] bool create() override;
    int32_t createTexture(VectorTextureType type, int width, int height, int imageFlags, const uint8_t* pixels) override;
    bool deleteTexture(int32_t id) override;
    void viewport(float width, float height, float devicePixelRatio) override;
    void flush(int flipY) override;
    void fill(const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor& scissor, float fringe,
        const VectorBounds& bounds, std::span<const VectorPath> paths) override;
    void stroke(const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor& scissor, float fringe,
        float strokeWidth, std::span<const VectorPath> paths) override;
    void clip(const VectorCompositeState& composite, std::span<const VectorPath> paths) override;
    void popClip() override;
    void text(std::unique_ptr<CanvasTextCommand> command, const VectorCompositeState& composite, const VectorPaint& paint,
        const VectorScissor& scissor) override;
    void image(std::unique_ptr<CanvasImageCommand> command, const VectorCompositeState& composite, const VectorPaint& paint,
        const VectorScissor& scissor) override;
    // Records a clear of the whole target; false (nothing recorded) while a
    // clip is in force, where drawing goes through the clip layer.
    bool clearView() override;

    // Draws the calls recorded since the frame began or since the last
    // submit into the framebuffer bound now and sends them to GL, so the
    // driver can work on them while the frame goes on; the recording is kept
    // until flush. False, and nothing drawn, when there is nothing new, while
    // a clip is in force or without 32-bit indices. The caller binds the
    // target and sets the state flush expects, as for flush.
    bool submit(int flipY);
    // Tells the back end whether its target's colour buffer is stored BGRA.
    // OPTIMIZATION: Mesa's llvmpipe rasterises a draw of one quad as a
    // rectangle instead of two triangles when the colour buffer is BGRA and
    // no depth or stencil buffer is attached, which costs its threads about
    // a third less. On such a target, a part of a frame that needs no
    // stencil is drawn with the stencil buffer detached, and runs of sprites
    // shown one texel to a pixel (nearest sampled) with a draw per quad:
    // draws without state changes between them cost the main thread far
    // less than the rasteriser saves. Only those runs: for scaled or
    // filtered quads the rectangle path rounds a few pixels differently.
    void setBgraTarget(bool bgra) { m_bgraTarget = bgra; }
    // Test hook: whether plain colour, pattern and gradient fills without a
    // fringe may draw with the programs of their own (on by default).
    static void setSolidFillAllowed(bool allowed);
    // Whether submit could draw now (no clip in force, 32-bit indices).
    bool canSubmit() const { return m_program && m_openClips == 0 && m_indices32; }
    // Calls recorded and not yet drawn.
    size_t unsubmittedCalls() const { return m_calls.size() - m_submittedCalls; }
    // The next flush draws the whole frame from its start, submitted calls
    // included: for a target that was re-made since they were drawn.
    void redrawFrame();

    // The GL name of a texture id; 0 when unknown.
    GLuint textureName(int32_t id) const;
    // Whether indices are uploaded 32 bits wide (GL offers
    // GL_OES_element_index_uint). Tests turn it off to exercise the way
    // frames too large for 16-bit indices are drawn without the extension.
    bool uses32BitIndices() const { return m_indices32; }
    void setAllow32BitIndices(bool allow);
    // The clip layer's framebuffer and texture; 0 before the first clip.
    GLuint clipLayerFramebuffer() const { return m_layer.framebuffer; }
    GLuint clipLayerTexture() const { return m_layer.texture; }

private:
    enum CallKind : int32_t {
        kStencilFill = 1,
        kConvexFill = 2,
        kStroke = 3,
        kClip = 5,
        kClipEnd = 6,
        kTextCommand = 7,
        kImageCommand = 8,
        kClear = 9,
    };

    struct Call {
        int32_t kind = 0;
        // Texture id, or the index in the command list for kinds 7 and 8.
        int32_t image = 0;
        int32_t pathOffset = 0;
        int32_t pathCount = 0;
        int32_t coverOffset = 0;
        int32_t coverCount = 0;
        int32_t uniformOffset = 0;
        std::array<GLenum, 4> blend {};
        int32_t stripIndexCount = 0;
        int32_t fillIndexCount = 0;
        int32_t vertexCount = 0;
        // Image commands at flush: the texture they sample, where their
        // quads' indices start (fillIndexCount of them) and whether every
        // quad shows its texels on whole pixels.
        GLuint texture = 0;
        int32_t indexOffset = 0;
        bool texelsOnPixels = false;
        // Every texture coordinate lies within 0..1 (see imageProgram).
        bool insideTexture = false;
        // A redrawn run whose commands no longer all sample `texture`: each
        // quad is drawn with its command's texture.
        bool texturePerQuad = false;
    };

    struct PathRecord {
        int32_t fillIndexOffset = 0;
        int32_t fillVertexCount = 0;
        int32_t stripIndexOffset = 0;
        int32_t stripVertexCount = 0;
        int32_t fillVertexOffset = 0;
        int32_t stripVertexOffset = 0;
    };

    // 11 vectors of 4 floats, uploaded with one glUniform4fv.
    struct FragmentUniforms {
        std::array<float, 44> values {};
        float& at(int vector, int component) { return values[static_cast<size_t>(vector * 4 + component)]; }
        float at(int vector, int component) const { return values[static_cast<size_t>(vector * 4 + component)]; }
    };

    struct TextureRecord {
        int32_t id = 0;
        GLuint name = 0;
        int width = 0;
        int height = 0;
        VectorTextureType type = VectorTextureType::Rgba;
        int flags = 0;
    };

    struct ClipLayer {
        GLuint framebuffer = 0;
        GLuint texture = 0;
        int width = 0;
        int height = 0;
        bool active = false;
        bool hasContent = false;
        int32_t quadOffset = -1;
    };

    // What flush last set, so redundant GL calls are skipped.
    struct StateFilter {
        const VectorGLProgram* program = nullptr;
        GLuint texture = 0;
        GLuint stencilMask = 0;
        GLenum stencilFunc = 0;
        GLint stencilRef = 0;
        GLuint stencilFuncMask = 0;
        std::array<GLenum, 4> blend {};
    };

    struct MergeState {
        VectorPaint paint;
        VectorCompositeState composite;
        VectorScissor scissor;
        float fringe = 0;
        VectorBounds bounds {};
        float width = 0;
    };

    // Whole pixels of the framebuffer, from (x, y) at the bottom left.
    struct PixelRect {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    // Marks the filter's texture as unknown, so the next bind always reaches
    // GL.
    static constexpr GLuint kUnknownTexture = 0xFFFFFFFFu;

    // Arrays of a frame grow by half again, so a steady frame size stops
    // reallocating after a few frames.
    template <typename T>
    static void reserveMore(std::vector<T>& values, size_t extra, size_t minimum)
    {
        const size_t needed = values.size() + extra;
        if (needed > values.capacity())
            values.reserve(std::max(needed, minimum) + values.capacity() / 2);
    }

    // Ways a frame's indices reach GL.
    enum class IndexUpload { Uint32, Uint16, Unindexed };

    // Recording (VectorGLBackendRecord.cpp).
    // `width` is the one the call's shader data are made with (the stroke
    // width; the fringe for fills).
    bool tryMerge(int32_t kind, const VectorPaint& paint, const VectorCompositeState& composite, const VectorScissor& scissor,
        float fringe, float width);
    void copyPathVertices(std::span<const VectorPath> paths, bool withFill, int32_t& pathOffset, int32_t& vertexCount);
    // A new call over paths just copied; its uniforms go at the end of the
    // uniform list, where uniformOffset points.
    Call pathCall(int32_t kind, const VectorPaint& paint, const VectorCompositeState& composite, size_t pathCount,
        int32_t pathOffset, int32_t vertexCount);
    // Paths just copied join the last call.
    void extendLastCall(size_t pathCount, int32_t vertexCount);
    // Uniforms of a pass that only writes the stencil buffer.
    static FragmentUniforms stencilOnlyUniforms();
    void finishCall();
    void writeFanIndices(PathRecord& path, int32_t fillCount);
    void writeJoinedStrip(const Call& call, bool withFill);
    FragmentUniforms uniformsFromPaint(const VectorPaint& paint, float width, float fringe, float strokeThreshold) const;
    static std::array<GLenum, 4> blendFactors(const VectorCompositeState& composite);
    void recordCommandCall(int32_t kind, int32_t commandIndex, const VectorCompositeState& composite, const VectorPaint& paint);
    void prepareClipLayer();

    // Image commands (VectorGLBackendImages.cpp).
    void prepareImageCalls();
    bool joinsImageCall(const Call& last, const Call& call) const;
    // The command of the run's quad `quad`; null when it is gone.
    CanvasImageCommand* runCommand(const Call& run, int32_t quad) const;
    // Before a redraw: marks runs whose commands' textures changed since
    // they were prepared.
    void checkRunTextures();
    void drawImageCall(const Call& call);
    void setNearestSampling(GLuint texture, bool nearest);
    void restoreLinearSampling();

    // Drawing (VectorGLBackendFlush.cpp).
    void beginFlush(int flipY);
    void uploadFrame(int flipY);
    void drawCalls();
    void drawCall(const Call& call);
    void writeWindingToStencil(const Call& call, const char* step);
    void drawStencilFill(const Call& call);
    void drawConvexFill(const Call& call);
    void drawStroke(const Call& call);
    void drawClip(const Call& call);
    void drawClipEnd();
    void drawTextCommand(const Call& call);
    void drawClear();
    // Detaches the stencil buffer from the target for drawing the pending
    // calls when they need none and have runs of sprites shown one texel to
    // a pixel (see setBgraTarget); whether it did.
    bool detachStencilForRectangles();
    // Draws the calls from m_submittedCalls on, preparing and uploading
    // what was recorded since the last draw.
    void drawPending(int flipY);
    // Uploads bytes [from, size) of `data` to the buffer bound at `target`,
    // whose store holds `capacity` bytes; a store too small is replaced and
    // gets every byte.
    static void uploadTail(GLenum target, size_t& capacity, const void* data, size_t size, size_t from);
    void compositeClipLayer();
    // The framebuffer pixels the clip's paths may cover.
    PixelRect clipPixelRect(const Call& clip) const;
    void seedClipLayer(const Call& clip);
    void endFlush();
    void resetRecording();
    void drawIndexed(GLenum mode, int32_t indexOffset, int32_t count);
    void setUniforms(int32_t uniformOffset, int32_t image);
    // Uploads the block to the program in use.
    void setUniformBlock(int32_t uniformOffset);
    void useProgram(const VectorGLProgram& program);
    // The program an image run draws with: one of their own for runs that
    // sample inside their textures (without the alpha for runs at alpha 1),
    // else the paths one.
    const VectorGLProgram& imageProgram(const Call& call) const
    {
        if (!m_imageProgram || !call.insideTexture)
            return *m_program;
        const bool fullAlpha = m_uniforms[static_cast<size_t>(call.uniformOffset)].at(6, 3) == 1.0f;
        return fullAlpha && m_fullAlphaImageProgram ? *m_fullAlphaImageProgram : *m_imageProgram;
    }
    // The program a path call draws with: the solid-fill one for a convex
    // fill of one plain colour that draws no fringe, the pattern-fill or
    // gradient-fill one for such a fill of an image pattern (or linear
    // gradient) or a radial gradient, else the paths one.
    const VectorGLProgram& pathProgram(const Call& call) const;
    const VectorGLProgram& programFor(const Call& call) const
    {
        return call.kind == kImageCommand ? imageProgram(call) : pathProgram(call);
    }
    void setFrameUniforms(const VectorGLProgram& program, int flipY);
    void setCulling(bool enabled);
    void bindTexture(GLuint name);
    void setStencilMask(GLuint mask);
    void setStencilFunc(GLenum func);
    void setBlend(const std::array<GLenum, 4>& blend);
    void bindFrameBuffers();
    void checkError(const char* label) const;
    // checkError for the steps of drawing a frame: debug builds only.
    void checkDrawError(const char* label) const;

    const TextureRecord* findTexture(int32_t id) const;
    void deleteClipLayer();

    GLuint m_targetFramebuffer = 0;
    GLuint m_stencilRenderbuffer = 0;
    int m_flags = 0;
    std::unique_ptr<VectorGLProgram> m_program;
    std::unique_ptr<VectorGLProgram> m_imageProgram;
    std::unique_ptr<VectorGLProgram> m_fullAlphaImageProgram;
    std::unique_ptr<VectorGLProgram> m_solidFillProgram;
    std::unique_ptr<VectorGLProgram> m_patternFillProgram;
    std::unique_ptr<VectorGLProgram> m_gradientFillProgram;
    std::vector<TextureRecord> m_textures;
    int32_t m_lastTextureId = 0;
    std::array<float, 2> m_view { 0, 0 };
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
    bool m_indices32 = false;
    bool m_hasUintExtension = false;

    std::vector<Call> m_calls;
    std::vector<PathRecord> m_paths;
    std::vector<VectorVertex> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<FragmentUniforms> m_uniforms;
    std::vector<std::unique_ptr<CanvasTextCommand>> m_textCommands;
    std::vector<std::unique_ptr<CanvasImageCommand>> m_imageCommands;
    MergeState m_merge;
    // The paint of the frame's last image command with its own shader data,
    // and where that data is; -1 for none yet.
    VectorPaint m_imagePaint;
    int32_t m_imageUniforms = -1;

    StateFilter m_filter;
    GLenum m_frontFace = GL_CW;
    ClipLayer m_layer;
    bool m_hasLayer = false;
    std::vector<Call> m_clipStack;
    // Image textures switched to nearest sampling during this flush.
    std::vector<GLuint> m_nearestTextures;
    IndexUpload m_indexUpload = IndexUpload::Uint32;
    // Where the unindexed copy of the index stream starts in the uploaded
    // vertices (IndexUpload::Unindexed only).
    int32_t m_unindexedBase = 0;
    // Sizes of the GL buffers' stores, kept from frame to frame.
    size_t m_vertexBufferBytes = 0;
    size_t m_indexBufferBytes = 0;
    // Progress through the frame's recording: calls before m_finishedCalls
    // have their index streams written, before m_preparedCalls their image
    // quads, before m_submittedCalls they were drawn; the first
    // m_uploadedVertices and m_uploadedIndices are in the GL buffers.
    size_t m_finishedCalls = 0;
    size_t m_preparedCalls = 0;
    size_t m_submittedCalls = 0;
    size_t m_uploadedVertices = 0;
    size_t m_uploadedIndices = 0;
    bool m_layerQuadFlipped = false;
    bool m_bgraTarget = false;
    // The target's stencil buffer is detached while the pending calls draw.
    bool m_stencilDetached = false;
    // Clips recorded and not yet ended.
    int32_t m_openClips = 0;
};

} // namespace ostrel
