#include "engine/render/gl/RenderTestSupport.h"

#include "engine/render/gl/GLCallSpy.h"

#include "engine/render/gl/FramebufferRestoreScope.h"
#include "os/foundation/SystemLog.h"
#include "os/gl/DisplayEGL.h"
#include "os/gl/GLContextEGL.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace ostrel::test {
namespace {

bool contains(const std::vector<std::string>& queries, const std::string& text)
{
    return std::any_of(queries.begin(), queries.end(), [&](const std::string& q) { return q.find(text) != std::string::npos; });
}

using GLContextTest = ScreenFixture;

TEST_F(GLContextTest, RootQueriesDeviceLimitsAndAChildCopiesThem)
{
    EXPECT_GT(m_screen->maxTextureSize(), 0);
    const char* extensions = reinterpret_cast<const char*>(cachedGetString(GL_EXTENSIONS));
    EXPECT_EQ(m_screen->hasPackedDepthStencil(), hasGLExtension(extensions, "GL_OES_packed_depth_stencil"));

    std::unique_ptr<GLContext> child;
    {
        GLCallSpy spy;
        child = std::make_unique<GLContext>(m_screen.get(), kGLContextAlpha | kGLContextStencil);
        EXPECT_FALSE(contains(spy.queries(), "0x0D33")) << "GL_MAX_TEXTURE_SIZE queried: " << spy.describe();
        EXPECT_FALSE(contains(spy.queries(), "glGetString")) << spy.describe();
        // The state cache reads the unit and attribute counts of the device.
        EXPECT_TRUE(contains(spy.queries(), "0x8B4D")) << spy.describe();
    }
    ASSERT_TRUE(child->isValid());
    EXPECT_EQ(child->maxTextureSize(), m_screen->maxTextureSize());
    EXPECT_EQ(child->hasPackedDepthStencil(), m_screen->hasPackedDepthStencil());
    EXPECT_EQ(child->parent(), m_screen.get());
    EXPECT_EQ(child->attributes(), 9);
    EXPECT_EQ(m_screen->attributes(), 13);

    // A child starts with premultiplied blending, unit 0 and no scissor test,
    // its own framebuffer bound; the root does none of that.
    const GLStateCache& cache = child->stateCache();
    EXPECT_EQ(cache.framebuffer, child->defaultFramebuffer());
    EXPECT_NE(child->stencilRenderbuffer(), 0u);
    EXPECT_EQ(cache.blendSrcRGB, static_cast<GLenum>(GL_ONE));
    EXPECT_EQ(cache.blendDstAlpha, static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_EQ(m_screen->stateCache().blendDstRGB, static_cast<GLenum>(GL_ZERO));
    EXPECT_GT(cache.vertexAttribCount, 0);
}

TEST(GLExtensionTest, NameCountsWhenABlankOrTheEndFollows)
{
    struct Row {
        const char* extensions;
        bool expected;
    };
    const Row rows[] = {
        { "GL_OES_packed_depth_stencil", true },
        { "GL_A GL_OES_packed_depth_stencil GL_B", true },
        { "GL_OES_packed_depth_stencil_extra", false },
        { "GL_OES_packed_depth_stencil_extra GL_OES_packed_depth_stencil", true },
        { "GL_A", false },
        { nullptr, false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(hasGLExtension(row.extensions, "GL_OES_packed_depth_stencil"), row.expected) << (row.extensions ? row.extensions : "(null)");
}

TEST_F(GLContextTest, WhatAChildDrewIsCompleteForTheRootWithoutStallingOnIt)
{
    GLContext child(m_screen.get(), 9);
    EXPECT_EQ(GLContext::current(), &child);
    EXPECT_EQ(GLStateCache::current(), &child.stateCache());
    // The child draws into a texture of the sharegroup.
    const GLuint texture = cachedGenTexture();
    cachedBindTexture(GL_TEXTURE_2D, texture);
    cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    const GLuint target = cachedGenFramebuffer();
    cachedBindFramebuffer(GL_FRAMEBUFFER, target);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    cachedViewport(0, 0, 64, 64);
    cachedClearColor(0, 1, 0, 1);
    cachedClear(GL_COLOR_BUFFER_BIT);

    GLCallSpy spy;
    child.makeCurrent(); // already current: nothing at all
    m_screen->makeCurrent();
    const bool fences = gl::DisplayEGL::shared()->fenceSync() != nullptr;
    EXPECT_EQ(spy.finishCount(), fences ? 0 : 1) << "a fence, where GL has them, instead of glFinish";
    EXPECT_EQ(gl::GLContextEGL::currentContext(), m_screen->eaglContext());
    EXPECT_EQ(GLStateCache::current(), &m_screen->stateCache());

    // The root reads the child's drawing through a framebuffer of its own.
    const GLuint framebuffer = cachedGenFramebuffer();
    cachedBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    uint8_t pixel[4] = {};
    cachedReadPixels(63, 63, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_screen->defaultFramebuffer());
    cachedDeleteFramebuffer(framebuffer);

    child.makeCurrent();
    EXPECT_EQ(spy.finishCount(), fences ? 0 : 1) << "leaving the root neither fences nor finishes";
    EXPECT_EQ(gl::GLContextEGL::currentContext(), child.eaglContext());
    cachedBindFramebuffer(GL_FRAMEBUFFER, child.defaultFramebuffer());
    cachedDeleteFramebuffer(target);
    cachedDeleteTexture(texture);
}

TEST_F(GLContextTest, DestroyingTheCurrentContextHandsBackToItsParentOrToNone)
{
    auto child = std::make_unique<GLContext>(m_screen.get(), 9);
    ASSERT_EQ(GLContext::current(), child.get());
    child.reset();
    EXPECT_EQ(GLContext::current(), m_screen.get());
    EXPECT_EQ(gl::GLContextEGL::currentContext(), m_screen->eaglContext());
    EXPECT_EQ(GLStateCache::current(), &m_screen->stateCache());

    m_screen.reset();
    EXPECT_EQ(GLContext::current(), nullptr);
    EXPECT_EQ(gl::GLContextEGL::currentContext(), nullptr);
    EXPECT_EQ(GLStateCache::current(), nullptr);
}

TEST_F(GLContextTest, StencilAllocationResetsTheViewportOnlyForANewTargetSize)
{
    GLContext child(m_screen.get(), 9);
    child.setTargetSize(16, 8);
    child.allocateStencil(16, 8);
    EXPECT_EQ(child.stateCache().viewport.width, 16);
    EXPECT_EQ(child.stateCache().viewport.height, 8);
    cachedViewport(1, 2, 3, 4);
    child.setTargetSize(16, 8); // same size: the viewport stays
    child.allocateStencil(16, 8);
    EXPECT_EQ(child.stateCache().viewport.x, 1);
    EXPECT_EQ(child.stateCache().viewport.width, 3);
    EXPECT_EQ(child.stateCache().renderbuffer, child.stencilRenderbuffer());
    EXPECT_EQ(cachedGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The owner's rectangles are in design pixels; drawing to the screen maps
// them with the stage transform, an offscreen framebuffer takes them as
// they are.
TEST_F(GLContextTest, ViewportAndScissorFollowWhereDrawingGoes)
{
    setDesignWidth(32); // design 32 x 24 shown in a 64 x 48 style box: scale 2
    setDesignHeight(24);
    setStyleWidth(kWidth);
    setStyleHeight(kHeight);
    setStyleLeft(3); // offset 3 view pixels
    m_owner.rects.viewport = GLRect { 1, 2, 10, 5 };
    m_owner.rects.scissor = GLRect { 0, 1, 4, 4 };
    m_screen->setOwner(m_owner.pointer());
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_screen->defaultFramebuffer());
    m_screen->applyViewportAndScissor(false);
    const GLStateCache& cache = m_screen->stateCache();
    EXPECT_EQ(cache.viewport.x, 5);
    EXPECT_EQ(cache.viewport.y, 4);
    EXPECT_EQ(cache.viewport.width, 20);
    EXPECT_EQ(cache.viewport.height, 10);
    EXPECT_EQ(cache.scissor.x, 3);
    EXPECT_EQ(cache.scissor.height, 8);

    // Already applied in the scaled form: skipped unless forced.
    cachedViewport(0, 0, 1, 1);
    m_screen->applyViewportAndScissor(false);
    EXPECT_EQ(cache.viewport.width, 1);
    m_screen->applyViewportAndScissor(true);
    EXPECT_EQ(cache.viewport.width, 20);

    const GLuint offscreen = cachedGenFramebuffer();
    cachedBindFramebuffer(GL_FRAMEBUFFER, offscreen);
    m_screen->applyViewportAndScissor(false);
    EXPECT_EQ(cache.viewport.x, 1);
    EXPECT_EQ(cache.viewport.width, 10);
    EXPECT_EQ(cache.scissor.width, 4);

    // The player's restore scope rebinds the recorded framebuffer and forces
    // the rectangles in.
    cachedViewport(0, 0, 1, 1);
    {
        FramebufferRestoreScope scope(*m_screen);
    }
    GLint bound = 0;
    cachedGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), offscreen);
    EXPECT_EQ(cache.viewport.width, 10);
    cachedDeleteFramebuffer(offscreen);
}

// The player clears the screen between frames on the context a WebGL game
// draws with: the whole screen is cleared whatever the game left set, and
// GL holds the game's state again afterwards.
TEST_F(GLContextTest, TheScreenClearPutsBackAllTheStateItChanges)
{
    cachedBindFramebuffer(GL_FRAMEBUFFER, m_screen->defaultFramebuffer());
    cachedClearColor(1, 0, 0, 1);
    cachedClear(GL_COLOR_BUFFER_BIT);
    const GLuint offscreen = cachedGenFramebuffer();
    cachedBindFramebuffer(GL_FRAMEBUFFER, offscreen);
    cachedClearColor(0.25f, 0.5f, 0.75f, 1);
    cachedColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
    cachedEnable(GL_SCISSOR_TEST);
    cachedScissor(0, 0, 1, 1);

    m_screen->clearDefaultFramebuffer();

    // Asked of GL itself, not of the cache.
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    EXPECT_EQ(static_cast<GLuint>(framebuffer), offscreen);
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(std::vector<GLfloat>(clearColor, clearColor + 4), (std::vector<GLfloat> { 0.25f, 0.5f, 0.75f, 1 }));
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(std::vector<GLboolean>(mask, mask + 4), (std::vector<GLboolean> { GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE }));
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    const GLStateCache& cache = m_screen->stateCache();
    EXPECT_EQ(cache.framebuffer, offscreen);
    EXPECT_EQ(cache.clearColor[1], 0.5f);
    EXPECT_FALSE(cache.colorMask[0]);
    EXPECT_TRUE(cache.capability(GL_SCISSOR_TEST));

    const gl::RgbaImage& frame = swapAndRead();
    for (const auto& [x, y] : { std::pair { 0, 0 }, std::pair { kWidth - 1, kHeight - 1 }, std::pair { kWidth / 2, 0 } })
        EXPECT_EQ(text(framePixel(frame, x, y)), text({ 0, 0, 0, 0 })) << "at " << x << ", " << y;
    cachedDeleteFramebuffer(offscreen);
}

TEST_F(GLContextTest, ContextWithoutAnOwnerLeavesViewportAlone)
{
    cachedViewport(0, 0, 7, 7);
    m_screen->applyViewportAndScissor(true);
    EXPECT_EQ(m_screen->stateCache().viewport.width, 7);
}

// A GL context that cannot be made is logged and reported to the caller,
// who must not start. The failing GL driver is set up in a fresh process.
TEST(GLContextFailureTest, ScreenContextThatCannotBeMadeIsReportedAndLogged)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("LIBGL_DRIVERS_PATH", "/nonexistent", 1);
            ::setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent.json", 1);
            auto screen = ScreenGLContext::create();
            std::exit(screen ? 0 : 3);
        },
        ::testing::ExitedWithCode(3), "GLContext: cannot create a GL context");
}

} // namespace
} // namespace ostrel::test
