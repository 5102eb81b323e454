// The script class "WebGLRenderingContext": one native function per WebGL
// call, converting the script arguments and calling the operation of the
// same name.
//
// Conversions: enums and ints truncate toward zero to 32 bits (NaN 0);
// floats convert to 32 bits (NaN 0); offsets truncate to 64 bits; objects
// of another class read as none; a uniform location is the number that
// getUniformLocation gave, less 1. A function that takes a typed array
// converts every other argument first: a number's valueOf runs script,
// which may shrink or detach the array, so its bytes are taken only once no
// script can run before the call is over.

#include "engine/render/webgl/WebGLRenderingContextBindings.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace ostrel {

namespace webgl_binding {

// Native entry points for script calls on a WebGL context: script arguments come in through
// ScriptArguments, a Context operation runs, and its result goes back as a script value. Calls
// whose parameters and result fit the generic adapter are bound straight from the operation's
// signature through op or atLocation. The rest have a hand-written function here or in the
// transfer bindings, bound through bound. Uniform locations travel shifted by one, so
// getUniformLocation and location must stay exact inverses. Functions that take array data read it
// last and keep the record in a local until the operation returns. The table and the class at the
// end tie script names to these callbacks.
GLint location(const Arguments& a, size_t i)
{
    // The subtraction is done in 64 bits and the result wrapped back through uint32_t, so no input
    // overflows a signed int. Script value 1 gives location 0, and 0 gives -1, which GL uniform
    // calls silently ignore. The lowest 32-bit value, -2147483648, gives -2147483649 and wraps to
    // 2147483647.
    return static_cast<GLint>(static_cast<uint32_t>(static_cast<int64_t>(a.integer(i)) - 1));
}

int64_t offset(const Arguments& a, size_t i)
{
    // Truncation comes before the range tests, so they see a whole number: 12.9 becomes 12 and
    // -0.5 becomes 0.
    const double value = std::trunc(a.number(i));
    // Catches NaN and both infinities, so an infinite offset reads as 0 and not as an end of the
    // range.
    if (!std::isfinite(value))
        return 0;
    // The literal is 2^63, one more than the largest int64_t. That largest value has no exact
    // double, so the test is >= against 2^63; with > a value of exactly 2^63 would reach the cast,
    // which is undefined for it.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    // -2^63 is itself a valid int64_t and an exact double, so this test is strict and lets that
    // value through to the cast.
    if (value < -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

namespace {

// Maps JavaScriptCore's array type to the engine's element kind. viewOf uses it only when the
// record itself names no kind.
ElementKind elementKindOf(JSTypedArrayType kind)
{
    switch (kind) {
    case kJSTypedArrayTypeInt8Array:
        return ElementKind::Int8;
    case kJSTypedArrayTypeUint8Array:
    // Clamped arrays differ only in how script writes to them; the stored bytes are plain unsigned
    // bytes, so both types share one kind.
    case kJSTypedArrayTypeUint8ClampedArray:
        return ElementKind::Uint8;
    case kJSTypedArrayTypeInt16Array:
        return ElementKind::Int16;
    case kJSTypedArrayTypeUint16Array:
        return ElementKind::Uint16;
    case kJSTypedArrayTypeInt32Array:
        return ElementKind::Int32;
    case kJSTypedArrayTypeUint32Array:
        return ElementKind::Uint32;
    case kJSTypedArrayTypeFloat32Array:
        return ElementKind::Float32;
    case kJSTypedArrayTypeFloat64Array:
        return ElementKind::Float64;
    case kJSTypedArrayTypeArrayBuffer:
        return ElementKind::ArrayBuffer;
    // A value that is no typed array or buffer ends here, as does an array type without a case
    // above. The caller then sees a view of kind None.
    default:
        return ElementKind::None;
    }
}

} // namespace

// Builds the view from the record's own pointer, byte length and kind, copying no bytes here.
// Callers hold the record in a local for the whole operation, so the pointer is not used after the
// record is gone.
WebGLArrayView viewOf(const Arguments& a, size_t i, const TypedArrayRecord& record)
{
    WebGLArrayView view { record.data(), record.byteSize(), record.kind() };
    // An empty view has no storage to point at, but it is still a view.
    if (view.kind == ElementKind::None)
        view.kind = elementKindOf(ScriptTypedArray::kindOf(a.context(), a.at(i)));
    return view;
}

// Packs a list of doubles into the byte layout of the tag's element type. A double holds each
// 32-bit integer exactly, so integers arrive unchanged, but the elements must already fit the
// target type: casting an out-of-range double to an integer is undefined in C++.
JSValueRef makeTypedArray(JSContextRef context, ScriptValueType tag, const std::vector<double>& elements)
{
    const size_t size = typedArrayElementSize(tag);
    // Sized for tightly packed elements: four Int32Array elements take 16 bytes, and element 2
    // starts at byte 8.
    std::vector<uint8_t> bytes(elements.size() * size);
    for (size_t i = 0; i < elements.size(); ++i) {
        uint8_t* at = bytes.data() + i * size;
        const double v = elements[i];
        if (tag == ScriptValueType::Float32Array) {
            const auto f = static_cast<float>(v);
            // memcpy writes the value into the byte buffer without breaking alignment or aliasing
            // rules, which a store through a cast pointer could do. The copied size comes from the
            // tag, so it has to match the size of the local variable.
            std::memcpy(at, &f, size);
        } else if (tag == ScriptValueType::Int32Array) {
            const auto n = static_cast<int32_t>(v);
            std::memcpy(at, &n, size);
        } else if (tag == ScriptValueType::Uint32Array) {
            const auto n = static_cast<uint32_t>(v);
            std::memcpy(at, &n, size);
        } else {
            *at = static_cast<uint8_t>(v);
        }
    }
    // The bytes live in a local vector that is freed on return, so the array must take a copy.
    JSObjectRef array = ScriptTypedArray::make(context, tag, bytes.data(), bytes.size(), ValueOwnership::Copy);
    // A failed creation turns into script null, so callers never return a null pointer, which
    // would read as undefined.
    return array ? JSValueRef(array) : JSValueMakeNull(context);
}

// Sets an ordinary writable, enumerable property. The name must be null-terminated UTF-8. No
// exception slot is passed, so a failing set goes unreported.
void setProperty(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value)
{
    JSStringRef key = JSStringCreateWithUTF8CString(name);
    JSObjectSetProperty(context, object, key, value, kJSPropertyAttributeNone, nullptr);
    // JSStringCreateWithUTF8CString hands over a reference that this function owns; without the
    // release each call would leak the key.
    JSStringRelease(key);
}

} // namespace webgl_binding

using namespace webgl_binding;

namespace {

// Script has one bufferData for two operations: a number as second argument allocates that many
// bytes, and anything else is taken as the data to upload. As the operation is overloaded, its
// address alone could not serve as the argument of op.
JSValueRef bufferData(Context& self, const Arguments& a)
{
    const GLenum target = static_cast<GLenum>(a.integer(0));
    // Argument 2 is converted before argument 1 is looked at, since its valueOf could resize the
    // array passed there.
    const GLenum usage = static_cast<GLenum>(a.integer(2));
    // True only for a primitive number, so converting it below runs no script. A Number object or
    // a numeric string takes the array path instead.
    if (JSValueIsNumber(a.context(), a.at(1))) {
        self.bufferData(target, static_cast<int64_t>(a.integer(1)), usage);
        return nullptr;
    }
    const TypedArrayArgument data(a.context(), a.at(1));
    self.bufferData(target, viewOf(a, 1, data), usage);
    return nullptr;
}

JSValueRef bufferSubData(Context& self, const Arguments& a)
{
    const GLenum target = static_cast<GLenum>(a.integer(0));
    // Separate statements fix the order of conversions. Inside one call's argument list C++ leaves
    // the order open, and the array could be read before the offset's valueOf has run.
    const int64_t at = offset(a, 1);
    const TypedArrayArgument data(a.context(), a.at(2));
    self.bufferSubData(target, at, viewOf(a, 2, data));
    return nullptr;
}

// Written by hand because the last argument, a byte offset into the index buffer, needs the 64-bit
// reading of offset(); the Reader templates have no such case.
JSValueRef drawElements(Context& self, const Arguments& a)
{
    self.drawElements(static_cast<GLenum>(a.integer(0)), a.integer(1), static_cast<GLenum>(a.integer(2)), offset(a, 3));
    return nullptr;
}

// Like drawElements, bound by hand for its 64-bit byte offset. A negative index wraps when cast to
// unsigned: -1 becomes 4294967295.
JSValueRef vertexAttribPointer(Context& self, const Arguments& a)
{
    self.vertexAttribPointer(static_cast<GLuint>(a.integer(0)), a.integer(1), static_cast<GLenum>(a.integer(2)),
        a.boolean(3), a.integer(4), offset(a, 5));
    return nullptr;
}

// Gives script the location plus 1, which location() undoes: raw 0 goes out as 1 and comes back as
// 0. The addition is done in double, so the largest GLint does not overflow.
JSValueRef getUniformLocation(Context& self, const Arguments& a)
{
    auto* program = a.objectAs<WebGLProgram>(0, kWebGLProgramClass);
    const GLint raw = self.getUniformLocationRaw(program, a.string(1));
    // -1 is GL's answer for a name that is not an active uniform. It becomes null, which
    // location() turns back into -1.
    if (raw == -1)
        return JSValueMakeNull(a.context());
    // Location 0 must not be falsy in script.
    return scriptNumber(a.context(), static_cast<double>(raw) + 1);
}

// Copies the three fields into a fresh plain object, so script changes to it do not reach the
// context.
JSValueRef activeInfo(JSContextRef context, const WebGLActiveInfo& info)
{
    JSObjectRef object = ScriptBinding::makePlainObject(context);
    setProperty(context, object, "name", scriptString(context, info.name));
    setProperty(context, object, "size", scriptNumber(context, info.size));
    setProperty(context, object, "type", scriptNumber(context, info.type));
    return object;
}

// One body for getActiveAttrib and getActiveUniform. The operation is a template argument, not a
// run-time one, so each use is a function of its own with the plain signature that bound expects.
template <WebGLActiveInfo (Context::*Get)(WebGLProgram*, GLuint)>
JSValueRef getActive(Context& self, const Arguments& a)
{
    auto* program = a.objectAs<WebGLProgram>(0, kWebGLProgramClass);
    return activeInfo(a.context(), (self.*Get)(program, static_cast<GLuint>(a.integer(1))));
}

// The result is a struct, for which toResult has no overload, so its fields are copied by hand
// into a new object.
JSValueRef getShaderPrecisionFormat(Context& self, const Arguments& a)
{
    const WebGLShaderPrecisionFormat format
        = self.getShaderPrecisionFormat(static_cast<GLenum>(a.integer(0)), static_cast<GLenum>(a.integer(1)));
    JSObjectRef object = ScriptBinding::makePlainObject(a.context());
    setProperty(a.context(), object, "rangeMin", scriptNumber(a.context(), format.rangeMin));
    setProperty(a.context(), object, "rangeMax", scriptNumber(a.context(), format.rangeMax));
    setProperty(a.context(), object, "precision", scriptNumber(a.context(), format.precision));
    return object;
}

// The type of the answer depends on the parameter asked for, so the operation returns a tagged
// value and the tag decides which of its fields is read.
JSValueRef getParameter(Context& self, const Arguments& a)
{
    JSContextRef context = a.context();
    const WebGLParameter p = self.getParameter(static_cast<GLenum>(a.integer(0)));
    using Kind = WebGLParameter::Kind;
    // There is no default case, so a compiler with switch warnings on can point out a newly added
    // kind that is not handled here.
    switch (p.kind) {
    case Kind::kUndefined:
        // A null pointer stands for undefined in this binding; functions without a result return
        // it too.
        return nullptr;
    case Kind::kNull:
        return JSValueMakeNull(context);
    case Kind::kNumber:
        return scriptNumber(context, p.number);
    case Kind::kBoolean:
        return scriptBoolean(context, p.boolean);
    case Kind::kText:
        return scriptString(context, p.text);
    // The array kinds share one list of doubles, and only the tag passed on decides the element
    // type script sees.
    case Kind::kInt32Array:
        return makeTypedArray(context, ScriptValueType::Int32Array, p.elements);
    case Kind::kUint32Array:
        return makeTypedArray(context, ScriptValueType::Uint32Array, p.elements);
    case Kind::kFloat32Array:
        return makeTypedArray(context, ScriptValueType::Float32Array, p.elements);
    case Kind::kUint8Array:
        return makeTypedArray(context, ScriptValueType::Uint8Array, p.elements);
    case Kind::kObject:
        return scriptObject(context, p.object);
    }
    // Reached only if the kind holds a value outside the cases above; script then gets undefined.
    return nullptr;
}

// Serves the uniform1fv to uniform4fv calls. The operation gets the whole span and must work out
// for itself how many vectors it holds.
template <void (Context::*Op)(GLint, std::span<const GLfloat>)>
JSValueRef uniformFloats(Context& self, const Arguments& a)
{
    const GLint at = location(a, 0);
    // Built after the location, whose conversion may run script. floatsOf counts whole floats
    // only: 64 bytes give 16 elements and 6 bytes give 1, while a record without data gives an
    // empty span.
    const Float32ArrayArgument values(a.context(), a.at(1));
    (self.*Op)(at, floatsOf(values));
    return nullptr;
}

// The integer counterpart of uniformFloats, with the same order: location first, then the array,
// whose length is counted in whole 32-bit integers.
template <void (Context::*Op)(GLint, std::span<const GLint>)>
JSValueRef uniformInts(Context& self, const Arguments& a)
{
    const GLint at = location(a, 0);
    const Int32ArrayArgument values(a.context(), a.at(1));
    (self.*Op)(at, intsOf(values));
    return nullptr;
}

// Serves the three matrix sizes. The array is argument 2 here because the transpose flag comes
// before it. No matrix count is derived: 128 bytes reach the operation as 32 floats, whatever the
// matrix size.
template <void (Context::*Op)(GLint, bool, std::span<const GLfloat>)>
JSValueRef uniformMatrix(Context& self, const Arguments& a)
{
    const GLint at = location(a, 0);
    const bool transpose = a.boolean(1);
    const Float32ArrayArgument values(a.context(), a.at(2));
    (self.*Op)(at, transpose, floatsOf(values));
    return nullptr;
}

// Takes a plain attribute index, not a uniform location, so argument 0 is cast as it is, without
// the shift by one.
template <void (Context::*Op)(GLuint, std::span<const GLfloat>)>
JSValueRef vertexAttribFloats(Context& self, const Arguments& a)
{
    const auto index = static_cast<GLuint>(a.integer(0));
    const Float32ArrayArgument values(a.context(), a.at(1));
    (self.*Op)(index, floatsOf(values));
    return nullptr;
}

} // namespace

// Wraps this context under the same class constant that bound passes to ScriptBinding::method, so
// the wrapper and the callbacks agree on the class.
void WebGLRenderingContext::createScriptObject(JSContextRef context)
{
    ScriptObject::makeWrapper(context, kWebGLRenderingContextClass, this);
}

namespace webgl_binding {

// Turns a function of the form (Context&, const Arguments&) into a JavaScriptCore callback. The
// function is a template argument, so each one gets its own callback and needs no lookup at run
// time.
template <JSValueRef (*Method)(Context&, const Arguments&)>
constexpr JSObjectCallAsFunctionCallback bound = ScriptBinding::method<Context, kWebGLRenderingContextClass, Method>;

// Binds an operation from its signature alone: call<Op> reads argument i with the Reader of
// parameter i's type. A parameter type without a Reader, or a result without a toResult overload,
// fails to compile, and such an operation needs a hand-written function.
template <auto Op>
constexpr JSObjectCallAsFunctionCallback op = bound<&call<Op>>;

// Same as op, except that argument 0 goes through location(). For uniform1i, argument 0 is the
// shifted location and argument 1 a plain integer. Using op for a uniform call would compile too,
// but would set the location one too high.
template <auto Op>
constexpr JSObjectCallAsFunctionCallback atLocation = bound<&callAtLocation<Op>>;

// The table's order is part of the script interface.
const ScriptFunctionEntry kFunctions[] = {
    { "drawToDrawingBuffer", op<&Context::drawToDrawingBuffer> },
    { "activeTexture", op<&Context::activeTexture> },
    { "attachShader", op<&Context::attachShader> },
    { "bindAttribLocation", op<&Context::bindAttribLocation> },
    { "bindBuffer", op<&Context::bindBuffer> },
    { "bindFramebuffer", op<&Context::bindFramebuffer> },
    { "bindRenderbuffer", op<&Context::bindRenderbuffer> },
    { "bindTexture", op<&Context::bindTexture> },
    { "blendColor", op<&Context::blendColor> },
    { "blendEquation", op<&Context::blendEquation> },
    { "blendEquationSeparate", op<&Context::blendEquationSeparate> },
    { "blendFunc", op<&Context::blendFunc> },
    { "blendFuncSeparate", op<&Context::blendFuncSeparate> },
    { "bufferData", bound<&bufferData> },
    { "bufferSubData", bound<&bufferSubData> },
    { "checkFramebufferStatus", op<&Context::checkFramebufferStatus> },
    { "clear", op<&Context::clear> },
    { "clearColor", op<&Context::clearColor> },
    { "clearDepth", op<&Context::clearDepth> },
    { "clearStencil", op<&Context::clearStencil> },
    { "colorMask", op<&Context::colorMask> },
    { "compileShader", op<&Context::compileShader> },
    { "compressedTexImage2D", bound<&compressedTexImage2D> },
    { "compressedTexSubImage2D", bound<&compressedTexSubImage2D> },
    { "copyTexImage2D", op<&Context::copyTexImage2D> },
    { "copyTexSubImage2D", op<&Context::copyTexSubImage2D> },
    { "createBuffer", op<&Context::createBuffer> },
    { "createFramebuffer", op<&Context::createFramebuffer> },
    { "createProgram", op<&Context::createProgram> },
    { "createRenderbuffer", op<&Context::createRenderbuffer> },
    { "createShader", op<&Context::createShader> },
    { "createTexture", op<&Context::createTexture> },
    { "cullFace", op<&Context::cullFace> },
    { "deleteBuffer", op<&Context::deleteBuffer> },
    { "deleteFramebuffer", op<&Context::deleteFramebuffer> },
    { "deleteProgram", op<&Context::deleteProgram> },
    { "deleteRenderbuffer", op<&Context::deleteRenderbuffer> },
    { "deleteShader", op<&Context::deleteShader> },
    { "deleteTexture", op<&Context::deleteTexture> },
    { "depthFunc", op<&Context::depthFunc> },
    { "depthMask", op<&Context::depthMask> },
    { "depthRange", op<&Context::depthRange> },
    { "detachShader", op<&Context::detachShader> },
    { "disable", op<&Context::disable> },
    { "disableVertexAttribArray", op<&Context::disableVertexAttribArray> },
    { "drawArrays", op<&Context::drawArrays> },
    { "drawElements", bound<&drawElements> },
    { "enable", op<&Context::enable> },
    { "enableVertexAttribArray", op<&Context::enableVertexAttribArray> },
    { "finish", op<&Context::finish> },
    { "flush", op<&Context::flush> },
    { "framebufferRenderbuffer", op<&Context::framebufferRenderbuffer> },
    { "framebufferTexture2D", op<&Context::framebufferTexture2D> },
    { "frontFace", op<&Context::frontFace> },
    { "generateMipmap", op<&Context::generateMipmap> },
    { "getActiveAttrib", bound<&getActive<&Context::getActiveAttrib>> },
    { "getActiveUniform", bound<&getActive<&Context::getActiveUniform>> },
    { "getAttachedShaders", bound<&nothing> },
    { "getAttribLocation", op<&Context::getAttribLocation> },
    { "getBufferParameter", op<&Context::getBufferParameter> },
    { "getContextAttributes", op<&Context::getContextAttributes> },
    { "getError", op<&Context::getError> },
    { "getExtension", bound<&getExtension> },
    { "getFramebufferAttachmentParameter", bound<&nothing> },
    { "getParameter", bound<&getParameter> },
    { "getProgramInfoLog", op<&Context::getProgramInfoLog> },
    { "getProgramParameter", op<&Context::getProgramParameter> },
    { "getRenderbufferParameter", op<&Context::getRenderbufferParameter> },
    { "getShaderInfoLog", op<&Context::getShaderInfoLog> },
    { "getShaderParameter", op<&Context::getShaderParameter> },
    { "getShaderPrecisionFormat", bound<&getShaderPrecisionFormat> },
    { "getShaderSource", op<&Context::getShaderSource> },
    { "getSupportedExtensions", bound<&getSupportedExtensions> },
    { "getTexParameter", op<&Context::getTexParameter> },
    { "getUniform", bound<&nothing> },
    { "getUniformLocation", bound<&getUniformLocation> },
    { "getVertexAttrib", bound<&nothing> },
    { "getVertexAttribOffset", op<&Context::getVertexAttribOffset> },
    { "hint", op<&Context::hint> },
    { "isBuffer", op<&Context::isBuffer> },
    { "isContextLost", op<&Context::isContextLost> },
    { "isEnabled", op<&Context::isEnabled> },
    { "isFramebuffer", op<&Context::isFramebuffer> },
    { "isProgram", op<&Context::isProgram> },
    { "isRenderbuffer", op<&Context::isRenderbuffer> },
    { "isShader", op<&Context::isShader> },
    { "isTexture", op<&Context::isTexture> },
    { "lineWidth", op<&Context::lineWidth> },
    { "linkProgram", op<&Context::linkProgram> },
    { "pixelStorei", op<&Context::pixelStorei> },
    { "polygonOffset", op<&Context::polygonOffset> },
    { "readPixels", bound<&readPixels> },
    { "renderbufferStorage", op<&Context::renderbufferStorage> },
    { "sampleCoverage", op<&Context::sampleCoverage> },
    { "scissor", op<&Context::scissor> },
    { "shaderSource", op<&Context::shaderSource> },
    { "stencilFunc", op<&Context::stencilFunc> },
    { "stencilFuncSeparate", op<&Context::stencilFuncSeparate> },
    { "stencilMask", op<&Context::stencilMask> },
    { "stencilMaskSeparate", op<&Context::stencilMaskSeparate> },
    { "stencilOp", op<&Context::stencilOp> },
    { "stencilOpSeparate", op<&Context::stencilOpSeparate> },
    { "texImage2D", bound<&texImage2D> },
    { "texImage2D_canvas", bound<&texImage2DCanvas> },
    { "texParameterf", op<&Context::texParameterf> },
    { "texParameteri", op<&Context::texParameteri> },
    { "texSubImage2D", bound<&texSubImage2D> },
    { "texSubImage2D_canvas", bound<&texSubImage2DCanvas> },
    { "uniform1f", atLocation<&Context::uniform1f> },
    { "uniform1fv", bound<&uniformFloats<&Context::uniform1fv>> },
    { "uniform1i", atLocation<&Context::uniform1i> },
    { "uniform1iv", bound<&uniformInts<&Context::uniform1iv>> },
    { "uniform2f", atLocation<&Context::uniform2f> },
    { "uniform2fv", bound<&uniformFloats<&Context::uniform2fv>> },
    { "uniform2i", atLocation<&Context::uniform2i> },
    { "uniform2iv", bound<&uniformInts<&Context::uniform2iv>> },
    { "uniform3f", atLocation<&Context::uniform3f> },
    { "uniform3fv", bound<&uniformFloats<&Context::uniform3fv>> },
    { "uniform3i", atLocation<&Context::uniform3i> },
    { "uniform3iv", bound<&uniformInts<&Context::uniform3iv>> },
    { "uniform4f", atLocation<&Context::uniform4f> },
    { "uniform4fv", bound<&uniformFloats<&Context::uniform4fv>> },
    { "uniform4i", atLocation<&Context::uniform4i> },
    { "uniform4iv", bound<&uniformInts<&Context::uniform4iv>> },
    { "uniformMatrix2fv", bound<&uniformMatrix<&Context::uniformMatrix2fv>> },
    { "uniformMatrix3fv", bound<&uniformMatrix<&Context::uniformMatrix3fv>> },
    { "uniformMatrix4fv", bound<&uniformMatrix<&Context::uniformMatrix4fv>> },
    { "useProgram", op<&Context::useProgram> },
    { "validateProgram", op<&Context::validateProgram> },
    { "vertexAttrib1f", op<&Context::vertexAttrib1f> },
    { "vertexAttrib1fv", bound<&vertexAttribFloats<&Context::vertexAttrib1fv>> },
    { "vertexAttrib2f", op<&Context::vertexAttrib2f> },
    { "vertexAttrib2fv", bound<&vertexAttribFloats<&Context::vertexAttrib2fv>> },
    { "vertexAttrib3f", op<&Context::vertexAttrib3f> },
    { "vertexAttrib3fv", bound<&vertexAttribFloats<&Context::vertexAttrib3fv>> },
    { "vertexAttrib4f", op<&Context::vertexAttrib4f> },
    { "vertexAttrib4fv", bound<&vertexAttribFloats<&Context::vertexAttrib4fv>> },
    { "vertexAttribPointer", bound<&vertexAttribPointer> },
    { "viewport", op<&Context::viewport> },
    { "toTempFilePathSync", bound<&toTempFilePathSync> },
};

// Stops the build when an entry is added or dropped without changing this number. It does not
// notice swapped or renamed entries, so the order still needs care by hand.
static_assert(std::size(kFunctions) == 140);

} // namespace webgl_binding

// constinit makes the compiler reject this definition if it would need run-time initialization, so
// static initializers in other source files can use the class whatever order they run in.
constinit const ScriptClass kWebGLRenderingContextClass { "WebGLRenderingContext", nullptr, webgl_binding::kFunctions,
    {}, ScriptBinding::notAConstructor };

} // namespace ostrel
