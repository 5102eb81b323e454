// The "WebGLRenderingContext" script functions over a started runtime and
// real GL: argument conversion, the error model with its log lines and
// GL's own error flag, the rectangles of the screen, and a second canvas
// that hands its picture to the screen.

#include "engine/runtime/ImageTestSupport.h"

#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "os/gl/Drawable.h"
#include "os/gl/FrameSinkPng.h"

#include <array>
#include <string>

namespace ostrel::test {
namespace {

// The script below writes the same 64 and 48 as literals, so a change here must be made there too.
// With both equal, the middle pixel of the canvas, (32, 24), is also the middle of the presented
// frame.
constexpr int kViewWidth = 64;
constexpr int kViewHeight = 48;

// A screen canvas whose WebGL context `gl` fills triangles with the uniform
// "colour" through attribute 0, and helpers that draw and read back.
constexpr const char* kWebGLHelpers = R"JS(
var canvas = ostrel_native.createCanvas(true);
canvas.width = 64;
canvas.height = 48;
var gl = ostrel_native.getContext(canvas, 1, 7);
function shader(context, type, source) {
    var s = context.createShader(type);
    context.shaderSource(s, source);
    context.compileShader(s);
    return s;
}
function colourProgram(context) {
    var p = context.createProgram();
    context.attachShader(p, shader(context, 0x8B31,
        'attribute vec2 position; void main() { gl_Position = vec4(position, 0.0, 1.0); }'));
    context.attachShader(p, shader(context, 0x8B30,
        'precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }'));
    context.bindAttribLocation(p, 0, 'position');
    context.linkProgram(p);
    context.useProgram(p);
    var b = context.createBuffer();
    context.bindBuffer(0x8892, b);
    context.bufferData(0x8892, new Float32Array([-1, -1, 3, -1, -1, 3]), 0x88E4);
    context.enableVertexAttribArray(0);
    context.vertexAttribPointer(0, 2, 0x1406, false, 0, 0);
    return p;
}
var program = colourProgram(gl);
var loc = gl.getUniformLocation(program, 'colour');
function fill(context) {
    context.clearColor(0, 0, 0, 1);
    context.clear(0x4000);
    context.drawArrays(4, 0, 3);
}
void 0;
)JS";

// Every test starts with the helper script already run, so `canvas`, `gl`, `program` and `loc` are
// script globals it can use at once. The helper triangle (-1, -1), (3, -1), (-1, 3) covers the
// whole of clip space, so one drawArrays call colours the full viewport.
class WebGLScriptTest : public ImageRuntimeTest {
protected:
    void SetUp() override
    {
        ImageRuntimeTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // lines below would run on a runtime that did not start.
        if (HasFatalFailure())
            return;
        // Design pixels are view pixels until a test scales the stage.
        setViewSize(kViewWidth, kViewHeight, 1);
        // The style size equals the canvas size set by the script, one style pixel to one canvas
        // pixel. The scaled test shrinks the canvas and leaves this size alone.
        setStyleWidth(kViewWidth);
        setStyleHeight(kViewHeight);
        // The cast is unchecked: it relies on this fixture's runtime having a ScreenGLContext as
        // its screen context.
        m_screen = static_cast<ScreenGLContext*>(context->screenContext());
        // The drawable holds the address of m_sink. The test of presented frames reads its picture
        // back from that sink after swapBuffers.
        ASSERT_TRUE(m_screen->setDrawable(::gl::Drawable { kViewWidth, kViewHeight, &m_sink }));
        // The helper script ends in `void 0`, so "undefined" is its result when it runs to the
        // end.
        ASSERT_EQ(eval(kWebGLHelpers), "undefined");
        // A failure prints the program's info log, since every later draw depends on this program.
        ASSERT_EQ(eval("gl.getProgramParameter(program, 0x8B82)"), "1") << eval("gl.getProgramInfoLog(program)");
    }

    // The pixel at (x, y) of the screen canvas's drawing buffer, bottom row
    // 0, as "r,g,b,a": what the page reads back.
    std::string canvasPixel(int x, int y)
    {
        // The script declares `p` as a global, so a test must not keep a value of its own under
        // that name. The four bytes join to decimal text, such as "0,255,0,255" for opaque green.
        return eval("var p = new Uint8Array(4); gl.readPixels(" + std::to_string(x) + ", " + std::to_string(y)
            + ", 1, 1, 0x1908, 0x1401, p); p.join()");
    }

