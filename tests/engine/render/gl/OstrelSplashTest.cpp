/*
 * Runs the start-up splash on a clock that moves only when a test moves it, and checks its fade,
 * size, corner position, GL objects and effect on GL state. A test picks the logo option, builds
 * the splash, advances time with frame() and then looks at the splash's own numbers or at pixels
 * of the swapped frame. Expected colours come from the logo's plate colour scaled by the alpha at
 * that moment. The option has to be set before the splash is built, and the splash has to go
 * before the screen context does.
 */
#include "engine/render/gl/RenderTestSupport.h"

#include "engine/base/RuntimeOptions.h"
#include "engine/render/gl/OstrelSplash.h"
#include "os/foundation/Clock.h"

#include <chrono>
#include <optional>

namespace ostrel::test {
namespace {

using namespace std::chrono_literals;

// The logo's plate colour (see scripts/make-splash-logo.py); the middle of
// the logo shows it.
const Rgba kPlate { 24, 120, 200, 255 };
// Painted over the screen before a frame. Where it is still there afterwards, the splash neither
// drew nor cleared.
const Rgba kRed { 255, 0, 0, 255 };
// The colour of a screen that was cleared with no visible logo on it.
const Rgba kNothing { 0, 0, 0, 0 };

// The colour the plate has on a cleared screen at the given alpha. All four channels are scaled,
// alpha included, and adding 0.5 rounds to the nearest value. At 0.5 the plate { 24, 120, 200, 255
// } becomes { 12, 60, 100, 128 }.
Rgba scaled(const Rgba& colour, float alpha)
{
    Rgba out;
    for (size_t i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(colour[i] * alpha + 0.5f);
    return out;
}

// Adds a manual clock and a splash that is built on demand to the screen fixture. The splash is
// optional so that each test can set its option first and can build a new one later.
class OstrelSplashTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        foundation::setClock(&m_clock);
        // Starting from the clock's own time makes the first frame's step exactly what the test
        // asked for.
        m_last = m_clock.now();
    }

    void TearDown() override
    {
        m_splash.reset(); // its GL objects go while the screen context lives
        foundation::setClock(nullptr);
        clearOptions();
        ScreenFixture::TearDown();
    }

    // A null option leaves the setting absent, which is a different case from "0". Building the
    // new splash destroys the one before it, so the screen's context has to be current here.
    void makeSplash(const char* logoOption)
    {
        if (logoOption)
            setOption("ostrel.logo", logoOption);
        m_splash.emplace();
    }

    // Moves the manual clock on and draws one frame with the time that passed.
    void frame(std::chrono::milliseconds step)
    {
        m_clock.advance(step);
        // The step is measured from the clock and not taken from the argument, so the clock and
        // the seconds passed to draw() agree: 250 ms gives 0.25.
        const auto now = m_clock.now();
        const float dt = std::chrono::duration<float>(now - m_last).count();
        m_last = now;
        m_splash->draw(*m_screen, dt);
    }

    // Fills the screen's own framebuffer, whatever was bound before.
    void fillScreen(float r, float g, float b, float a)
    {
        m_screen->makeCurrent();
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_screen->defaultFramebuffer());
        cachedClearColor(r, g, b, a);
        cachedClear(GL_COLOR_BUFFER_BIT);
    }

    // Each call swaps the buffers again, so it belongs after the frame it is meant to judge.
    Rgba centre() { return framePixel(swapAndRead(), kWidth / 2, kHeight / 2); }

    // Installed by address in SetUp, so it has to stay in place until TearDown uninstalls it.
    foundation::ManualClock m_clock;
    std::chrono::steady_clock::time_point m_last;
    std::optional<OstrelSplash> m_splash;
};

// Only bit 0 counts at start-up: "3" has it and shows the logo, "2" has only bit 1 and does not.
// Without the logo the splash makes no GL objects and leaves the red screen alone.
TEST_F(OstrelSplashTest, LogoOptionBitZeroDecidesTheStartUpLogo)
{
    struct Row {
        const char* option;
        bool shows;
    };
    for (const Row& row : { Row { nullptr, false }, Row { "0", false }, Row { "2", false }, Row { "1", true }, Row { "3", true } }) {
        SCOPED_TRACE(row.option ? row.option : "absent");
        // An option set by the row before would otherwise still be there for a row that leaves it
        // absent.
        clearOptions();
        makeSplash(row.option);
        fillScreen(1, 0, 0, 1);
        EXPECT_EQ(m_splash->showing(), row.shows) << "before the first frame";
        frame(500ms);
        EXPECT_EQ(m_splash->hasGLObjects(), row.shows);
        EXPECT_EQ(centre(), row.shows ? scaled(kPlate, 0.5f) : kRed);
    }
}

