#include "engine/render/gl/RenderTestSupport.h"

#include "engine/render/gl/GLCallSpy.h"

#include "engine/render/canvas/Shared2dContext.h"
#include "engine/render/gl/DrawingBuffer.h"
#include "engine/render/gl/FramebufferRestoreScope.h"
#include "os/gl/DisplayEGL.h"
#include "os/gl/PngCodec.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {
namespace {

const Rgba kRed { 255, 0, 0, 255 };
const Rgba kGreen { 0, 255, 0, 255 };
const Rgba kClear { 0, 0, 0, 0 };

using PresentTest = ScreenFixture;

TEST_F(PresentTest, ClearedScreenReachesTheSink)
{
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_screen->defaultFramebuffer());
    cachedClearColor(0.0f, 0.5f, 1.0f, 1.0f);
    cachedClear(GL_COLOR_BUFFER_BIT);
    const gl::RgbaImage& frame = swapAndRead();
    ASSERT_EQ(m_sink.frameCount(), 1u);
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    EXPECT_TRUE(near(framePixel(frame, 0, 0), Rgba { 0, 128, 255, 255 })) << text(framePixel(frame, 0, 0));
    EXPECT_TRUE(near(framePixel(frame, kWidth - 1, kHeight - 1), Rgba { 0, 128, 255, 255 }));
    EXPECT_EQ(cachedGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The snapshot file holds the same picture.
    const std::string path = ::testing::TempDir() + "ostrel-screen-" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(m_sink.writeLastFrame(path));
    auto snapshot = gl::readPngFile(path);
    std::remove(path.c_str());
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->pixels, frame.pixels);
}

