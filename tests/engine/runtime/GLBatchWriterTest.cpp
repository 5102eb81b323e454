// The built-in scripts' batch stream writer against the native functions:
// the same drawing made with the stream off and on gives the same bytes.

#include "engine/runtime/NativeContextTestFixture.h"

#include "engine/base/Log.h"
#include "engine/runtime/BuiltinScripts.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

// A 2D scene: pooled state, transforms, a line width of 1.5, a composite
// change and a canvas drawn between fills, a text longer than the stream's
// buffer, and a selection that lands at the very end of a full buffer, so
// the next stream starts without one.
constexpr const char* k2dScene = R"JS(
(function () {
    var c = document.createElement('canvas'); c.width = 40; c.height = 32;
    var x = c.getContext('2d');
    var other = document.createElement('canvas'); other.width = 8; other.height = 8;
    var o = other.getContext('2d');
    ostrel_native.onTick(0);
    o.fillStyle = '#0f0'; o.fillRect(0, 0, 8, 8);
    x.fillStyle = '#f00'; x.fillRect(0, 0, 16, 16);
    x.save(); x.translate(4, 4); x.rotate(0.3); x.fillStyle = 'rgba(0,0,255,0.5)'; x.fillRect(0, 0, 8, 8); x.restore();
    x.lineWidth = 1.5; x.strokeStyle = '#ff0';
    x.beginPath(); x.moveTo(2, 20.5); x.lineTo(38, 20.5); x.stroke();
    x.lineWidth = 3; x.beginPath(); x.arc(30, 8, 5, 0, 6.283); x.stroke();
    x.globalCompositeOperation = 'lighter'; x.fillRect(10, 10, 4, 4);
    x.drawImage(other, 20, 0); x.fillRect(24, 24, 4, 4);
    x.globalCompositeOperation = 'source-over';
    x.font = '12px sans-serif'; x.fillStyle = '#fff';
    x.fillText('ok', 1, 30);
    x.fillText(new Array(330001).join('.'), 0, 31);
    // 2 + 1 words, then 79991 more, then the selection of the other context
    // (2): 4 words are left, fewer than the fill needs, so the selection
    // ends the stream and the fill begins the next one without its own.
    x.fillStyle = '#0ff';
    ostrel_native.onTick(0);
    for (var i = 0; i < 79992; ++i) o.beginPath();
    x.fillRect(30, 26, 6, 6);
    var data = x.getImageData(0, 0, 40, 32).data;
    return Array.prototype.join.call(data, ',');
})()
)JS";

// A WebGL scene: pooled objects, a buffer upload after a createBuffer and
// after a draw, one with no draw since the last upload, uniforms, an image
// data upload read back through a framebuffer, and the drawing read back.
constexpr const char* kWebGLScene = R"JS(
(function () {
    var w = document.createElement('canvas'); w.width = 16; w.height = 16;
    var gl = w.getContext('webgl');
    function shader(type, source) {
        var s = gl.createShader(type); gl.shaderSource(s, source); gl.compileShader(s); return s;
    }
    var p = gl.createProgram();
    gl.attachShader(p, shader(gl.VERTEX_SHADER, 'attribute vec2 position; void main() { gl_Position = vec4(position, 0.0, 1.0); }'));
    gl.attachShader(p, shader(gl.FRAGMENT_SHADER, 'precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }'));
    gl.bindAttribLocation(p, 0, 'position');
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) return 'link: ' + gl.getProgramInfoLog(p);
    gl.useProgram(p);
    var loc = gl.getUniformLocation(p, 'colour');
    var b = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, b);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 0, -1, -1, 0]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.viewport(0, 0, 16, 16);
    gl.clearColor(0, 0, 0, 1); gl.clear(gl.COLOR_BUFFER_BIT);
    gl.uniform4f(loc, 1, 0, 0, 1); gl.drawArrays(gl.TRIANGLES, 0, 3);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([1, 1, 0, 1, 1, 0]), gl.STATIC_DRAW);
    gl.uniform4fv(loc, [0, 1, 0, 1]);
    gl.bindBuffer(gl.ARRAY_BUFFER, b);
    gl.bufferSubData(gl.ARRAY_BUFFER, 0, new Float32Array([1, -1]));
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    var pixels = new Uint8Array(16 * 16 * 4);
    gl.readPixels(0, 0, 16, 16, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    var t = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE,
        { width: 2, height: 1, data: new Uint8Array([1, 2, 3, 4, 250, 251, 252, 253]) });
    var f = gl.createFramebuffer();
    gl.bindFramebuffer(gl.FRAMEBUFFER, f);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, t, 0);
    var upload = new Uint8Array(8);
    gl.readPixels(0, 0, 2, 1, gl.RGBA, gl.UNSIGNED_BYTE, upload);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    return Array.prototype.join.call(pixels, ',') + '|' + Array.prototype.join.call(upload, ',');
})()
)JS";

