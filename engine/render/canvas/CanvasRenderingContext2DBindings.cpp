// The script class "CanvasRenderingContext2D": the native functions that the
// built-in scripts call under the browser's 2D API.
//
// A function that takes a typed array converts every other argument first:
// a number's valueOf runs script, which may shrink or detach the array, so
// the array's bytes and length are taken only once no script can run before
// the call is over.

#include "engine/render/canvas/CanvasRenderingContext2D.h"

#include "engine/render/canvas/HTMLCanvasElement.h"
#include "engine/render/image/Image.h"
#include "engine/render/image/ImageEncoder.h"

#include <cmath>

namespace ostrel {

namespace {

using Context = CanvasRenderingContext2D;
using Arguments = ScriptArguments;

// A colour word as scripts pass it: an unsigned 32-bit number (0xRRGGBBAA).
uint32_t colorWord(const Arguments& arguments, size_t i)
{
    // The number is read as a double because a word with a red channel of 0x80 or more exceeds the
    // signed 32-bit range: opaque red, 0xFF0000FF, is 4278190335.
    const double value = arguments.number(i);
    // Converting NaN or an infinity to an integer is undefined in C++, so such a value becomes 0,
    // whose alpha byte is 0 as well.
    if (!std::isfinite(value))
        return 0;
    // The step through int64_t keeps negative numbers defined: a script's bitwise operators give
    // signed results, so opaque white may arrive as -1, which wraps to 0xFFFFFFFF here. A direct
    // cast of a negative double to uint32_t would be undefined.
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// Fill and stroke styles share this body; the function table picks the pair of setters at compile
// time. The argument count selects the form: one argument is a colour word, two are a paint kind
// and a typed array describing the paint. With another count the style stays as it was.
template <void (Context::*Set)(uint32_t), void (Context::*SetPaint)(int32_t, const void*, size_t)>
JSValueRef setStyle(Context& self, const Arguments& arguments)
{
    if (arguments.count() == 1) {
        (self.*Set)(colorWord(arguments, 0));
    } else if (arguments.count() == 2) {
        // The kind gets its own statement so that its conversion is over before the array is
        // opened; inside the call below, C++ would not fix the order.
        const int32_t kind = arguments.integer(0);
        // The setter gets a bare pointer and a length taken from this object, which therefore has
        // to outlive the call.
        const TypedArrayArgument description(arguments.context(), arguments.at(1));
        (self.*SetPaint)(kind, description.data(), static_cast<size_t>(description.byteSize()));
    }
    return nullptr;
}

JSValueRef scale(Context& self, const Arguments& a)
{
    self.scale(a.floatNumber(0), a.floatNumber(1));
    return nullptr;
}

JSValueRef rotate(Context& self, const Arguments& a)
{
    self.rotate(a.floatNumber(0));
    return nullptr;
}

JSValueRef translate(Context& self, const Arguments& a)
{
    self.translate(a.floatNumber(0), a.floatNumber(1));
    return nullptr;
}

// The six numbers follow the 2D API's order a, b, c, d, e, f, where a point maps to (a*x + c*y +
// e, b*x + d*y + f). With 2, 0, 0, 2, 10, 0 the point (5, 5) goes to (20, 10).
JSValueRef transform(Context& self, const Arguments& a)
{
    self.transform(a.floatNumber(0), a.floatNumber(1), a.floatNumber(2), a.floatNumber(3), a.floatNumber(4), a.floatNumber(5));
    return nullptr;
}

JSValueRef setTransform(Context& self, const Arguments& a)
{
    self.setTransform(a.floatNumber(0), a.floatNumber(1), a.floatNumber(2), a.floatNumber(3), a.floatNumber(4), a.floatNumber(5));
    return nullptr;
}

// Adapts a Context member without parameters to the signature that bound expects. Arguments a
// script passes anyway are not looked at.
template <void (Context::*Operation)()>
JSValueRef noArguments(Context& self, const Arguments&)
{
    (self.*Operation)();
    return nullptr;
}

// The argument count stands for the API's overloads: 3 draws at the image's own size, 5 gives a
// destination size, and 9 gives a source rectangle (1 to 4) followed by a destination rectangle (5
// to 8). Another count draws nothing.
JSValueRef drawImage(Context& self, const Arguments& a)
{
    // A null image needs no test here: each of the three draw functions logs it and returns.
    Image* image = a.objectAs<Image>(0, kImageClass);
    auto n = [&a](size_t i) { return a.floatNumber(i); };
    if (a.count() == 3)
        self.drawImage(image, n(1), n(2));
    else if (a.count() == 5)
        self.drawImageScaled(image, n(1), n(2), n(3), n(4));
    else if (a.count() == 9)
        self.drawImageRect(image, n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8));
    return nullptr;
}

// Same argument counts as drawImage, but for a canvas as the source. A null canvas is skipped
// without a log line, and a canvas that has no rendering context yet clears the destination
// rectangle instead of drawing.
JSValueRef drawCanvas(Context& self, const Arguments& a)
{
    auto* canvas = a.objectAs<HTMLCanvasElement>(0, kHTMLCanvasElementClass);
    auto n = [&a](size_t i) { return a.floatNumber(i); };
    if (a.count() == 3)
        self.drawCanvas(canvas, n(1), n(2));
    else if (a.count() == 5)
        self.drawCanvasScaled(canvas, n(1), n(2), n(3), n(4));
    else if (a.count() == 9)
        self.drawCanvasRect(canvas, n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8));
    return nullptr;
}

JSValueRef setComposite(Context& self, const Arguments& a)
{
    self.setGlobalCompositeOperation(a.integer(0));
    return nullptr;
}

JSValueRef setGlobalAlpha(Context& self, const Arguments& a)
{
    self.setGlobalAlpha(a.floatNumber(0));
    return nullptr;
}

JSValueRef setLineWidth(Context& self, const Arguments& a)
{
    self.setLineWidth(a.floatNumber(0));
    return nullptr;
}

JSValueRef setLineCap(Context& self, const Arguments& a)
{
    self.setLineCap(a.integer(0));
    return nullptr;
}

JSValueRef setFontInfo(Context& self, const Arguments& a)
{
    self.setFontInfo(a.floatNumber(0), a.boolean(1), a.boolean(2));
    return nullptr;
}

// Unlike fillRect, this takes whole numbers, as Context::clearRect does. A side that converts to 0
// clears nothing.
JSValueRef clearRect(Context& self, const Arguments& a)
{
    self.clearRect(a.integer(0), a.integer(1), a.integer(2), a.integer(3));
    return nullptr;
}

JSValueRef fillRect(Context& self, const Arguments& a)
{
    self.fillRect(a.floatNumber(0), a.floatNumber(1), a.floatNumber(2), a.floatNumber(3));
    return nullptr;
}

JSValueRef rect(Context& self, const Arguments& a)
{
    self.rect(a.floatNumber(0), a.floatNumber(1), a.floatNumber(2), a.floatNumber(3));
    return nullptr;
}

JSValueRef moveTo(Context& self, const Arguments& a)
{
    self.moveTo(a.floatNumber(0), a.floatNumber(1));
    return nullptr;
}

JSValueRef lineTo(Context& self, const Arguments& a)
{
    self.lineTo(a.floatNumber(0), a.floatNumber(1));
    return nullptr;
}

JSValueRef quadraticCurveTo(Context& self, const Arguments& a)
{
    self.quadraticCurveTo(a.floatNumber(0), a.floatNumber(1), a.floatNumber(2), a.floatNumber(3));
    return nullptr;
}

JSValueRef bezierCurveTo(Context& self, const Arguments& a)
{
    self.bezierCurveTo(a.floatNumber(0), a.floatNumber(1), a.floatNumber(2), a.floatNumber(3), a.floatNumber(4), a.floatNumber(5));
    return nullptr;
}

JSValueRef arc(Context& self, const Arguments& a)
{
    self.arc(a.floatNumber(0), a.floatNumber(1), a.floatNumber(2), a.floatNumber(3), a.floatNumber(4), a.boolean(5));
    return nullptr;
}

JSValueRef setFontPath(Context& self, const Arguments& a)
{
    self.setFontPath(a.string(0));
    return nullptr;
}

// The width goes back as a plain number; no metrics object is built here.
JSValueRef getTextWidth(Context& self, const Arguments& a)
{
    return scriptNumber(a.context(), self.measureTextWidth(a.string(0)));
}

JSValueRef setTextBaseline(Context& self, const Arguments& a)
{
    self.setTextBaseline(a.string(0));
    return nullptr;
}

JSValueRef setTextAlign(Context& self, const Arguments& a)
{
    self.setTextAlign(a.string(0));
    return nullptr;
}

// Serves strokeText and fillText, which differ only in the member called. The API's optional
// fourth argument, the maximum width, is not read.
template <void (Context::*Draw)(const std::string&, float, float)>
JSValueRef drawText(Context& self, const Arguments& a)
{
    (self.*Draw)(a.string(0), a.floatNumber(1), a.floatNumber(2));
    return nullptr;
}

// Pixels go into the array the script supplies as argument 4, so there is no return value. It must
// hold w * h * 4 bytes: a 10 x 10 read needs 400, and with 399 Context::getImageData returns
// before writing any.
JSValueRef getImageData(Context& self, const Arguments& a)
{
    const int32_t x = a.integer(0), y = a.integer(1), w = a.integer(2), h = a.integer(3);
    WritableTypedArrayArgument out(a.context(), a.at(4));
    self.getImageData(x, y, w, h, static_cast<uint8_t*>(out.data()), out.byteSize());
    out.commit();
    return nullptr;
}

JSValueRef putImageData(Context& self, const Arguments& a)
{
    // Arguments 1 to 8 are the picture's width and height, the position dx and dy, then the dirty
    // rectangle's x, y, width and height. Argument i + 1 lands in numbers[i], since argument 0 is
    // the pixel array.
    int32_t numbers[8];
    for (size_t i = 0; i < 8; ++i)
        numbers[i] = a.integer(i + 1);
    const TypedArrayArgument pixels(a.context(), a.at(0));
    // The byte length travels with the pointer so that the context can compare it with width *
    // height * 4; a 2 x 2 picture needs 16 bytes, and a shorter array puts nothing.
    self.putImageData(static_cast<const uint8_t*>(pixels.data()), pixels.byteSize(), numbers[0], numbers[1], numbers[2],
        numbers[3], numbers[4], numbers[5], numbers[6], numbers[7]);
    return nullptr;
}

// The limit is static, so the context itself is unused. toTempFilePathSync holds both its source
// and its destination size to the same limit.
JSValueRef maxImageDataBytes(Context&, const Arguments& a)
{
    return scriptNumber(a.context(), static_cast<double>(Context::maxImageDataBytes()));
}

JSValueRef toTempFilePathSync(Context& self, const Arguments& a)
{
    const std::string path = self.toTempFilePathSync(a.integer(0), a.integer(1), a.integer(2), a.integer(3),
        a.integer(4), a.integer(5), a.boolean(6), scriptJpegQuality(a.number(7)));
    // The path is empty when the context refuses the request, for example for a rectangle without
    // pixels or a size over the byte limit. Scripts have to test for that.
    return scriptString(a.context(), path);
}

// A JavaScriptCore callback is a plain function pointer that cannot carry a captured target, so
// the target is a template argument and each function gets a callback of its own.
template <JSValueRef (*Method)(Context&, const Arguments&)>
constexpr JSObjectCallAsFunctionCallback bound = ScriptBinding::method<Context, kCanvasRenderingContext2DClass, Method>;

// The strings are the contract with the scripts: renaming one still compiles here but breaks its
// callers. Entries that share a template differ only in the Context members they name, so a fill
// and stroke mix-up would compile too.
const ScriptFunctionEntry kFunctions[] = {
    { "scale", bound<&scale> },
    { "rotate", bound<&rotate> },
    { "translate", bound<&translate> },
    { "transform", bound<&transform> },
    { "setTransform", bound<&setTransform> },
    { "save", bound<&noArguments<&Context::save>> },
    { "restore", bound<&noArguments<&Context::restore>> },
    { "nativeDrawImage", bound<&drawImage> },
    { "nativeDrawCanvas", bound<&drawCanvas> },
    { "nativeSetComposite", bound<&setComposite> },
    { "nativeSetGlobalAlpha", bound<&setGlobalAlpha> },
    { "nativeSetFillStyle", bound<&setStyle<&Context::setFillColor, &Context::setFillPaint>> },
    { "nativeSetLineWidth", bound<&setLineWidth> },
    { "nativeSetLineCap", bound<&setLineCap> },
    { "nativeSetStrokeStyle", bound<&setStyle<&Context::setStrokeColor, &Context::setStrokePaint>> },
    { "nativeSetFontInfo", bound<&setFontInfo> },
    { "clearRect", bound<&clearRect> },
    { "beginPath", bound<&noArguments<&Context::beginPath>> },
    { "closePath", bound<&noArguments<&Context::closePath>> },
    { "clip", bound<&noArguments<&Context::clip>> },
    { "fill", bound<&noArguments<&Context::fill>> },
    { "stroke", bound<&noArguments<&Context::stroke>> },
    { "fillRect", bound<&fillRect> },
    { "rect", bound<&rect> },
    { "moveTo", bound<&moveTo> },
    { "lineTo", bound<&lineTo> },
    { "quadraticCurveTo", bound<&quadraticCurveTo> },
    { "bezierCurveTo", bound<&bezierCurveTo> },
    { "nativeArc", bound<&arc> },
    { "nativeSetFontPath", bound<&setFontPath> },
    { "nativeGetTextWidth", bound<&getTextWidth> },
    { "nativeSetTextBaseline", bound<&setTextBaseline> },
    { "nativeSetTextAlign", bound<&setTextAlign> },
    { "strokeText", bound<&drawText<&Context::strokeText>> },
    { "fillText", bound<&drawText<&Context::fillText>> },
    { "nativeGetImageData", bound<&getImageData> },
    { "nativePutImageData", bound<&putImageData> },
    { "nativeMaxImageDataBytes", bound<&maxImageDataBytes> },
    { "toTempFilePathSync", bound<&toTempFilePathSync> },
};

} // namespace

// constinit makes the compiler reject any run-time initialisation, so the class is complete before
// static initialisers in other files run.
constinit const ScriptClass kCanvasRenderingContext2DClass { "CanvasRenderingContext2D", nullptr, kFunctions, {},
    ScriptBinding::notAConstructor };

} // namespace ostrel
