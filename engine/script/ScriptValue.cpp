/*
 * Holds one value passing between native code and scripts as a tag, a payload, a count and
 * ownership flags. The tag tells which payload member is valid, and the count gives text bytes or
 * array elements. The from functions build a value and settle who frees its memory or drops its
 * references; clear undoes that and returns the value to Undefined. The destructor, move
 * assignment and setTypedArray go through clear before the old content is lost. The conversions
 * only read.
 */
#include "engine/script/ScriptValue.h"

#include "engine/script/ScriptObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ostrel {

// Zero means the type is no typed array; setTypedArray and byteLength rely on that. An ArrayBuffer
// counts in bytes.
size_t typedArrayElementSize(ScriptValueType type)
{
    switch (type) {
    case ScriptValueType::Int8Array:
    case ScriptValueType::Uint8Array:
    case ScriptValueType::ArrayBuffer: return 1;
    case ScriptValueType::Int16Array:
    case ScriptValueType::Uint16Array: return 2;
    case ScriptValueType::Int32Array:
    case ScriptValueType::Uint32Array:
    case ScriptValueType::Float32Array: return 4;
    case ScriptValueType::Float64Array: return 8;
    default: return 0;
    }
}

ScriptValue::~ScriptValue()
{
    clear();
}

ScriptValue::ScriptValue(ScriptValue&& other) noexcept
    : m_payload(other.m_payload)
    , m_count(other.m_count)
    , m_tag(other.m_tag)
    , m_flags(other.m_flags)
{
    // The source must end up Undefined, or its destructor would free the same buffer or drop the
    // same reference again.
    other.m_payload.bits = 0;
    other.m_count = 0;
    other.m_tag = ScriptValueType::Undefined;
    other.m_flags = 0;
}

ScriptValue& ScriptValue::operator=(ScriptValue&& other) noexcept
{
    if (this != &other) {
        clear();
        m_payload = std::exchange(other.m_payload, Payload{.bits = 0});
        m_count = std::exchange(other.m_count, 0u);
        m_tag = std::exchange(other.m_tag, ScriptValueType::Undefined);
        m_flags = std::exchange(other.m_flags, uint8_t{0});
    }
    return *this;
}

void ScriptValue::clear()
{
    const bool borrowed = m_flags & kFlagBorrowed;
    switch (m_tag) {
    case ScriptValueType::String:
        if (!borrowed)
            std::free(m_payload.text);
        break;
    case ScriptValueType::Object:
        if (m_payload.object)
            m_payload.object->releaseRef();
        break;
    case ScriptValueType::ObjectArray:
        // Each element holds one reference of its own, dropped before the pointer array is freed;
        // null entries are allowed.
        for (uint32_t i = 0; i < m_count && m_payload.objects; ++i) {
            if (m_payload.objects[i])
                m_payload.objects[i]->releaseRef();
        }
        if (!borrowed)
            std::free(m_payload.objects);
        break;
    default:
        if (isTypedArrayType(m_tag) && m_count && !borrowed)
            std::free(m_payload.data);
        break;
    }
    m_payload.bits = 0;
    m_count = 0;
    m_tag = ScriptValueType::Undefined;
    m_flags = 0;
}

ScriptValue ScriptValue::fromNumber(double number)
{
    ScriptValue value;
    value.m_tag = ScriptValueType::Number;
    value.m_payload.number = number;
    return value;
}

ScriptValue ScriptValue::fromBool(bool flag)
{
    ScriptValue value;
    value.m_tag = ScriptValueType::Boolean;
    value.m_payload.boolean = flag;
    return value;
}

ScriptValue ScriptValue::fromCString(const char* text, ValueOwnership ownership)
{
    return fromString(text, text ? std::strlen(text) : 0, ownership);
}

ScriptValue ScriptValue::fromString(const char* text, size_t length, ValueOwnership ownership)
{
    if (!text)
        return null();
    ScriptValue value;
    value.m_tag = ScriptValueType::String;
    value.m_count = static_cast<uint32_t>(length);
    switch (ownership) {
    case ValueOwnership::Copy: {
        // One extra byte holds the terminator that strtod in toNumber needs; a failed allocation
        // gives Undefined.
        char* copy = static_cast<char*>(std::malloc(length + 1));
        if (!copy) {
            value.m_tag = ScriptValueType::Undefined;
            value.m_count = 0;
            return value;
        }
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        value.m_payload.text = copy;
        break;
    }
    case ValueOwnership::Adopt:
        // clear will call free on this text, so it must come from malloc.
        value.m_payload.text = const_cast<char*>(text);
        break;
    case ValueOwnership::Borrow:
        // The caller's text outlives the value, which must never free it.
        value.m_payload.text = const_cast<char*>(text);
        value.m_flags = kFlagBorrowed;
        break;
    }
    return value;
}

ScriptValue ScriptValue::fromObject(ScriptObject* object, ValueOwnership ownership)
{
    ScriptValue value;
    value.m_tag = ScriptValueType::Object;
    value.m_payload.object = object;
    // Copy and Borrow both add a reference, since clear drops one from a non-null object in either
    // case. Adopt takes over the caller's.
    if (object && ownership != ValueOwnership::Adopt)
        object->addRef();
    return value;
}

