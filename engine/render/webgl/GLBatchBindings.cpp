// The script class "GLBatch": the stream call, the object pool and the
// queries a stream cannot answer. The queries act on the WebGL context of the
// current target; without one, or with an argument that is no batch object
// of the kind, they answer what the WebGL function answers for none, without
// a GL call.

#include "engine/render/webgl/GLBatch.h"

#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/webgl/BatchObject.h"
#include "engine/render/webgl/BatchTarget.h"
#include "engine/render/webgl/WebGLRenderingContextBindings.h"
#include "engine/script/ScriptEngine.h"

#include <cmath>
#include <cstdio>

namespace ostrel {

namespace {

using Arguments = ScriptArguments;
using Kind = BatchObjectKind;

// Null both when no target is selected and when the selected one is a 2D context, so the queries
// below treat the two cases alike.
WebGLRenderingContext* currentWebGL(const GLBatch& self)
{
    BatchTarget* target = self.currentTarget();
    return target ? target->webgl() : nullptr;
}

// The argument must be a BatchObject, and its kind must match before webglObjectAs casts. T and
// `kind` have to name the same WebGL type, as nothing here compares them. A handle whose create
// command has not run yet is still of kind kNone and gives null.
template <class T>
T* objectArgument(const Arguments& a, size_t i, Kind kind)
{
    auto* object = a.objectAs<BatchObject>(i, kBatchObjectClass);
    return object ? object->webglObjectAs<T>(kind) : nullptr;
}

// The word count: NaN 0, fractions cut, clamped to 64 bits.
int64_t wordCount(const Arguments& a, size_t i)
{
    const double value = a.number(i);
    // Positive infinity becomes INT64_MAX, which flushCmd cuts to the words in the buffer. NaN
    // fails the comparison and gives 0, as does negative infinity, and flushCmd runs nothing for a
    // count below 1.
    if (!std::isfinite(value))
        return value > 0 ? INT64_MAX : 0;
    // Casting a double outside the 64-bit range is undefined behaviour. The bound 9.2e18 lies just
    // under 2^63 (about 9.22e18), so whatever reaches the cast fits: 2.9 becomes 2 and -0.5
    // becomes 0.
    if (value >= 9.2e18)
        return INT64_MAX;
    return value <= -9.2e18 ? INT64_MIN : static_cast<int64_t>(value);
}

JSValueRef nativeFlushCmd(GLBatch& self, const Arguments& a)
{
    const int64_t count = wordCount(a, 1);
    // Taken last: no script may run between reading the bytes and the run.
    const TypedArrayArgument buffer(a.context(), a.at(0));
    if (buffer.data())
        self.flushCmd(static_cast<const uint8_t*>(buffer.data()), buffer.byteSize(), count);
    return nullptr;
}

// The result is one flat array of handle and id pairs: a count of 2 gives [handle, id, handle,
// id]. An id is -1 when the table was full, and a count outside 1 to 4096 gives an empty array.
JSValueRef nativeCreateBatchObj(GLBatch& self, const Arguments& a)
{
    std::vector<ObjectRef<BatchObject>> objects = self.createBatchObjects(a.integer(0));
    std::vector<JSValueRef> values;
    values.reserve(objects.size() * 2);
    for (ObjectRef<BatchObject>& object : objects) {
        // Read while `object` still holds the reference that the next statement gives away.
        const int32_t id = object->id();
        // The wrapper takes the object's one reference.
        JSObjectRef wrapper = ScriptBinding::wrapNew(a.context(), kBatchObjectClass, object.leak());
        // The vector's storage is on the heap, where JavaScriptCore's collector does not look for
        // references. Unprotected, an earlier wrapper could be collected by an allocation later in
        // this loop, taking its BatchObject with it.
        JSValueProtect(a.context(), wrapper);
        values.push_back(wrapper);
        values.push_back(scriptNumber(a.context(), id));
    }
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(a.context(), values.size(), values.data(), &exception);
    // Handles sit at the even indices. Unprotecting before the error check balances the protect
    // calls on both paths; on success the array now keeps the wrappers alive.
    for (size_t i = 0; i < values.size(); i += 2)
        JSValueUnprotect(a.context(), values[i]);
    if (exception || !array) {
        std::fputs("Failed to make array.\n", stdout);
        if (exception)
            ScriptEngine::reportException(a.context(), exception);
        return nullptr;
    }
    return array;
}

JSValueRef bindBuffer(GLBatch& self, const Arguments& a)
{
    // The first argument names the target by id, so this works without a selected target and
    // leaves the current one unchanged.
    self.bindBuffer(a.integer(0), static_cast<GLenum>(a.integer(1)), a.objectAs<BatchObject>(2, kBatchObjectClass));
    return nullptr;
}

// One body serves attributes and uniforms, with the WebGL call fixed at compile time. The script
// gets an object with all three properties in either case; without a program or context they hold
// the defaults of WebGLActiveInfo.
template <WebGLActiveInfo (WebGLRenderingContext::*Get)(WebGLProgram*, GLuint)>
JSValueRef getActive(GLBatch& self, const Arguments& a)
{
    WebGLActiveInfo info;
    WebGLRenderingContext* gl = currentWebGL(self);
    if (auto* program = objectArgument<WebGLProgram>(a, 0, Kind::kProgram); program && gl)
        info = (gl->*Get)(program, static_cast<GLuint>(a.integer(1)));
    JSObjectRef object = ScriptBinding::makePlainObject(a.context());
    webgl_binding::setProperty(a.context(), object, "name", scriptString(a.context(), info.name));
    webgl_binding::setProperty(a.context(), object, "size", scriptNumber(a.context(), info.size));
    webgl_binding::setProperty(a.context(), object, "type", scriptNumber(a.context(), info.type));
    return object;
}

// The fallback -1 is also what GL answers for a name it does not find, so a script cannot tell the
// two apart. The location goes back as a plain number.
template <GLint (WebGLRenderingContext::*Get)(WebGLProgram*, const std::string&)>
JSValueRef programLocation(GLBatch& self, const Arguments& a)
{
    GLint location = -1;
    WebGLRenderingContext* gl = currentWebGL(self);
    if (auto* program = objectArgument<WebGLProgram>(a, 0, Kind::kProgram); program && gl)
        location = (gl->*Get)(program, a.string(1));
    return scriptNumber(a.context(), location);
}

template <class T, Kind kKind, GLint (WebGLRenderingContext::*Get)(T*, GLenum)>
JSValueRef parameter(GLBatch& self, const Arguments& a)
{
    GLint value = -1;
    WebGLRenderingContext* gl = currentWebGL(self);
    if (auto* object = objectArgument<T>(a, 0, kKind); object && gl)
        value = (gl->*Get)(object, static_cast<GLenum>(a.integer(1)));
    return scriptNumber(a.context(), value);
}

// An empty string stands both for an empty log and for a missing object or context.
template <class T, Kind kKind, std::string (WebGLRenderingContext::*Get)(T*)>
JSValueRef infoLog(GLBatch& self, const Arguments& a)
{
    std::string log;
    WebGLRenderingContext* gl = currentWebGL(self);
    if (auto* object = objectArgument<T>(a, 0, kKind); object && gl)
        log = (gl->*Get)(object);
    return scriptString(a.context(), log);
}

template <class T, Kind kKind, bool (WebGLRenderingContext::*Is)(T*)>
JSValueRef is(GLBatch& self, const Arguments& a)
{
    WebGLRenderingContext* gl = currentWebGL(self);
    T* object = objectArgument<T>(a, 0, kKind);
    // The chain stops before the GL call when either pointer is null. A buffer handle passed to
    // isTexture fails the kind check and so answers false.
    return scriptBoolean(a.context(), object && gl && (gl->*Is)(object));
}

JSValueRef shaderSource(GLBatch& self, const Arguments& a)
{
    WebGLRenderingContext* gl = currentWebGL(self);
    // The shader has to exist already: a stream holding its create command must be flushed first,
    // or this call does nothing.
    if (auto* shader = objectArgument<WebGLShader>(a, 0, Kind::kShader); shader && gl)
        gl->shaderSource(shader, a.string(1));
    return nullptr;
}

// The source is not kept for the stream's shaders.
JSValueRef getShaderSource(GLBatch&, const Arguments& a)
{
    return scriptString(a.context(), std::string());
}

// Functions the engine answers with nothing.
JSValueRef nothing(GLBatch&, const Arguments&)
{
    return nullptr;
}

JSValueRef getContextBatchId(GLBatch& self, const Arguments& a)
{
    auto* context = static_cast<RenderingContext*>(ScriptBinding::nativeOfAny(a.context(), a.at(0),
        { &kWebGLRenderingContextClass, &kCanvasRenderingContext2DClass }));
    // The answer is -1 for an argument of neither class as well as for a full table. A repeated
    // call for the same context replaces its target, so a script must use the id from the latest
    // call.
    return scriptNumber(a.context(), context ? self.getContextBatchId(*context) : -1);
}

// The batch object holding the WebGL object of the argument, or null.
JSValueRef batchObjectOf(GLBatch& self, const Arguments& a)
{
    // The lookup goes by the object's address in this GLBatch's own map, so a WebGL object that
    // none of its batch objects holds gives null.
    BatchObject* holder = self.holderOf(ScriptObject::fromWrapper(a.context(), a.at(0)));
    return holder ? ScriptObject::toScript(a.context(), holder) : JSValueMakeNull(a.context());
}

// A new GLBatch has no target selected. Until a stream selects one with 4001, other streams are
// refused and the queries give their fallback answers.
ScriptObject* newGLBatch(const Arguments&)
{
    return new GLBatch();
}

template <JSValueRef (*Method)(GLBatch&, const Arguments&)>
constexpr JSObjectCallAsFunctionCallback bound = ScriptBinding::method<GLBatch, kGLBatchClass, Method>;

using Gl = WebGLRenderingContext;

// Each row pairs a WebGL type with its Kind. A mismatched pair would still compile, and
// webglObjectAs would then cast to the wrong class, so check both when adding a row.
const ScriptFunctionEntry kFunctions[] = {
    { "nativeFlushCmd", bound<&nativeFlushCmd> },
    { "nativeCreateBatchObj", bound<&nativeCreateBatchObj> },
    { "bindBuffer", bound<&bindBuffer> },
    { "getActiveAttrib", bound<&getActive<&Gl::getActiveAttrib>> },
    { "getActiveUniform", bound<&getActive<&Gl::getActiveUniform>> },
    { "getAttachedShaders", bound<&nothing> },
    { "getAttribLocation", bound<&programLocation<&Gl::getAttribLocation>> },
    { "getProgramInfoLog", bound<&infoLog<WebGLProgram, Kind::kProgram, &Gl::getProgramInfoLog>> },
    { "getProgramParameter", bound<&parameter<WebGLProgram, Kind::kProgram, &Gl::getProgramParameter>> },
    { "getShaderInfoLog", bound<&infoLog<WebGLShader, Kind::kShader, &Gl::getShaderInfoLog>> },
    { "getShaderParameter", bound<&parameter<WebGLShader, Kind::kShader, &Gl::getShaderParameter>> },
    { "getShaderSource", bound<&getShaderSource> },
    { "getUniform", bound<&nothing> },
    { "getUniformLocation", bound<&programLocation<&Gl::getUniformLocationRaw>> },
    { "isBuffer", bound<&is<WebGLBuffer, Kind::kBuffer, &Gl::isBuffer>> },
    { "isFramebuffer", bound<&is<WebGLFramebuffer, Kind::kFramebuffer, &Gl::isFramebuffer>> },
    { "isProgram", bound<&is<WebGLProgram, Kind::kProgram, &Gl::isProgram>> },
    { "isRenderbuffer", bound<&is<WebGLRenderbuffer, Kind::kRenderbuffer, &Gl::isRenderbuffer>> },
    { "isShader", bound<&is<WebGLShader, Kind::kShader, &Gl::isShader>> },
    { "isTexture", bound<&is<WebGLTexture, Kind::kTexture, &Gl::isTexture>> },
    { "shaderSource", bound<&shaderSource> },
    { "getContextBatchId", bound<&getContextBatchId> },
    { "batchObjectOf", bound<&batchObjectOf> },
};

} // namespace

void GLBatch::createScriptObject(JSContextRef context)
{
    makeWrapper(context, kGLBatchClass, this);
}

// constinit makes the compiler reject anything but constant initialisation, so the record is ready
// before any dynamic initialiser runs.
constinit const ScriptClass kGLBatchClass { "GLBatch", nullptr, kFunctions, {},
    ScriptBinding::constructor<kGLBatchClass, &newGLBatch> };

} // namespace ostrel