    // Evaluates an expression and unwraps the native object behind the resulting script value. The
    // pointer is borrowed: callers name script globals, which keep the object reachable while the
    // test uses it. They also assert that it is not null before they use it.
    WebGLRenderingContext* native(const std::string& expression)
    {
        ScriptValue value = context->scriptEngine()->evaluate(expression, "test.js");
        return kWebGLRenderingContextClass.nativeAs<WebGLRenderingContext>(
            context->scriptEngine()->globalContext(), value.raw());
    }

    ::gl::FrameSinkPng m_sink;
    // Borrowed from the runtime and set in SetUp. Tests compare it with the parent of a canvas's
    // GL context to see that the canvas draws on a child of the screen.
    ScreenGLContext* m_screen = nullptr;
};

// Each row starts from a white uniform, makes one call, then fills the canvas and reads its middle
// pixel. A call that takes effect shows its own colour, and a call that is ignored or refused
// leaves white.
TEST_F(WebGLScriptTest, UniformLocationsAndValuesConvertAsScriptsGiveThem)
{
    // GL's location 0 is the number 1, so no valid location is falsy.
    EXPECT_EQ(eval("loc"), "1");
    EXPECT_EQ(eval("gl.getUniformLocation(program, 'missing')"), "null");
    struct Case {
        const char* call;
        const char* pixel; // after filling with the colour
        const char* error; // getError afterwards
    };
    // The third row shows the number conversion: '0', true, null and 1 become 0, 1, 0 and 1, which
    // is opaque green. In the second row NaN ends up as 0 in the blue channel, so the pixel is the
    // same green.
    const Case cases[] = {
        { "gl.uniform4f(loc, 1, 0, 0, 1)", "255,0,0,255", "0" },
        { "gl.uniform4fv(loc, [0, 1, NaN, 1])", "0,255,0,255", "0" },
        { "gl.uniform4f(loc, '0', true, null, 1)", "0,255,0,255", "0" },
        // null is location -1, which GL ignores.
        { "gl.uniform4f(null, 0, 0, 1, 1)", "255,255,255,255", "0" },
        { "gl.uniform4f(undefined, 0, 0, 1, 1)", "255,255,255,255", "0" },
        // Three values make no whole vec4: count 0.
        { "gl.uniform4fv(loc, new Float32Array([0, 0, 1]))", "255,255,255,255", "0" },
        { "gl.uniform4fv(loc, 'not an array')", "255,255,255,255", "0" },
        // Two vec4s for one vec4 uniform: GL's own error, reported as is.
        { "gl.uniform4fv(loc, new Float32Array([0, 0, 1, 1, 0, 0, 1, 1]))", "255,255,255,255", "1282" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.call);
        context->beginFrame();
        // No row asks for white, so white afterwards can be told from any colour that was set. The
        // getError call drops an error left by the row before.
        eval("gl.uniform4f(loc, 1, 1, 1, 1); gl.getError();");
        eval(row.call);
        // Read before the fill, so the error belongs to the call under test and not to the
        // drawing.
        EXPECT_EQ(eval("gl.getError()"), row.error);
        eval("fill(gl)");
        EXPECT_EQ(canvasPixel(kViewWidth / 2, kViewHeight / 2), row.pixel);
    }
}

// The rows tell two ways of reporting apart: a log line from the engine's own checks and the error
// flag of GL. Some calls give both, such as a repeated attach. Others give an error without a log
// line, or just a fallback value such as -1.
TEST_F(WebGLScriptTest, EngineChecksLogAndGLErrorsStayInGL)
{
    struct Case {
        const char* script;
        const char* result;
        const char* logLine; // "" for none
        const char* error;
    };
    // The variables are globals because the rows below use p2, vs and fs from separate eval calls.
    // The closing getError makes the script's result "0", which shows that the setup raised no
    // error and that the first row starts with a clear flag.
    const char* setUp = "var p2 = gl.createProgram();"
                        "var vs = shader(gl, 0x8B31, 'void main() { gl_Position = vec4(0.0); }');"
                        "var fs = shader(gl, 0x8B30, 'void main() { gl_FragColor = vec4(0.0); }');"
                        "gl.getError();";
    ASSERT_EQ(eval(setUp), "0");
    // The order matters, as the rows share state. The first row attaches vs, so the second is a
    // repeat; fs was never attached, so its detach fails; the fourth row undoes the first. Later,
    // pixelStorei with 3 leaves the stored value at 4, while 8 is taken and read back.
    const Case cases[] = {
        // The second attach is refused by the bookkeeping and by GL alike.
        { "gl.attachShader(p2, vs)", "undefined", "", "0" },
        { "gl.attachShader(p2, vs)", "undefined", "attachShader attachShader error", "1282" },
        { "gl.detachShader(p2, fs)", "undefined", "detachShader detachShader error", "1282" },
        { "gl.detachShader(p2, vs)", "undefined", "", "0" },
        { "gl.attachShader(null, vs)", "undefined", "attachShader attachShader error", "1281" },
        { "gl.getProgramParameter(program, 0x1234)", "-1", "", "1280" },
        { "gl.getShaderParameter(vs, 0x1234)", "-1", "", "1280" },
        { "gl.getRenderbufferParameter(0x8D41, 0x8CAB)", "-1", "", "0" },
        { "gl.getRenderbufferParameter(0x8D41, 0x1234)", "-1", "", "0" },
        { "gl.getTexParameter(0x0DE1, 0x1234)", "-1", "", "0" },
        { "gl.getParameter(0x1234)", "undefined", "", "0" },
        { "gl.pixelStorei(0x0CF5, 3), gl.getParameter(0x0CF5)", "4", "", "0" },
        { "gl.pixelStorei(0x0CF5, 8), gl.getParameter(0x0CF5)", "8", "", "0" },
        { "gl.pixelStorei(0x9240, 1), gl.getParameter(0x9240)", "true", "", "0" },
        { "gl.getParameter(0x1F02).indexOf('WebGL 1.0 (')", "0", "", "0" },
        { "gl.isContextLost()", "false", "", "0" },
        { "gl.getContextAttributes()", "7", "", "0" },
        { "gl.getShaderSource(vs)", "", "", "0" },
        // An object of another class reads as none: the buffer stays bound.
        { "gl.bindBuffer(0x8892, program), gl.getParameter(0x8894) instanceof ostrel_native.WebGLBuffer", "true", "", "0" },
        { "gl.getActiveUniform(program, 0).name + gl.getActiveUniform(program, 0).type", "colour35666", "", "0" },
        { "gl.getActiveAttrib(null, 0).name === '' && gl.getActiveAttrib(null, 0).size", "0", "", "0" },
        { "gl.vertexAttrib3fv(1, [1, 2])", "undefined", "", "0" },
        { "gl.hint(0x8192, 0x1102)", "undefined", "", "0" },
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.script);
        // Without this, a line logged by an earlier row could satisfy this row's search or break
        // its demand for silence.
        log.clear();
        // In the rows joined by a comma, the result is that of the second expression, so the call
        // before it is judged by what can be read back.
        EXPECT_EQ(eval(row.script), row.result);
        // An empty logLine has the terminator as its first character, which selects the branch
        // that demands silence.
        if (*row.logLine) {
            EXPECT_TRUE(log.contains(row.logLine));
        } else {
            // Leaving out the first letter matches both "Error" and "error". On failure the last
            // logged line is printed, or nothing when the log is empty.
            EXPECT_FALSE(log.contains("rror")) << (log.lines().empty() ? "" : log.lines().back());
        }
        // Reading the flag also clears it, so the next row does not inherit this row's error.
        EXPECT_EQ(eval("gl.getError()"), row.error);
    }
}

