/*
 * Converts between JavaScriptCore values and native ScriptValues, and wraps the engine calls for
 * strings, properties and typed arrays. setUpScriptValues comes first: it learns how the engine
 * packs numbers into a value handle, checks that against the engine's own output and installs a
 * script helper that copies number arrays. The ScriptImmediate helpers then read or build simple
 * values from their bits when the shared encoding is verified, and ask the engine otherwise.
 * ScriptValue::fromScript and detect build native values on top of them, and toScript goes the
 * other way. A script exception is mostly printed and replaced by a default instead of being
 * passed on.
 */
#include "engine/script/ScriptValueConvert.h"

#include "engine/base/Utf.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace ostrel {

// One encoding serves the whole process, not one per context. setUpScriptValues writes it, and the
// ScriptImmediate helpers read its verified flag to choose between looking at bits and calling the
// engine.
ScriptEncoding gScriptEncoding;

// ---- ScriptString ----

ScriptString::ScriptString(const char* utf8)
    : m_string(JSStringCreateWithUTF8CString(utf8 ? utf8 : ""))
{
}

// The length is in bytes of UTF-8, while the engine string is made from the count of UTF-16 units
// that the conversion reports. A null text counts as empty whatever length comes with it.
ScriptString::ScriptString(const char* utf8, size_t length)
{
    // The converted buffer only has to live until the next call returns, because the engine string
    // takes its own copy of the characters.
    size_t units = 0;
    std::unique_ptr<char16_t[]> text = utf8ToUtf16(utf8 ? utf8 : "", static_cast<ptrdiff_t>(utf8 ? length : 0), &units);
    m_string = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(text.get()), units);
}

// Works like the constructor with a length, but reads WTF-8, which can also carry surrogates
// without a partner. Text written by toWtf8 should come back through here, not through the UTF-8
// constructor.
ScriptString ScriptString::fromWtf8(const char* text, size_t length)
{
    size_t units = 0;
    std::unique_ptr<char16_t[]> converted = wtf8ToUtf16(text ? text : "", static_cast<ptrdiff_t>(text ? length : 0), &units);
    return adopt(JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(converted.get()), units));
}

// Takes over the caller's reference without adding one, so the caller must not release the string
// afterwards. A null string is allowed and gives an empty wrapper, which is how stringCopyOf
// reports a failed conversion.
ScriptString ScriptString::adopt(JSStringRef string)
{
    ScriptString result;
    result.m_string = string;
    return result;
}

ScriptString::~ScriptString()
{
    if (m_string)
        JSStringRelease(m_string);
}

ScriptString::ScriptString(ScriptString&& other) noexcept
    : m_string(other.m_string)
{
    // The source must forget the string, or both destructors would release the same reference.
    other.m_string = nullptr;
}

ScriptString& ScriptString::operator=(ScriptString&& other) noexcept
{
    // Without this check a self-move would release the string and then go on holding the dead
    // handle.
    if (this != &other) {
        if (m_string)
            JSStringRelease(m_string);
        m_string = other.m_string;
        other.m_string = nullptr;
    }
    return *this;
}

// An empty wrapper gives the empty text, so a caller cannot tell a failed conversion from a string
// that really is empty.
std::string ScriptString::toUtf8() const
{
    if (!m_string)
        return {};
    const JSChar* units = JSStringGetCharactersPtr(m_string);
    return utf16ToUtf8String(reinterpret_cast<const char16_t*>(units), static_cast<ptrdiff_t>(JSStringGetLength(m_string)));
}

// Differs from toUtf8 in the encoder: WTF-8 can express a lone surrogate, so script text that is
// not valid UTF-16 survives a round trip.
std::string ScriptString::toWtf8() const
{
    if (!m_string)
        return {};
    const JSChar* units = JSStringGetCharactersPtr(m_string);
    return utf16ToWtf8String(reinterpret_cast<const char16_t*>(units), static_cast<ptrdiff_t>(JSStringGetLength(m_string)));
}

// ---- failure lines and property access ----

void printScriptFailure(JSContextRef context, const char* line, JSValueRef exception)
{
    // Both parts are optional: callers pass a null line to print just the exception, and a null
    // exception prints just the line. The line goes through "%s", so a percent sign in it is not
    // read as a format.
    if (line)
        std::printf("%s\n", line);
    if (exception)
        std::printf("%s", formatException(context, exception).c_str());
    // Flushed each time so that the message is out even if the process ends abruptly right after.
    std::fflush(stdout);
}