// The first row of a handed-over texture shows at the top with flipY (a 2D
// canvas's picture), at the bottom without (a WebGL canvas's), whichever
// orientation the pictures before it had: a screen canvas replaced by one of
// the other kind, and that one by the first kind again, each stands
// upright. Pictures of unknown size are drawn; pictures of the screen's size
// are copied or shared as stored, which leaves a flipY picture's first row
// in GL's first row for the presenter to turn.
TEST_F(PresentTest, AHandedOverTextureShowsInItsOwnOrientationWhateverCameBefore)
{
    std::vector<uint8_t> texels;
    for (int y = 0; y < kHeight; ++y) {
        const Rgba& colour = y < kHeight / 2 ? kRed : kGreen;
        for (int x = 0; x < kWidth; ++x)
            texels.insert(texels.end(), colour.begin(), colour.end());
    }
    struct Row {
        const char* what;
        bool sized;
        std::vector<bool> flips;
    };
    const Row rows[] = {
        { "2D, WebGL, 2D", false, { true, false, true } },
        { "WebGL, 2D, WebGL", false, { false, true, false } },
        { "2D, WebGL, 2D at the screen's size", true, { true, false, true } },
        { "WebGL, 2D, WebGL at the screen's size", true, { false, true, false } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_screen.reset();
        m_screen = ScreenGLContext::create();
        ASSERT_TRUE(m_screen && m_screen->setDrawable(gl::Drawable { kWidth, kHeight, &m_sink }));
        m_screen->setOwner(m_owner.pointer());
        const GLuint texture = row.sized ? makeTexture(kWidth, kHeight, texels.data(), GL_LINEAR, GL_BGRA_EXT)
                                         : makeTwoRowTexture(kRed, kGreen);
        for (size_t i = 0; i < row.flips.size(); ++i) {
            const bool flipY = row.flips[i];
            SCOPED_TRACE("hand-over " + std::to_string(i + 1) + (flipY ? " flipY" : " no flipY"));
            m_screen->setDrawingBufferTexture(texture, flipY, row.sized ? kWidth : 0, row.sized ? kHeight : 0);
            EXPECT_EQ(m_screen->drawingBuffer()->flipY(), flipY);
            m_screen->present();
            const gl::RgbaImage& frame = swapAndRead();
            const Rgba& top = flipY ? kRed : kGreen;
            const Rgba& bottom = flipY ? kGreen : kRed;
            EXPECT_EQ(framePixel(frame, kWidth / 2, 2), top) << text(framePixel(frame, kWidth / 2, 2));
            EXPECT_EQ(framePixel(frame, kWidth / 2, kHeight - 3), bottom) << text(framePixel(frame, kWidth / 2, kHeight - 3));
        }
        cachedDeleteTexture(texture);
    }
}

TEST_F(PresentTest, PictureFillsTheStageAreaBetweenEqualMargins)
{
    // A style box offset by 8 x 4 view pixels (the view is 1:1 with points).
    setStyleLeft(8);
    setStyleTop(4);
    const GLuint texture = makeTwoRowTexture(kRed, kRed);
    m_screen->setOwner(m_owner.pointer());
    m_screen->setDrawingBufferTexture(texture, true);
    m_screen->present();
    const gl::RgbaImage& frame = swapAndRead();
    EXPECT_EQ(framePixel(frame, 7, kHeight / 2), kClear) << "left margin";
    EXPECT_EQ(framePixel(frame, 8, kHeight / 2), kRed);
    EXPECT_EQ(framePixel(frame, kWidth - 9, kHeight / 2), kRed);
    EXPECT_EQ(framePixel(frame, kWidth - 8, kHeight / 2), kClear) << "right margin";
    EXPECT_EQ(framePixel(frame, kWidth / 2, 3), kClear) << "top margin";
    EXPECT_EQ(framePixel(frame, kWidth / 2, 4), kRed);
    const GLRect& viewport = m_screen->stateCache().viewport;
    EXPECT_EQ(viewport.x, 8);
    EXPECT_EQ(viewport.y, 4);
    EXPECT_EQ(viewport.width, kWidth - 16);
    EXPECT_EQ(viewport.height, kHeight - 8);
}

// A picture of the stage area's own size (a canvas's, filtered linearly)
// reaches the screen texel for texel, whichever way: drawn with its size
// unknown, drawn with nearest sampling, copied as it is stored (from storage
// like the screen's, a 2D canvas's BGRA, or converted on the way), or with
// its texture as the screen's storage; the last two leave its first row in
// GL's first row for the presenter to turn. Its texture keeps linear
// filtering. A letterboxed stage after it still clears its bars, where the
// full picture had drawn.
TEST_F(PresentTest, AStageSizedPictureIsCopiedTexelForTexelAndBarsAreStillCleared)
{
    std::vector<uint8_t> texels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            texels.insert(texels.end(), { static_cast<uint8_t>(4 * x), static_cast<uint8_t>(5 * y), static_cast<uint8_t>((x * 7) ^ (y * 3)),
                                            static_cast<uint8_t>(x % 3 == 0 ? 128 : 255) });
        }
    }
    struct Row {
        const char* what;
        GLenum storage;
        bool sized;
        bool copyAllowed;
        bool shareAllowed;
        bool firstRowOnTop; // the picture was copied as stored
        bool shared; // the texture is the screen's storage
    };
    const Row rows[] = {
        { "size unknown", GL_RGBA, false, true, true, false, false },
        { "sized, other storage", GL_RGBA, true, true, true, true, true },
        { "sized, canvas storage", GL_BGRA_EXT, true, true, true, true, true },
        { "sized, canvas storage, sharing off", GL_BGRA_EXT, true, true, false, true, false },
        { "sized, canvas storage, copy off", GL_BGRA_EXT, true, false, true, false, false },
        { "size unknown, canvas storage", GL_BGRA_EXT, false, true, true, false, false },
    };
    m_screen->setOwner(m_owner.pointer());
    std::vector<uint8_t> first;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const GLuint texture = makeTexture(kWidth, kHeight, texels.data(), GL_LINEAR, row.storage);
        DrawingBuffer::setFramebufferCopyAllowed(row.copyAllowed);
        DrawingBuffer::setStorageShareAllowed(row.shareAllowed);
        m_screen->setDrawingBufferTexture(texture, true, row.sized ? kWidth : 0, row.sized ? kHeight : 0);
        m_screen->present();
        DrawingBuffer::setFramebufferCopyAllowed(true);
        DrawingBuffer::setStorageShareAllowed(true);
        EXPECT_EQ(m_screen->firstRowOnTop(), row.firstRowOnTop);
        EXPECT_EQ(m_screen->sharesColourStorage(), row.shared);
        EXPECT_EQ(lastFrameDrawCalls(), 1u);
        const std::vector<uint8_t> frame = swapAndRead().pixels;
        // The texture's first row shows at the top.
        for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { 13, 7 }, std::pair { kWidth - 1, kHeight - 1 } }) {
            const uint8_t* texel = texels.data() + (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
            EXPECT_EQ(framePixel(m_sink.lastFrame(), x, y), (Rgba { texel[0], texel[1], texel[2], texel[3] })) << x << "," << y;
        }
        if (first.empty())
            first = frame;
        EXPECT_TRUE(frame == first) << "the copies differ";
        GLint filter = 0;
        cachedBindTexture(GL_TEXTURE_2D, texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        EXPECT_EQ(filter, GL_LINEAR);
        cachedDeleteTexture(texture);
    }

    const GLuint texture = makeTexture(kWidth, kHeight, texels.data(), GL_LINEAR, GL_BGRA_EXT);
    setStyleLeft(8);
    setStyleTop(4);
    m_screen->setDrawingBufferTexture(texture, true, kWidth, kHeight);
    m_screen->present();
    EXPECT_FALSE(m_screen->firstRowOnTop());
    const gl::RgbaImage& boxed = swapAndRead();
    EXPECT_EQ(framePixel(boxed, 7, kHeight / 2), kClear) << "left margin";
    EXPECT_EQ(framePixel(boxed, kWidth / 2, 3), kClear) << "top margin";
    EXPECT_NE(framePixel(boxed, kWidth / 2, kHeight / 2), kClear);
    cachedDeleteTexture(texture);
}