// The same call answers with a number, a boolean, a typed array, a wrapper object or null,
// depending on the parameter. The rows check that kind as well as the value.
TEST_F(WebGLScriptTest, GetParameterAnswersInTheKindScriptsExpect)
{
    struct Case {
        const char* script;
        const char* result;
    };
    // The expected values are the state that SetUp leaves behind. The row with `=== program` holds
    // because colourProgram made that program current, and it needs the very same script object
    // back, not a new wrapper for the same GL name. The rows ending in null have nothing bound.
    const Case cases[] = {
        { "gl.getParameter(0x0B92)", "519" }, // STENCIL_FUNC: ALWAYS
        { "gl.getParameter(0x0B97)", "0" }, // STENCIL_REF, signed
        { "gl.getParameter(0x0B44)", "false" }, // CULL_FACE
        { "gl.getParameter(0x0B21)", "1" }, // LINE_WIDTH
        { "var m = gl.getParameter(0x0C23); (m instanceof Uint8Array) + ':' + m.join()", "true:1,1,1,1" },
        { "var r = gl.getParameter(0x0B70); (r instanceof Float32Array) + ':' + r.join()", "true:0,1" },
        { "var d = gl.getParameter(0x0D3A); (d instanceof Int32Array) + ':' + (d.length === 2 && d[0] > 0)", "true:true" },
        { "gl.getParameter(0x86A3) instanceof Uint32Array", "true" },
        { "gl.getParameter(0x0D33) > 0", "true" },
        { "gl.getParameter(0x8B8D) === program", "true" },
        { "gl.getParameter(0x8CA6)", "null" }, // FRAMEBUFFER_BINDING
        { "gl.getParameter(0x8069)", "null" }, // TEXTURE_BINDING_2D
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.script);
        EXPECT_EQ(eval(row.script), row.result);
        // A query that GL rejected could still return a believable value, so the flag must stay
        // clear as well.
        EXPECT_EQ(eval("gl.getError()"), "0");
    }
}

