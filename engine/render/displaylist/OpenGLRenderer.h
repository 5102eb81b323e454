#pragma once

#include "engine/render/displaylist/NodeGeometry.h"
#include "engine/render/displaylist/RenderCommandList.h"
#include "engine/render/displaylist/RenderTargetState.h"
#include "engine/render/displaylist/TextMeasurer.h"
#include "engine/script/ScriptRefs.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace ostrel {

class BitmapDataRecord;
class BitmapNode;
class BitmapBatchNode;
class CanvasRenderingContext2D;
class DisplayList;
class DisplayNode;
class FilterRecord;
class GraphicsNode;
class MeshNode;
class ParticleSystemNode;
class ProgramCache;
class RenderBufferRecord;
class TextNode;
class TextureAtlas;
class WebGLBuffer;
class WebGLRenderingContext;
class WebGLTexture;
struct GraphicsPath;
struct ShaderProgram;
struct TextureFrame;

// Draws the native display list with GL. Walking the node tree touches no
// GL: it fills the vertex and index arrays and appends render commands; the
// end of a frame runs the command list, and only that run reaches GL, all
// through the renderer's own WebGL context (and so through the GL state
// cache). Text and vector graphics are rasterised by a private 2D context
// that also measures display-list text (it is the installed TextMeasurer).
//
// One renderer exists at a time, from nrInit to nrShutdown (current()).
// Thread: main thread only.
class OpenGLRenderer final : public TextMeasurer, private RenderCommandExecutor {
public:
    static constexpr int32_t kVertexFloats = 327650;
    static constexpr int32_t kIndexCount = 800000;
    static constexpr int32_t kQuadsPerSegment = 4096;
    static constexpr int32_t kFloatsPerVertex = 5;

    // Becomes current(), installs itself as the text measurer and deletes
    // the render buffers the list releases. initGL is the caller's next step.
    explicit OpenGLRenderer(DisplayList& list);
    // Releases the GL objects and deletes every render buffer left.
    ~OpenGLRenderer() override;
    OpenGLRenderer(const OpenGLRenderer&) = delete;
    OpenGLRenderer& operator=(const OpenGLRenderer&) = delete;

    static OpenGLRenderer* current();
    // nrInit: makes the process-wide renderer for the list and sets up GL.
    // When one exists, it only takes the list's render-buffer releases over
    // (false).
    static bool create(DisplayList& list);
    // nrShutdown: destroys the process-wide renderer, if any.
    static void shutdown();
    // nrResize before nrInit: the size the next renderer applies once its
    // GL objects exist.
    static void resizeBeforeCreate(float width, float height);

    // Makes the WebGL context, the programs, the buffers and the private 2D
    // context, and applies a size that came before them.
    void initGL();
    bool hasGL() const { return static_cast<bool>(m_gl); }
    // The screen size in target pixels; kept until initGL when it comes
    // first.
    void resize(float width, float height);

    // A frame: beginFrame, clear (optional), renderNode (one or more),
    // endFrame, which runs the list and then the display list's pending
    // releases.
    void beginFrame();
    void clear();
    void renderNode(DisplayNode& node, const NodeMatrix& matrix);
    void endFrame();