// Where something draws over the picture after the present (the splash), a
// picture left with its first row on top is drawn again the GL way up, even
// without a new frame, so what draws over it lands where it means to.
TEST_F(PresentTest, APictureLeftFirstRowOnTopStandsUprightBeforeAnythingDrawsOverIt)
{
    std::vector<uint8_t> texels;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            texels.insert(texels.end(), { static_cast<uint8_t>(y < kHeight / 2 ? 255 : 0), 0, static_cast<uint8_t>(y < kHeight / 2 ? 0 : 255), 255 });
    }
    const GLuint texture = makeTexture(kWidth, kHeight, texels.data(), GL_LINEAR, GL_BGRA_EXT);
    m_screen->setOwner(m_owner.pointer());
    m_screen->setDrawingBufferTexture(texture, true, kWidth, kHeight);
    m_screen->present();
    ASSERT_TRUE(m_screen->firstRowOnTop());
    ASSERT_TRUE(m_screen->sharesColourStorage());
    const std::vector<uint8_t> shown = swapAndRead().pixels;

    m_screen->setNewFrame(false);
    m_screen->setFirstRowOnTopAllowed(false);
    m_screen->present();
    EXPECT_FALSE(m_screen->firstRowOnTop());
    // A mark in GL's lower left corner, as the splash draws its corner logo.
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_screen->defaultFramebuffer());
    cachedEnable(GL_SCISSOR_TEST);
    cachedScissor(0, 0, 2, 2);
    cachedClearColor(0, 1, 0, 1);
    cachedClear(GL_COLOR_BUFFER_BIT);
    cachedDisable(GL_SCISSOR_TEST);
    const gl::RgbaImage& marked = swapAndRead();
    EXPECT_EQ(framePixel(marked, 0, kHeight - 1), kGreen) << "the mark shows at the bottom";
    EXPECT_EQ(framePixel(marked, 0, 0), kRed) << "the picture's top stays at the top";
    EXPECT_EQ(framePixel(marked, kWidth / 2, kHeight - 3), (Rgba { 0, 0, 255, 255 }));
    EXPECT_TRUE(std::equal(shown.begin(), shown.begin() + kWidth * 4 * (kHeight - 2), marked.pixels.begin()))
        << "the rows above the mark are the first present's";
    // The canvas's picture, which was the screen's storage, got no mark.
    EXPECT_EQ(readTexture(texture, kWidth, kHeight), texels);
    cachedDeleteTexture(texture);
}

// A canvas texture that is the screen's storage: clearing the screen leaves
// the canvas alone, and the screen keeps the last picture when the texture
// goes.
TEST_F(PresentTest, ATextureThatIsTheScreensStorageIsNeverDrawnIntoAndOutlivesNothing)
{
    std::vector<uint8_t> texels;
    for (int i = 0; i < kWidth * kHeight; ++i)
        texels.insert(texels.end(), { static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7, 255 });
    m_screen->setOwner(m_owner.pointer());
    GLuint texture = makeTexture(kWidth, kHeight, texels.data(), GL_LINEAR, GL_BGRA_EXT);
    m_screen->setDrawingBufferTexture(texture, true, kWidth, kHeight);
    m_screen->present();
    ASSERT_TRUE(m_screen->sharesColourStorage());
    m_screen->clearDefaultFramebuffer();
    EXPECT_FALSE(m_screen->sharesColourStorage());
    EXPECT_EQ(framePixel(swapAndRead(), 5, 5), kClear);
    EXPECT_EQ(readTexture(texture, kWidth, kHeight), texels);

    m_screen->setDrawingBufferTexture(texture, true, kWidth, kHeight);
    m_screen->present();
    ASSERT_TRUE(m_screen->sharesColourStorage());
    const std::vector<uint8_t> shown = swapAndRead().pixels;
    cachedDeleteTexture(texture);
    EXPECT_TRUE(swapAndRead().pixels == shown);

    // A picture of another size is drawn into storage of the screen's own.
    texture = makeTwoRowTexture(kGreen, kGreen);
    m_screen->setDrawingBufferTexture(texture, true, 2, 2);
    m_screen->present();
    EXPECT_FALSE(m_screen->sharesColourStorage());
    EXPECT_EQ(framePixel(swapAndRead(), kWidth / 2, kHeight / 2), kGreen);
    cachedDeleteTexture(texture);
}