// Covers the life of a texture name: created, first bound, then deleted while still bound.
TEST_F(WebGLScriptTest, ObjectsAreNotConstructibleAndNamesGoOnDelete)
{
    // The script catches the exception itself, so the result is the error's text. A constructor
    // that worked would give 'made'.
    EXPECT_EQ(eval("try { new ostrel_native.WebGLBuffer(); 'made' } catch (e) { String(e) }"),
        "TypeError: function is not a constructor");
    // Checks the inheritance through the prototype, which needs no instance.
    EXPECT_EQ(eval("ostrel_native.WebGLTexture.prototype instanceof ostrel_native.WebGLObject"), "true");
    // In GL a new name becomes a texture object at its first bind, so isTexture is false here
    // although the script object already has its class.
    EXPECT_EQ(eval("var t = gl.createTexture(); [gl.isTexture(t), t instanceof ostrel_native.WebGLTexture].join()"),
        "false,true");
    EXPECT_EQ(eval("gl.bindTexture(0x0DE1, t); gl.isTexture(t)"), "true");
    // Deleting a texture bound in the current context also removes the binding, so getParameter
    // gives null. join writes null as empty text, hence the trailing comma in "false,".
    EXPECT_EQ(eval("gl.deleteTexture(t); [gl.isTexture(t), gl.getParameter(0x8069)].join()"), "false,");
}

// Builds the extension object natively and publishes it as a script global, so the test covers the
// class and its name without asking the context for an extension.
TEST_F(WebGLScriptTest, ExtensionObjectsNameTheirExtension)
{
    WebGLRenderingContext* gl = native("gl");
    ASSERT_NE(gl, nullptr);
    // The ObjectRef holds the object for the rest of the test, including the time before a script
    // value refers to it.
    auto extension = ObjectRef<WebGLExtensionObject>::adopt(
        new WebGLExtensionObject(gl, WebGLExtensionKind::kCompressedTexturePVRTC));
    JSGlobalContextRef js = context->scriptEngine()->globalContext();
    JSStringRef name = JSStringCreateWithUTF8CString("extension");
    JSObjectSetProperty(js, JSContextGetGlobalObject(js), name, scriptObject(js, extension.get()),
        kJSPropertyAttributeNone, nullptr);
    // JSStringCreateWithUTF8CString hands its caller a reference, which has to be released once
    // the property is set.
    JSStringRelease(name);
    // Three checks in one string: the object's own class, the shared base class and the name that
    // scripts see.
    EXPECT_EQ(eval("[extension instanceof ostrel_native.WebGLCompressedTexturePVRTC,"
                   " extension instanceof ostrel_native.WebGLExtension, extension.getExtensionName()].join()"),
        "true,true,WEBGL_compressed_texture_pvrtc");
    EXPECT_EQ(eval("try { new ostrel_native.OES_texture_float(); 'made' } catch (e) { String(e) }"),
        "TypeError: function is not a constructor");
}

// However the stage is scaled and placed, the screen canvas's page works in
// the canvas's own pixels; the screen fits the picture when it presents.
TEST_F(WebGLScriptTest, OnAScaledStageTheScreenCanvasWorksInItsOwnPixels)
{
    // Design 32 × 24 on a 64 × 48 view: scale 2, offsets (10, 20).
    eval("canvas.width = 32; canvas.height = 24;");
    // The style size is still 64 x 48 from SetUp, twice the canvas size. Together with these
    // offsets, any mix-up of stage and canvas pixels would move or stretch the rectangles checked
    // below.
    setStyleLeft(10);
    setStyleTop(20);
    // The viewport is larger than the 32 x 24 canvas on purpose: it must read back exactly as
    // given, neither scaled nor cut.
    EXPECT_EQ(eval("gl.viewport(0, 0, 100, 100); Array.prototype.join.call(gl.getParameter(0x0BA2))"), "0,0,100,100");
    // A clear ignores the viewport, so the whole canvas turns black. The draw is confined to it,
    // so green covers x 0 to 7 and y 0 to 5.
    eval("gl.clearColor(0, 0, 0, 1); gl.clear(0x4000); gl.viewport(0, 0, 8, 6);"
         "gl.uniform4f(loc, 0, 1, 0, 1); gl.drawArrays(4, 0, 3);");
    // The first and the last pixel inside the 8 x 6 viewport are green.
    EXPECT_EQ(canvasPixel(0, 0), "0,255,0,255");
    EXPECT_EQ(canvasPixel(7, 5), "0,255,0,255");
    // The first column to the right of the viewport and, on the next line, the first row above it.
    // A viewport doubled to 16 x 12 would turn both green.
    EXPECT_EQ(canvasPixel(8, 3), "0,0,0,255");
    EXPECT_EQ(canvasPixel(3, 6), "0,0,0,255");
    EXPECT_EQ(canvasPixel(31, 23), "0,0,0,255");
    EXPECT_EQ(eval("gl.getError()"), "0");
}