namespace {

// The engine's string conversion of a value; no string (after printing
// "Failed toString" and the exception) when it throws.
ScriptString stringCopyOf(JSContextRef context, JSValueRef value)
{
    // Converting an object can run its own toString or valueOf, so this may execute script code. A
    // throw, which a symbol also causes, leaves the string null.
    JSValueRef exception = nullptr;
    JSStringRef string = JSValueToStringCopy(context, value, &exception);
    if (!string)
        printScriptFailure(context, "Failed toString", exception);
    return ScriptString::adopt(string);
}

} // namespace

std::string scriptValueToUtf8(JSContextRef context, JSValueRef value)
{
    return stringCopyOf(context, value).toUtf8();
}

std::string scriptValueToWtf8(JSContextRef context, JSValueRef value)
{
    return stringCopyOf(context, value).toWtf8();
}

// A null result means that the lookup threw, for example in a getter. A property that does not
// exist is no failure: it gives the script's undefined, which is a non-null handle.
JSValueRef getScriptProperty(JSContextRef context, JSObjectRef object, JSStringRef name)
{
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(context, object, name, &exception);
    if (exception) {
        printScriptFailure(context, "Failed to get property", exception);
        return nullptr;
    }
    return value;
}

// Builds and releases an engine string on every call. Code that reads the same property often does
// better to keep a JSStringRef and use the overload above, as objectArrayFromScript does for the
// length.
JSValueRef getScriptProperty(JSContextRef context, JSObjectRef object, const char* name)
{
    ScriptString key(name);
    return getScriptProperty(context, object, key.get());
}

JSValueRef getScriptPropertyAtIndex(JSContextRef context, JSObjectRef object, unsigned index)
{
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetPropertyAtIndex(context, object, index, &exception);
    if (exception) {
        printScriptFailure(context, "Failed to get property", exception);
        return nullptr;
    }
    return value;
}

// A failure is printed and then dropped. The caller gets no sign of it, so code that depends on
// the property must read it back.
void setScriptProperty(JSContextRef context, JSObjectRef object, JSStringRef name, JSValueRef value, JSPropertyAttributes attributes)
{
    JSValueRef exception = nullptr;
    JSObjectSetProperty(context, object, name, value, attributes, &exception);
    if (exception)
        printScriptFailure(context, "Failed to set property", exception);
}

void setScriptProperty(JSContextRef context, JSObjectRef object, const char* name, JSValueRef value, JSPropertyAttributes attributes)
{
    ScriptString key(name);
    setScriptProperty(context, object, key.get(), value, attributes);
}

// ---- value encoding ----

