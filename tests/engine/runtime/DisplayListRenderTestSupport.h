#pragma once

// A started runtime with native rendering on, the compiled built-in scripts
// (the page's display-list writer) and a 64 × 64 screen on real GL. Scenes
// are built from script through NativeDisplayObject (D), drawn with
// nrRender, and read back from the screen:
//
//   var b = bitmap(red, 40, 40); b.setX(10); stage.addChildAt(b, 0); frame();
//
// image(name) is a loaded Image of the fixture's pictures, dataOf(image)
// its NativeBitmapData; pixel(x, y) in C++ gives "r,g,b,a" of a design
// pixel (y down) of the last frame.

#include "engine/runtime/ImageTestSupport.h"

#include "engine/base/Base64.h"
#include "engine/render/displaylist/DisplayList.h"
#include "engine/render/displaylist/OpenGLRenderer.h"
#include "engine/render/displaylist/RenderCommandList.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "engine/runtime/BuiltinScripts.h"
#include "os/gl/Drawable.h"
#include "os/gl/FrameSinkPng.h"

#include <string>
#include <vector>

namespace ostrel::test {

// What pixel() gives for the colours the scenes draw with.
constexpr const char* kRed = "255,0,0,255";
constexpr const char* kGreen = "0,255,0,255";
constexpr const char* kBlue = "0,0,255,255";
constexpr const char* kClear = "0,0,0,0";

constexpr const char* kSceneHelpers = R"JS(
var N = ostrel_native, D = N.NativeDisplayObject;
N.initNativeRender();
N.nrResize(64, 64);
var stage = new D(13);
var images = {};
function frame() { N.updateNativeRender(); N.nrRender(); }
function dataOf(img) {
    var d = new N.NativeBitmapData();
    D.setSourceToNativeBitmapData(d, { $nrImageId: img.imageId });
    return d;
}
function frameOf(node, w, h) { D.setValuesToNativeBitmapData(node, [0, 0, w, h, 0, 0, w, h, w, h, 0]); }
function bitmap(data, w, h, tw, th) {
    var b = new D(1);
    b.setTexture(data);
    frameOf(b, tw || 4, th || 4);
    b.setWidth(w);
    b.setHeight(h);
    return b;
}
function add(node, parent) {
    var p = parent || stage;
    p.addChildAt(node, 9999);
    return node;
}
void 0;
)JS";

// The opcodes of the renderer's last command list, in order.
inline std::vector<int32_t> lastRenderOpcodes()
{
    static constexpr int8_t kArguments[] = { 2, 3, 1, 0, 3, 3, 4, 0, 0, 0, 1, 1, 3, 0, 2, 2, 0, 0, 0, 4, 3, 2, 2, 3, 3, 1, 2, 2 };
    const RenderCommandList& list = OpenGLRenderer::current()->commands();
    std::vector<int32_t> opcodes;
    for (int32_t at = 1; at < list.wordCount();) {
        const auto opcode = static_cast<int32_t>(list.words()[static_cast<size_t>(at)]);
        opcodes.push_back(opcode);
        at += 1 + (opcode >= 0 && opcode < 28 ? kArguments[opcode] : 0);
    }
    return opcodes;
}

class DisplayListRenderTest : public ImageRuntimeTest {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        NativeContextTest::SetUp();
        NativeContext::setBuiltinScriptSource(&m_compiled);
        MediaSystem::setAudioEngineFactory({});
        setOption("nativeRender", "YES");
        startContext(0);
        auto* screen = dynamic_cast<ScreenGLContext*>(context->screenContext());
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(screen->setDrawable(gl::Drawable { kSize, kSize, &m_sink }));
        screen->makeCurrent();
        context->launchGame();
        ASSERT_EQ(eval(kSceneHelpers), "undefined") << logText();
        ASSERT_NE(OpenGLRenderer::current(), nullptr);
    }

    void TearDown() override
    {
        NativeContextTest::TearDown();
        nrShutdown();
    }

    std::string logText() const
    {
        std::string text;
        for (const std::string& line : log.lines())
            text += line + "\n";
        return text;
    }

    // A loaded w × h picture of one colour, as a script variable.
    void makeImage(const std::string& name, int width, int height, uint32_t rgba)
    {
        std::vector<uint8_t> pixels;
        for (int i = 0; i < width * height; ++i) {
            for (int shift : { 24, 16, 8, 0 })
                pixels.push_back(static_cast<uint8_t>(rgba >> shift));
        }
        makeImage(name, width, height, pixels);
    }

    void makeImage(const std::string& name, int width, int height, const std::vector<uint8_t>& rgba)
    {
        const std::string png = makeRgbaPng(width, height, rgba);
        eval("var " + name + " = new N.Image(); " + name + ".onload = function () { images['" + name + "'] = true; };"
            + name + ".loadByBase64('data:image/png;base64," + base64Encode(png.data(), png.size()) + "');");
        ASSERT_TRUE(pumpUntil([&] { return eval("images['" + name + "'] === true") == "true"; })) << name;
    }

    // Reads the whole screen of the last frame.
    void readScreen()
    {
        m_pixels.assign(kSize * kSize * 4, 0);
        ASSERT_TRUE(OpenGLRenderer::current()->getPixels(0, 0, kSize, kSize, m_pixels.data(), m_pixels.size()));
    }

    // "r,g,b,a" of a design pixel (y down) of the screen read last.
    std::string pixel(int x, int y) const
    {
        const size_t at = (static_cast<size_t>(kSize - 1 - y) * kSize + static_cast<size_t>(x)) * 4;
        return std::to_string(m_pixels[at]) + "," + std::to_string(m_pixels[at + 1]) + "," + std::to_string(m_pixels[at + 2])
            + "," + std::to_string(m_pixels[at + 3]);
    }

    // Draws a frame and reads it.
    void render()
    {
        ASSERT_EQ(eval("frame()"), "undefined");
        readScreen();
    }

    // How many pixels of the screen read last are of `rgba`, inside the
    // design rectangle [x0, x1) × [y0, y1) and outside it.
    std::pair<int, int> countColor(const std::string& rgba, int x0, int y0, int x1, int y1) const
    {
        int inside = 0, outside = 0;
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (pixel(x, y) != rgba)
                    continue;
                (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside) += 1;
            }
        }
        return { inside, outside };
    }

    std::vector<uint8_t> m_pixels;

private:
    BuiltinScripts m_compiled;
    gl::FrameSinkPng m_sink;
};

} // namespace ostrel::test