// Adopt takes both the malloc'ed array and the caller's reference to each element; Copy and Borrow
// alike duplicate the array and add references, leaving the caller's own untouched.
ScriptValue ScriptValue::fromObjectArray(ScriptObject** objects, size_t count, ValueOwnership ownership)
{
    ScriptValue value;
    value.m_tag = ScriptValueType::ObjectArray;
    value.m_flags = kFlagOwnsData;
    if (!count || !objects) {
        if (ownership == ValueOwnership::Adopt)
            std::free(objects);
        return value;
    }
    if (ownership == ValueOwnership::Adopt) {
        value.m_payload.objects = objects;
    } else {
        auto** copy = static_cast<ScriptObject**>(std::malloc(count * sizeof(ScriptObject*)));
        if (!copy)
            return value;
        for (size_t i = 0; i < count; ++i) {
            copy[i] = objects[i];
            if (copy[i])
                copy[i]->addRef();
        }
        value.m_payload.objects = copy;
    }
    // Set last, so a failed allocation above leaves an empty array instead of a count without
    // elements.
    value.m_count = static_cast<uint32_t>(count);
    return value;
}

ScriptValue ScriptValue::fromPropertyName(int index)
{
    ScriptValue value;
    value.m_tag = ScriptValueType::PropertyName;
    value.m_payload.index = static_cast<uint32_t>(index);
    return value;
}

ScriptValue ScriptValue::fromRaw(JSValueRef raw)
{
    ScriptValue value;
    value.m_tag = ScriptValueType::Raw;
    // The handle is stored as it is: no protect is taken here and clear drops none.
    value.m_payload.raw = raw;
    return value;
}

ScriptValue ScriptValue::fromTypedArray(ScriptValueType type, void* data, size_t byteSize, ValueOwnership ownership)
{
    ScriptValue value;
    value.setTypedArray(type, data, byteSize, ownership);
    return value;
}

void ScriptValue::setTypedArray(ScriptValueType type, void* data, size_t byteSize, ValueOwnership ownership)
{
    // The old content goes first, so data must not point into this value's own buffer.
    clear();
    const size_t elementSize = typedArrayElementSize(type);
    if (!elementSize)
        return;
    m_tag = type;
    m_flags = ownership == ValueOwnership::Borrow ? kFlagBorrowed : kFlagOwnsData;
    // Rounds down to whole elements: 10 bytes of Int32Array give a count of 2, and byteLength then
    // reports 8. 3 bytes give 0, and an adopted buffer is then freed at once.
    const size_t count = byteSize / elementSize;
    if (!count || !data) {
        if (ownership == ValueOwnership::Adopt)
            std::free(data);
        return;
    }
    if (ownership == ValueOwnership::Copy) {
        void* copy = std::malloc(byteSize);
        if (!copy)
            return;
        std::memcpy(copy, data, byteSize);
        data = copy;
    }
    m_payload.data = data;
    m_count = static_cast<uint32_t>(count);
}

double ScriptValue::toNumber() const
{
    if (m_tag == ScriptValueType::Number)
        return m_payload.number;
    // strtod reads the leading number only: "12px" gives 12 and "abc" gives 0.
    if (m_tag == ScriptValueType::String && m_payload.text)
        return std::strtod(m_payload.text, nullptr);
    return 0.0;
}

std::string ScriptValue::toString() const
{
    switch (m_tag) {
    case ScriptValueType::Undefined: return "undefined";
    case ScriptValueType::Number: {
        // The longest finite double takes a sign, 309 digits, a point and 6 decimals, 317
        // characters, so 400 is enough. 1.5 prints as "1.500000".
        char text[400];
        std::snprintf(text, sizeof text, "%lf", m_payload.number);
        return text;
    }
    case ScriptValueType::Boolean: return m_payload.boolean ? "true" : "false";
    case ScriptValueType::String: return std::string(m_payload.text, m_count);
    case ScriptValueType::Object: return m_payload.object ? "[Object]" : "null";
    default: return {};
    }
}

bool ScriptValue::toBool() const
{
    switch (m_tag) {
    case ScriptValueType::Boolean: return m_payload.boolean;
    case ScriptValueType::Number: return m_payload.number != 0.0 && !std::isnan(m_payload.number);
    // Only the length counts, so "0" and "false" are true.
    case ScriptValueType::String: return m_count != 0;
    case ScriptValueType::Object:
    case ScriptValueType::Raw:
    case ScriptValueType::ObjectArray: return m_payload.bits != 0;
    case ScriptValueType::PropertyName: return true;
    default: return isTypedArrayType(m_tag) && m_count != 0;
    }
}

size_t ScriptValue::byteLength() const
{
    // The element size is 0 for strings and object arrays, so their counts give 0 bytes.
    return m_count * typedArrayElementSize(m_tag);
}

} // namespace ostrel
