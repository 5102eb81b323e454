#include "engine/script/ScriptArguments.h"

#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ostrel {

std::string ScriptArguments::string(size_t i) const
{
    JSValueRef value = at(i);
    if (!value)
        return "undefined";
    return scriptValueToUtf8(m_context, value);
}

std::string ScriptArguments::exactString(size_t i) const
{
    JSValueRef value = at(i);
    if (!value)
        return "undefined";
    return scriptValueToWtf8(m_context, value);
}

ScriptObject* ScriptArguments::object(size_t i, const ScriptClass& scriptClass) const
{
    return scriptClass.nativeOf(m_context, at(i));
}

JSValueRef scriptString(JSContextRef context, const char* text, size_t length)
{
    ScriptString string(text, length);
    return JSValueMakeString(context, string.get());
}

JSValueRef scriptString(JSContextRef context, const std::string& text)
{
    return scriptString(context, text.data(), text.size());
}

JSValueRef scriptExactString(JSContextRef context, const std::string& text)
{
    ScriptString string = ScriptString::fromWtf8(text.data(), text.size());
    return JSValueMakeString(context, string.get());
}

JSValueRef scriptObject(JSContextRef context, ScriptObject* object)
{
    JSValueRef value = ScriptObject::toScript(context, object);
    return value ? value : ScriptImmediate::makeUndefined(context);
}

JSValueRef scriptValue(JSContextRef context, ScriptValue value)
{
    return value.toScript(context);
}

// ---- typed-array records ----

namespace {

ElementKind elementKindOf(JSTypedArrayType kind)
{
    switch (kind) {
    case kJSTypedArrayTypeInt8Array: return ElementKind::Int8;
    case kJSTypedArrayTypeInt16Array: return ElementKind::Int16;
    case kJSTypedArrayTypeInt32Array: return ElementKind::Int32;
    case kJSTypedArrayTypeUint8Array:
    case kJSTypedArrayTypeUint8ClampedArray: return ElementKind::Uint8;
    case kJSTypedArrayTypeUint16Array: return ElementKind::Uint16;
    case kJSTypedArrayTypeUint32Array: return ElementKind::Uint32;
    case kJSTypedArrayTypeFloat32Array: return ElementKind::Float32;
    case kJSTypedArrayTypeFloat64Array: return ElementKind::Float64;
    case kJSTypedArrayTypeArrayBuffer: return ElementKind::ArrayBuffer;
    default: return ElementKind::None;
    }
}

// The "length" of a script array, 0 when it is none or unreadable.
uint32_t arrayLength(JSContextRef context, JSObjectRef array)
{
    JSValueRef length = getScriptProperty(context, array, ScriptPropertyName::get(ScriptPropertyName::kLength));
    double count = ScriptImmediate::toNumber(context, length);
    return count > 0 && count < 4294967296.0 ? static_cast<uint32_t>(count) : 0;
}

// A plain script array (no typed-array kind) as an object, or null.
JSObjectRef plainArray(JSContextRef context, JSValueRef value)
{
    // An array is an object, so its handle is the object's.
    return isScriptArray(context, value) ? const_cast<JSObjectRef>(value) : nullptr;
}

// The first `count` numbers of a plain array as the engine converts them
// in one call (scriptNumberArray), where reading element by element through
// the API costs a property lookup each. Null when the engine cannot do it;
// the caller then reads the elements one by one, which reports a failure as
// it always has. Valid until a script runs.
const void* plainArrayNumbers(JSContextRef context, JSObjectRef array, uint32_t count, JSTypedArrayType kind, size_t elementSize)
{
    JSObjectRef typed = scriptNumberArray(context, array, kind);
    if (!typed)
        return nullptr;
    // The reader's typed arrays start at their storage.
    JSValueRef exception = nullptr;
    const void* data = JSObjectGetTypedArrayBytesPtr(context, typed, &exception);
    const size_t byteLength = exception ? 0 : JSObjectGetTypedArrayByteLength(context, typed, &exception);
    return !exception && byteLength >= size_t{count} * elementSize ? data : nullptr;
}

} // namespace

TypedArrayRecord::~TypedArrayRecord()
{
    if (m_owned)
        std::free(m_data);
}

