/*
 * Gives rendering tests a 100 by 100 framebuffer to draw into and the means to check what landed
 * there. SetUp builds context, state cache, attachments and canvas in that order and opens a first
 * frame. The test issues canvas calls, then render() ends the frame and copies the framebuffer
 * into m_pixels, which pixel() and pixelNear() read. Pixel checks therefore need a render() before
 * them, and a test that renders several times opens each further frame itself.
 */
#pragma once

#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLStateCache.h"
#include "engine/render/vector/VectorCanvas.h"
#include "os/gl/GLContextEGL.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostrel::test {

// An offscreen GL target for rendering tests: a surfaceless context with its
// state cache, a framebuffer with a colour texture and a stencil buffer, and
// a vector canvas drawing into it. Device y = 0 is the bottom row of the
// framebuffer unless a frame is flipped, so pixel(x, y) reads row y.
class VectorGLTestTarget : public ::testing::Test {
protected:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 100;

    // A failed ASSERT leaves SetUp at once. The test body is then skipped but TearDown still runs,
    // so it has to cope with members that were not set yet.
    void SetUp() override
    {
        std::string error;
        m_gl = gl::GLContextEGL::create(nullptr, error);
        ASSERT_TRUE(m_gl) << error;
        ASSERT_TRUE(gl::GLContextEGL::setCurrentContext(m_gl.get()));
        m_cache = std::make_unique<GLStateCache>();
        // Comes before the first cached call, since those work on whichever cache is current.
        GLStateCache::makeCurrent(m_cache.get(), false);
        m_cache->readVertexAttribCount();

        m_colour = cachedGenTexture();
        cachedBindTexture(GL_TEXTURE_2D, m_colour);
        cachedTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter needs mipmaps and only level 0 exists, so the texture would
        // count as incomplete if it were sampled.
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        cachedBindTexture(GL_TEXTURE_2D, 0);
        m_stencil = cachedGenRenderbuffer();
        cachedBindRenderbuffer(GL_RENDERBUFFER, m_stencil);
        cachedRenderbufferStorage(GL_RENDERBUFFER, GL_STENCIL_INDEX8, kWidth, kHeight);
        m_framebuffer = cachedGenFramebuffer();
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
        cachedFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_stencil);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        cachedViewport(0, 0, kWidth, kHeight);
        cachedClearColor(0, 0, 0, 0);
        // The stencil mask also limits glClear, so all eight bits are opened before the buffers,
        // whose contents are still undefined, are cleared.
        cachedStencilMask(0xff);
        cachedClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

        m_canvas = VectorCanvas::create(m_framebuffer, m_stencil);
        ASSERT_TRUE(m_canvas);
        m_canvas->beginFrame(kWidth, kHeight);
    }

    void TearDown() override
    {
        // The canvas goes first, while the context and the cache are still current. Names that are
        // still 0 belong to objects that were not created and are skipped.
        m_canvas.reset();
        if (m_framebuffer)
            cachedDeleteFramebuffer(m_framebuffer);
        if (m_stencil)
            cachedDeleteRenderbuffer(m_stencil);
        if (m_colour)
            cachedDeleteTexture(m_colour);
        m_cache.reset();
        gl::GLContextEGL::setCurrentContext(nullptr);
    }

    // Ends the frame into the target and reads it back.
    void render(int flipY = 0)
    {
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        cachedEnable(GL_BLEND);
        // Blending for premultiplied colours: half-transparent red is expected as { 128, 0, 0, 128
        // }, not { 255, 0, 0, 128 }.
        cachedBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        m_canvas->endFrame(flipY);
        // Bound again so that the read comes from this target, whatever endFrame left bound.
        cachedBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        // 100 * 100 * 4 = 40000 bytes. A row is 400 bytes, a multiple of GL's default pack
        // alignment of 4, so rows follow each other without padding.
        m_pixels.assign(static_cast<size_t>(kWidth) * kHeight * 4, 0);
        cachedReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
        EXPECT_EQ(cachedGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Needs an earlier render() and coordinates from 0 to 99. For example pixel(2, 1) starts at
    // byte (1 * 100 + 2) * 4 = 408.
    std::array<int, 4> pixel(int x, int y) const
    {
        const uint8_t* p = m_pixels.data() + (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
        return { p[0], p[1], p[2], p[3] };
    }

    // Each channel within `tolerance` of the expected value.
    ::testing::AssertionResult pixelNear(int x, int y, std::array<int, 4> expected, int tolerance = 3) const
    {
        const std::array<int, 4> actual = pixel(x, y);
        for (int i = 0; i < 4; ++i) {
            // The limit is inclusive: with tolerance 3 an expected 128 accepts 125 to 131. The
            // first channel outside it fails the check, and the message shows all four.
            if (std::abs(actual[static_cast<size_t>(i)] - expected[static_cast<size_t>(i)]) > tolerance) {
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << actual[0] << ", " << actual[1] << ", "
                                                     << actual[2] << ", " << actual[3] << "), expected (" << expected[0] << ", "
                                                     << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
            }
        }
        return ::testing::AssertionSuccess();
    }

    static constexpr std::array<int, 4> kClear { 0, 0, 0, 0 };
    static constexpr std::array<int, 4> kRed { 255, 0, 0, 255 };
    static constexpr std::array<int, 4> kGreen { 0, 255, 0, 255 };
    static constexpr std::array<int, 4> kBlue { 0, 0, 255, 255 };

    // Declared first and so destroyed last, after the members whose GL objects depend on it.
    std::unique_ptr<gl::GLContextEGL> m_gl;
    std::unique_ptr<GLStateCache> m_cache;
    GLuint m_colour = 0;
    GLuint m_stencil = 0;
    GLuint m_framebuffer = 0;
    std::unique_ptr<VectorCanvas> m_canvas;
    std::vector<uint8_t> m_pixels;
};

} // namespace ostrel::test