// Walks the whole timeline in quarter seconds. Alpha rises with time to 0.5 at 0.5 s, the logo is
// full at 1.5 s, and after startFadeOut it holds until 2 s and falls to 0 at 3 s. At 2.25 s that
// gives 1 - 0.25 = 0.75.
TEST_F(OstrelSplashTest, LogoFadesInHoldsAndFadesOutWhenTheGameRuns)
{
    makeSplash("1");
    frame(250ms);
    frame(250ms);
    EXPECT_FLOAT_EQ(m_splash->drawAlpha(), 0.5f);
    EXPECT_TRUE(near(centre(), scaled(kPlate, 0.5f))) << text(centre());
    for (int i = 0; i < 4; ++i)
        frame(250ms);
    EXPECT_FLOAT_EQ(m_splash->elapsed(), 1.5f);
    EXPECT_EQ(centre(), kPlate);

    m_splash->startFadeOut(); // the game runs at 1.5 s
    frame(250ms);
    frame(250ms);
    EXPECT_FLOAT_EQ(m_splash->elapsed(), 2.0f);
    EXPECT_FLOAT_EQ(m_splash->drawAlpha(), 1.0f) << "fully visible until 2 s";
    frame(250ms);
    EXPECT_FLOAT_EQ(m_splash->drawAlpha(), 0.75f);
    EXPECT_TRUE(near(centre(), scaled(kPlate, 0.75f))) << text(centre());
    frame(250ms);
    frame(250ms);
    frame(250ms);
    EXPECT_FLOAT_EQ(m_splash->elapsed(), 3.0f);
    EXPECT_LE(m_splash->alpha(), 0.0f);
    // The frame that reaches alpha 0 keeps the objects. The next frame is the one that releases
    // them.
    EXPECT_TRUE(m_splash->hasGLObjects());
    EXPECT_FALSE(m_splash->showing()) << "faded out: the next frame draws nothing";
    frame(250ms); // over: without bit 1 the GL objects go
    EXPECT_FALSE(m_splash->hasGLObjects());
    fillScreen(1, 0, 0, 1);
    frame(250ms);
    EXPECT_EQ(centre(), kRed) << "the ended splash draws nothing";
}

// Twenty steps of 500 ms take the splash to 10 s, long after the logo has gone. The fade then
// starts from full at the moment of the call, so one step of 0.25 s later alpha is 0.75.
TEST_F(OstrelSplashTest, GameRunningLateBringsTheLogoBackAtFullAlpha)
{
    makeSplash("1");
    for (int i = 0; i < 20; ++i)
        frame(500ms);
    EXPECT_FLOAT_EQ(m_splash->elapsed(), 10.0f);
    EXPECT_EQ(centre(), kNothing) << "invisible from 2 s on, the screen still cleared";
    m_splash->startFadeOut();
    frame(250ms);
    EXPECT_FLOAT_EQ(m_splash->drawAlpha(), 0.75f);
    EXPECT_TRUE(near(centre(), scaled(kPlate, 0.75f))) << text(centre());
}

TEST_F(OstrelSplashTest, BitOneShowsTheLogoInTheCornerAfterPauseAndResume)
{
    makeSplash("2");
    frame(500ms);
    EXPECT_FALSE(m_splash->hasGLObjects());
    m_splash->onResume(); // no pause before: nothing to show
    // A negative elapsed time means that no splash is running.
    EXPECT_LT(m_splash->elapsed(), 0.0f);
    m_splash->onPause();
    m_splash->onResume();
    EXPECT_FALSE(m_splash->fullScreen());
    fillScreen(1, 0, 0, 1);
    // In the corner there is no fade in: the logo starts full and fades at once, so 0.25 s gives
    // 0.75.
    frame(250ms);
    EXPECT_FLOAT_EQ(m_splash->quadX(), -1.0f);
    EXPECT_FLOAT_EQ(m_splash->quadY(), -1.0f);
    // One swap serves both probes. Rows run from the top, so x 1 and y kHeight - 2 is the bottom
    // left, where a quad starting at -1, -1 lies, and the other probe is at the top right.
    const gl::RgbaImage& shown = swapAndRead();
    EXPECT_TRUE(near(framePixel(shown, 1, kHeight - 2), scaled(kPlate, 0.75f))) << text(framePixel(shown, 1, kHeight - 2));
    EXPECT_EQ(framePixel(shown, kWidth - 2, 1), kRed) << "no clear outside the logo";
    for (int i = 0; i < 4; ++i)
        frame(250ms);
    EXPECT_TRUE(m_splash->hasGLObjects()) << "bit 1 keeps them for the next resume";
}

// The logo is dropped on resume even though its fade in had only begun, and it does not move to
// the corner.
TEST_F(OstrelSplashTest, WithoutBitOneResumeReleasesTheLogo)
{
    makeSplash("1");
    frame(250ms);
    ASSERT_TRUE(m_splash->hasGLObjects());
    m_splash->onPause();
    m_splash->onResume();
    EXPECT_FALSE(m_splash->hasGLObjects());
    EXPECT_TRUE(m_splash->fullScreen());
}

