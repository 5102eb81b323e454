/*
 * Draws display nodes through one WebGL context. create makes the single renderer and initGL its
 * GL objects; the text and frame calls also run initGL if the context is not there yet. A frame
 * runs from beginFrame through renderNode, which records commands, vertices and indices, to
 * endFrame, which replays them and then lets the display list free what was released. Output goes
 * to the screen or to a render buffer chosen by id; the id is looked up again when needed, because
 * scripts can drop buffers between frames.
 */
#include "engine/render/displaylist/OpenGLRenderer.h"

#include "engine/base/Log.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/ProgramCache.h"
#include "engine/render/displaylist/RenderBufferRecord.h"
#include "engine/render/displaylist/TextureAtlas.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/webgl/WebGLObjects.h"
#include "engine/render/webgl/WebGLRenderingContext.h"

#include <cmath>
#include <utility>

namespace ostrel {

namespace {

// The constructor sets this plain pointer and the destructor clears it; g_owned holds the
// ownership. Inside the constructor g_owned is not assigned yet, but current() already answers.
OpenGLRenderer* g_renderer = nullptr;
std::unique_ptr<OpenGLRenderer> g_owned;
// A screen size that came before any renderer.
bool g_hasEarlySize = false;
float g_earlyWidth = 0;
float g_earlyHeight = 0;

// Attribute word of the renderer's WebGL context: alpha, antialias and
// stencil.
constexpr int32_t kRendererAttributes = 11;

} // namespace

// No GL work happens here. The constructor only makes the renderer reachable: as the current one,
// as the text measurer, and as the list's way to delete render buffers.
OpenGLRenderer::OpenGLRenderer(DisplayList& list)
    : m_vertices(kVertexFloats, 0.0f)
    , m_indices(kIndexCount, 0)
    , m_root(std::make_unique<RenderTargetState>())
{
    m_current = m_root.get();
    g_renderer = this;
    TextMeasurer::install(this);
    list.setRenderBufferDeleter(&OpenGLRenderer::deleteReleasedBuffer);
}

void OpenGLRenderer::deleteReleasedBuffer(int32_t id)
{
    // Only a buffer whose owner let it go is deleted, never one that took
    // the id over meanwhile.
    if (RenderBufferRecord* record = RenderBufferRecord::lookup(id); record && record->isReleased())
        RenderBufferRecord::deleteRecord(id);
}

DisplayList* OpenGLRenderer::list()
{
    return DisplayList::current();
}

// The order follows the context's lifetime: buffers, atlas, programs and render buffers go while
// m_gl is still held, and m_gl is dropped after them. The global hooks are cleared only if they
// still point at this renderer.
OpenGLRenderer::~OpenGLRenderer()
{
    if (m_gl) {
        m_gl->makeCurrent();
        m_gl->deleteBuffer(m_vertexBuffer.get());
        m_gl->deleteBuffer(m_indexBuffer.get());
        m_atlas.reset();
    }
    m_rootBufferId = 0;
    m_programs.reset();
    // Every render buffer goes with the renderer whose context made them.
    RenderBufferRecord::deleteAll();
    // The display list may have gone first (nrShutdown destroys it before
    // the renderer).
    if (DisplayList* current = list())
        current->setRenderBufferDeleter({});
    m_gl.reset();
    if (TextMeasurer::installed() == this)
        TextMeasurer::install(nullptr);
    if (g_renderer == this)
        g_renderer = nullptr;
}

OpenGLRenderer* OpenGLRenderer::current()
{
    return g_renderer;
}

bool OpenGLRenderer::create(DisplayList& list)
{
    // An existing renderer is kept and false returned, but the list passed in may be a new one, so
    // it still needs the deleter.
    if (g_renderer) {
        list.setRenderBufferDeleter(&OpenGLRenderer::deleteReleasedBuffer);
        return false;
    }
    g_owned = std::make_unique<OpenGLRenderer>(list);
    // Replayed before initGL on purpose: without a context, resize stores the size as pending, and
    // initGL applies it. The exchange makes sure it is used once.
    if (std::exchange(g_hasEarlySize, false))
        g_owned->resize(g_earlyWidth, g_earlyHeight);
    g_owned->initGL();
    return true;
}

// The early size is forgotten too, so it cannot leak into a renderer created later.
void OpenGLRenderer::shutdown()
{
    g_owned.reset();
    g_hasEarlySize = false;
}

void OpenGLRenderer::resizeBeforeCreate(float width, float height)
{
    g_hasEarlySize = true;
    g_earlyWidth = width;
    g_earlyHeight = height;
    logMessage(kLogInfo, "resize before GL set-up: %f, %f kept", width, height);
}

void OpenGLRenderer::initGL()
{
    // Must come first, since everything below needs a current context. Assigning m_gl also makes a
    // later resize take its direct path.
    m_gl = ObjectRef<WebGLRenderingContext>::adopt(new WebGLRenderingContext(nullptr, kRendererAttributes));
    m_gl->makeCurrent();
    m_programs = std::make_unique<ProgramCache>(m_gl.get());
    m_program = nullptr;
    m_gl->disable(GL_DEPTH_TEST);
    m_gl->disable(GL_CULL_FACE);
    m_gl->enable(GL_BLEND);
    // This is source-over blending for colors already multiplied by their alpha. The two fields
    // below record the factors now set in GL and have to match them.
    m_gl->blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_blendSource = GL_ONE;
    m_blendDestination = GL_ONE_MINUS_SRC_ALPHA;
    m_gl->colorMask(true, true, true, true);
    m_gl->activeTexture(GL_TEXTURE0);
    m_vertexBuffer = m_gl->createBuffer();
    m_gl->bindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer.get());
    m_indexBuffer = m_gl->createBuffer();
    // The binding must be in place before uploadQuadIndices, which writes to whatever element
    // buffer is bound.
    m_gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer.get());
    uploadQuadIndices();
    m_atlas = std::make_unique<TextureAtlas>();
    // The atlas object exists either way, but it is enabled only where GL can hold its largest
    // page.
    m_atlas->setEnabled(m_gl->maxTextureSize() >= kLargestAtlasPageSide);
    ShaderProgram* texture = m_programs->builtIn(kTextureProgram);
    useProgram(texture);
    setUniforms(*texture, nullptr, -1, -1);
    // The flag is lowered before resize runs, and by now m_gl is set, so the size is applied and
    // not stored again.
    if (m_hasPendingSize) {
        m_hasPendingSize = false;
        resize(m_pendingWidth, m_pendingHeight);
    }
    m_text = ObjectRef<CanvasRenderingContext2D>::adopt(new CanvasRenderingContext2D(nullptr));
    m_text->setFontPath("Arial");
    m_text->setTextAlign("left");
    m_text->setTextBaseline("middle");
}