namespace {

// Checks the learned encoding against what the engine itself makes, for the
// forms the readers and makers use.
bool encodingMatchesEngine(JSContextRef context)
{
    // The samples cover the different forms of a number: small integers of both signs, a fraction,
    // negative zero, the first values beyond each end of the int32 range, a huge value, infinity
    // and NaN.
    const double numbers[] = {0.0, 5.0, -7.0, 1.5, -0.0, 2147483648.0, -2147483649.0, 1e300,
        std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    for (double number : numbers) {
        JSValueRef made = JSValueMakeNumber(context, number);
        // Compares handles, not numbers: the bits built here must be identical to the engine's,
        // since both kinds of value end up side by side in scripts.
        if (ScriptImmediate::makeNumber(context, number) != made)
            return false;
        double read = ScriptImmediate::toNumber(context, made);
        // Reading gives 0 for NaN by design, as cellToNumber does, so NaN is the one sample that
        // is not expected to come back as itself.
        double expected = std::isnan(number) ? 0.0 : number;
        // Fails only when both the bytes and the values differ. Negative zero read back as plain
        // zero therefore passes, because the two compare equal.
        if (std::memcmp(&read, &expected, sizeof read) != 0 && read != expected)
            return false;
    }
    // The four fixed handles must match exactly, because makeNull, makeBoolean and makeUndefined
    // later hand out these constants without asking the engine.
    return ScriptImmediate::bits(JSValueMakeNull(context)) == ScriptImmediate::kNull
        && ScriptImmediate::bits(JSValueMakeBoolean(context, false)) == ScriptImmediate::kFalse
        && ScriptImmediate::bits(JSValueMakeBoolean(context, true)) == ScriptImmediate::kTrue
        && ScriptImmediate::bits(JSValueMakeUndefined(context)) == ScriptImmediate::kUndefined;
}

// The global property that holds the number-array reader: hidden from
// enumeration, read-only and permanent, so a game neither sees it in a loop
// over the global nor replaces it.
constexpr const char* kNumberArrayReader = "__ostrelNumberArray";

// (array, asFloat32) -> a Float32Array or Float64Array whose first
// array.length elements are the array's. Each kind has one array that it
// fills again on every call, grown when an array is longer (up to 65,536
// elements; a longer array gets one of its own): the engine gives native
// code the storage of a new typed array only after moving it to a buffer of
// its own, which costs more than the copy. The constructors and `set` are
// taken when the context is set up, before any game script could replace
// them.
constexpr const char* kNumberArrayReaderSource =
    "(function (F32, F64, set) {"
    "  var floats = new F32(64), doubles = new F64(64);"
    "  return function (array, asFloat32) {"
    "    var length = array.length, kept = asFloat32 ? floats : doubles;"
    "    var typed = length <= kept.length ? kept : asFloat32 ? new F32(length) : new F64(length);"
    "    if (typed !== kept && length <= 65536) {"
    "      if (asFloat32) floats = typed; else doubles = typed;"
    "    }"
    "    set.call(typed, array);"
    "    return typed;"
    "  };"
    "})(Float32Array, Float64Array, Float32Array.prototype.set)";

// Created once and kept for the life of the process, so that scriptNumberArray does not build a
// string for every lookup.
JSStringRef numberArrayReaderName()
{
    static JSStringRef name = JSStringCreateWithUTF8CString(kNumberArrayReader);
    return name;
}

void installNumberArrayReader(JSContextRef context)
{
    ScriptString source(kNumberArrayReaderSource);
    JSValueRef exception = nullptr;
    JSValueRef reader = JSEvaluateScript(context, source.get(), nullptr, nullptr, 0, &exception);
    // Failure is silent here. The global property then stays missing, scriptNumberArray reads
    // undefined and gives nullptr, so its callers need another way to read the array.
    if (exception || !reader || !JSValueIsObject(context, reader))
        return;
    setScriptProperty(context, JSContextGetGlobalObject(context), numberArrayReaderName(), reader,
        kJSPropertyAttributeDontEnum | kJSPropertyAttributeReadOnly | kJSPropertyAttributeDontDelete);
}

} // namespace

// Call this for a context before any game script runs in it, since the number-array reader
// captures the constructors and `set` at this moment. The encoding it learns replaces the shared
// one, while the reader belongs to this context's global object.
void setUpScriptValues(JSContextRef context)
{
    // The number 0 shows the bare tag: its payload is zero, so whatever bits are set in the handle
    // mark a number.
    const uint64_t zero = ScriptImmediate::bits(JSValueMakeNumber(context, 0));
    gScriptEncoding.numberTag = zero >> 32;
    // XOR with the value shifted by one reduces a run of ones at the top to its lowest bit. If
    // zero is 0xFFFE000000000000, the shifted value is 0xFFFC000000000000 and the offset becomes
    // 0x0002000000000000; the tag above is then 0xFFFE0000.
    gScriptEncoding.doubleOffset = zero ^ (zero << 1);
    // The flag is raised before the check and lowered again on a mismatch. A tag of zero means
    // that numbers carry no mark in the upper half, so the bit tests cannot work and the check is
    // skipped.
    gScriptEncoding.verified = gScriptEncoding.numberTag != 0;
    if (gScriptEncoding.verified && !encodingMatchesEngine(context))
        gScriptEncoding.verified = false;
    installNumberArrayReader(context);
}

// Gives a typed array that holds the numbers of a script array, or nullptr when the kind is not a
// float kind, the reader is missing or the copy threw. The exception is not printed.
JSObjectRef scriptNumberArray(JSContextRef context, JSObjectRef array, JSTypedArrayType kind)
{
    if (!array || (kind != kJSTypedArrayTypeFloat32Array && kind != kJSTypedArrayTypeFloat64Array))
        return nullptr;
    JSValueRef exception = nullptr;
    JSValueRef reader = JSObjectGetProperty(context, JSContextGetGlobalObject(context), numberArrayReaderName(), &exception);
    if (exception || !reader || ScriptImmediate::bits(reader) < ScriptImmediate::kCellLimit)
        return nullptr;
    // The second argument selects the kept array: true for Float32, false for Float64.
    const JSValueRef arguments[] = {array, ScriptImmediate::makeBoolean(context, kind == kJSTypedArrayTypeFloat32Array)};
    JSValueRef typed = JSObjectCallAsFunction(context, const_cast<JSObjectRef>(reader), nullptr, 2, arguments, &exception);
    // The reader cannot be replaced, so what it gives is the typed array.
    if (exception || !typed || ScriptImmediate::bits(typed) < ScriptImmediate::kCellLimit)
        return nullptr;
    // The result is usually the shared array of its kind, so use its contents before the next call
    // for that kind overwrites them. It can also be longer than the source: a 3-element array
    // comes back in one of at least 64 elements, with old contents from index 3 on. Take the
    // length from the source array.
    return const_cast<JSObjectRef>(typed);
}

// ---- immediates through the engine ----

double ScriptImmediate::cellToNumber(JSContextRef context, JSValueRef value)
{
    if (!value)
        return 0.0;
    // The exception is deliberately not requested: a failed conversion gives NaN, and the next
    // line turns that into 0 just like text that is no number.
    double number = JSValueToNumber(context, value, nullptr);
    return std::isnan(number) ? 0.0 : number;
}

bool ScriptImmediate::cellToBoolean(JSContextRef context, JSValueRef value)
{
    return value && JSValueToBoolean(context, value);
}

JSValueRef ScriptImmediate::engineNumber(JSContextRef context, double number)
{
    return JSValueMakeNumber(context, number);
}

// Wraps a number to 32 bits as script bit operations do. NaN and the infinities give 0.
int32_t ScriptImmediate::truncate(double number)
{
    if (!std::isfinite(number))
        return 0;
    // In this range the plain cast is well defined and drops the fraction. Outside it the cast
    // would be undefined behaviour, hence the longer way below.
    if (number >= -2147483648.0 && number < 2147483648.0)
        return static_cast<int32_t>(number);
    // Keeps the remainder modulo 2^32, which takes the sign of the input. 4294967301 gives 5;
    // -2147483649 stays negative, gets 4294967296 added and ends as 2147483647; 3000000000 ends as
    // -1294967296 through the unsigned cast.
    double wrapped = std::fmod(std::trunc(number), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    return static_cast<int32_t>(static_cast<uint32_t>(wrapped));
}

// A null handle is not undefined here, although isNull accepts it as null. Code that treats a
// failed property read as a missing value must test for nullptr itself.
bool ScriptImmediate::isUndefined(JSContextRef context, JSValueRef value)
{
    if (!value)
        return false;
    if (gScriptEncoding.verified && bits(value) < kCellLimit)
        return bits(value) != kNull && bits(value) != kFalse && bits(value) != kTrue;
    return JSValueIsUndefined(context, value);
}

// A null handle counts as the script's null, so the result of a failed getScriptProperty passes
// this test.
bool ScriptImmediate::isNull(JSContextRef context, JSValueRef value)
{
    if (!value)
        return true;
    if (gScriptEncoding.verified && bits(value) < kCellLimit)
        return bits(value) == kNull;
    return JSValueIsNull(context, value);
}

bool ScriptImmediate::isNumber(JSContextRef context, JSValueRef value)
{
    // A number shares at least one bit with the tag in its upper half, whether stored as an
    // integer or as a shifted double. A null handle has no bits set and fails without a test of
    // its own.
    if (gScriptEncoding.verified)
        return ((bits(value) >> 32) & gScriptEncoding.numberTag) != 0;
    return value && JSValueIsNumber(context, value);
}

bool ScriptImmediate::isBoolean(JSContextRef context, JSValueRef value)
{
    if (gScriptEncoding.verified)
        return bits(value) == kTrue || bits(value) == kFalse;
    return value && JSValueIsBoolean(context, value);
}

bool ScriptImmediate::isObject(JSContextRef context, JSValueRef value)
{
    if (!value)
        return false;
    // Numbers need their own test because their tag bits put them above kCellLimit, where they
    // would otherwise look like cells. What remains may still be a string or symbol, so the engine
    // decides.
    if (gScriptEncoding.verified && (bits(value) < kCellLimit || isNumber(context, value)))
        return false;
    return JSValueIsObject(context, value);
}

// This and the two makers below skip the engine call once the encoding is verified;
// encodingMatchesEngine has then shown that the constants equal the engine's handles.
JSValueRef ScriptImmediate::makeBoolean(JSContextRef context, bool value)
{
    if (gScriptEncoding.verified)
        return fromBits(value ? kTrue : kFalse);
    return JSValueMakeBoolean(context, value);
}

JSValueRef ScriptImmediate::makeNull(JSContextRef context)
{
    return gScriptEncoding.verified ? fromBits(kNull) : JSValueMakeNull(context);
}

JSValueRef ScriptImmediate::makeUndefined(JSContextRef context)
{
    return gScriptEncoding.verified ? fromBits(kUndefined) : JSValueMakeUndefined(context);
}

bool isScriptArray(JSContextRef context, JSValueRef value)
{
    // The isObject test comes first so that null handles and immediates never reach the engine
    // call.
    return ScriptImmediate::isObject(context, value) && JSValueIsArray(context, value);
}

// ---- typed arrays ----

JSTypedArrayType ScriptTypedArray::kindOf(JSContextRef context, JSValueRef value)
{
    // The engine answers none for every value that is no typed array, so only
    // immediates are screened out here (it is never asked about no value).
    if (!value || (gScriptEncoding.verified && (ScriptImmediate::bits(value) < ScriptImmediate::kCellLimit || ScriptImmediate::isNumber(context, value))))
        return kJSTypedArrayTypeNone;
    JSValueRef exception = nullptr;
    JSTypedArrayType kind = JSValueGetTypedArrayType(context, value, &exception);
    if (exception)
        printScriptFailure(context, "Failed typedArrayType", exception);
    return kind;
}

// Not an exact inverse of kindOfTag: a Uint8ClampedArray becomes the Uint8Array tag, and
// converting that value back to a script gives a plain Uint8Array.
ScriptValueType ScriptTypedArray::tagOfKind(JSTypedArrayType kind)
{
    switch (kind) {
    case kJSTypedArrayTypeInt8Array: return ScriptValueType::Int8Array;
    case kJSTypedArrayTypeInt16Array: return ScriptValueType::Int16Array;
    case kJSTypedArrayTypeInt32Array: return ScriptValueType::Int32Array;
    case kJSTypedArrayTypeUint8Array:
    case kJSTypedArrayTypeUint8ClampedArray: return ScriptValueType::Uint8Array;
    case kJSTypedArrayTypeUint16Array: return ScriptValueType::Uint16Array;
    case kJSTypedArrayTypeUint32Array: return ScriptValueType::Uint32Array;
    case kJSTypedArrayTypeFloat32Array: return ScriptValueType::Float32Array;
    case kJSTypedArrayTypeFloat64Array: return ScriptValueType::Float64Array;
    case kJSTypedArrayTypeArrayBuffer: return ScriptValueType::ArrayBuffer;
    default: return ScriptValueType::Undefined;
    }
}

JSTypedArrayType ScriptTypedArray::kindOfTag(ScriptValueType tag)
{
    switch (tag) {
    case ScriptValueType::Int8Array: return kJSTypedArrayTypeInt8Array;
    case ScriptValueType::Uint8Array: return kJSTypedArrayTypeUint8Array;
    case ScriptValueType::Int16Array: return kJSTypedArrayTypeInt16Array;
    case ScriptValueType::Uint16Array: return kJSTypedArrayTypeUint16Array;
    case ScriptValueType::Int32Array: return kJSTypedArrayTypeInt32Array;
    case ScriptValueType::Uint32Array: return kJSTypedArrayTypeUint32Array;
    case ScriptValueType::Float32Array: return kJSTypedArrayTypeFloat32Array;
    case ScriptValueType::Float64Array: return kJSTypedArrayTypeFloat64Array;
    case ScriptValueType::ArrayBuffer: return kJSTypedArrayTypeArrayBuffer;
    default: return kJSTypedArrayTypeNone;
    }
}

void* ScriptTypedArray::bytes(JSContextRef context, JSObjectRef array, JSTypedArrayType kind, size_t* byteLength)
{
    *byteLength = 0;
    // One exception slot is shared by the calls below, and each later call is skipped once it is
    // set, so the first failure is the one printed.
    JSValueRef exception = nullptr;
    if (kind == kJSTypedArrayTypeArrayBuffer) {
        void* data = JSObjectGetArrayBufferBytesPtr(context, array, &exception);
        size_t length = exception ? 0 : JSObjectGetArrayBufferByteLength(context, array, &exception);
        if (exception || !data) {
            if (exception)
                printScriptFailure(context, nullptr, exception);
            return nullptr;
        }
        *byteLength = length;
        return data;
    }
    // The engine gives the start of the backing buffer, not of the view, so the view's offset is
    // added on return. A view that begins 16 bytes into its buffer yields start + 16.
    auto* start = static_cast<uint8_t*>(JSObjectGetTypedArrayBytesPtr(context, array, &exception));
    size_t offset = exception ? 0 : JSObjectGetTypedArrayByteOffset(context, array, &exception);
    size_t length = exception ? 0 : JSObjectGetTypedArrayByteLength(context, array, &exception);
    if (exception || !start) {
        if (exception)
            printScriptFailure(context, nullptr, exception);
        return nullptr;
    }
    *byteLength = length;
    return start + offset;
}

namespace {

// Pairs with malloc: a buffer passed with Adopt must come from malloc, as the copy made in make
// does.
void freeBytes(void* bytes, void*)
{
    std::free(bytes);
}

// Zero-length arrays made from owned values point here and free nothing.
alignas(8) uint8_t s_emptyBytes[8];

} // namespace

// Makes a script array over the bytes without a further copy. With Borrow the array uses the
// caller's memory directly, so that memory must outlive the array and script writes show up in it.
// With Copy or Adopt the engine frees the buffer through freeBytes.
JSObjectRef ScriptTypedArray::make(JSContextRef context, ScriptValueType tag, void* data, size_t byteSize, ValueOwnership ownership)
{
    JSTypedArrayType kind = kindOfTag(tag);
    if (kind == kJSTypedArrayTypeNone)
        return nullptr;
    JSTypedArrayBytesDeallocator deallocator = nullptr;
    void* bytes = data;
    // Null data takes this branch even when borrowed, so the engine gets the address of
    // s_emptyBytes and a length of 0 instead of a null pointer.
    if (ownership != ValueOwnership::Borrow || !data) {
        if (byteSize == 0 || !data) {
            // An adopted buffer of zero bytes is released at once, since the array will point at
            // the static bytes and has no deallocator to do it later.
            if (ownership == ValueOwnership::Adopt)
                std::free(data);
            bytes = s_emptyBytes;
            byteSize = 0;
        } else if (ownership == ValueOwnership::Copy) {
            bytes = std::malloc(byteSize);
            if (!bytes)
                return nullptr;
            std::memcpy(bytes, data, byteSize);
            deallocator = freeBytes;
        } else {
            deallocator = freeBytes;
        }
    }
    JSValueRef exception = nullptr;
    JSObjectRef array = kind == kJSTypedArrayTypeArrayBuffer
        ? JSObjectMakeArrayBufferWithBytesNoCopy(context, bytes, byteSize, deallocator, nullptr, &exception)
        : JSObjectMakeTypedArrayWithBytesNoCopy(context, kind, bytes, byteSize, deallocator, nullptr, &exception);
    if (exception || !array) {
        // The engine has already handed the bytes to its buffer, which runs
        // the deallocator when it goes away; freeing them here would free
        // them twice.
        if (exception)
            printScriptFailure(context, nullptr, exception);
        return nullptr;
    }
    return array;
}

// ---- ScriptValue conversions ----

namespace {

// Script arrays of up to this many elements are built on the stack.
constexpr size_t kStackElements = 8;

JSValueRef makeObjectArray(JSContextRef context, ScriptObject* const* objects, uint32_t count)
{
    JSValueRef stackElements[kStackElements];
    std::unique_ptr<JSValueRef[]> heapElements;
    JSValueRef* elements = stackElements;
    // Nine elements or more go to the heap; up to eight avoid an allocation.
    if (count > kStackElements) {
        heapElements = std::make_unique<JSValueRef[]>(count);
        elements = heapElements.get();
    }
    for (uint32_t i = 0; i < count; ++i) {
        // A null element becomes the script's null.
        JSValueRef element = objects[i] ? ScriptObject::toScript(context, objects[i]) : nullptr;
        // toScript may also give no wrapper for an existing object, and that element becomes null
        // too. The array therefore keeps its length and the positions of the other elements.
        elements[i] = element ? element : ScriptImmediate::makeNull(context);
    }
    JSValueRef exception = nullptr;
    JSObjectRef array = JSObjectMakeArray(context, count, count ? elements : nullptr, &exception);
    if (exception) {
        printScriptFailure(context, nullptr, exception);
        return nullptr;
    }
    return array;
}

// UTF-8 of an engine string, written once into a malloc'd buffer that the
// value adopts. Surrogates without a partner are dropped, as everywhere else.
ScriptValue stringValueOf(JSStringRef string)
{
    const auto* units = reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string));
    const size_t count = JSStringGetLength(string);
    // A unit gives at most 3 bytes; a surrogate pair 4 for its two units.
    char* text = static_cast<char*>(std::malloc(count * 3 + 1));
    // Out of memory gives the empty text, so the result keeps the String tag.
    if (!text)
        return ScriptValue::fromString("", 0);
    size_t length = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t codePoint = units[i];
        if (codePoint >= 0xD800 && codePoint < 0xE000) {
            // A pair needs a high surrogate followed directly by a low one. The bound on i + 1
            // keeps a high surrogate at the very end from reading past the string.
            const bool paired = codePoint < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
            if (!paired)
                continue;
            // Each half supplies 10 bits. For D83D DE00 that is 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, and the extra step of i skips the low half just used.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        length += utf8EncodeCodePoint(codePoint, text + length);
    }
    text[length] = '\0';
    return ScriptValue::fromString(text, length, ValueOwnership::Adopt);
}

// A null handle is converted as undefined and so gives the text "undefined", while a conversion
// that throws gives the empty text.
ScriptValue stringFromScript(JSContextRef context, JSValueRef value)
{
    JSValueRef exception = nullptr;
    JSStringRef string = JSValueToStringCopy(context, value ? value : ScriptImmediate::makeUndefined(context), &exception);
    if (!string) {
        printScriptFailure(context, "Failed toString", exception);
        return ScriptValue::fromString("", 0);
    }
    // The wrapper releases the string when the function returns, after stringValueOf has copied
    // the text out of it.
    ScriptString owner = ScriptString::adopt(string);
    return stringValueOf(string);
}

// Anything but a script array, an empty array or a failed allocation gives an object array with no
// elements, so callers need no separate error case.
ScriptValue objectArrayFromScript(JSContextRef context, JSValueRef value)
{
    if (!isScriptArray(context, value))
        return ScriptValue::fromObjectArray(nullptr, 0);
    JSObjectRef array = JSValueToObject(context, value, nullptr);
    JSValueRef lengthValue = array ? getScriptProperty(context, array, ScriptPropertyName::get(ScriptPropertyName::kLength)) : nullptr;
    const double length = ScriptImmediate::toNumber(context, lengthValue);
    // The comparison also turns away NaN, and the upper bound keeps the cast to uint32_t defined.
    const uint32_t count = length > 0 && length < 4294967296.0 ? static_cast<uint32_t>(length) : 0;
    if (!count)
        return ScriptValue::fromObjectArray(nullptr, 0);
    // From the malloc family because the value adopts the array and frees it.
    auto** objects = static_cast<ScriptObject**>(std::calloc(count, sizeof(ScriptObject*)));
    if (!objects)
        return ScriptValue::fromObjectArray(nullptr, 0);
    // The count is fixed before the loop. If a getter shortens the array meanwhile, the missing
    // positions are read as undefined and the result keeps its length.
    for (uint32_t i = 0; i < count; ++i) {
        JSValueRef element = getScriptPropertyAtIndex(context, array, i);
        objects[i] = ScriptObject::fromScript(context, element);
    }
    // Adopt takes one reference per non-null element, which are the ones that
    // ScriptObject::fromScript handed over in the loop. Copy would add a second reference and leak
    // both it and the array.
    return ScriptValue::fromObjectArray(objects, count, ValueOwnership::Adopt);
}

// The typed-array value of a script value whose kind must give the tag;
// otherwise an empty borrowed value of the requested tag.
ScriptValue typedArrayFromScript(ScriptValueType requested, JSContextRef context, JSValueRef value)
{
    // Carries the requested tag with a count of 0, so a caller can treat a mismatch as an array
    // without elements.
    ScriptValue empty = ScriptValue::fromTypedArray(requested, nullptr, 0, ValueOwnership::Borrow);
    JSTypedArrayType kind = ScriptTypedArray::kindOf(context, value);
    // Nothing is converted between element types: a Float64Array given where Float32Array is
    // requested yields the empty value.
    if (kind == kJSTypedArrayTypeNone || ScriptTypedArray::tagOfKind(kind) != requested)
        return empty;
    // A value with a typed-array kind is an object.
    JSObjectRef array = const_cast<JSObjectRef>(value);
    size_t byteLength = 0;
    void* data = ScriptTypedArray::bytes(context, array, kind, &byteLength);
    if (!data)
        return empty;
    // Points straight into the script array's storage and does not keep that array alive. Use the
    // value while the array is known to exist, and copy the bytes if they are needed later.
    return ScriptValue::fromTypedArray(requested, data, byteLength, ValueOwnership::Borrow);
}

} // namespace

