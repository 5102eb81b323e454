#pragma once

#include "engine/script/ScriptHandles.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace ostrel {

class ScriptObject;

// The kind of a ScriptValue (its tag). As a requested type, Detect takes the
// kind from the script value.
enum class ScriptValueType : uint8_t {
    Detect = 0,
    Undefined = 1,
    Number = 2,
    Boolean = 3,
    String = 4,        // UTF-8 text, NUL-terminated; count = byte length
    Object = 5,        // ScriptObject*, null for the script's null
    PropertyName = 6,  // index into ScriptPropertyName
    Raw = 9,           // the engine's value handle, valid during the current call only
    ObjectArray = 0x70,
    Int8Array = 0x80,
    Uint8Array = 0x81, // also made from Uint8ClampedArray
    Int16Array = 0x82,
    Uint16Array = 0x83,
    Int32Array = 0x84,
    Uint32Array = 0x85,
    Float32Array = 0x86,
    Float64Array = 0x87,
    ArrayBuffer = 0x88,
};

// True for the typed-array tags 0x80 to 0x88.
constexpr bool isTypedArrayType(ScriptValueType type)
{
    return static_cast<uint8_t>(type) >= 0x80 && static_cast<uint8_t>(type) <= 0x88;
}
// Element size in bytes of a typed-array tag (1 for ArrayBuffer), 0 otherwise.
size_t typedArrayElementSize(ScriptValueType type);

// How a value takes data that the caller gives it.
enum class ValueOwnership : uint8_t {
    Copy,   // the value copies the data (and adds references)
    Adopt,  // the value takes the caller's malloc'd data (and references)
    Borrow, // the value points at data that outlives it and never frees it
};

// The tagged value of every argument and result between native code and
// scripts. Move-only: it owns its text, array data and object references.
// Main thread only (it may hold references to ScriptObjects).
class ScriptValue {
public:
    static constexpr uint8_t kFlagOwnsData = 0x01;
    static constexpr uint8_t kFlagBorrowed = 0x02;

    ScriptValue() = default; // undefined
    ~ScriptValue();
    ScriptValue(ScriptValue&& other) noexcept;
    ScriptValue& operator=(ScriptValue&& other) noexcept;
    ScriptValue(const ScriptValue&) = delete;
    ScriptValue& operator=(const ScriptValue&) = delete;

    static ScriptValue undefined() { return ScriptValue(); }
    static ScriptValue fromNumber(double number);
    static ScriptValue fromBool(bool value);
    // Tag 4 over a copy of the text, the caller's malloc'd text (Adopt) or the
    // caller's text that outlives the value (Borrow). A null text gives the
    // null object. fromCString measures the text.
    static ScriptValue fromCString(const char* text, ValueOwnership ownership = ValueOwnership::Copy);
    static ScriptValue fromString(const char* text, size_t length, ValueOwnership ownership = ValueOwnership::Copy);
    static ScriptValue fromString(const std::string& text) { return fromString(text.data(), text.size()); }
    // Tag 5. Copy adds a reference to a non-null object; Adopt takes over the
    // caller's reference. Borrow is treated as Copy.
    static ScriptValue fromObject(ScriptObject* object, ValueOwnership ownership = ValueOwnership::Copy);
    static ScriptValue null() { return fromObject(nullptr); }
    // Tag 0x70. Adopt takes over the caller's malloc'd array and one reference
    // per non-null element; Copy allocates an array and references every
    // non-null element.
    static ScriptValue fromObjectArray(ScriptObject** objects, size_t count, ValueOwnership ownership = ValueOwnership::Copy);
    static ScriptValue fromPropertyName(int index);
    static ScriptValue fromRaw(JSValueRef value);
    // A typed-array value over byteSize bytes: copied (Copy), the caller's
    // malloc'd buffer (Adopt) or a buffer that outlives the value (Borrow).
    static ScriptValue fromTypedArray(ScriptValueType type, void* data, size_t byteSize, ValueOwnership ownership = ValueOwnership::Copy);
    // Replaces the value with a typed array, as fromTypedArray.
    void setTypedArray(ScriptValueType type, void* data, size_t byteSize, ValueOwnership ownership = ValueOwnership::Copy);

    ScriptValueType tag() const { return m_tag; }
    uint8_t flags() const { return m_flags; }
    uint32_t count() const { return m_count; }
    bool isUndefined() const { return m_tag == ScriptValueType::Undefined; }
    bool isNull() const { return m_tag == ScriptValueType::Object && !m_payload.object; }

    // Payload accessors; each is meaningful for its own tag only.
    double number() const { return m_payload.number; }
    bool boolean() const { return m_payload.boolean; }
    const char* text() const { return m_payload.text; }
    ScriptObject* object() const { return m_payload.object; }
    ScriptObject* const* objects() const { return m_payload.objects; }
    void* data() const { return m_payload.data; }
    int propertyIndex() const { return static_cast<int>(m_payload.index); }
    JSValueRef raw() const { return m_payload.raw; }

    // Tag 2 its number; tag 4 strtod of the text (0 when it does not start
    // with a number); everything else 0.
    double toNumber() const;
    // "undefined", "%lf" of a number, "true"/"false", the text, "null" or
    // "[Object]"; the empty text for every other tag.
    std::string toString() const;
    // Tag 3 its value; objects, raw and interned values: non-null payload;
    // typed arrays: non-zero count; numbers: non-zero and not NaN; strings:
    // non-empty; undefined: false.
    bool toBool() const;
    // count × element size for typed arrays, else 0.
    size_t byteLength() const;

    // Conversions to and from script values (in ScriptValueConvert.cpp). The
    // script value made by toScript may point at this value's typed-array
    // bytes when they are borrowed; otherwise it is independent of the value.
    JSValueRef toScript(JSContextRef context) const;
    static ScriptValue fromScript(ScriptValueType requestedType, JSContextRef context, JSValueRef value);
    static ScriptValue detect(JSContextRef context, JSValueRef value);

private:
    void clear();

    union Payload {
        double number;
        bool boolean;
        char* text;
        ScriptObject* object;
        ScriptObject** objects;
        uint32_t index;
        JSValueRef raw;
        void* data;
        uint64_t bits;
    };
    Payload m_payload{.bits = 0};
    uint32_t m_count = 0;
    ScriptValueType m_tag = ScriptValueType::Undefined;
    uint8_t m_flags = 0;
};

} // namespace ostrel
