/*
 * Draws a fading logo as one textured quad on the screen's default framebuffer and then puts back
 * the GL state it touched. draw() advances the clock, copies the recorded state into a NotedState,
 * builds the GL objects if there is no texture yet, draws, and restores from the copy. State
 * changes go through the cached wrappers, so the cache follows them and can be compared with the
 * copy afterwards. m_elapsed selects the phase and m_alpha carries the fade-out; startFadeOut()
 * and onResume() only set these fields, and the next draw() acts on them.
 */
#include "engine/render/gl/OstrelSplash.h"

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StageMetrics.h"
#include "engine/render/gl/DrawingBuffer.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "os/foundation/Bundle.h"
#include "os/gl/PngCodec.h"

#include <array>
#include <optional>

namespace ostrel {
namespace {

// Linked with kDrawingBufferVertexSource, which must therefore supply v_coord under this name and
// type. The sampler uniform is never set here, so it keeps its initial value 0 and reads texture
// unit 0.
const char* const kSplashFragmentSource = "precision mediump float; varying vec2 v_coord; uniform sampler2D texture; uniform float u_alpha; void main() { gl_FragColor = texture2D(texture, v_coord) * u_alpha; }";

constexpr int32_t kShowAtStart = 1;
constexpr int32_t kShowAfterResume = 2;
constexpr float kFadeInSeconds = 1.0f;
// Counted from the start of the logo, not from the end of the fade-in: full alpha lasts from 1 s
// to 2 s.
constexpr float kFullSeconds = 2.0f;
// Each vertex is four floats, x, y, u and v, which makes 16 bytes; the texture coordinates start 8
// bytes in.
constexpr GLsizei kSplashVertexStride = 4 * sizeof(GLfloat);
const void* const kSplashCoordOffset = reinterpret_cast<const void*>(2 * sizeof(GLfloat));

// What the splash changes and puts back, read from the cache before drawing.
struct NotedState {
    GLuint arrayBuffer = 0;
    GLuint framebuffer = 0;
    GLuint unit0Texture = 0;
    GLuint program = 0;
    GLint activeUnit = 0;
    GLRect viewport;
    std::array<GLfloat, 4> clearColor {};
    bool blend = false;
    bool stencilTest = false;
    bool depthTest = false;
    std::array<VertexAttribRecord, 2> attribs {};
    // -1 marks a location that is not known, and restoreAttrib() then leaves the attribute alone.
    std::array<GLint, 2> locations { -1, -1 };
};

void setCapability(GLenum cap, bool enabled)
{
    if (enabled)
        cachedEnable(cap);
    else
        cachedDisable(cap);
}

// An enabled record needs only its pointer back: drawQuad() leaves the array enabled, and if it
// did not run the array was never changed.
void restoreAttrib(GLint location, const VertexAttribRecord& record)
{
    if (location < 0)
        return;
    const GLuint index = static_cast<GLuint>(location);
    if (!record.enabled) {
        cachedDisableVertexAttribArray(index);
        return;
    }
    cachedVertexAttribPointer(index, record.size, record.type, record.normalized ? GL_TRUE : GL_FALSE, record.stride,
        reinterpret_cast<const void*>(static_cast<uintptr_t>(record.offset)));
}

// Must run before the first cached call of the splash. The cache is live and changes with each
// wrapper call, so the values are copied.
NotedState noteState(const GLStateCache& cache)
{
    NotedState noted;
    noted.arrayBuffer = cache.arrayBuffer;
    noted.framebuffer = cache.framebuffer;
    // Slot 0 is GL_TEXTURE_2D, the only target the splash binds, and it binds it on unit 0 only.
    noted.unit0Texture = cache.unit(0).names[0];
    noted.program = cache.program;
    noted.activeUnit = cache.activeUnit;
    noted.viewport = cache.viewport;
    noted.clearColor = cache.clearColor;
    noted.blend = cache.capability(GL_BLEND);
    noted.stencilTest = cache.capability(GL_STENCIL_TEST);
    noted.depthTest = cache.capability(GL_DEPTH_TEST);
    return noted;
}

// The attribute records of the splash's two locations, once they are known.
void noteAttribs(const GLStateCache& cache, NotedState& noted, GLint position, GLint coord)
{
    noted.locations = { position, coord };
    for (size_t i = 0; i < 2; ++i) {
        const GLint location = noted.locations[i];
        // A location beyond the recorded attributes keeps the default record, which is disabled,
        // so restoring it disables the array.
        if (location >= 0 && static_cast<size_t>(location) < cache.vertexAttribs.size())
            noted.attribs[i] = cache.vertexAttribs[static_cast<size_t>(location)];
    }
}

// Expects unit 0 to be active still, as draw() left it. The cache argument shows the state after
// drawing and noted the state before it.
void restoreState(const GLStateCache& cache, const NotedState& noted, bool fullScreen)
{
    cachedUseProgram(noted.program);
    cachedBindBuffer(GL_ARRAY_BUFFER, noted.arrayBuffer);
    for (size_t i = 0; i < 2; ++i)
        restoreAttrib(noted.locations[i], noted.attribs[i]);
    cachedBindFramebuffer(GL_FRAMEBUFFER, noted.framebuffer);
    // An unrecorded viewport has size -1 and cannot be put back, so the splash's own viewport
    // stays in that case.
    if (noted.viewport.width >= 1 && noted.viewport.height >= 1)
        cachedViewport(noted.viewport.x, noted.viewport.y, noted.viewport.width, noted.viewport.height);
    // Has to come before the noted unit is made active again, or the texture would be bound on
    // that unit instead of unit 0.
    cachedBindTexture(GL_TEXTURE_2D, noted.unit0Texture);
    // draw() changes the clear colour only in full-screen mode.
    if (fullScreen)
        cachedClearColor(noted.clearColor[0], noted.clearColor[1], noted.clearColor[2], noted.clearColor[3]);
    if (noted.activeUnit != 0)
        cachedActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(noted.activeUnit));
    // Comparing the live flag with the noted one limits the calls to capabilities the splash
    // really switched.
    if (cache.capability(GL_BLEND) != noted.blend)
        setCapability(GL_BLEND, noted.blend);
    if (cache.capability(GL_STENCIL_TEST) != noted.stencilTest)
        setCapability(GL_STENCIL_TEST, noted.stencilTest);
    if (cache.capability(GL_DEPTH_TEST) != noted.depthTest)
        setCapability(GL_DEPTH_TEST, noted.depthTest);
}

} // namespace

