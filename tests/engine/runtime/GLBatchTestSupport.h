#pragma once

// A started runtime with a GLBatch `glb`, a 2D context `ctx` (target id
// `t2d`) and a WebGL context `gl` (target id `tgl`) on 8 x 8 canvases, and a
// stream encoder: run([words...], count, exact) writes numbers as unsigned
// words, F(x) as float bits and S(text) as a text (UTF-8, NUL, padding),
// R(text) as its bytes without a NUL, and runs the words; `exact` makes the
// buffer no longer than the words written.

#include "engine/runtime/ImageTestSupport.h"

#include "engine/base/Log.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/webgl/GLBatch.h"
#include "engine/render/webgl/WebGLRenderingContext.h"

#include <string>
#include <vector>

namespace ostrel::test {

constexpr const char* kGLBatchHelpers = R"JS(
var glb, ctx, t2d, gl, tgl;
function canvasOf(w, h) {
    var c = ostrel_native.createCanvas(false);
    c.width = w;
    c.height = h;
    return c;
}
function fresh() {
    glb = new ostrel_native.GLBatch();
    ctx = ostrel_native.getContext(canvasOf(8, 8), 0);
    t2d = glb.getContextBatchId(ctx);
    gl = ostrel_native.getContext(canvasOf(8, 8), 1, 7);
    tgl = glb.getContextBatchId(gl);
}
function F(x) { return { f: x }; }
function S(t) { return { s: t }; }
function R(t) { return { r: t }; }
function utf8(t) {
    var s = unescape(encodeURIComponent(t));
    var bytes = [];
    for (var i = 0; i < s.length; ++i)
        bytes.push(s.charCodeAt(i));
    return bytes;
}
function wordsOf(items) {
    return items.reduce(function (n, it) {
        if (typeof it === 'number' || 'f' in it) return n + 1;
        var length = utf8('s' in it ? it.s : it.r).length;
        return n + ('s' in it ? (length >> 2) + 1 : Math.ceil(length / 4));
    }, 0);
}
function encode(items, exact) {
    var buffer = new ArrayBuffer(exact ? wordsOf(items) * 4 : 4096);
    var u = new Uint32Array(buffer), f = new Float32Array(buffer), b = new Uint8Array(buffer);
    var n = 0;
    items.forEach(function (it) {
        if (typeof it === 'number') { u[n++] = it >>> 0; return; }
        if ('f' in it) { f[n++] = it.f; return; }
        var bytes = utf8('s' in it ? it.s : it.r);
        b.set(bytes, n * 4);
        n += 's' in it ? (bytes.length >> 2) + 1 : Math.ceil(bytes.length / 4);
    });
    return { buffer: buffer, count: n };
}
function run(items, count, exact) {
    var e = encode(items, exact);
    glb.nativeFlushCmd(e.buffer, count === undefined ? e.count : count);
}
var RED = 0xFF0000FF, BLUE = 0x0000FFFF;
function fill(colour) { return [3029, colour, 3036, F(0), F(0), F(4), F(4)]; }
function px(x, y) {
    var out = new Uint8Array(4);
    ctx.nativeGetImageData(x, y, 1, 1, out);
    return Array.prototype.join.call(out, ',');
}
function glpx(x, y) {
    var out = new Uint8Array(4);
    gl.readPixels(x, y, 1, 1, 0x1908, 0x1401, out);
    return Array.prototype.join.call(out, ',');
}
// With a 2D context on the screen canvas, every WebGL context gets a GL
// context of its own rather than the screen's.
var screen2d = ostrel_native.getContext(ostrel_native.createCanvas(true), 0);
fresh();
void 0;
)JS";

class GLBatchTest : public ImageRuntimeTest {
protected:
    void SetUp() override
    {
        ImageRuntimeTest::SetUp();
        if (HasFatalFailure())
            return;
        setLogLevel(kLogDebug);
        ASSERT_EQ(eval(kGLBatchHelpers), "undefined");
        ASSERT_EQ(eval("[typeof glb.nativeFlushCmd, t2d > 0, tgl > 0, t2d !== tgl].join()"), "function,true,true,true");
    }

    // The log lines of the stream since the last call, as "LEVEL:text".
    std::vector<std::string> takeBatchLog()
    {
        std::vector<std::string> lines;
        for (const std::string& line : log.lines()) {
            if (line.find("glbatch") == std::string::npos && line.find("context lost") == std::string::npos)
                continue;
            const size_t level = line.find(':', 1);
            lines.push_back(level == std::string::npos ? line : line.substr(level + 1));
        }
        log.clear();
        return lines;
    }

    template <class T>
    T* nativeOf(const ScriptClass& scriptClass, const std::string& expression)
    {
        ScriptValue value = context->scriptEngine()->evaluate(expression, "test.js");
        return scriptClass.nativeAs<T>(context->scriptEngine()->globalContext(), value.raw());
    }
    CanvasRenderingContext2D* native2d() { return nativeOf<CanvasRenderingContext2D>(kCanvasRenderingContext2DClass, "ctx"); }
    WebGLRenderingContext* nativeGL() { return nativeOf<WebGLRenderingContext>(kWebGLRenderingContextClass, "gl"); }
    GLBatch* nativeBatch() { return nativeOf<GLBatch>(kGLBatchClass, "glb"); }
};

} // namespace ostrel::test
