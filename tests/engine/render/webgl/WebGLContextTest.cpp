// The context's GL context, size, presentation, rectangles and object
// lifetimes.

#include "WebGLTestSupport.h"

#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/DrawingBuffer.h"

namespace ostrel::test {
namespace {

const Rgba kRed { 255, 0, 0, 255 };

class WebGLContextTest : public WebGLFixture {
protected:
    // A context for an offscreen canvas of the size; it gets its GL context
    // at its first call.
    WebGLRenderingContext& makeCanvasContext(int32_t width, int32_t height)
    {
        m_canvases.push_back(ObjectRef<HTMLCanvasElement>::adopt(new HTMLCanvasElement(nullptr, nullptr)));
        HTMLCanvasElement& canvas = *m_canvases.back();
        canvas.setWidth(width);
        canvas.setHeight(height);
        ObjectRef<RenderingContext> made = canvas.getContext(1, 7);
        m_contexts.push_back(ObjectRef<WebGLRenderingContext>(static_cast<WebGLRenderingContext*>(made.get())));
        return *m_contexts.back();
    }

    void SetUp() override
    {
        WebGLFixture::SetUp();
        WebGLRenderingContext::installContextMaker();
    }

    void TearDown() override
    {
        m_contexts.clear();
        m_canvases.clear();
        HTMLCanvasElement::setContextMaker(RenderingContextKind::kWebGL, nullptr);
        WebGLFixture::TearDown();
    }

