#include "engine/render/gl/DrawingBuffer.h"

#include "engine/base/Log.h"
#include "engine/base/StageMetrics.h"
#include "engine/render/gl/DrawingBufferProgram.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "os/gl/GLContextEGL.h"

#include <array>

namespace ostrel {

const char* const kDrawingBufferVertexSource = "attribute vec4 a_position; attribute vec2 a_coord; varying vec2 v_coord; void main() { gl_Position = a_position; v_coord = a_coord; }";

namespace {

const char* const kFragmentSource = "precision mediump float; varying vec2 v_coord; uniform sampler2D texture; void main() { gl_FragColor = texture2D(texture, v_coord); }";

// Four {x, y, u, v} vertices of a triangle strip over the whole target:
// top left, bottom left, top right, bottom right. The texture coordinates
// show the picture turned clockwise by `quarterTurns`; with `flipY` its first
// row is at the top.
std::array<GLfloat, 16> quadVertices(int32_t quarterTurns, bool flipY)
{
    constexpr GLfloat kCorners[4][2] = { { -1, 1 }, { -1, -1 }, { 1, 1 }, { 1, -1 } };
    std::array<GLfloat, 16> vertices {};
    for (size_t i = 0; i < 4; ++i) {
        const GLfloat x = kCorners[i][0], y = kCorners[i][1];
        // The corner's place in the target, from its top left, and the
        // picture's point (from its top left) that shows there.
        const GLfloat across = (x + 1) / 2, down = (1 - y) / 2;
        GLfloat s = across, t = down;
        if (quarterTurns == 1) {
            s = down;
            t = 1 - across;
        } else if (quarterTurns == 2) {
            s = 1 - across;
            t = 1 - down;
        } else if (quarterTurns == 3) {
            s = 1 - down;
            t = across;
        }
        vertices[i * 4] = x;
        vertices[i * 4 + 1] = y;
        vertices[i * 4 + 2] = s;
        vertices[i * 4 + 3] = flipY ? t : 1 - t;
    }
    return vertices;
}

constexpr GLsizei kVertexStride = 4 * sizeof(GLfloat);
const void* const kCoordOffset = reinterpret_cast<const void*>(2 * sizeof(GLfloat));

bool g_framebufferCopyAllowed = true;
bool g_storageShareAllowed = true;

} // namespace

DrawingBuffer::DrawingBuffer(GLContext& owner, bool flipY)
    : m_owner(owner)
    , m_flipY(flipY)
{
    setup();
}

DrawingBuffer::~DrawingBuffer()
{
    if (m_vertexBuffer)
        cachedDeleteBuffer(m_vertexBuffer);
    if (m_readFramebuffer)
        cachedDeleteFramebuffer(m_readFramebuffer);
}

void DrawingBuffer::setTexture(GLuint texture, bool flipY, int32_t width, int32_t height)
{
    m_texture = texture;
    m_textureWidth = width;
    m_textureHeight = height;
    // Where a canvas of the other kind took the screen, the next draw puts
    // the quad of this orientation into the vertex buffer.
    m_flipY = flipY;
}

void DrawingBuffer::setStorageShareAllowed(bool allowed)
{
    g_storageShareAllowed = allowed;
}

void DrawingBuffer::setFramebufferCopyAllowed(bool allowed)
{
    g_framebufferCopyAllowed = allowed;
}

void DrawingBuffer::setup()
{
    m_owner.makeCurrent();
    const DrawingBufferProgram& program = m_owner.drawingBufferProgram();
    m_vertexBuffer = cachedGenBuffer();
    cachedBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    const std::array<GLfloat, 16> quad = quadVertices(0, m_flipY);
    cachedBufferData(GL_ARRAY_BUFFER, sizeof quad, quad.data(), GL_STATIC_DRAW);
    m_quadFlipY = m_flipY;
    cachedClearColor(0, 0, 0, 0);
    cachedEnable(GL_CULL_FACE);
    cachedCullFace(GL_BACK);
    cachedDisable(GL_DEPTH_TEST);
    cachedDisable(GL_SCISSOR_TEST);
    cachedDisable(GL_STENCIL_TEST);
    cachedDisable(GL_BLEND);
    if (program.positionLocation >= 0)
        cachedEnableVertexAttribArray(static_cast<GLuint>(program.positionLocation));
    if (program.coordLocation >= 0)
        cachedEnableVertexAttribArray(static_cast<GLuint>(program.coordLocation));
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_owner.defaultFramebuffer());
}