TEST_F(PresentTest, PresentDrawsAndCountsOnlyWithAnOwnerAndANewFrame)
{
    const GLuint texture = makeTwoRowTexture(kRed, kRed);
    m_screen->setDrawingBufferTexture(texture, true);
    cachedDrawArrays(GL_POINTS, 0, 0);
    cachedDrawElements(GL_POINTS, 0, GL_UNSIGNED_SHORT, nullptr);
    ASSERT_EQ(drawCallCount(), 2u);

    m_screen->present(); // no owner
    EXPECT_EQ(drawCallCount(), 2u);
    EXPECT_EQ(lastFrameDrawCalls(), 0u);
    m_screen->setOwner(m_owner.pointer());
    m_screen->setNewFrame(false);
    m_screen->present(); // nothing new since the frame began
    EXPECT_EQ(drawCallCount(), 2u);
    EXPECT_EQ(lastFrameDrawCalls(), 0u);
    EXPECT_EQ(swapAndRead().pixels.empty() ? kClear : framePixel(m_sink.lastFrame(), 1, 1), kClear);

    m_screen->setNewFrame(true);
    m_screen->present();
    EXPECT_EQ(lastFrameDrawCalls(), 3u) << "two calls of the game and the copy";
    EXPECT_EQ(drawCallCount(), 0u);
    EXPECT_EQ(framePixel(swapAndRead(), 1, 1), kRed);
}

// A texture drawn in the shared 2D context is shown by the screen context:
// both live in one sharegroup, and leaving the child finishes its work.
TEST_F(PresentTest, TextureDrawnInTheShared2dContextShowsOnScreen)
{
    ObjectRef<Shared2dContext> shared = Shared2dContext::create(*m_screen);
    ASSERT_TRUE(shared);
    EXPECT_EQ(GLContext::current(), &shared->context());
    EXPECT_EQ(cachedCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    const GLuint texture = makeTwoRowTexture(kClear, kClear);
    const GLuint framebuffer = cachedGenFramebuffer();
    cachedBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    cachedViewport(0, 0, 2, 2);
    cachedClearColor(0, 1, 0, 1);
    cachedClear(GL_COLOR_BUFFER_BIT);

    m_screen->setOwner(m_owner.pointer());
    m_screen->setDrawingBufferTexture(texture, true);
    m_screen->present();
    EXPECT_EQ(framePixel(swapAndRead(), kWidth / 2, kHeight / 2), kGreen);

    shared->context().makeCurrent();
    cachedDeleteFramebuffer(framebuffer);
    shared.reset();
    EXPECT_EQ(GLContext::current(), m_screen.get()) << "destroying the child makes its parent current";
}

// Once the contexts exist, a frame's work (switching contexts, binding,
// drawing, presenting the picture, restoring the framebuffer and asking the
// cache) never reads GL state back.
TEST_F(PresentTest, FrameWorkNeverAsksGLForStateItSet)
{
    ObjectRef<Shared2dContext> shared = Shared2dContext::create(*m_screen);
    ASSERT_TRUE(shared);
    const GLuint texture = makeTwoRowTexture(kRed, kGreen);
    m_screen->makeCurrent();
    m_screen->setOwner(m_owner.pointer());
    m_screen->setDrawingBufferTexture(texture, true); // builds the copy program
    m_screen->present();

    GLCallSpy spy;
    for (int frame = 0; frame < 3; ++frame) {
        m_screen->makeCurrent();
        {
            FramebufferRestoreScope scope(*m_screen);
        }
        shared->context().makeCurrent();
        cachedBindTexture(GL_TEXTURE_2D, texture);
        EXPECT_EQ(GLStateCache::boundTexture(GL_TEXTURE0, GL_TEXTURE_2D), texture);
        cachedActiveTexture(GL_TEXTURE3);
        cachedEnable(GL_BLEND);
        m_screen->setDrawingBufferTexture(texture, true);
        m_screen->present();
        m_screen->applyViewportAndScissor(false);
        EXPECT_EQ(m_screen->stateCache().framebuffer, m_screen->defaultFramebuffer());
    }
    EXPECT_TRUE(spy.queries().empty()) << spy.describe();
    // Each switch away from the child sets a fence, or finishes where GL has
    // no fences.
    EXPECT_EQ(spy.finishCount(), gl::DisplayEGL::shared()->fenceSync() ? 0 : 3);
    shared->context().makeCurrent();
    cachedActiveTexture(GL_TEXTURE0);
    shared.reset();
    EXPECT_EQ(framePixel(swapAndRead(), 1, 1), kRed);
}

} // namespace
} // namespace ostrel::test
