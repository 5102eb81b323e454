#pragma once

// WebGL contexts on the surfaceless screen context of the GL tests, with the
// runtime's part (screen context, texture cache, runtime mode) played by the
// fixture, and a small program that fills triangles with one colour.

#include "engine/render/gl/RenderTestSupport.h"

#include "engine/render/canvas/CanvasHost.h"
#include "engine/render/image/ImageCache.h"
#include "engine/render/webgl/WebGLBufferRecords.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace ostrel::test {

class WebGLFixture : public ScreenFixture, public CanvasHost {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        if (HasFatalFailure())
            return;
        setStage(1, 0, 0);
        RenderingContext::installOwnerRectsReader();
        CanvasHost::setCurrent(this);
        WebGLBufferRecords::clear();
    }

    void TearDown() override
    {
        m_contexts.clear();
        CanvasHost::removeIfCurrent(this);
        m_imageCache.reset();
        ScreenFixture::TearDown();
    }

    // CanvasHost.
    GLContext* screenContext() const override { return m_screen.get(); }
    Shared2dContext* getShared2dContext() override { return nullptr; }
    bool adoptScreenCanvas(HTMLCanvasElement*) override { return false; }
    HTMLCanvasElement* screenCanvas() const override { return nullptr; }
    ImageCache* imageCache() const override { return m_imageCache.get(); }
    int runtimeMode() const override { return m_mode; }

    // Design pixels map to view pixels with `scale` and the offsets (view
    // pixels; the view is at content scale 1).
    static void setStage(int scale, int offsetX, int offsetY)
    {
        setDesignWidth(kWidth / scale);
        setDesignHeight(kHeight / scale);
        setStyleWidth(kWidth);
        setStyleHeight(kHeight);
        setStyleLeft(offsetX);
        setStyleTop(offsetY);
    }

    // A context without a canvas (it takes the screen context), kept until
    // the test ends.
    WebGLRenderingContext& makeScreenContext()
    {
        m_contexts.push_back(ObjectRef<WebGLRenderingContext>::adopt(new WebGLRenderingContext(nullptr, 7)));
        return *m_contexts.back();
    }

    // Compiles and links the one-colour program (attribute 0 "position",
    // vec2; uniform "colour") and makes it current.
    ObjectRef<WebGLProgram> useColourProgram(WebGLRenderingContext& gl)
    {
        auto compile = [&gl](GLenum type, const char* source) {
            ObjectRef<WebGLShader> shader = gl.createShader(type);
            gl.shaderSource(shader.get(), source);
            gl.compileShader(shader.get());
            EXPECT_EQ(gl.getShaderParameter(shader.get(), GL_COMPILE_STATUS), GL_TRUE) << gl.getShaderInfoLog(shader.get());
            return shader;
        };
        ObjectRef<WebGLShader> vertex = compile(GL_VERTEX_SHADER,
            "attribute vec2 position; void main() { gl_Position = vec4(position, 0.0, 1.0); }");
        ObjectRef<WebGLShader> fragment = compile(GL_FRAGMENT_SHADER,
            "precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }");
        ObjectRef<WebGLProgram> program = gl.createProgram();
        gl.attachShader(program.get(), vertex.get());
        gl.attachShader(program.get(), fragment.get());
        gl.bindAttribLocation(program.get(), 0, "position");
        gl.linkProgram(program.get());
        EXPECT_EQ(gl.getProgramParameter(program.get(), GL_LINK_STATUS), GL_TRUE) << gl.getProgramInfoLog(program.get());
        gl.useProgram(program.get());
        return program;
    }

    static WebGLArrayView viewOf(const void* data, size_t bytes)
    {
        return WebGLArrayView { const_cast<void*>(data), bytes, ElementKind::Uint8 };
    }

    // The screen pixel at (x, y), counted from the bottom row as GL does.
    Rgba screenPixel(int x, int y)
    {
        Rgba pixel {};
        m_screen->makeCurrent();
        cachedReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        return pixel;
    }

    std::unique_ptr<ImageCache> m_imageCache = std::make_unique<ImageCache>();
    int m_mode = 0;
    std::vector<ObjectRef<WebGLRenderingContext>> m_contexts;
};

} // namespace ostrel::test
