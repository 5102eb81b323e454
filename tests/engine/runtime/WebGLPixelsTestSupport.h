#pragma once

// A started runtime with WebGL contexts on real GL: the first context takes
// the screen GL context (which gets a drawable, so its framebuffer can be
// drawn and read), every later one gets a child GL context of its own.

#include "engine/runtime/ImageTestSupport.h"

#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/GLCalls.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "os/gl/Drawable.h"
#include "os/gl/Extensions.h"
#include "os/gl/FrameSinkPng.h"

#include <string>
#include <vector>

namespace ostrel::test {

using Bytes = std::vector<uint8_t>;

// A view over a byte vector, as the bindings hand one over.
inline WebGLArrayView viewOf(Bytes& bytes, ElementKind kind = ElementKind::Uint8)
{
    return WebGLArrayView { bytes.data(), bytes.size(), kind };
}

class WebGLRuntimeTest : public ImageRuntimeTest {
protected:
    static constexpr int kScreenWidth = 64;
    static constexpr int kScreenHeight = 48;

    void SetUp() override
    {
        // GL contexts read the extensions when the screen's is made: the
        // hidden ones must be hidden before the runtime starts.
        gl::setHiddenGLExtensions(hiddenGLExtensions());
        ImageRuntimeTest::SetUp();
        WebGLRenderingContext::installContextMaker();
        auto* screen = dynamic_cast<ScreenGLContext*>(context->screenContext());
        ASSERT_NE(screen, nullptr);
        const gl::Drawable drawable { kScreenWidth, kScreenHeight, &m_sink };
        ASSERT_TRUE(screen->setDrawable(drawable));
        // Only a context without a canvas (the display list's) draws
        // straight on the screen; a canvas's context attaches a child GL
        // context of its own at its first call.
        ObjectRef<WebGLRenderingContext> screenContext = ObjectRef<WebGLRenderingContext>::adopt(new WebGLRenderingContext(nullptr, 7));
        screenContext->resize(kScreenWidth, kScreenHeight);
        m_contexts.push_back(ObjectRef<RenderingContext>(screenContext.get()));
        onScreen = screenContext.get();
        onScreen->makeCurrent();
        ASSERT_TRUE(onScreen->isOnRootGLContext());
        child = makeContext(8, 8);
        child->makeCurrent();
        ASSERT_FALSE(child->isOnRootGLContext());
        log.clear();
    }

    void TearDown() override
    {
        gl::setHiddenGLExtensions({});
        m_textures.clear();
        m_contexts.clear();
        m_canvases.clear();
        ImageRuntimeTest::TearDown();
    }

    // GL extensions the engine must not see in this fixture.
    virtual std::vector<std::string> hiddenGLExtensions() const { return {}; }

    // A WebGL context of a new offscreen canvas of the size.
    WebGLRenderingContext* makeContext(int width, int height)
    {
        HTMLCanvasElement* canvas = makeCanvas(width, height);
        ObjectRef<RenderingContext> made = canvas->getContext(1, 7);
        EXPECT_TRUE(made);
        m_contexts.push_back(made);
        return static_cast<WebGLRenderingContext*>(made.get());
    }

    HTMLCanvasElement* makeCanvas(int width, int height)
    {
        auto* canvas = new HTMLCanvasElement(nullptr, nullptr);
        m_canvases.push_back(ObjectRef<HTMLCanvasElement>::adopt(canvas));
        canvas->setWidth(width);
        canvas->setHeight(height);
        return canvas;
    }

    RenderingContext* contextOf(HTMLCanvasElement* canvas, int kind)
    {
        ObjectRef<RenderingContext> made = canvas->getContext(kind, 7);
        m_contexts.push_back(made);
        return made.get();
    }

    // A new texture of `gl`, bound to TEXTURE_2D, nearest filtering.
    WebGLTexture* boundTexture(WebGLRenderingContext* gl)
    {
        ObjectRef<WebGLTexture> texture = gl->createTexture();
        gl->bindTexture(GL_TEXTURE_2D, texture.get());
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl->texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        m_textures.push_back(texture);
        return texture.get();
    }

    // The texture's pixels, read in `gl`'s GL context; row 0 first.
    Bytes pixelsOf(WebGLRenderingContext* gl, WebGLTexture* texture, int width, int height)
    {
        gl->makeCurrent();
        return readTexture(texture->name(), width, height);
    }

    // Paints `gl`'s picture: its top half red, its bottom half green (GL's
    // rows run bottom up, so the top half is the upper rows).
    void paintRedOverGreen(WebGLRenderingContext* gl, int width, int height)
    {
        gl->makeCurrent();
        gl->viewport(0, 0, width, height);
        gl->clearColor(0, 1, 0, 1);
        gl->clear(GL_COLOR_BUFFER_BIT);
        gl->enable(GL_SCISSOR_TEST);
        gl->scissor(0, height / 2, width, height - height / 2);
        gl->clearColor(1, 0, 0, 1);
        gl->clear(GL_COLOR_BUFFER_BIT);
        gl->disable(GL_SCISSOR_TEST);
    }

    // The lines the WebGL checks and warnings logged since the last call.
    std::vector<std::string> takeWebGLLines()
    {
        std::vector<std::string> found;
        for (const std::string& line : log.lines()) {
            if (line.find("WebGL.") != std::string::npos || line.find("getExtension") != std::string::npos
                || line.find("textrue") != std::string::npos)
                found.push_back(line);
        }
        log.clear();
        return found;
    }

    // The one WebGL line logged since the last call, or "" for none.
    std::string takeWebGLLine()
    {
        const std::vector<std::string> lines = takeWebGLLines();
        EXPECT_LE(lines.size(), 1u);
        if (lines.empty())
            return {};
        // The line without the log's own prefix.
        const std::string& line = lines.front();
        const size_t at = line.find("WebGL.");
        return at == std::string::npos ? line : line.substr(at);
    }

    WebGLRenderingContext* onScreen = nullptr;
    WebGLRenderingContext* child = nullptr;

private:
    gl::FrameSinkPng m_sink;
    std::vector<ObjectRef<HTMLCanvasElement>> m_canvases;
    std::vector<ObjectRef<RenderingContext>> m_contexts;
    std::vector<ObjectRef<WebGLTexture>> m_textures;
};

} // namespace ostrel::test