// A canvas resized between fills: the fills before the resize run first.
constexpr const char* kResizeScene = R"JS(
(function () {
    var c = document.createElement('canvas'); c.width = 16; c.height = 16;
    var x = c.getContext('2d');
    ostrel_native.onTick(0);
    x.fillStyle = '#f00'; x.fillRect(0, 0, 16, 16);
    c.width = 24;
    x.fillStyle = '#00f'; x.fillRect(0, 0, 4, 4);
    c.height = 20;
    x.fillRect(20, 16, 4, 4);
    return Array.prototype.join.call(x.getImageData(0, 0, 24, 20).data, ',');
})()
)JS";

// Uniform arrays set in one call each: eight colours (uniform4fv), two
// matrices (uniformMatrix2fv) and three integers (uniform1iv). The top row of
// the 32 x 4 canvas shows the colours as eight bands of 4 pixels; the bottom
// row shows the second matrix's diagonal and the third integer. Answers the
// middle pixel of each band, then the bottom row's first pixel.
constexpr const char* kUniformArrayScene = R"JS(
(function () {
    var w = document.createElement('canvas'); w.width = 32; w.height = 4;
    var gl = w.getContext('webgl');
    function shader(type, source) {
        var s = gl.createShader(type); gl.shaderSource(s, source); gl.compileShader(s); return s;
    }
    var p = gl.createProgram();
    gl.attachShader(p, shader(gl.VERTEX_SHADER, 'attribute vec2 position; void main() { gl_Position = vec4(position, 0.0, 1.0); }'));
    gl.attachShader(p, shader(gl.FRAGMENT_SHADER, [
        'precision mediump float;',
        'uniform vec4 colours[8]; uniform mat2 turns[2]; uniform int picks[3];',
        'void main() {',
        '    if (gl_FragCoord.y < 2.0) {',
        '        gl_FragColor = vec4(turns[1][0][0], turns[1][1][1], float(picks[2]) / 255.0, 1.0);',
        '        return;',
        '    }',
        '    int band = int(gl_FragCoord.x / 4.0);',
        '    vec4 colour = vec4(0.0);',
        '    for (int k = 0; k < 8; ++k) { if (k == band) colour = colours[k]; }',
        '    gl_FragColor = colour;',
        '}'].join('\n')));
    gl.bindAttribLocation(p, 0, 'position');
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) return 'link: ' + gl.getProgramInfoLog(p);
    gl.useProgram(p);
    gl.uniform4fv(gl.getUniformLocation(p, 'colours'), new Float32Array([
        1, 0, 0, 1,  0, 1, 0, 1,  0, 0, 1, 1,  1, 1, 0, 1,
        0, 1, 1, 1,  1, 0, 1, 1,  1, 1, 1, 1,  0, 0, 0, 1]));
    gl.uniformMatrix2fv(gl.getUniformLocation(p, 'turns'), false, [1, 1, 1, 1, 0.2, 0, 0, 0.6]);
    gl.uniform1iv(gl.getUniformLocation(p, 'picks'), [7, 9, 200]);
    var b = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, b);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 3, -1, -1, 3]), gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.viewport(0, 0, 32, 4);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
    var pixels = new Uint8Array(32 * 4 * 4);
    gl.readPixels(0, 0, 32, 4, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    function at(x, y) { var i = (y * 32 + x) * 4; return Array.prototype.slice.call(pixels, i, i + 4).join(','); }
    var out = [];
    for (var band = 0; band < 8; ++band)
        out.push(at(band * 4 + 2, 3));
    out.push(at(0, 0));
    return out.join(' ');
})()
)JS";