// Writes two triangles per quad over four corners in a row: quad 1 has base 4 and gets 4, 5, 6 and
// 4, 6, 7. The indices are 16-bit, so kQuadsPerSegment must not exceed 16384, whose last corner is
// 65535.
void OpenGLRenderer::uploadQuadIndices()
{
    std::vector<uint16_t> indices(static_cast<size_t>(kQuadsPerSegment) * 6);
    for (uint32_t k = 0; k < static_cast<uint32_t>(kQuadsPerSegment); ++k) {
        const uint16_t base = static_cast<uint16_t>(4 * k);
        const uint16_t quad[6] = { base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
            static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3) };
        std::copy(std::begin(quad), std::end(quad), indices.begin() + 6 * k);
    }
    m_gl->bufferDataRaw(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    m_quadIndicesBound = true;
}

void OpenGLRenderer::resize(float width, float height)
{
    if (!m_gl) {
        // Kept for initGL, which applies it once the GL objects exist.
        m_hasPendingSize = true;
        m_pendingWidth = width;
        m_pendingHeight = height;
        logMessage(kLogInfo, "resize before GL set-up: %f, %f kept", width, height);
        return;
    }
    // A resize also makes the screen the target again: the active id and the framebuffer are reset
    // together so that they agree.
    m_activeBufferId = 0;
    m_gl->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
    m_root->width = width;
    m_root->height = height;
    setViewport(width, height);
    logMessage(kLogInfo, "resize: %f, %f", width, height);
}