    std::vector<ObjectRef<HTMLCanvasElement>> m_canvases;
};

// Every canvas draws in a child context of its own size; the first one to
// draw while the screen is free is what the screen shows, through its
// picture.
TEST_F(WebGLContextTest, TheFirstCanvasShowsOnTheScreenThroughItsPictureAndLaterOnesDoNot)
{
    WebGLRenderingContext& first = makeCanvasContext(16, 16);
    EXPECT_EQ(first.glContext(), nullptr);
    first.clearColor(1, 0, 0, 1);
    ASSERT_NE(first.glContext(), nullptr);
    EXPECT_EQ(first.glContext()->parent(), m_screen.get());
    EXPECT_EQ(m_screen->owner(), &first);
    ASSERT_NE(first.colorTexture(), nullptr);

    WebGLRenderingContext& second = makeCanvasContext(8, 4);
    second.clearColor(0, 1, 0, 1);
    ASSERT_NE(second.glContext(), nullptr);
    EXPECT_EQ(second.glContext()->parent(), m_screen.get());
    ASSERT_NE(second.colorTexture(), nullptr);
    EXPECT_EQ(m_imageCache->textures().back(), second.colorTexture());
    EXPECT_EQ(m_screen->owner(), &first);

    // Nothing is handed over before the first drawing.
    first.handOverPicture();
    EXPECT_EQ(m_screen->drawingBuffer(), nullptr);
    first.clear(GL_COLOR_BUFFER_BIT);
    first.handOverPicture();
    ASSERT_NE(m_screen->drawingBuffer(), nullptr);
    EXPECT_EQ(m_screen->drawingBuffer()->texture(), first.colorTexture()->name());
    m_screen->present();
    const Rgba pixel = framePixel(swapAndRead(), kWidth / 2, kHeight / 2);
    EXPECT_TRUE(near(pixel, kRed)) << text(pixel);
}

TEST_F(WebGLContextTest, InTheMiniGameModeEveryCanvasGetsAChildContext)
{
    m_mode = 1;
    WebGLRenderingContext& gl = makeCanvasContext(16, 16);
    gl.clearColor(1, 0, 0, 1);
    ASSERT_NE(gl.glContext(), nullptr);
    EXPECT_NE(gl.glContext(), m_screen.get());
    EXPECT_EQ(m_screen->owner(), nullptr);
}

TEST_F(WebGLContextTest, ResizeClampsToTheTextureLimitOnlyWithAGLContext)
{
    WebGLRenderingContext& gl = makeCanvasContext(16, 16);
    foundation::SystemLogCapture log;
    gl.resize(90000, 100);
    EXPECT_EQ(gl.width(), 90000);
    EXPECT_TRUE(log.lines().empty());

    m_mode = 1;
    gl.clearColor(0, 0, 0, 0);
    const int32_t limit = gl.maxTextureSize();
    ASSERT_GT(limit, 0);
    gl.resize(limit + 1, 100);
    EXPECT_EQ(gl.width(), limit);
    EXPECT_EQ(gl.height(), 100);
    const std::string warning = "CanvasResize(" + std::to_string(limit + 1) + ", 100) exceeds the limitted size("
        + std::to_string(limit) + ") of this device.";
    EXPECT_TRUE(log.contains(warning)) << warning;
    // The colour texture got the new storage; the page's own binding on the
    // active unit stays, so its next upload cannot land in the drawing buffer.
    ObjectRef<WebGLTexture> own = gl.createTexture();
    gl.bindTexture(GL_TEXTURE_2D, own.get());
    gl.resize(64, 32);
    EXPECT_EQ(GLStateCache::boundTexture(gl.glContext()->stateCache().activeUnit, GL_TEXTURE_2D), own->name());
    EXPECT_EQ(gl.getParameter(GL_TEXTURE_BINDING_2D).object, static_cast<ScriptObject*>(own.get()));
}

TEST_F(WebGLContextTest, AChildThatTookTheScreenPresentsEveryFrameItDraws)
{
    m_mode = 1;
    WebGLRenderingContext& gl = makeCanvasContext(kWidth, kHeight);
    gl.clearColor(0, 0, 0, 0);
    ASSERT_NE(gl.colorTexture(), nullptr);
    gl.drawToDrawingBuffer();
    EXPECT_EQ(m_screen->owner(), &gl);
    EXPECT_TRUE(m_screen->newFrame());
    m_screen->present();
    m_screen->setNewFrame(false);

    // A later frame: clearing the child's default framebuffer is a new
    // picture for the screen, else the screen would keep the hand-over frame.
    gl.clearColor(1, 0, 0, 1);
    gl.clear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(m_screen->newFrame());
    m_screen->present();
    const Rgba pixel = framePixel(swapAndRead(), kWidth / 2, kHeight / 2);
    EXPECT_TRUE(near(pixel, kRed)) << text(pixel);

    // Handing over again changes nothing.
    m_screen->setNewFrame(false);
    gl.drawToDrawingBuffer();
    EXPECT_FALSE(m_screen->newFrame());
}

TEST_F(WebGLContextTest, TheScreenOwnerTakesTheScreenBackWithoutAHandOver)
{
    WebGLRenderingContext& onScreen = makeScreenContext();
    onScreen.clearColor(0, 0, 0, 1);
    ASSERT_EQ(onScreen.glContext(), m_screen.get());
    WebGLRenderingContext& child = makeCanvasContext(kWidth, kHeight);
    child.drawToDrawingBuffer();
    ASSERT_EQ(m_screen->owner(), &child);
    ASSERT_NE(m_screen->drawingBuffer(), nullptr);

    onScreen.drawToDrawingBuffer();
    EXPECT_EQ(m_screen->owner(), &onScreen);
    // The child's picture no longer covers what is drawn on the screen.
    EXPECT_EQ(m_screen->drawingBuffer(), nullptr);
}

TEST_F(WebGLContextTest, ScreenRectanglesMapToViewPixelsAndOwnFramebuffersDoNot)
{
    setStage(2, 10, 20);
    WebGLRenderingContext& gl = makeScreenContext();
    gl.viewport(0, 0, 100, 100);
    auto viewport = [&gl] { return gl.getParameter(GL_VIEWPORT).elements; };
    EXPECT_EQ(viewport(), (std::vector<double> { 10, 20, 200, 200 }));

    ObjectRef<WebGLFramebuffer> framebuffer = gl.createFramebuffer();
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer.get());
    EXPECT_EQ(viewport(), (std::vector<double> { 0, 0, 100, 100 }));
    gl.bindFramebuffer(GL_FRAMEBUFFER, nullptr);
    EXPECT_EQ(viewport(), (std::vector<double> { 10, 20, 200, 200 }));
    gl.deleteFramebuffer(framebuffer.get());
    EXPECT_EQ(framebuffer->name(), 0u);
}

// The screen's colour storage is BGRA where GL allows it; a game on the
// screen still reads RGBA, as WebGL offers, and gets its exact colours.
TEST_F(WebGLContextTest, TheScreenOffersRGBAReadsOfItsExactColours)
{
    WebGLRenderingContext& gl = makeScreenContext();
    gl.clearColor(0.2f, 0.4f, 0.6f, 0.8f);
    gl.clear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(gl.getParameter(GL_IMPLEMENTATION_COLOR_READ_FORMAT).number, GL_RGBA);
    EXPECT_EQ(gl.getParameter(GL_IMPLEMENTATION_COLOR_READ_TYPE).number, GL_UNSIGNED_BYTE);
    uint8_t pixel[4] = {};
    gl.readPixelsChecked(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel, sizeof pixel, 1);
    EXPECT_EQ((Rgba { pixel[0], pixel[1], pixel[2], pixel[3] }), (Rgba { 51, 102, 153, 204 }));
    EXPECT_EQ(gl.getError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(WebGLContextTest, ATextureOnTwoUnitsLosesBothReferencesOnDelete)
{
    WebGLRenderingContext& gl = makeScreenContext();
    ObjectRef<WebGLTexture> texture = gl.createTexture();
    const int32_t alone = texture->refCount();
    gl.activeTexture(GL_TEXTURE0);
    gl.bindTexture(GL_TEXTURE_2D, texture.get());
    gl.activeTexture(GL_TEXTURE3);
    gl.bindTexture(GL_TEXTURE_2D, texture.get());
    gl.bindTexture(GL_TEXTURE_CUBE_MAP, nullptr);
    EXPECT_GT(texture->refCount(), alone + 1);

    gl.deleteTexture(texture.get());
    EXPECT_EQ(texture->refCount(), alone);
    EXPECT_EQ(texture->name(), 0u);
    EXPECT_EQ(texture->imageCache(), nullptr);
    EXPECT_EQ(gl.getParameter(GL_TEXTURE_BINDING_2D).kind, WebGLParameter::Kind::kNull);
}

TEST_F(WebGLContextTest, DeletingBoundObjectsDropsTheBindings)
{
    WebGLRenderingContext& gl = makeScreenContext();
    ObjectRef<WebGLBuffer> buffer = gl.createBuffer();
    gl.bindBuffer(GL_ARRAY_BUFFER, buffer.get());
    // Binding none keeps the buffer bound.
    gl.bindBuffer(GL_ARRAY_BUFFER, nullptr);
    EXPECT_EQ(gl.getParameter(GL_ARRAY_BUFFER_BINDING).object, buffer.get());
    gl.deleteBuffer(buffer.get());
    EXPECT_EQ(gl.getParameter(GL_ARRAY_BUFFER_BINDING).kind, WebGLParameter::Kind::kNull);
    EXPECT_EQ(buffer->name(), 0u);
    EXPECT_EQ(buffer->refCount(), 1);
}

} // namespace
} // namespace ostrel::test