// The objects the create functions make are of their WebGL classes, which
// Object.prototype.toString names (libraries tell attachments apart so),
// through a tag their prototypes do not list; the binding queries answer
// those very objects (null once unbound).
constexpr const char* kObjectClassScene = R"JS(
(function () {
    var w = document.createElement('canvas'); w.width = 4; w.height = 4;
    var gl = w.getContext('webgl');
    function shader(type, source) {
        var s = gl.createShader(type); gl.shaderSource(s, source); gl.compileShader(s); return s;
    }
    var made = [
        [gl.createBuffer(), WebGLBuffer], [gl.createTexture(), WebGLTexture],
        [gl.createFramebuffer(), WebGLFramebuffer], [gl.createRenderbuffer(), WebGLRenderbuffer],
        [gl.createProgram(), WebGLProgram], [gl.createShader(gl.VERTEX_SHADER), WebGLShader]];
    var classes = made.map(function (m) {
        return (m[0] instanceof m[1]) + '/' + (m[0] instanceof WebGLObject) + '/' + (m[0] instanceof WebGLBuffer) + '/' +
            Object.prototype.toString.call(m[0]).slice(8, -1);
    });
    classes.push(Object.prototype.toString.call(gl).slice(8, -1), made.some(function (m) {
        return Object.getPrototypeOf(m[0]).propertyIsEnumerable(Symbol.toStringTag);
    }));
    var buffer = made[0][0], texture = made[1][0], framebuffer = made[2][0], renderbuffer = made[3][0];
    var p = made[4][0];
    gl.attachShader(p, shader(gl.VERTEX_SHADER, 'void main() { gl_Position = vec4(0.0); }'));
    gl.attachShader(p, shader(gl.FRAGMENT_SHADER, 'void main() { gl_FragColor = vec4(1.0); }'));
    gl.linkProgram(p);
    var elements = gl.createBuffer(), second = gl.createTexture();
    gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, elements);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.activeTexture(gl.TEXTURE1);
    gl.bindTexture(gl.TEXTURE_2D, second);
    gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
    gl.bindRenderbuffer(gl.RENDERBUFFER, renderbuffer);
    gl.useProgram(p);
    var bound = [
        gl.getParameter(gl.ARRAY_BUFFER_BINDING) === buffer,
        gl.getParameter(gl.ELEMENT_ARRAY_BUFFER_BINDING) === elements,
        gl.getParameter(gl.TEXTURE_BINDING_2D) === second,
        gl.getParameter(gl.FRAMEBUFFER_BINDING) === framebuffer,
        gl.getParameter(gl.RENDERBUFFER_BINDING) === renderbuffer,
        gl.getParameter(gl.CURRENT_PROGRAM) === p];
    gl.activeTexture(gl.TEXTURE0);
    bound.push(gl.getParameter(gl.TEXTURE_BINDING_2D) === texture);
    // What a query answered works in commands: bound again after an unbind.
    var got = gl.getParameter(gl.ARRAY_BUFFER_BINDING);
    gl.bindBuffer(gl.ARRAY_BUFFER, null);
    gl.bindBuffer(gl.ARRAY_BUFFER, got);
    bound.push(gl.getParameter(gl.ARRAY_BUFFER_BINDING) === buffer);
    // (Binding no buffer keeps the buffer bound, with or without the stream.)
    gl.bindTexture(gl.TEXTURE_2D, null);
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.bindRenderbuffer(gl.RENDERBUFFER, null);
    gl.useProgram(null);
    var unbound = [gl.TEXTURE_BINDING_2D, gl.FRAMEBUFFER_BINDING, gl.RENDERBUFFER_BINDING, gl.CURRENT_PROGRAM]
        .map(function (name) { return gl.getParameter(name); });
    return classes.join(' ') + ' | ' + bound.join() + ' | ' + unbound.join();
})()
)JS";

// Runs one scene in two separate runtimes, one with the stream off and one with it on, and lets
// the tests compare the strings they return. The last runtime stays up after runScene, so an eval
// that follows it looks at the batched or direct run that came last.
class GLBatchWriterTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        // The source is passed by pointer, so the scripts sit in a member and not in a local that
        // would be gone when startContext needs them.
        NativeContext::setBuiltinScriptSource(&m_compiled);
        // An empty factory, as the scenes make no sound.
        MediaSystem::setAudioEngineFactory({});
    }

    // Starts a runtime with the stream on or off and runs the scene.
    std::string runScene(bool batched, const char* scene)
    {
        // The runtime of the scene before goes first, so no canvas, context or prototype change
        // carries over from the direct run to the batched one.
        context.reset();
        // The option has to be set before the runtime starts; the check on
        // ostrel_native.nativeGLBatch below shows that it arrived.
        setOption("nativeGLBatch", batched ? "YES" : "NO");
        startContext(0);
        context->launchGame();
        // A 2D screen canvas keeps the scenes' WebGL contexts off the screen.
        eval("ostrel_native.getContext(ostrel_native.createCanvas(true), 0); void 0");
        // Without this check a setting that was ignored would go unnoticed: both runs would take
        // the same path and their bytes would match for no good reason.
        EXPECT_EQ(eval("String(ostrel_native.nativeGLBatch)"), batched ? "true" : "false");
        // Start-up lines are dropped here, so batchErrors afterwards speaks only of the scene and
        // what follows it.
        log.clear();
        std::string bytes = eval(scene);
        // The tick comes after the bytes are taken and can't change them, but lines it logs still
        // reach batchErrors.
        ostrel_native_tick();
        return bytes;
    }

    void ostrel_native_tick() { eval("ostrel_native.onTick(0)"); }

    // Picks the log lines about the stream, a lost context or a WebGL call. The log is read and
    // not cleared, so the answer covers the time since the last runScene cleared it. A test that
    // wants the errors of both runs has to call this after each of them, as the WebGL scene does.
    std::vector<std::string> batchErrors() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            if (line.find("glbatch") != std::string::npos || line.find("context lost") != std::string::npos
                || line.find("WebGL.") != std::string::npos)
                lines.push_back(line);
        }
        return lines;
    }