bool DrawingBuffer::draw(bool firstRowOnTopAllowed)
{
    m_owner.makeCurrent();
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_owner.defaultFramebuffer());
    // GL counts the viewport's rows from the bottom.
    const StagePictureRect picture = stagePictureRect();
    const GLint ox = picture.x;
    const GLint oy = stageViewPixelHeight() - picture.y - picture.height;
    const GLsizei width = picture.width;
    const GLsizei height = picture.height;
    const bool coversFramebuffer = ox == 0 && oy == 0 && width == m_owner.defaultFramebufferWidth()
        && height == m_owner.defaultFramebufferHeight();
    const bool turned = picture.quarterTurns != 0;
    const bool sideways = picture.quarterTurns % 2 != 0;
    const bool stageSized = m_textureWidth > 0 && m_textureWidth == (sideways ? height : width)
        && m_textureHeight == (sideways ? width : height);
    // OPTIMIZATION: a picture of the whole framebuffer's size is copied as
    // it is stored. The screen's storage is BGRA like a canvas's picture
    // where GL allows it, and llvmpipe runs a framebuffer copy between like
    // formats as a plain memory copy, where drawing it shades every pixel
    // (about 3 ms of CPU for 800 x 600). A flipY picture then stands upside
    // down in GL's terms, which the presenter turns upright as it reads the
    // frame; where something draws over the picture afterwards it is drawn
    // instead. The scissor test and the colour mask, which the copy and the
    // draw may treat differently, must be off.
    const bool asStored = coversFramebuffer && stageSized && !turned && (!m_flipY || firstRowOnTopAllowed) && g_framebufferCopyAllowed
        && !m_owner.stateCache().capability(GL_SCISSOR_TEST)
        && m_owner.stateCache().colorMask == std::array<bool, 4> { true, true, true, true };
    // Better still, such a picture's texture can be the framebuffer's colour
    // storage, which then needs no copy at all (see
    // ScreenGLContext::shareColourStorage). Counted as the copy it replaces.
    if (asStored && g_storageShareAllowed && m_texture && m_owner.shareColourStorage(m_texture)) {
        countDrawCall();
        return m_flipY;
    }
    // Nothing may draw into a texture that is the framebuffer's storage.
    m_owner.ownColourStorage();
    if (asStored && !m_copyUnavailable && copyAsStored(width, height)) {
        countDrawCall();
        return m_flipY;
    }
    cachedViewport(ox, oy, width, height);
    cachedActiveTexture(GL_TEXTURE0);
    cachedBindTexture(GL_TEXTURE_2D, m_texture);
    cachedBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    uploadQuad(picture.quarterTurns);
    const DrawingBufferProgram& program = m_owner.drawingBufferProgram();
    cachedUseProgram(program.program);
    if (program.positionLocation >= 0)
        cachedVertexAttribPointer(static_cast<GLuint>(program.positionLocation), 2, GL_FLOAT, GL_FALSE, kVertexStride, nullptr);
    if (program.coordLocation >= 0)
        cachedVertexAttribPointer(static_cast<GLuint>(program.coordLocation), 2, GL_FLOAT, GL_FALSE, kVertexStride, kCoordOffset);
    // The quad replaces what it covers: no blending, and nothing tested.
    cachedDisable(GL_BLEND);
    cachedDisable(GL_DEPTH_TEST);
    cachedDisable(GL_STENCIL_TEST);
    // OPTIMIZATION: the quad then writes every pixel of the viewport, so
    // where the viewport is the whole framebuffer a clear before it changes
    // no pixel, while llvmpipe would still clear every tile first (a fifth of
    // the CPU of a one-sprite 2D frame). Letterboxed stages clear the bars
    // beside the viewport.
    if (!coversFramebuffer)
        cachedClear(GL_COLOR_BUFFER_BIT);
    // OPTIMIZATION: a picture of the viewport's own size puts each pixel
    // centre on a texel centre, where the linear filter takes the texel
    // whole; nearest sampling gives the same pixels for much less of a
    // software rasteriser's time. Such a picture's texture (a canvas's) is
    // filtered linearly otherwise, as it is given back afterwards.
    const bool nearest = stageSized;
    if (nearest) {
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    cachedDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (nearest) {
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    return false;
}

void DrawingBuffer::uploadQuad(int32_t quarterTurns)
{
    if (quarterTurns == m_quadTurns && m_flipY == m_quadFlipY)
        return;
    const std::array<GLfloat, 16> quad = quadVertices(quarterTurns, m_flipY);
    cachedBufferData(GL_ARRAY_BUFFER, sizeof quad, quad.data(), GL_STATIC_DRAW);
    m_quadTurns = quarterTurns;
    m_quadFlipY = m_flipY;
}

bool DrawingBuffer::copyAsStored(GLsizei width, GLsizei height)
{
    gl::GLContextEGL* context = m_owner.eaglContext();
    if (!m_texture || !context)
        return false;
    if (!m_readFramebuffer)
        m_readFramebuffer = cachedGenFramebuffer();
    // Attached anew each time: a texture deleted and its name given to a
    // new one would otherwise still be read through the old attachment.
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_readFramebuffer);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    const bool readable = cachedCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    const bool copied = readable && context->blitFramebuffer(m_readFramebuffer, m_owner.defaultFramebuffer(), width, height);
    if (readable && !copied)
        m_copyUnavailable = true;
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_owner.defaultFramebuffer());
    return copied;
}