OstrelSplash::OstrelSplash()
    : m_options(getOptionInt("ostrel.logo", 0))
{
    // Without this bit m_elapsed keeps its initial -1, and showing() stays false until onResume()
    // sets a time.
    if (m_options & kShowAtStart)
        m_elapsed = 0;
}

OstrelSplash::~OstrelSplash()
{
    releaseGLObjects();
}

// The alpha starts to fall only once m_elapsed has reached 2 s. Called at 0.5 s, the logo still
// finishes its fade-in and full phase and is gone at about 3 s; called later than 2 s, it fades
// over the following second.
void OstrelSplash::startFadeOut()
{
    m_alpha = 1.0f;
    m_fading = true;
}

void OstrelSplash::onPause()
{
    m_reshowPending = true;
}

// Without the resume bit the GL objects are dropped. A logo that is still showing gets them back,
// because the next draw() finds no texture and builds them again.
void OstrelSplash::onResume()
{
    if (!(m_options & kShowAfterResume)) {
        releaseGLObjects();
        return;
    }
    // A resume without a pause before it must not restart the logo.
    if (!m_reshowPending)
        return;
    m_alpha = 1.0f;
    // Any time past kFullSeconds skips the fade-in and full phases, so drawAlpha() uses m_alpha
    // and the next draw() already lowers it.
    m_elapsed = 5.0f;
    m_fullScreen = false;
    m_reshowPending = false;
    // The lower-left corner in normalised device coordinates. The size stays as createGLObjects()
    // computed it.
    m_quadX = -1.0f;
    m_quadY = -1.0f;
}