private:
    // Handed to NativeContext by address in SetUp.
    BuiltinScripts m_compiled;
};

// The result is 40 x 32 pixels of 4 numbers each, 5120 in all, compared as one string, so a single
// channel that differs by 1 fails the test.
TEST_F(GLBatchWriterTest, TwoDimensionalSceneGivesTheSameBytesBatched)
{
    const std::string direct = runScene(false, k2dScene);
    // Two blank canvases would also be equal, so the direct run must first show the red fill at
    // pixel (0, 0). The rotated blue square starts from (4, 4) and doesn't reach that corner.
    ASSERT_THAT(direct, ::testing::StartsWith("255,0,0,255"));
    const std::string batched = runScene(true, k2dScene);
    // Evaluated in the runtime of the batched run: a numeric nid on a new context shows that
    // scripts really hold the stream's version of it.
    EXPECT_EQ(eval("typeof document.createElement('canvas').getContext('2d').nid"), "number");
    EXPECT_EQ(batchErrors(), std::vector<std::string> {});
    EXPECT_EQ(batched, direct);
}

// With the stream on, scripts get a plain object standing in for each 2D
// context. It answers as the context does: its prototype is
// CanvasRenderingContext2D.prototype, what a game adds or replaces there
// reaches it, and the functions the stream does not write (reads, text
// measuring) reach the native context.
TEST_F(GLBatchWriterTest, BatchedTwoDimensionalContextsAnswerAsTheContextItself)
{
    // The prototype is changed after getContext, so the context must look its functions up at the
    // time of the call. square(4) reaches fillRect through this and fills 4 x 4 pixels: of the two
    // pixels read from (3, 3), the first is red and the second, at x = 4, is still clear. The
    // replaced arc must count exactly one call. The scene puts the prototype back before it
    // returns.
    const char* scene = R"JS(
(function () {
    var c = document.createElement('canvas'); c.width = 8; c.height = 8;
    var x = c.getContext('2d');
    var Context = CanvasRenderingContext2D, arc = Context.prototype.arc, arcs = 0;
    Context.prototype.arc = function () { ++arcs; return arc.apply(this, arguments); };
    Context.prototype.square = function (side) { this.fillRect(0, 0, side, side); };
    x.fillStyle = '#f00'; x.square(4); x.beginPath(); x.arc(6, 6, 1, 0, 1);
    var answers = [Object.getPrototypeOf(x) === Context.prototype, x instanceof Context, c.getContext('2d') === x,
        x.canvas === c, arcs, Array.prototype.join.call(x.getImageData(3, 3, 2, 1).data, ','),
        x.measureText('ab').width > 0, x.fillStyle, Object.prototype.toString.call(x)];
    Context.prototype.arc = arc;
    delete Context.prototype.square;
    return answers.join(' | ');
})()
)JS";
    const std::string direct = runScene(false, scene);
    // The direct answers are checked against fixed text first, so the comparison below can't pass
    // with both runs wrong in the same way. The fill style comes back as it was written, #f00.
    EXPECT_EQ(direct, "true | true | true | true | 1 | 255,0,0,255,0,0,0,0 | true | #f00 | [object CanvasRenderingContext2D]");
    EXPECT_EQ(runScene(true, scene), direct);
    // This runs in the batched runtime. The link to the native context is there but not
    // enumerable, so a script that loops over the properties of its context doesn't meet it.
    EXPECT_EQ(eval("var s = document.createElement('canvas').getContext('2d'); typeof s.$standInFor + ',' + s.propertyIsEnumerable('$standInFor')"),
        "object,false");
    EXPECT_EQ(batchErrors(), std::vector<std::string> {});
}