    // nrActiveBuffer: the render buffer (id ≥ 1, sized so) becomes the root
    // target, or the screen for any other id.
    void setRootBuffer(int32_t id, float width, float height);
    // Binds the buffer of the id, or the screen when it names none.
    void activeBuffer(int32_t id);
    void setViewport(float width, float height);
    // Reads the bound target's rectangle as RGBA bytes. Refused (false,
    // nothing read) when `length` cannot hold width × height × 4 bytes.
    bool getPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* pixels, uint64_t length);
    // The texture of a bitmap data by id, made and cached on first use.
    WebGLTexture* getTexture(int32_t bitmapDataId);

    WebGLRenderingContext* webGL() const { return m_gl.get(); }
    // Whether small images may share atlas pages (on by default; off draws
    // every bitmap data from a texture of its own, to compare).
    void setTextureAtlasAllowed(bool allowed) { m_atlasAllowed = allowed; }
    // Whether bitmap draws that show their texture one texel to a pixel may
    // sample it nearest (on by default; off samples every draw linearly, to
    // compare), and how many draws did since the renderer was made.
    void setNearestSamplingAllowed(bool allowed) { m_nearestAllowed = allowed; }
    int64_t nearestSampledDraws() const { return m_nearestSampledDraws; }
    // OPTIMIZATION: the GL driver (llvmpipe) rasterises what a frame drew
    // only once it is flushed, on threads of its own, while the main thread
    // sets up the triangles of each draw. A frame of many sprites therefore
    // spent its set-up and its rasterising one after the other. Bitmap
    // draws flush after every kFlushTriangles triangles (a large draw is cut
    // into pieces there), so the threads rasterise the frame's start while
    // the rest is set up. The pieces are drawn in order with the same state,
    // so the pixels are those of one draw.
    static constexpr int32_t kFlushTriangles = 4000;
    // Test hook: triangles between flushes (0: never flush mid-frame), and
    // how many flushes the renderer made so since it was made.
    void setFlushTriangles(int32_t triangles) { m_flushTriangles = triangles; }
    int64_t midFrameFlushes() const { return m_midFrameFlushes; }
    // Whether bitmap draws whose vertex colours are all opaque white may use
    // a program without the colour (on by default; off to compare), and how
    // many draws did.
    void setUntintedProgramAllowed(bool allowed) { m_untintedAllowed = allowed; }
    int64_t untintedDraws() const { return m_untintedDraws; }
    // Whether a frame may leave the screen's depth and stencil buffers off
    // until a mask needs them, and opaque upright sprites shown one texel to
    // a pixel there be drawn a draw a quad (on by default; off to compare),
    // and how many bitmap draws were drawn so.
    void setQuadByQuadAllowed(bool allowed) { m_quadByQuadAllowed = allowed; }
    int64_t quadByQuadDraws() const { return m_quadByQuadDraws; }
    CanvasRenderingContext2D* textContext();
    const RenderCommandList& commands() const { return m_commands; }
    int32_t rootBufferId() const { return m_rootBufferId; }
    int32_t activeBufferId() const { return m_activeBufferId; }

    // TextMeasurer.
    float measure(const std::string& text, const std::string& family, bool bold, bool italic, float size) override;
    int32_t cut(const std::string& text, const std::string& family, bool bold, bool italic, float size, float maxWidth) override;