void OstrelSplash::releaseGLObjects()
{
    if (m_texture)
        cachedDeleteTexture(m_texture);
    if (m_program)
        cachedDeleteProgram(m_program);
    if (m_vertexShader)
        cachedDeleteShader(m_vertexShader);
    if (m_fragmentShader)
        cachedDeleteShader(m_fragmentShader);
    if (m_vertexBuffer)
        cachedDeleteBuffer(m_vertexBuffer);
    // Zeroing the names makes a second call do nothing, and a zero m_texture is what makes draw()
    // build everything again.
    m_texture = m_program = m_vertexShader = m_fragmentShader = m_vertexBuffer = 0;
}

float OstrelSplash::drawAlpha() const
{
    // The elapsed time serves directly as the alpha because the fade-in lasts exactly one second:
    // 0.25 s gives 0.25. Another duration would need a division here.
    if (m_elapsed <= kFadeInSeconds)
        return m_elapsed;
    if (m_elapsed <= kFullSeconds)
        return 1.0f;
    return m_alpha;
}

void OstrelSplash::draw(GLContext& screen, float dt)
{
    if (!showing()) {
        if (!(m_options & kShowAfterResume))
            releaseGLObjects();
        return;
    }
    // Tested before the clock advances, so the frame that crosses 2 s still has full alpha. With a
    // fade pending, m_elapsed 1.99 and dt 0.02, that frame draws at 1.0 and the next at 0.98.
    if (m_elapsed >= kFullSeconds)
        m_alpha -= dt;
    m_elapsed += dt;

    // Comes before the state is noted, so that the wrappers record into the same cache that is
    // read here.
    screen.makeCurrent();
    // The splash draws over the screen's own pixels, never into a canvas
    // that stands in for them.
    screen.ownColourStorage();
    const GLStateCache& cache = screen.stateCache();
    NotedState noted = noteState(cache);
    if (cache.activeUnit != 0)
        cachedActiveTexture(GL_TEXTURE0);

    // m_texture alone tells whether the objects were built. createGLObjects() sets it first, so a
    // failure in a later step is not retried on each frame.
    if (m_texture) {
        cachedBindTexture(GL_TEXTURE_2D, m_texture);
    } else {
        createGLObjects();
        // createGLObjects() centres the rectangle, which would undo the corner position set by
        // onResume().
        if (!m_fullScreen)
            m_quadX = m_quadY = -1.0f;
    }
    // The locations are known only after the build, and the records must be copied before
    // drawQuad() overwrites them.
    noteAttribs(cache, noted, m_positionLocation, m_coordLocation);

    cachedBindFramebuffer(GL_FRAMEBUFFER, screen.defaultFramebuffer());
    cachedViewport(0, 0, stageViewPixelWidth(), stageViewPixelHeight());
    if (m_fullScreen) {
        cachedClearColor(0, 0, 0, 0);
        cachedClear(GL_COLOR_BUFFER_BIT);
    }
    if (!noted.blend)
        cachedEnable(GL_BLEND);
    if (noted.stencilTest)
        cachedDisable(GL_STENCIL_TEST);
    if (noted.depthTest)
        cachedDisable(GL_DEPTH_TEST);
    // A splash whose program could not be built shows nothing (and is not
    // rebuilt); the state is still put back.
    if (m_program && m_positionLocation >= 0 && m_coordLocation >= 0)
        drawQuad();
    restoreState(cache, noted, m_fullScreen);
}