// Follows a second canvas from its first frame, in which it becomes the owner of the screen, to a
// later frame in which it just draws. That later picture must reach the sink.
TEST_F(WebGLScriptTest, ASecondCanvasTakesTheScreenAndItsLaterFramesArePresented)
{
    // The second context needs a program of its own, so the helper is run again with gl2. Its
    // colour uniform is not set here and therefore starts at zero.
    eval("var other = ostrel_native.createCanvas(false); other.width = 64; other.height = 48;"
         "var gl2 = ostrel_native.getContext(other, 1, 7); var program2 = colourProgram(gl2);");
    WebGLRenderingContext* second = native("gl2");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->glContext(), nullptr);
    // The second canvas draws on a child of the screen's GL context, not on the screen context
    // itself.
    EXPECT_EQ(second->glContext()->parent(), m_screen);

    context->beginFrame();
    // The uniform is still zero in this frame, so the blue checked at the end can come from the
    // later frame alone.
    eval("gl2.drawToDrawingBuffer(); fill(gl2);");
    EXPECT_TRUE(context->tick(0.016f));
    // The screen records which context supplies its picture; after this frame that is the second
    // one.
    EXPECT_EQ(m_screen->owner(), second);

    // A later frame: only the child draws, and its colour reaches the screen.
    context->beginFrame();
    // drawToDrawingBuffer is not called again: having taken the screen once has to be enough for
    // later frames.
    eval("gl2.uniform4f(gl2.getUniformLocation(program2, 'colour'), 0, 0, 1, 1); fill(gl2);");
    EXPECT_TRUE(context->tick(0.016f));
    // Presents the picture, after which the sink's last frame can be read.
    m_screen->swapBuffers();
    const ::gl::RgbaImage& frame = m_sink.lastFrame();
    // The offset below is worked out with kViewWidth, so a frame of another width has to stop the
    // test.
    ASSERT_EQ(frame.width, kViewWidth);
    // Byte offset of the middle pixel: (24 * 64 + 32) * 4 = 6272. The fill is a single colour, so
    // it does not matter whether rows run from the top or from the bottom.
    const size_t at = (static_cast<size_t>(kViewHeight / 2) * kViewWidth + kViewWidth / 2) * 4;
    const std::vector<uint8_t> pixel(frame.pixels.begin() + static_cast<std::ptrdiff_t>(at),
        frame.pixels.begin() + static_cast<std::ptrdiff_t>(at + 4));
    EXPECT_EQ(pixel, (std::vector<uint8_t> { 0, 0, 255, 255 }));
}

// No frame is begun or ticked here, so the offscreen context is made and used before the 2D canvas
// has shown anything.
TEST_F(WebGLScriptTest, AWebGLCanvasMadeBeforeA2dGamesFirstFrameDrawsOffscreen)
{
    // The screen canvas has a 2D context that has not been shown yet.
    eval("var screen2d = ostrel_native.createCanvas(true); var ctx = ostrel_native.getContext(screen2d, 0);"
         "var offscreen = ostrel_native.createCanvas(false); var gl3 = ostrel_native.getContext(offscreen, 1, 7);"
         "gl3.clear(0x4000);");
    WebGLRenderingContext* gl3 = native("gl3");
    ASSERT_NE(gl3, nullptr);
    ASSERT_NE(gl3->glContext(), nullptr);
    // A parent equal to the screen context shows that gl3 was given a child context to draw on and
    // did not take the screen itself.
    EXPECT_EQ(gl3->glContext()->parent(), m_screen);
}

} // namespace
} // namespace ostrel::test