TEST_F(OstrelSplashTest, LogoIsThirtyPercentOfTheShorterSideAndKeepsItsAspect)
{
    struct Row {
        int width;
        int height;
    };
    // The shorter side is 1536 both times, and 30% of it is 460.8 pixels. The height follows from
    // the logo's 539 by 259 shape, about 221.4 pixels.
    for (const Row& row : { Row { 2048, 1536 }, Row { 1536, 2048 } }) {
        SCOPED_TRACE(std::to_string(row.width) + "x" + std::to_string(row.height));
        setViewSize(static_cast<float>(row.width), static_cast<float>(row.height), 1);
        m_splash.reset();
        makeSplash("1");
        frame(100ms);
        // Clip space is 2 units wide, so half the view size turns the quad's size into pixels. At
        // a width of 2048 the quad is 0.45 units wide.
        const float pixelWidth = m_splash->quadWidth() * static_cast<float>(row.width) / 2;
        const float pixelHeight = m_splash->quadHeight() * static_cast<float>(row.height) / 2;
        EXPECT_NEAR(pixelWidth, 460.8f, 0.01f);
        EXPECT_NEAR(pixelHeight, 460.8f * 259.0f / 539.0f, 0.01f);
        EXPECT_FLOAT_EQ(m_splash->quadX(), -m_splash->quadWidth() / 2);
        EXPECT_FLOAT_EQ(m_splash->quadY(), -m_splash->quadHeight() / 2);
    }
}

// The splash draws in the middle of the engine's state: everything it
// changes is put back, in the cache and in GL alike.
TEST_F(OstrelSplashTest, DrawingLeavesTheStateAsTheCacheRecordedIt)
{
    makeSplash("1");
    const GLuint texture = makeTwoRowTexture(kRed, kRed);
    const GLuint buffer = cachedGenBuffer();
    const GLuint offscreen = cachedGenFramebuffer();
    m_screen->setOwner(m_owner.pointer());
    m_screen->setDrawingBufferTexture(texture, true); // a program and attribute arrays in use
    m_screen->present();
    cachedBindBuffer(GL_ARRAY_BUFFER, buffer);
    cachedBindFramebuffer(GL_FRAMEBUFFER, offscreen);
    cachedViewport(3, 4, 5, 6);
    // The texture sits on unit 0 while unit 3 stays active, so a changed binding and a changed
    // active unit can be told apart.
    cachedActiveTexture(GL_TEXTURE0);
    cachedBindTexture(GL_TEXTURE_2D, texture);
    cachedActiveTexture(GL_TEXTURE3);
    cachedClearColor(0.25f, 0, 0, 1);
    cachedEnable(GL_DEPTH_TEST);
    cachedEnable(GL_STENCIL_TEST);
    const GLStateCache& c = m_screen->stateCache();
    // Copies taken before drawing. The cache reference is live and would show only the state after
    // it.
    const GLuint program = c.program;
    ASSERT_NE(program, 0u);
    const VertexAttribRecord attrib0 = c.vertexAttribs[0];
    ASSERT_TRUE(attrib0.enabled);

    frame(500ms);
    frame(500ms); // the second frame draws with existing objects

    EXPECT_EQ(c.program, program);
    EXPECT_EQ(c.arrayBuffer, buffer);
    EXPECT_EQ(c.framebuffer, offscreen);
    EXPECT_EQ(c.viewport.x, 3);
    EXPECT_EQ(c.viewport.height, 6);
    EXPECT_EQ(c.unit(0).names[0], texture);
    EXPECT_EQ(c.activeUnit, 3);
    EXPECT_EQ(c.clearColor[0], 0.25f);
    EXPECT_FALSE(c.capability(GL_BLEND));
    EXPECT_TRUE(c.capability(GL_DEPTH_TEST));
    EXPECT_TRUE(c.capability(GL_STENCIL_TEST));
    EXPECT_EQ(c.vertexAttribs[0].stride, attrib0.stride);
    EXPECT_EQ(c.vertexAttribs[0].offset, attrib0.offset);

    // The same state once more, this time as GL reports it, since a cache that was put back
    // without the matching GL calls would pass the checks above.
    GLint value = 0;
    cachedGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(GLuint(value), program);
    cachedGetIntegerv(GL_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ(GLuint(value), buffer);
    cachedGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
    EXPECT_EQ(GLuint(value), offscreen);
    cachedGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE3);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // Goes around the cache to look at unit 0. Unit 3 is selected again afterwards, so that GL and
    // the cache still agree.
    glActiveTexture(GL_TEXTURE0);
    cachedGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(GLuint(value), texture);
    glActiveTexture(GL_TEXTURE3);
    EXPECT_EQ(cachedGetError(), static_cast<GLenum>(GL_NO_ERROR));
    cachedDeleteFramebuffer(offscreen);
}

} // namespace
} // namespace ostrel::test