// In HTML, setting a canvas size clears the canvas. If a resize overtook fills still waiting in
// the stream, they would be drawn after the clearing and show up in the bytes, where the direct
// run has none of them. The last fill covers (20, 16) to (24, 20), which lies outside the first 16
// x 16 size, so it is visible only if both resizes took effect.
TEST_F(GLBatchWriterTest, ACanvasResizeKeepsItsPlaceAmongBatchedCalls)
{
    const std::string direct = runScene(false, kResizeScene);
    const std::string batched = runScene(true, kResizeScene);
    EXPECT_EQ(batchErrors(), std::vector<std::string> {});
    EXPECT_EQ(batched, direct);
}

// The scene uploads new vertices between its two draws, so the uploads have to keep their place
// among the batched calls. If the second upload overtook the first draw, the red triangle in the
// lower left corner would be missing and the first pixel would be the black of the clear.
TEST_F(GLBatchWriterTest, WebGLSceneGivesTheSameBytesBatched)
{
    const std::string direct = runScene(false, kWebGLScene);
    // The part after the bar is the 2 x 1 texture read back through the framebuffer. The low alpha
    // of 4 beside 1, 2, 3 shows that the colours were not multiplied by it. A failed link returns
    // its own text and stops the test here too.
    ASSERT_THAT(direct, ::testing::EndsWith("|1,2,3,4,250,251,252,253"));
    // readPixels begins at the bottom left, where the first triangle with corners (-1, -1), (0,
    // -1) and (-1, 0) is red.
    ASSERT_THAT(direct, ::testing::StartsWith("255,0,0,255"));
    // This has to come before the second runScene, which clears the log.
    EXPECT_EQ(batchErrors(), std::vector<std::string> {});
    const std::string batched = runScene(true, kWebGLScene);
    EXPECT_EQ(batchErrors(), std::vector<std::string> {});
    EXPECT_EQ(batched, direct);
}

TEST_F(GLBatchWriterTest, UniformArraysSetEveryElementBatched)
{
    // The first eight groups are the eight colours in order. The last is the bottom row: 0.2 * 255
    // = 51 and 0.6 * 255 = 153 from the second matrix, and 200 from the third integer. The first
    // matrix is all ones and the other integers are 7 and 9, so reading a wrong element gives 255,
    // 7 or 9 instead. An element left unset shows as well: the last colour is black with alpha
    // 255, while an unset one would have alpha 0.
    const char* expected = "255,0,0,255 0,255,0,255 0,0,255,255 255,255,0,255 0,255,255,255 255,0,255,255 "
                           "255,255,255,255 0,0,0,255 51,153,200,255";
    // Both runs are held against the fixed text and not against each other, so an error they share
    // is caught too.
    EXPECT_EQ(runScene(false, kUniformArrayScene), expected);
    EXPECT_EQ(runScene(true, kUniformArrayScene), expected);
    EXPECT_EQ(batchErrors(), std::vector<std::string> {});
}

TEST_F(GLBatchWriterTest, BatchedObjectsAreOfTheirClassesAndBindingsAnswerThem)
{
    // Each object gives four parts: whether it is of its own class, of WebGLObject and of
    // WebGLBuffer, then its tag. Only the buffer has true in the third place, which shows that the
    // classes are distinct. The eight values in the middle are the six bindings, the texture of
    // unit 0 after switching back to it, and the buffer bound again through the object a query
    // returned. The ending ",,," is four nulls, since join writes null as nothing.
    const char* expected = "true/true/true/WebGLBuffer true/true/false/WebGLTexture true/true/false/WebGLFramebuffer "
                           "true/true/false/WebGLRenderbuffer true/true/false/WebGLProgram true/true/false/WebGLShader "
                           "WebGLRenderingContext false | true,true,true,true,true,true,true,true | ,,,";
    EXPECT_EQ(runScene(false, kObjectClassScene), expected);
    // Here the objects come from the batched side's pool, and a binding query still has to answer
    // the very object the script was given, as the comparisons in the scene use ===.
    EXPECT_EQ(runScene(true, kObjectClassScene), expected);
    EXPECT_EQ(batchErrors(), std::vector<std::string> {});
}

} // namespace
} // namespace ostrel::testing