// Relies on draw() for the framebuffer, viewport, blending and active unit 0. The strip runs lower
// left, upper left, lower right, upper right.
void OstrelSplash::drawQuad()
{
    // The image's first row at the top of the rectangle.
    const GLfloat quad[16] = {
        m_quadX, m_quadY, 0, 1,
        m_quadX, m_quadY + m_quadHeight, 0, 0,
        m_quadX + m_quadWidth, m_quadY, 1, 1,
        m_quadX + m_quadWidth, m_quadY + m_quadHeight, 1, 0,
    };
    cachedBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    // Uploaded on each draw because the rectangle can move between frames, as it does after a
    // resume.
    cachedBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    cachedBindTexture(GL_TEXTURE_2D, m_texture);
    cachedUseProgram(m_program);
    const GLuint position = static_cast<GLuint>(m_positionLocation);
    const GLuint coord = static_cast<GLuint>(m_coordLocation);
    cachedEnableVertexAttribArray(position);
    cachedEnableVertexAttribArray(coord);
    // With a buffer bound the last argument is a byte offset, so nullptr means the start of
    // m_vertexBuffer.
    cachedVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, kSplashVertexStride, nullptr);
    cachedVertexAttribPointer(coord, 2, GL_FLOAT, GL_FALSE, kSplashVertexStride, kSplashCoordOffset);
    cachedUniform1f(m_alphaLocation, drawAlpha());
    // Bare call on purpose: the logo is not the game's drawing and must not
    // count in the frame's draw calls.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void OstrelSplash::createGLObjects()
{
    m_texture = cachedGenTexture();
    cachedBindTexture(GL_TEXTURE_2D, m_texture);
    uploadLogo();
    // The default minifying filter needs mipmaps, which are not uploaded. In ES 2, an image whose
    // sides are not powers of two can also be sampled only with clamped edges.
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!createProgram())
        return;
    m_vertexBuffer = cachedGenBuffer();
    m_positionLocation = cachedGetAttribLocation(m_program, "a_position");
    m_coordLocation = cachedGetAttribLocation(m_program, "a_coord");
    m_alphaLocation = cachedGetUniformLocation(m_program, "u_alpha");
    const float viewWidth = static_cast<float>(stageViewPixelWidth());
    const float viewHeight = static_cast<float>(stageViewPixelHeight());
    if (viewWidth <= 0 || viewHeight <= 0 || m_imageWidth <= 0 || m_imageHeight <= 0)
        return; // no view or no image yet: an empty rectangle
    // Makes the logo 30% of the view's shorter side in width, since normalised coordinates span 2.
    // For a 1000x500 view and a 200x100 image the width is 0.6 * 500 / 1000 = 0.3, or 150 pixels,
    // and the height is 0.3 * 0.5 * 2 = 0.3, or 75 pixels, which keeps the 2:1 shape.
    m_quadWidth = viewWidth >= viewHeight ? 0.6f * viewHeight / viewWidth : 0.6f;
    m_quadHeight = m_quadWidth * (static_cast<float>(m_imageHeight) / static_cast<float>(m_imageWidth)) * (viewWidth / viewHeight);
    m_quadX = -m_quadWidth / 2;
    m_quadY = -m_quadHeight / 2;
}

void OstrelSplash::uploadLogo()
{
    // An image that is missing or does not decode gives a texture without
    // data.
    std::optional<gl::RgbaImage> image;
    if (auto path = foundation::Bundle::mainBundle().pathForResource("OstrelLogo", "png"))
        image = gl::readPngFile(*path);
    if (!image)
        return;
    // createGLObjects() reads these sizes for the rectangle, so the upload has to come before the
    // layout.
    m_imageWidth = image->width;
    m_imageHeight = image->height;
    cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_imageWidth, m_imageHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels.data());
}

// Each object is stored in its member as soon as it exists, so after a failure releaseGLObjects()
// can still delete those already made. A failed link leaves m_program non-zero, which is why
// draw() tests the locations too.
bool OstrelSplash::createProgram()
{
    m_vertexShader = createShader(GL_VERTEX_SHADER, kDrawingBufferVertexSource);
    if (!m_vertexShader) {
        logMessage(kLogError, "OstrelSplash create GL_VERTEX_SHADER failed");
        return false;
    }
    m_fragmentShader = createShader(GL_FRAGMENT_SHADER, kSplashFragmentSource);
    if (!m_fragmentShader) {
        logMessage(kLogError, "OstrelSplash create GL_FRAGMENT_SHADER failed");
        return false;
    }
    m_program = cachedCreateProgram();
    if (!m_program) {
        logMessage(kLogError, "OstrelSplash create program failed");
        return false;
    }
    cachedAttachShader(m_program, m_vertexShader);
    cachedAttachShader(m_program, m_fragmentShader);
    cachedLinkProgram(m_program);
    // Starts as false so that a query that writes nothing counts as a failed link.
    GLint linked = GL_FALSE;
    cachedGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (!linked) {
        logMessage(kLogError, "OstrelSplash linkProgram failed");
        return false;
    }
    return true;
}

GLuint OstrelSplash::createShader(GLenum type, const char* source)
{
    return DrawingBuffer::createShader(type, source);
}

} // namespace ostrel
