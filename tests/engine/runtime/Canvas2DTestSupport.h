/*
 * Runs one helper script for each test and hands the test bodies a ready drawing context. SetUp
 * first lets the base fixture start the runtime, then evaluates the helpers and checks that the
 * context answers. Tests draw through `ctx` in script and compare the strings that the pixel
 * helpers return, or reach the C++ object behind a script value.
 */
#pragma once

// A started runtime with a screen canvas of 64 x 48 and its 2D context in the
// script global `ctx`, plus script helpers that read pixels back from it.

#include "engine/runtime/ImageTestSupport.h"

#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/canvas/HTMLCanvasElement.h"

#include <string>

namespace ostrel::test {

// The closing `void 0;` makes the script's value undefined, which SetUp compares. In gradient, two
// views share one buffer of 4-byte words: 4 coordinates and 2 stops take 8 words, with the first
// stop's offset in word 4 and its colour in word 5.
constexpr const char* kCanvas2dHelpers = R"JS(
var canvas = ostrel_native.createCanvas(true);
canvas.width = 64;
canvas.height = 48;
var ctx = ostrel_native.getContext(canvas, 0);
// The pixel at (x, y) as "r,g,b,a".
function px(x, y, context) {
    var out = new Uint8Array(4);
    (context || ctx).nativeGetImageData(x, y, 1, 1, out);
    return Array.prototype.join.call(out, ',');
}
// Several pixels, "|"-joined.
function pxs(points, context) {
    return points.map(function (p) { return px(p[0], p[1], context); }).join('|');
}
// A gradient description: coordinates as floats, then (offset, colour) stops.
function gradient(coordinates, stops) {
    var words = coordinates.length + stops.length * 2;
    var buffer = new ArrayBuffer(words * 4);
    var floats = new Float32Array(buffer);
    var colours = new Uint32Array(buffer);
    coordinates.forEach(function (v, i) { floats[i] = v; });
    stops.forEach(function (s, i) {
        floats[coordinates.length + i * 2] = s[0];
        colours[coordinates.length + i * 2 + 1] = s[1];
    });
    return buffer;
}
void 0;
)JS";

class Canvas2DTest : public ImageRuntimeTest {
protected:
    void SetUp() override
    {
        ImageRuntimeTest::SetUp();
        ASSERT_EQ(eval(kCanvas2dHelpers), "undefined");
        ASSERT_EQ(eval("typeof ctx.fillRect"), "function");
    }

    // The native context of a script value.
    CanvasRenderingContext2D* native(const std::string& expression)
    {
        // The pointer handed back owns nothing, so the expression should name an object that the
        // script still holds, such as `ctx`.
        ScriptValue value = context->scriptEngine()->evaluate(expression, "test.js");
        return kCanvasRenderingContext2DClass.nativeAs<CanvasRenderingContext2D>(
            context->scriptEngine()->globalContext(), value.raw());
    }
};

} // namespace ostrel::test
