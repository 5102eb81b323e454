#pragma once

// Argument readers and result makers of script-callable native functions.
// A missing argument reads as the empty handle and converts to the neutral
// value: 0, false, the text "undefined", null, an empty array. NaN numbers
// read as 0. Numbers and booleans are read without engine calls.
// Main thread only; argument records live for one native call.

#include <JavaScriptCore/JavaScript.h>

#include <cstdint>
#include <string>

#include "engine/script/ScriptValue.h"
#include "engine/script/ScriptValueConvert.h"

namespace ostrel {

class ScriptClass;
class ScriptObject;

// The arguments of one native call.
class ScriptArguments {
public:
    ScriptArguments(JSContextRef context, size_t count, const JSValueRef* values)
        : m_context(context), m_count(count), m_values(values) {}

    JSContextRef context() const { return m_context; }
    size_t count() const { return m_count; }
    // The i-th handle, or the empty handle when missing.
    JSValueRef at(size_t i) const { return i < m_count ? m_values[i] : nullptr; }

    double number(size_t i) const { return ScriptImmediate::toNumber(m_context, at(i)); }
    float floatNumber(size_t i) const { return static_cast<float>(number(i)); }
    int32_t integer(size_t i) const { return ScriptImmediate::toInteger(m_context, at(i)); }
    bool boolean(size_t i) const { return ScriptImmediate::toBoolean(m_context, at(i)); }
    // The engine's string conversion as UTF-8; "undefined" when missing.
    std::string string(size_t i) const;
    // The same in the generalised UTF-8 that keeps surrogates without their
    // partner, for texts that must come back exactly (scriptExactString).
    std::string exactString(size_t i) const;
    // The bound native object of an argument of the class (or a subclass);
    // null for anything else. No reference is added.
    ScriptObject* object(size_t i, const ScriptClass& scriptClass) const;
    template <class T>
    T* objectAs(size_t i, const ScriptClass& scriptClass) const { return static_cast<T*>(object(i, scriptClass)); }
    // The argument as a ScriptValue of the requested type (a callback object
    // becomes its holder with tag Object, and so on). An Object value is not
    // class-checked: read native objects of a class with object().
    ScriptValue value(size_t i, ScriptValueType type) const { return ScriptValue::fromScript(type, m_context, at(i)); }

private:
    JSContextRef m_context;
    size_t m_count;
    const JSValueRef* m_values;
};

// Results of native functions.
inline JSValueRef scriptNumber(JSContextRef context, double number) { return ScriptImmediate::makeNumber(context, number); }
inline JSValueRef scriptBoolean(JSContextRef context, bool value) { return ScriptImmediate::makeBoolean(context, value); }
JSValueRef scriptString(JSContextRef context, const char* text, size_t length);
JSValueRef scriptString(JSContextRef context, const std::string& text);
// A script string from a text of ScriptArguments::exactString (or UTF-8).
JSValueRef scriptExactString(JSContextRef context, const std::string& text);
// The object's wrapper (made when needed), or undefined for null.
JSValueRef scriptObject(JSContextRef context, ScriptObject* object);
// The script value of a ScriptValue (which is destroyed afterwards).
JSValueRef scriptValue(JSContextRef context, ScriptValue value);

// Element kinds of the typed-array argument records.
enum class ElementKind : uint8_t {
    None = 0,
    Uint8 = 1, // also Uint8Clamped
    Int8 = 2,
    Uint16 = 3,
    Int16 = 4,
    Uint32 = 5,
    Int32 = 6,
    Float32 = 7,
    Float64 = 8,
    ArrayBuffer = 9, // bytes
};

// Base of the typed-array argument records: data, byte size, element kind
// and whether the record owns (and frees) the data. Move-free, copy-free.
// A record that points into script storage is valid only while no script
// runs: converting another argument may call a valueOf or toString that
// shrinks or detaches the array. Make the record after every other argument
// of the call has been converted, and hand it on before any script runs.
class TypedArrayRecord {
public:
    TypedArrayRecord(const TypedArrayRecord&) = delete;
    TypedArrayRecord& operator=(const TypedArrayRecord&) = delete;

    void* data() const { return m_data; }
    uint64_t byteSize() const { return m_byteSize; }
    ElementKind kind() const { return m_kind; }
    bool owned() const { return m_owned; }
    bool isEmpty() const { return !m_data || !m_byteSize; }

protected:
    TypedArrayRecord() = default;
    ~TypedArrayRecord();
    // Points at the storage of a typed array or ArrayBuffer in place.
    bool borrowFrom(JSContextRef context, JSValueRef value);
    // Allocates a zero-filled owned buffer.
    bool allocate(uint64_t byteSize, ElementKind kind);

    void* m_data = nullptr;
    uint64_t m_byteSize = 0;
    ElementKind m_kind = ElementKind::None;
    bool m_owned = false;
};

// Any typed array or ArrayBuffer, read in place; empty for anything else.
class TypedArrayArgument : public TypedArrayRecord {
public:
    TypedArrayArgument(JSContextRef context, JSValueRef value) { borrowFrom(context, value); }
};

// Any typed array or ArrayBuffer that native code writes. The data points
// into the script array, so writes land in place and commit has nothing to
// copy back.
class WritableTypedArrayArgument : public TypedArrayRecord {
public:
    WritableTypedArrayArgument(JSContextRef context, JSValueRef value) { borrowFrom(context, value); }
    void commit() {}
};

// An Int32Array in place, or a plain array of numbers converted into an owned
// buffer of 32-bit integers (NaN as 0). Empty for anything else.
class Int32ArrayArgument : public TypedArrayRecord {
public:
    Int32ArrayArgument(JSContextRef context, JSValueRef value);
};

// A Float32Array in place, or a plain array of numbers converted into an
// owned buffer of 32-bit floats (NaN as 0). Empty for anything else.
class Float32ArrayArgument : public TypedArrayRecord {
public:
    Float32ArrayArgument(JSContextRef context, JSValueRef value);
};

// A byte output: a Uint8Array or Uint8ClampedArray written in place, or a
// plain array that gets element i set to byte i when the record is
// destroyed (its previous elements are not read). Empty for anything else.
class ByteArrayArgument : public TypedArrayRecord {
public:
    ByteArrayArgument(JSContextRef context, JSValueRef value);
    ~ByteArrayArgument();
    bool isPlainArray() const { return m_plainArray != nullptr; }

private:
    JSContextRef m_context = nullptr;
    JSObjectRef m_plainArray = nullptr;
};

} // namespace ostrel
