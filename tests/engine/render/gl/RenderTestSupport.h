#pragma once

#include "engine/base/StageMetrics.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "os/gl/Drawable.h"
#include "os/gl/FrameSinkPng.h"
#include "os/gl/GLContextEGL.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::test {

using Rgba = std::array<uint8_t, 4>;

inline Rgba framePixel(const gl::RgbaImage& frame, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 4;
    return { frame.pixels[at], frame.pixels[at + 1], frame.pixels[at + 2], frame.pixels[at + 3] };
}

// Channels within `tolerance` of each other (blending and filtering round).
inline bool near(const Rgba& a, const Rgba& b, int tolerance = 2)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(int(a[i]) - int(b[i])) > tolerance)
            return false;
    }
    return true;
}

inline std::string text(const Rgba& c)
{
    return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + "," + std::to_string(c[3]) + ")";
}

// Owners of GL contexts are rendering contexts, which this layer does not
// know; tests stand in an address and answer the owner's rectangles.
struct FakeOwner {
    OwnerRects rects;
    RenderingContext* pointer() { return reinterpret_cast<RenderingContext*>(this); }
};

// A screen context on the surfaceless display with a view of `width` x
// `height` pixels whose frames go to a PNG sink. GL that cannot be brought up
// fails the test.
class ScreenFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    void SetUp() override
    {
        resetStageMetrics(nullptr);
        setViewSize(kWidth, kHeight, 1);
        resetDrawCallCounters();
        GLContext::setOwnerRectsReader([](const RenderingContext* owner) {
            return reinterpret_cast<const FakeOwner*>(owner)->rects;
        });
        m_screen = ScreenGLContext::create();
        ASSERT_NE(m_screen, nullptr) << "no GL context on the surfaceless EGL platform";
        ASSERT_TRUE(m_screen->setDrawable(gl::Drawable { kWidth, kHeight, &m_sink }));
        m_owner.rects.viewport = GLRect { 0, 0, kWidth, kHeight };
        m_owner.rects.scissor = GLRect { 0, 0, kWidth, kHeight };
    }

    void TearDown() override
    {
        m_screen.reset();
        GLContext::setOwnerRectsReader({});
    }

    // Swaps and answers the presented frame (top row first).
    const gl::RgbaImage& swapAndRead()
    {
        m_screen->swapBuffers();
        return m_sink.lastFrame();
    }

    // A 2x2 texture whose first row is `first` and second row `second`.
    GLuint makeTwoRowTexture(const Rgba& first, const Rgba& second)
    {
        const uint8_t texels[16] = {
            first[0], first[1], first[2], first[3], first[0], first[1], first[2], first[3],
            second[0], second[1], second[2], second[3], second[0], second[1], second[2], second[3],
        };
        return makeTexture(2, 2, texels, GL_NEAREST);
    }

    // A `width` x `height` texture of the RGBA `texels` (rows first to
    // last), clamped at its edges and filtered with `filter`, stored as
    // `storage` (GL_RGBA, or GL_BGRA_EXT as a 2D canvas stores its picture).
    static GLuint makeTexture(int width, int height, const uint8_t* texels, GLint filter, GLenum storage = GL_RGBA)
    {
        std::vector<uint8_t> stored(texels, texels + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        if (storage != GL_RGBA) {
            for (size_t i = 0; i < stored.size(); i += 4)
                std::swap(stored[i], stored[i + 2]);
        }
        const GLuint texture = cachedGenTexture();
        cachedBindTexture(GL_TEXTURE_2D, texture);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        cachedTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        cachedTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(storage), width, height, 0, storage, GL_UNSIGNED_BYTE, stored.data());
        return texture;
    }

    // The texels of a `width` x `height` texture as RGBA, rows first to last.
    static std::vector<uint8_t> readTexture(GLuint texture, int width, int height)
    {
        const GLuint bound = GLStateCache::current()->framebuffer;
        const GLuint framebuffer = cachedGenFramebuffer();
        cachedBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        cachedFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        std::vector<uint8_t> texels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        cachedReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        cachedBindFramebuffer(GL_FRAMEBUFFER, bound);
        cachedDeleteFramebuffer(framebuffer);
        return texels;
    }

    gl::FrameSinkPng m_sink;
    std::unique_ptr<ScreenGLContext> m_screen;
    FakeOwner m_owner;
};

} // namespace ostrel::test
