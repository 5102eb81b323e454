#pragma once

// Shared pieces of the "WebGLRenderingContext" script functions: argument
// readers by parameter type and the generic adapter that converts a call's
// arguments in order and hands the result back. Only the binding sources
// include this.

#include "engine/render/gl/WebGLTexture.h"
#include "engine/render/webgl/WebGLRenderingContext.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptBinding.h"

#include <cstring>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrel::webgl_binding {

using Context = WebGLRenderingContext;
using Arguments = ScriptArguments;

// The number that getUniformLocation gave, less 1 (null and undefined: -1).
GLint location(const Arguments& a, size_t i);
// A number truncated toward zero to 64 bits (NaN 0, beyond the range its end).
int64_t offset(const Arguments& a, size_t i);
// The view a typed-array record read from argument i (an empty view
// included).
WebGLArrayView viewOf(const Arguments& a, size_t i, const TypedArrayRecord& record);
// A new typed array of the tag holding the elements converted to its type.
JSValueRef makeTypedArray(JSContextRef context, ScriptValueType tag, const std::vector<double>& elements);
void setProperty(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value);

inline std::span<const GLfloat> floatsOf(const TypedArrayRecord& record)
{
    return { static_cast<const GLfloat*>(record.data()), record.data() ? record.byteSize() / sizeof(GLfloat) : 0 };
}

inline std::span<const GLint> intsOf(const TypedArrayRecord& record)
{
    return { static_cast<const GLint*>(record.data()), record.data() ? record.byteSize() / sizeof(GLint) : 0 };
}

// Reads argument i as a parameter of type T.
template <class T>
struct Reader;

template <>
struct Reader<GLint> {
    static GLint read(const Arguments& a, size_t i) { return a.integer(i); }
};
template <>
struct Reader<GLuint> {
    static GLuint read(const Arguments& a, size_t i) { return static_cast<GLuint>(a.integer(i)); }
};
template <>
struct Reader<GLfloat> {
    static GLfloat read(const Arguments& a, size_t i) { return a.floatNumber(i); }
};
template <>
struct Reader<bool> {
    static bool read(const Arguments& a, size_t i) { return a.boolean(i); }
};
template <>
struct Reader<std::string> {
    static std::string read(const Arguments& a, size_t i) { return a.string(i); }
};

template <class T, const ScriptClass& Class>
struct ObjectReader {
    static T* read(const Arguments& a, size_t i) { return a.objectAs<T>(i, Class); }
};
template <>
struct Reader<WebGLBuffer*> : ObjectReader<WebGLBuffer, kWebGLBufferClass> { };
template <>
struct Reader<WebGLFramebuffer*> : ObjectReader<WebGLFramebuffer, kWebGLFramebufferClass> { };
template <>
struct Reader<WebGLRenderbuffer*> : ObjectReader<WebGLRenderbuffer, kWebGLRenderbufferClass> { };
template <>
struct Reader<WebGLShader*> : ObjectReader<WebGLShader, kWebGLShaderClass> { };
template <>
struct Reader<WebGLProgram*> : ObjectReader<WebGLProgram, kWebGLProgramClass> { };
template <>
struct Reader<WebGLTexture*> : ObjectReader<WebGLTexture, kWebGLTextureClass> { };

// Script values of results.
inline JSValueRef toResult(JSContextRef context, bool value) { return scriptBoolean(context, value); }
inline JSValueRef toResult(JSContextRef context, GLint value) { return scriptNumber(context, value); }
inline JSValueRef toResult(JSContextRef context, GLuint value) { return scriptNumber(context, value); }
inline JSValueRef toResult(JSContextRef context, int64_t value) { return scriptNumber(context, static_cast<double>(value)); }
inline JSValueRef toResult(JSContextRef context, const std::string& value) { return scriptString(context, value); }
template <class T>
JSValueRef toResult(JSContextRef context, const ObjectRef<T>& object)
{
    // The wrapper takes its own reference; the operation's one goes with
    // `object`.
    return object ? scriptObject(context, object.get()) : JSValueMakeNull(context);
}

template <class Member>
struct Signature;
template <class R, class... P>
struct Signature<R (Context::*)(P...)> {
    using Result = R;
    using Parameters = std::tuple<std::decay_t<P>...>;
};
template <class R, class... P>
struct Signature<R (Context::*)(P...) const> : Signature<R (Context::*)(P...)> { };

template <bool AtLocation, size_t I, class T>
T readArgument(const Arguments& a)
{
    if constexpr (AtLocation && I == 0)
        return location(a, 0);
    else
        return Reader<T>::read(a, I);
}

// Reads every argument (left to right: a braced list is evaluated in
// order), with the first one as a uniform location when `AtLocation`, calls
// the operation and converts its result.
template <auto Op, bool AtLocation, size_t... I>
JSValueRef invoke(Context& self, const Arguments& a, std::index_sequence<I...>)
{
    using Parameters = typename Signature<decltype(Op)>::Parameters;
    Parameters values { readArgument<AtLocation, I, std::tuple_element_t<I, Parameters>>(a)... };
    if constexpr (std::is_void_v<typename Signature<decltype(Op)>::Result>) {
        std::apply([&self](auto&... v) { (self.*Op)(v...); }, values);
        return nullptr;
    } else {
        return toResult(a.context(), std::apply([&self](auto&... v) { return (self.*Op)(v...); }, values));
    }
}

template <auto Op>
JSValueRef call(Context& self, const Arguments& a)
{
    using Parameters = typename Signature<decltype(Op)>::Parameters;
    return invoke<Op, false>(self, a, std::make_index_sequence<std::tuple_size_v<Parameters>> {});
}

template <auto Op>
JSValueRef callAtLocation(Context& self, const Arguments& a)
{
    using Parameters = typename Signature<decltype(Op)>::Parameters;
    return invoke<Op, true>(self, a, std::make_index_sequence<std::tuple_size_v<Parameters>> {});
}

// The functions whose answer the engine does not give.
inline JSValueRef nothing(Context&, const Arguments&)
{
    return nullptr;
}

// The pixel-transfer and extension functions (WebGLTransferBindings.cpp).
JSValueRef compressedTexImage2D(Context& self, const Arguments& a);
JSValueRef compressedTexSubImage2D(Context& self, const Arguments& a);
JSValueRef getExtension(Context& self, const Arguments& a);
JSValueRef getSupportedExtensions(Context& self, const Arguments& a);
JSValueRef readPixels(Context& self, const Arguments& a);
JSValueRef texImage2D(Context& self, const Arguments& a);
JSValueRef texImage2DCanvas(Context& self, const Arguments& a);
JSValueRef texSubImage2D(Context& self, const Arguments& a);
JSValueRef texSubImage2DCanvas(Context& self, const Arguments& a);
JSValueRef toTempFilePathSync(Context& self, const Arguments& a);

} // namespace ostrel::webgl_binding