private:
    // RenderCommandExecutor (OpenGLRendererCommands.cpp).
    void clearScreen() override;
    void drawTexture(int32_t textureId, int32_t triangles, int32_t offset) override;
    void setBlendMode(int32_t mode) override;
    void bindTarget(int32_t bufferId, float width, float height) override;
    void resizeBuffer(int32_t bufferId, float width, float height) override;
    void enableScissor(float x, float y, float width, float height) override;
    void disableScissor() override;
    void enableStencil() override;
    void disableStencil() override;
    void pushMask(int32_t level, int32_t offset) override;
    void popMask(int32_t level, int32_t offset) override;
    void clearBuffers(bool color, bool depth, bool stencil) override;
    void uploadVertices(int32_t from, int32_t to) override;
    void drawBuffer(int32_t bufferId, int32_t triangles, int32_t offset) override;
    void drawFilteredTexture(int32_t textureId, int32_t triangles, int32_t filterId, int32_t offset) override;
    void drawFilteredBuffer(int32_t bufferId, int32_t triangles, int32_t filterId, int32_t offset) override;
    void drawText(int32_t nodeId, int32_t triangles, int32_t filterId, int32_t offset) override;
    void drawGraphics(int32_t ownerId, int32_t triangles, int32_t filterId, int32_t offset) override;
    void uploadIndices(int32_t from, int32_t to, bool ownIndices) override;
    void setSmoothing(int32_t textureId, bool smooth) override;

    // GL drawing.
    // What the quads of a bitmap draw are like, as far as drawing them
    // faster with the same pixels goes.
    struct QuadsLook {
        // Each shows its texture one texel to a pixel.
        bool texelsOnPixels = false;
        // Each vertex colour is opaque white.
        bool untinted = false;
    };
    void drawTextured(WebGLTexture* texture, int32_t triangles, int32_t offset, QuadsLook look);
    // Draws `triangles` from index `offset`, flushing every m_flushTriangles
    // triangles of the frame.
    void drawFlushingTriangles(int32_t triangles, int32_t offset);
    // The look of the quads of the draw of `triangles` from index `offset`
    // of the uploaded segment, with the texture of bitmap data (or atlas
    // page) `textureId`; nothing is claimed for a draw that is not of
    // whole quads with the fixed quad indices.
    QuadsLook lookOfQuads(int32_t textureId, int32_t triangles, int32_t offset);
    void drawFiltered(WebGLTexture* texture, int32_t triangles, int32_t offset, FilterRecord* filter, float width, float height);
    void drawStencilQuad(int32_t offset);
    void useProgram(ShaderProgram* program);
    void setUniforms(ShaderProgram& program, FilterRecord* filter, float width, float height);
    void uploadFilterUniform(const struct ShaderVariable& uniform, FilterRecord& filter);
    void uploadQuadIndices();
    WebGLTexture* makeImageTexture(BitmapDataRecord& record);
    WebGLTexture* makeCompressedTexture(BitmapDataRecord& record);
    RenderBufferRecord* activeRecord() const;
    RenderBufferRecord* rootRecord() const;
    void runList();

    // Traversal (OpenGLRendererTraversal.cpp).
    int32_t drawNode(DisplayNode& node, RenderTargetState& state, float ox, float oy);
    int32_t drawKind(DisplayNode& node, RenderTargetState& state, float ox, float oy);
    int32_t drawChildren(DisplayNode& node, RenderTargetState& state, float ox, float oy);
    int32_t drawChild(DisplayNode& child, RenderTargetState& state, float ox, float oy);
    int32_t drawCached(DisplayNode& node, RenderTargetState& state, float ox, float oy);
    int32_t drawTextNode(TextNode& node, RenderTargetState& state);
    int32_t drawGraphicsNode(GraphicsNode& graphics, int32_t ownerId, RenderTargetState& state, bool storeDrawn);
    void drawBitmap(BitmapNode& node, RenderTargetState& state);
    void drawBitmapTile(BitmapNode& node, RenderTargetState& state, float x, float y, float w, float h);
    void drawBitmapQuad(BitmapDataRecord& data, bool smoothing, const TextureFrame& frame, RenderTargetState& state,
        float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh);
    // When the quads of an image record can draw from the texture atlas:
    // sets addQuad's mapping of texture coordinates to the picture's place
    // and returns its page's texture id. 0 otherwise.
    int32_t useAtlas(BitmapDataRecord& data, bool smoothing, const RenderTargetState& state);
    void clearUvMapping();
    void drawBitmapBatch(BitmapBatchNode& node, RenderTargetState& state);
    void drawMesh(MeshNode& node, RenderTargetState& state);
    void drawParticles(ParticleSystemNode& node, RenderTargetState& state, float ox, float oy);
    void writeBatch(RenderTargetState& state, int32_t textureId, int32_t kind, int32_t triangles);
    void writeSmoothing(BitmapDataRecord& data, bool smoothing);
    void writeBlend(int32_t mode);
    void addQuad(bool rotated, float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh, float texW,
        float texH);
    bool addMesh(const std::vector<float>& uvs, const std::vector<float>& positions, const std::vector<uint32_t>& indices,
        float sx, float sy, float sw, float sh, float dx, float dy, float dw, float dh, float texW, float texH);
    uint32_t colorWord(const RenderTargetState& state) const;
    void newSegment();
    // Starts a new command list over empty arrays.
    void startList();
    void restartFrame();
    // Where the current state puts the point (x, y) moved by the pending
    // translation.
    void mapPoint(float x, float y, float& outX, float& outY) const;

    // Offscreen targets, filters, masks and clips (OpenGLRendererTargets.cpp).
    std::unique_ptr<RenderTargetState> createTarget(float width, float height);
    void freeTarget(std::unique_ptr<RenderTargetState> target);
    void setCurrentTarget(RenderTargetState& state);
    void drawTarget(RenderTargetState& target, float width, float height);
    void drawFilteredTarget(FilterRecord& filter, RenderTargetState& target);
    int32_t drawFilteredNode(DisplayNode& node, RenderTargetState& state, float ox, float oy);
    int32_t drawMaskedNode(DisplayNode& node, RenderTargetState& state, float ox, float oy);
    int32_t drawClippedNode(DisplayNode& node, RenderTargetState& state, float ox, float oy);
    void pushMaskRect(float x, float y, float w, float h);
    void popMaskRect(float x, float y, float w, float h);

    // Text and graphics textures (OpenGLRendererText.cpp).
    bool renderTextTexture(TextNode& node);
    bool renderGraphicsTexture(GraphicsNode& node);
    void replayGraphics(GraphicsNode& node);
    void replayPath(const GraphicsPath& path);

    // The current display list, or null.
    static DisplayList* list();
    static void deleteReleasedBuffer(int32_t id);

    RenderCommandList m_commands;
    std::vector<float> m_vertices;
    std::vector<uint16_t> m_indices;
    int32_t m_vertexCount = 1;
    int32_t m_segmentFloats = 1;
    int32_t m_indexCount = 1;
    int32_t m_frameFloats = 1;
    int32_t m_frameIndices = 1;
    int32_t m_blendMode = 0;
    float m_pendingX = 0;
    float m_pendingY = 0;
    std::unique_ptr<RenderTargetState> m_root;
    RenderTargetState* m_current = nullptr;
    ObjectRef<CanvasRenderingContext2D> m_text;
    ObjectRef<WebGLRenderingContext> m_gl;
    ObjectRef<WebGLBuffer> m_vertexBuffer;
    ObjectRef<WebGLBuffer> m_indexBuffer;
    // Held by id and looked up at each use: a buffer the script dropped and
    // the flush deleted reads as the screen, never as a freed record.
    int32_t m_rootBufferId = 0;
    int32_t m_activeBufferId = 0;
    float m_viewportWidth = 2;
    float m_viewportHeight = 2;
    std::unique_ptr<ProgramCache> m_programs;
    std::unique_ptr<TextureAtlas> m_atlas;
    bool m_atlasAllowed = true;
    bool m_nearestAllowed = true;
    int64_t m_nearestSampledDraws = 0;
    bool m_untintedAllowed = true;
    int64_t m_untintedDraws = 0;
    bool m_quadByQuadAllowed = true;
    int64_t m_quadByQuadDraws = 0;
    // Whether this frame took the screen's depth and stencil buffers off
    // (they go back when a mask needs them and at the frame's end).
    bool m_screenDepthStencilOff = false;
    int32_t m_flushTriangles = kFlushTriangles;
    // Triangles drawn since the frame began or since the last flush.
    int32_t m_trianglesSinceFlush = 0;
    int64_t m_midFrameFlushes = 0;
    // The vertex floats of the segment uploaded last, and whether its
    // indices are its own (a mesh) rather than the fixed quad indices.
    int32_t m_segmentFrom = 0;
    int32_t m_segmentTo = 0;
    bool m_segmentOwnIndices = false;
    // How addQuad maps texture coordinates: the identity, or a picture's
    // place in an atlas page while such a quad is added.
    float m_uvScaleX = 1;
    float m_uvScaleY = 1;
    float m_uvOffsetX = 0;
    float m_uvOffsetY = 0;
    ShaderProgram* m_program = nullptr;
    GLenum m_blendSource = GL_ONE;
    GLenum m_blendDestination = GL_ONE_MINUS_SRC_ALPHA;
    bool m_quadIndicesBound = false;
    bool m_hasPendingSize = false;
    float m_pendingWidth = 0;
    float m_pendingHeight = 0;
    bool m_inFrame = false;
    // The cacheAsBitmap node whose own content is being drawn into its
    // cache (it draws as a plain node meanwhile).
    DisplayNode* m_drawingCacheOf = nullptr;
};

} // namespace ostrel
