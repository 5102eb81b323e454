#pragma once

// Value-level access to the script engine: the context set-up of the value
// layer, fast reading and making of immediate values (numbers, booleans, null,
// undefined) from the engine's 64-bit value encoding, typed-array access, and
// the failure lines that conversions print. Main thread only.

#include <JavaScriptCore/JavaScript.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/script/ScriptValue.h"

namespace ostrel {

// Owner of one engine string (released on destruction). Move-only.
class ScriptString {
public:
    ScriptString() = default;
    explicit ScriptString(const char* utf8);
    ScriptString(const char* utf8, size_t length);
    // Takes over a string that the caller owns (for example a copy).
    static ScriptString adopt(JSStringRef string);
    ~ScriptString();
    ScriptString(ScriptString&& other) noexcept;
    ScriptString& operator=(ScriptString&& other) noexcept;
    ScriptString(const ScriptString&) = delete;
    ScriptString& operator=(const ScriptString&) = delete;

    // From and to the generalised UTF-8 of Utf.h, which keeps surrogates
    // without their partner, for texts that must come back unchanged.
    static ScriptString fromWtf8(const char* text, size_t length);

    JSStringRef get() const { return m_string; }
    explicit operator bool() const { return m_string != nullptr; }
    std::string toUtf8() const;
    std::string toWtf8() const;

private:
    JSStringRef m_string = nullptr;
};

// The engine's string conversion of a value as UTF-8. When it throws, prints
// "Failed toString" and the exception and gives the empty text.
std::string scriptValueToUtf8(JSContextRef context, JSValueRef value);
// The same, keeping surrogates without their partner (ScriptString::toWtf8).
std::string scriptValueToWtf8(JSContextRef context, JSValueRef value);

// Prints a failure line and the formatted exception to standard output.
void printScriptFailure(JSContextRef context, const char* line, JSValueRef exception);

// Property access that prints "Failed to get property" / "Failed to set
// property" with the exception when the engine throws. A failed read gives
// the empty handle.
JSValueRef getScriptProperty(JSContextRef context, JSObjectRef object, JSStringRef name);
JSValueRef getScriptProperty(JSContextRef context, JSObjectRef object, const char* name);
JSValueRef getScriptPropertyAtIndex(JSContextRef context, JSObjectRef object, unsigned index);
void setScriptProperty(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef value, JSPropertyAttributes attributes = kJSPropertyAttributeNone);
void setScriptProperty(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value, JSPropertyAttributes attributes = kJSPropertyAttributeNone);

// Set-up of the value layer for a new script context, run by the script
// engine's initialisation before any binding: learns the value encoding from
// the number 0 and verifies it against the engine's own value functions.
// Where the check fails, the readers below use the engine's functions. Also
// installs the number-array reader of scriptNumberArray on the global object.
void setUpScriptValues(JSContextRef context);

// The engine offers the typed-array interface and the array test (this
// engine always does; kept as flags because the script side is told).
constexpr bool hasTypedArrayInterface() { return true; }
constexpr bool hasArrayTest() { return true; }

// True when the value is a script array (the engine's array test).
bool isScriptArray(JSContextRef context, JSValueRef value);

// The elements of a script array as the script language's number conversion
// reads them (NaN kept), in the first elements of a Float32Array (`kind`
// Float32) or Float64Array (`kind` Float64) filled by one call into the
// engine, whose typed-array `set` reads a dense array straight from its
// storage. The typed array may be longer than the array and is filled again
// by the next call: read it before any script runs. Null when
// the array is none, the context was not set up by setUpScriptValues, or the
// engine threw (a valueOf or getter that throws); nothing is printed then.
JSObjectRef scriptNumberArray(JSContextRef context, JSObjectRef array, JSTypedArrayType kind);

// The value encoding learned at set-up.
struct ScriptEncoding {
    uint64_t numberTag = 0;    // upper 32 bits of an int32 number
    uint64_t doubleOffset = 0; // added to the bits of a double
    bool verified = false;     // false: use the engine's value functions
};
extern ScriptEncoding gScriptEncoding;

// Immediate values. Reading never calls the engine for numbers, booleans,
// null and undefined; cells (strings, objects, symbols) go through it. The
// empty handle (a missing argument) reads as undefined. Results: numbers
// with NaN as 0; integers truncated toward zero; booleans by the script
// language's rules.
class ScriptImmediate {
public:
    static constexpr uint64_t kNull = 2;
    static constexpr uint64_t kFalse = 6;
    static constexpr uint64_t kTrue = 7;
    static constexpr uint64_t kUndefined = 10;
    static constexpr uint64_t kCellLimit = 16; // handles from 16 up are cells

    static uint64_t bits(JSValueRef value) { return reinterpret_cast<uint64_t>(value); }
    static JSValueRef fromBits(uint64_t bits) { return reinterpret_cast<JSValueRef>(bits); }