bool TypedArrayRecord::borrowFrom(JSContextRef context, JSValueRef value)
{
    JSTypedArrayType kind = ScriptTypedArray::kindOf(context, value);
    if (kind == kJSTypedArrayTypeNone)
        return false;
    // A value with a typed-array kind is an object.
    JSObjectRef array = const_cast<JSObjectRef>(value);
    size_t length = 0;
    void* data = ScriptTypedArray::bytes(context, array, kind, &length);
    if (!data)
        return false;
    m_data = data;
    m_byteSize = length;
    m_kind = elementKindOf(kind);
    m_owned = false;
    return true;
}

bool TypedArrayRecord::allocate(uint64_t byteSize, ElementKind kind)
{
    m_data = byteSize ? std::calloc(1, byteSize) : nullptr;
    if (!m_data)
        return false;
    m_byteSize = byteSize;
    m_kind = kind;
    m_owned = true;
    return true;
}

Int32ArrayArgument::Int32ArrayArgument(JSContextRef context, JSValueRef value)
{
    JSTypedArrayType kind = ScriptTypedArray::kindOf(context, value);
    if (kind == kJSTypedArrayTypeInt32Array) {
        borrowFrom(context, value);
        return;
    }
    JSObjectRef array = kind == kJSTypedArrayTypeNone ? plainArray(context, value) : nullptr;
    uint32_t count = array ? arrayLength(context, array) : 0;
    if (!count || !allocate(uint64_t{count} * 4, ElementKind::Int32))
        return;
    auto* out = static_cast<int32_t*>(m_data);
    // Read as doubles, so that each element truncates as toInteger does it.
    if (const auto* numbers = static_cast<const double*>(plainArrayNumbers(context, array, count, kJSTypedArrayTypeFloat64Array, sizeof(double)))) {
        for (uint32_t i = 0; i < count; ++i)
            out[i] = ScriptImmediate::truncate(numbers[i]);
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        out[i] = ScriptImmediate::toInteger(context, getScriptPropertyAtIndex(context, array, i));
}

Float32ArrayArgument::Float32ArrayArgument(JSContextRef context, JSValueRef value)
{
    JSTypedArrayType kind = ScriptTypedArray::kindOf(context, value);
    if (kind == kJSTypedArrayTypeFloat32Array) {
        borrowFrom(context, value);
        return;
    }
    JSObjectRef array = kind == kJSTypedArrayTypeNone ? plainArray(context, value) : nullptr;
    uint32_t count = array ? arrayLength(context, array) : 0;
    if (!count || !allocate(uint64_t{count} * 4, ElementKind::Float32))
        return;
    auto* out = static_cast<float*>(m_data);
    if (const void* numbers = plainArrayNumbers(context, array, count, kJSTypedArrayTypeFloat32Array, sizeof(float))) {
        std::memcpy(out, numbers, size_t{count} * sizeof(float));
        // The engine keeps NaN where the element readers give 0.
        for (uint32_t i = 0; i < count; ++i)
            if (std::isnan(out[i]))
                out[i] = 0;
        return;
    }
    for (uint32_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(ScriptImmediate::toNumber(context, getScriptPropertyAtIndex(context, array, i)));
}

ByteArrayArgument::ByteArrayArgument(JSContextRef context, JSValueRef value)
    : m_context(context)
{
    JSTypedArrayType kind = ScriptTypedArray::kindOf(context, value);
    if (kind == kJSTypedArrayTypeUint8Array || kind == kJSTypedArrayTypeUint8ClampedArray) {
        borrowFrom(context, value);
        return;
    }
    JSObjectRef array = kind == kJSTypedArrayTypeNone ? plainArray(context, value) : nullptr;
    if (!array)
        return;
    uint32_t count = arrayLength(context, array);
    if (count && allocate(count, ElementKind::Uint8)) {
        // The array is written back when the record goes away; it stays
        // reachable from the caller's arguments until then.
        m_plainArray = array;
    }
}

ByteArrayArgument::~ByteArrayArgument()
{
    if (!m_plainArray)
        return;
    const auto* bytes = static_cast<const uint8_t*>(m_data);
    for (uint64_t i = 0; i < m_byteSize; ++i) {
        JSValueRef exception = nullptr;
        JSObjectSetPropertyAtIndex(m_context, m_plainArray, static_cast<unsigned>(i), ScriptImmediate::makeNumber(m_context, bytes[i]), &exception);
        if (exception) {
            printScriptFailure(m_context, "Failed to set property", exception);
            break;
        }
    }
}

} // namespace ostrel