void OpenGLRenderer::setViewport(float width, float height)
{
    if (!m_gl) {
        logMessage(kLogError, "OpenGLRenderer::setViewport: gl context is null");
        return;
    }
    m_viewportWidth = width;
    m_viewportHeight = height;
    // Only the program in use gets the new projection: 800 by 600 sends (400, −300), the negative
    // sign turning y around. With no program chosen yet, just the GL viewport and the stored size
    // change.
    if (m_program) {
        for (const ShaderVariable& uniform : m_program->uniforms) {
            if (uniform.name == "projectionVector")
                m_gl->uniform2f(uniform.location, width / 2, -height / 2);
        }
    }
    m_gl->viewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
}

RenderBufferRecord* OpenGLRenderer::activeRecord() const
{
    return RenderBufferRecord::lookup(m_activeBufferId);
}

RenderBufferRecord* OpenGLRenderer::rootRecord() const
{
    return RenderBufferRecord::lookup(m_rootBufferId);
}

void OpenGLRenderer::setRootBuffer(int32_t id, float width, float height)
{
    // Ids below 1 and unknown ids both become 0, which means the screen. The record is resized
    // before activeBuffer, which takes the viewport from the record's size.
    RenderBufferRecord* record = id >= 1 ? RenderBufferRecord::lookup(id) : nullptr;
    if (record && m_gl)
        record->resize(width, height);
    m_rootBufferId = record ? id : 0;
    activeBuffer(m_rootBufferId);
}

void OpenGLRenderer::activeBuffer(int32_t id)
{
    if (!m_gl) {
        logMessage(kLogError, "OpenGLRenderer::activeBuffer: gl context is null");
        return;
    }
    m_gl->makeCurrent();
    RenderBufferRecord* record = RenderBufferRecord::lookup(id);
    // A record without a framebuffer is treated like a missing one, and drawing falls back to the
    // screen at the root's size.
    if (record && record->framebuffer()) {
        m_activeBufferId = id;
        m_gl->bindFramebuffer(GL_FRAMEBUFFER, record->framebuffer());
        setViewport(static_cast<float>(record->width()), static_cast<float>(record->height()));
        return;
    }
    m_activeBufferId = 0;
    m_gl->bindFramebuffer(GL_FRAMEBUFFER, nullptr);
    setViewport(m_root->width, m_root->height);
}

// Returns false without touching the array when the size is not positive or the array is too
// short. A 32768 by 32768 read shows why 64 bits are needed: its byte count is 2^32, which would
// wrap to 0 in 32 bits.
bool OpenGLRenderer::getPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* pixels, uint64_t length)
{
    if (!m_gl) {
        logMessage(kLogError, "OpenGLRenderer::getPixels: gl context is null");
        return false;
    }
    // The product in 64 bits: a size whose 32-bit product wraps must not
    // pass for a small one and let GL write past the array.
    if (!pixels || width <= 0 || height <= 0
        || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 > length)
        return false;
    m_gl->makeCurrent();
    // RGBA pixels take four bytes, so with this alignment rows have no padding and width * height
    // * 4 is the exact size needed.
    m_gl->pixelStorei(GL_PACK_ALIGNMENT, 4);
    m_gl->readPixelsChecked(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels, length, 1);
    return true;
}