std::unique_ptr<DrawingBufferProgram> DrawingBuffer::createProgram()
{
    auto record = std::make_unique<DrawingBufferProgram>();
    record->vertexShader = createShader(GL_VERTEX_SHADER, kDrawingBufferVertexSource);
    if (!record->vertexShader) {
        logMessage(kLogError, "DrawingBuffer create GL_VERTEX_SHADER failed");
        return record;
    }
    record->fragmentShader = createShader(GL_FRAGMENT_SHADER, kFragmentSource);
    if (!record->fragmentShader) {
        logMessage(kLogError, "DrawingBuffer create GL_FRAGMENT_SHADER failed");
        return record;
    }
    record->program = cachedCreateProgram();
    if (!record->program) {
        logMessage(kLogError, "DrawingBuffer create program failed");
        return record;
    }
    cachedAttachShader(record->program, record->vertexShader);
    cachedAttachShader(record->program, record->fragmentShader);
    cachedLinkProgram(record->program);
    GLint linked = GL_FALSE;
    cachedGetProgramiv(record->program, GL_LINK_STATUS, &linked);
    if (!linked) {
        logMessage(kLogError, "DrawingBuffer linkProgram failed");
        return record;
    }
    record->positionLocation = cachedGetAttribLocation(record->program, "a_position");
    record->coordLocation = cachedGetAttribLocation(record->program, "a_coord");
    return record;
}

GLuint DrawingBuffer::createShader(GLenum type, const char* source)
{
    const GLuint shader = cachedCreateShader(type);
    if (!shader)
        return 0;
    cachedShaderSource(shader, 1, &source);
    cachedCompileShader(shader);
    GLint compiled = GL_FALSE;
    cachedGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return shader;
    char log[201] = {};
    cachedGetShaderInfoLog(shader, 200, nullptr, log);
    logMessage(kLogWarning, "DrawingBuffer::createShader fail: %s", log);
    cachedDeleteShader(shader);
    return 0;
}

} // namespace ostrel