// Branches that cannot produce their value fall back to the script's undefined instead of a null
// handle. The ScriptValue stays unchanged and keeps its data.
JSValueRef ScriptValue::toScript(JSContextRef context) const
{
    switch (m_tag) {
    case ScriptValueType::Number:
        return ScriptImmediate::makeNumber(context, m_payload.number);
    case ScriptValueType::Boolean:
        return ScriptImmediate::makeBoolean(context, m_payload.boolean);
    case ScriptValueType::String: {
        // Uses the stored byte length, so the text is not measured again.
        ScriptString string(m_payload.text, m_count);
        return JSValueMakeString(context, string.get());
    }
    case ScriptValueType::Object:
        if (!m_payload.object)
            return ScriptImmediate::makeNull(context);
        if (JSValueRef wrapper = ScriptObject::toScript(context, m_payload.object))
            return wrapper;
        return ScriptImmediate::makeUndefined(context);
    case ScriptValueType::PropertyName:
        if (JSStringRef name = ScriptPropertyName::get(propertyIndex()))
            return JSValueMakeString(context, name);
        return ScriptImmediate::makeUndefined(context);
    case ScriptValueType::Raw:
        // Only an unflagged value with a handle is passed through; the handle goes back exactly as
        // it came in.
        if (!m_flags && m_payload.raw)
            return m_payload.raw;
        return ScriptImmediate::makeUndefined(context);
    case ScriptValueType::ObjectArray:
        // A value without an array pointer becomes an empty script array; undefined appears only
        // when building the array failed.
        if (JSValueRef array = makeObjectArray(context, m_payload.objects, m_payload.objects ? m_count : 0))
            return array;
        return ScriptImmediate::makeUndefined(context);
    default:
        if (isTypedArrayType(m_tag)) {
            // Adopt is never chosen, because this value still owns its bytes and will free them
            // itself. Owned bytes are copied, such as 12 bytes for three Float32 elements, while
            // borrowed bytes are shared with the script.
            const ValueOwnership ownership = (m_flags & kFlagBorrowed) ? ValueOwnership::Borrow : ValueOwnership::Copy;
            if (JSObjectRef array = ScriptTypedArray::make(context, m_tag, m_payload.data, byteLength(), ownership))
                return array;
        }
        return ScriptImmediate::makeUndefined(context);
    }
}