CanvasRenderingContext2D* OpenGLRenderer::textContext()
{
    // Measuring can come before the first frame, so GL is set up on demand; initGL also makes
    // m_text.
    if (!m_gl)
        initGL();
    return m_text.get();
}

float OpenGLRenderer::measure(const std::string& text, const std::string& family, bool bold, bool italic, float size)
{
    CanvasRenderingContext2D* context = textContext();
    // The font is set on every call because measure and cut share one context, which would
    // otherwise keep the previous caller's font.
    context->setFontPath(family);
    context->setFontInfo(size, bold, italic);
    return context->measureTextWidth(text);
}

int32_t OpenGLRenderer::cut(const std::string& text, const std::string& family, bool bold, bool italic, float size,
    float maxWidth)
{
    CanvasRenderingContext2D* context = textContext();
    context->setFontPath(family);
    context->setFontInfo(size, bold, italic);
    return context->cutTextWithWidth(text, maxWidth);
}

// Makes sure GL exists, repairs the target ids and starts an empty frame; renderNode calls belong
// between this and endFrame. The root id is checked before the active one, because a lost active
// buffer falls back to the root.
void OpenGLRenderer::beginFrame()
{
    if (!m_gl)
        initGL();
    // A root or active buffer deleted since (the script dropped it and the
    // flush went by) leaves the frame on the screen, never on a freed record.
    if (m_rootBufferId != 0 && !rootRecord())
        m_rootBufferId = 0;
    if (m_activeBufferId != 0 && !activeRecord())
        activeBuffer(m_rootBufferId);
    startList();
    m_atlas->newFrame();
    m_trianglesSinceFlush = 0;
    m_inFrame = true;
}

void OpenGLRenderer::clear()
{
    m_commands.clear();
}

void OpenGLRenderer::renderNode(DisplayNode& node, const NodeMatrix& matrix)
{
    // The caller's matrix applies to this node alone: the root's own matrix is put back
    // afterwards, so successive calls do not pile up. m_current is reset as well, so each call
    // begins and ends at the root state.
    const NodeMatrix saved = m_root->matrix;
    m_root->prependMatrix(matrix);
    m_current = m_root.get();
    drawNode(node, *m_root, 0, 0);
    m_root->matrix = saved;
    m_current = m_root.get();
}

void OpenGLRenderer::runList()
{
    // The last segment is still open while recording, so it must be closed before the commands
    // run.
    m_commands.closeSegment(m_vertexCount, m_indexCount);
    // Slot 0 of both arrays is reserved for a count and the data starts at 1, hence the − 1. An
    // m_indexCount of 7 means six indices, so 2 triangles are stored.
    m_vertices[0] = static_cast<float>(m_vertexCount - 1) / kFloatsPerVertex;
    m_indices[0] = static_cast<uint16_t>((m_indexCount - 1) / 3);
    m_gl->makeCurrent();
    // OPTIMIZATION: see drawTextured. Only masks use the stencil buffer,
    // and nothing here the depth buffer; a mask puts them back first (and
    // clears the stencil, as it always does). Render buffers keep theirs.
    GLContext* target = m_gl->glContext();
    // True only if the detach really succeeded, so the buffers are put back below only when they
    // are still off.
    m_screenDepthStencilOff = m_quadByQuadAllowed && target && target->detachDepthStencil();
    m_commands.run(*this);
    // The screen is shared (a WebGL game draws there too): it gets its
    // buffers back, contents kept.
    if (std::exchange(m_screenDepthStencilOff, false))
        target->attachDepthStencil();
}

// Does nothing without a matching beginFrame, so a second call is harmless. The flush has to
// follow runList, because the recorded commands may still draw objects whose scripts have let them
// go.
void OpenGLRenderer::endFrame()
{
    if (!m_inFrame)
        return;
    m_inFrame = false;
    runList();
    if (DisplayList* current = list())
        current->flushPendingReleases();
}

} // namespace ostrel