    // Engine-free for numbers, booleans, null and undefined.
    static double toNumber(JSContextRef context, JSValueRef value)
    {
        if (gScriptEncoding.verified) {
            uint64_t v = bits(value);
            uint64_t high = (v >> 32) & gScriptEncoding.numberTag;
            if (high == gScriptEncoding.numberTag)
                return static_cast<int32_t>(static_cast<uint32_t>(v));
            if (high) {
                double d = decodeDouble(v);
                return std::isnan(d) ? 0.0 : d;
            }
            if (v < kCellLimit)
                return v == kTrue ? 1.0 : 0.0;
        }
        return cellToNumber(context, value);
    }
    static int32_t toInteger(JSContextRef context, JSValueRef value)
    {
        if (gScriptEncoding.verified) {
            uint64_t v = bits(value);
            if (((v >> 32) & gScriptEncoding.numberTag) == gScriptEncoding.numberTag)
                return static_cast<int32_t>(static_cast<uint32_t>(v));
        }
        return truncate(toNumber(context, value));
    }
    static bool toBoolean(JSContextRef context, JSValueRef value)
    {
        if (gScriptEncoding.verified) {
            uint64_t v = bits(value);
            uint64_t high = (v >> 32) & gScriptEncoding.numberTag;
            if (high == gScriptEncoding.numberTag)
                return static_cast<uint32_t>(v) != 0;
            if (high) {
                double d = decodeDouble(v);
                return d != 0.0 && !std::isnan(d);
            }
            if (v < kCellLimit)
                return v == kTrue;
        }
        return cellToBoolean(context, value);
    }
    // Type tests. The empty handle and null count as null.
    static bool isUndefined(JSContextRef context, JSValueRef value);
    static bool isNull(JSContextRef context, JSValueRef value);
    static bool isNumber(JSContextRef context, JSValueRef value);
    static bool isBoolean(JSContextRef context, JSValueRef value);
    // True for cells (the engine is asked only for handles that may be
    // objects).
    static bool isObject(JSContextRef context, JSValueRef value);

    // Making values. Integral numbers that fit 32 bits (not -0) use the int32
    // form; NaN is made canonical first.
    static JSValueRef makeNumber(JSContextRef context, double number)
    {
        if (!gScriptEncoding.verified)
            return engineNumber(context, number);
        if (number >= -2147483648.0 && number <= 2147483647.0) {
            int32_t i = static_cast<int32_t>(number);
            if (static_cast<double>(i) == number && !(i == 0 && std::signbit(number)))
                return fromBits((gScriptEncoding.numberTag << 32) | static_cast<uint32_t>(i));
        }
        if (std::isnan(number))
            number = std::nan("");
        uint64_t b;
        std::memcpy(&b, &number, sizeof b);
        return fromBits(b + gScriptEncoding.doubleOffset);
    }
    static JSValueRef makeBoolean(JSContextRef context, bool value);
    static JSValueRef makeNull(JSContextRef context);
    static JSValueRef makeUndefined(JSContextRef context);

    // Truncation toward zero into 32 bits: NaN and out-of-range values as the
    // script language's ToInt32 gives them (modulo 2^32).
    static int32_t truncate(double number);

private:
    static double decodeDouble(uint64_t v)
    {
        uint64_t b = v - gScriptEncoding.doubleOffset;
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
    static double cellToNumber(JSContextRef context, JSValueRef value);
    static bool cellToBoolean(JSContextRef context, JSValueRef value);
    static JSValueRef engineNumber(JSContextRef context, double number);
};

// Typed-array access over the engine's typed-array interface. Kinds are the
// engine's JSTypedArrayType (kJSTypedArrayTypeNone when the value is none).
class ScriptTypedArray {
public:
    // The kind of a value; prints "Failed typedArrayType" when the engine
    // throws. The empty handle and non-objects give none.
    static JSTypedArrayType kindOf(JSContextRef context, JSValueRef value);
    // The tag of a kind (Uint8Clamped reads as Uint8), Undefined for none.
    static ScriptValueType tagOfKind(JSTypedArrayType kind);
    // The engine kind made for a typed-array tag.
    static JSTypedArrayType kindOfTag(ScriptValueType tag);
    // A pointer into the array's storage (start plus byte offset) and its
    // byte length. Valid while the array lives. Null and 0 on failure.
    static void* bytes(JSContextRef context, JSObjectRef array, JSTypedArrayType kind, size_t* byteLength);
    // A new typed array or ArrayBuffer over the bytes. With Borrow the array
    // uses them in place and never frees them (the native owner keeps them
    // alive); with Adopt it takes the malloc'd buffer and frees it when
    // collected; with Copy it copies them. Null (after printing the
    // exception) on failure.
    static JSObjectRef make(JSContextRef context, ScriptValueType tag, void* data, size_t byteSize, ValueOwnership ownership);
};

} // namespace ostrel