// The requested type decides the result, and the script value is converted to fit. Requests with
// no conversion, such as PropertyName or Undefined, give undefined whatever the script passed.
ScriptValue ScriptValue::fromScript(ScriptValueType requestedType, JSContextRef context, JSValueRef value)
{
    switch (requestedType) {
    case ScriptValueType::Detect:
        return detect(context, value);
    case ScriptValueType::Number:
        return fromNumber(ScriptImmediate::toNumber(context, value));
    case ScriptValueType::Boolean:
        return fromBool(ScriptImmediate::toBoolean(context, value));
    case ScriptValueType::String:
        return stringFromScript(context, value);
    case ScriptValueType::Object:
        // Adopt because ScriptObject::fromScript hands over a reference; with Copy the object
        // would gain one that nobody releases.
        return fromObject(ScriptObject::fromScript(context, value), ValueOwnership::Adopt);
    case ScriptValueType::Raw:
        return fromRaw(value);
    case ScriptValueType::ObjectArray:
        return objectArrayFromScript(context, value);
    default:
        if (isTypedArrayType(requestedType))
            return typedArrayFromScript(requestedType, context, value);
        return undefined();
    }
}

// Picks the tag from the script value itself. A plain script array is treated as an object here;
// an ObjectArray results only when fromScript is asked for one.
ScriptValue ScriptValue::detect(JSContextRef context, JSValueRef value)
{
    if (!value)
        return undefined();
    // Numbers and booleans are tested first because a verified encoding answers from the bits
    // alone, without the engine's type query below.
    if (ScriptImmediate::isNumber(context, value))
        return fromNumber(ScriptImmediate::toNumber(context, value));
    if (ScriptImmediate::isBoolean(context, value))
        return fromBool(ScriptImmediate::toBoolean(context, value));
    switch (JSValueGetType(context, value)) {
    case kJSTypeUndefined: return undefined();
    case kJSTypeNull: return null();
    case kJSTypeBoolean: return fromBool(JSValueToBoolean(context, value));
    case kJSTypeNumber: return fromNumber(ScriptImmediate::toNumber(context, value));
    case kJSTypeString: return stringFromScript(context, value);
    case kJSTypeObject: {
        // Typed arrays also report the object type, so they must be recognised before the value is
        // treated as a ScriptObject.
        JSTypedArrayType kind = ScriptTypedArray::kindOf(context, value);
        if (kind != kJSTypedArrayTypeNone)
            return typedArrayFromScript(ScriptTypedArray::tagOfKind(kind), context, value);
        return fromObject(ScriptObject::fromScript(context, value), ValueOwnership::Adopt);
    }
    default:
        // Symbols and big integers have no native form.
        return undefined();
    }
}

} // namespace ostrel
