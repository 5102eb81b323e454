/*
 * Tests script values from native construction to the round trip through a live script context.
 * The first group needs no context and checks conversions and who owns text, arrays and objects.
 * The next compares the direct reading and making of simple values with what the script language
 * gives. The last sends strings, typed arrays and objects both ways, often by placing a value on
 * the global object and letting a script judge it. Copy, borrow and adopt run through all of it,
 * so many checks compare pointers, flags or reference counts and not just contents.
 */
#include "engine/script/ScriptTestClasses.h"

#include "engine/script/ScriptValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace ostrel::testing {
namespace {

using Type = ScriptValueType;

// ---- values on their own ----

TEST(ScriptValueTest, ConvertsToTextNumberAndBoolean)
{
    float floats[] = {1.0f, 2.0f};
    // The native conversions differ from the script's in places. Numbers print with six decimals,
    // true counts as 0 when read as a number, and text gives its leading number, so "12abc" is 12
    // and "abc" is 0. A typed array is true only when it has elements.
    struct Case {
        const char* name;
        ScriptValue value;
        std::string text;
        double number;
        bool boolean;
    } cases[] = {
        {"undefined", ScriptValue(), "undefined", 0, false},
        {"1.5", ScriptValue::fromNumber(1.5), "1.500000", 1.5, true},
        {"NaN", ScriptValue::fromNumber(std::nan("")), "nan", std::nan(""), false},
        {"true", ScriptValue::fromBool(true), "true", 0, true},
        {"12abc", ScriptValue::fromCString("12abc"), "12abc", 12, true},
        {"abc", ScriptValue::fromCString("abc"), "abc", 0, true},
        {"empty text", ScriptValue::fromCString(""), "", 0, false},
        {"null", ScriptValue::null(), "null", 0, false},
        {"Float32Array", ScriptValue::fromTypedArray(Type::Float32Array, floats, sizeof floats), "", 0, true},
        {"empty Uint8Array", ScriptValue::fromTypedArray(Type::Uint8Array, nullptr, 0), "", 0, false},
        {"interned name", ScriptValue::fromPropertyName(ScriptPropertyName::kWidth), "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.toString(), c.text);
        // NaN is unequal to itself, so a plain EXPECT_EQ would fail even on the right result.
        if (std::isnan(c.number)) {
            EXPECT_TRUE(std::isnan(c.value.toNumber())) << "a NaN number stays NaN";
        } else {
            EXPECT_EQ(c.value.toNumber(), c.number);
        }
        EXPECT_EQ(c.value.toBool(), c.boolean);
    }
}

TEST(ScriptValueTest, TypedArraysCountElementsAndOwnTheirCopy)
{
    double doubles[] = {1, 2, 3};
    ScriptValue value = ScriptValue::fromTypedArray(Type::Float64Array, doubles, sizeof doubles);
    // count() is in elements and byteLength() in bytes: here 3 elements in 24 bytes.
    EXPECT_EQ(value.count(), 3u);
    EXPECT_EQ(value.byteLength(), sizeof doubles);
    EXPECT_EQ(value.flags(), ScriptValue::kFlagOwnsData);
    // A different address proves that the default is to copy, which goes with the flag for owned
    // data.
    EXPECT_NE(value.data(), static_cast<void*>(doubles));
    EXPECT_EQ(static_cast<double*>(value.data())[2], 3.0);

    // An adopted buffer becomes the value's own; a borrowed one stays the
    // caller's (freeing a stack buffer would crash here).
    void* adopted = std::malloc(6);
    // The value takes over the malloc'ed buffer, so the test must not free it. Its bytes are never
    // set, which is why only the pointer and the count are checked: 6 bytes make 3 elements of 2
    // bytes.
    ScriptValue owner = ScriptValue::fromTypedArray(Type::Int16Array, adopted, 6, ValueOwnership::Adopt);
    EXPECT_EQ(owner.data(), adopted);
    EXPECT_EQ(owner.count(), 3u);
    uint8_t stackBytes[4] = {1, 2, 3, 4};
    {
        // The inner scope destroys the value while stackBytes is still alive, so a wrong free
        // would happen inside this test.
        ScriptValue borrowed = ScriptValue::fromTypedArray(Type::ArrayBuffer, stackBytes, 4, ValueOwnership::Borrow);
        EXPECT_EQ(borrowed.flags(), ScriptValue::kFlagBorrowed);
        EXPECT_EQ(borrowed.data(), stackBytes);
    }
}

TEST(ScriptValueTest, BorrowedTextIsNeverFreed)
{
    char text[] = "on the stack";
    {
        ScriptValue value = ScriptValue::fromCString(text, ValueOwnership::Borrow);
        EXPECT_EQ(value.tag(), Type::String);
        // The same address shows that the text was not copied, so the caller's buffer has to
        // outlive the value.
        EXPECT_EQ(value.text(), text);
        EXPECT_EQ(value.count(), std::strlen(text));
        ScriptValue moved = std::move(value);
        // A move leaves its source undefined, so just one value goes on referring to the text.
        EXPECT_TRUE(value.isUndefined());
    }
    // Both values are gone by now, and the caller's buffer has to be unchanged.
    EXPECT_STREQ(text, "on the stack");
    EXPECT_TRUE(ScriptValue::fromCString(nullptr).isNull());
}

TEST(ScriptValueTest, ObjectValuesHoldReferences)
{
    auto* probe = new Probe(1);
    {
        ScriptValue copy = ScriptValue::fromObject(probe);
        // One reference belongs to the creator and one to the value.
        EXPECT_EQ(probe->refCount(), 2);
        ScriptObject* objects[] = {probe, nullptr, probe};
        ScriptValue array = ScriptValue::fromObjectArray(objects, 3);
        EXPECT_EQ(array.count(), 3u);
        // The array takes a reference for each non-null element: 2 from before plus 2 for the
        // probe's two slots is 4. The null slot still counts towards count().
        EXPECT_EQ(probe->refCount(), 4);
    }
    // The end of the block gives back all three references that the values held, leaving the
    // creator's own.
    EXPECT_EQ(probe->refCount(), 1);
    // Adopting hands the creator's reference over: the value deletes it.
    { ScriptValue owner = ScriptValue::fromObject(probe, ValueOwnership::Adopt); }
    // This is a plain test without a fixture to reset the counter, so it relies on no other Probe
    // being alive at this point.
    EXPECT_EQ(Probe::alive, 0);
}

// ---- immediates ----

class ScriptImmediateTest : public ScriptContextTest {};

TEST_F(ScriptImmediateTest, EncodingIsLearnedAndVerified)
{
    // gScriptEncoding is global state; the fixture's SetUp has already run setUpScriptValues when
    // this test reads it.
    EXPECT_TRUE(gScriptEncoding.verified);
    EXPECT_NE(gScriptEncoding.numberTag, 0u);
}

TEST_F(ScriptImmediateTest, ReadsArgumentsLikeTheScriptLanguage)
{
    // The integer column follows the script's 32-bit conversion: fractions are cut towards zero,
    // so -3.9 gives -3, and larger numbers wrap, so 4294967297, which is 2^32 + 1, gives 1.
    // Infinity has no integer and gives 0. The number column departs from the script in one way:
    // whatever would be NaN, such as undefined or 'abc', reads as 0. The "-0" row passes with
    // either sign, since the two zeros compare equal.
    struct Case {
        const char* source;
        double number;
        int32_t integer;
        bool boolean;
    } cases[] = {
        {"1", 1, 1, true},
        {"-7", -7, -7, true},
        {"1.5", 1.5, 1, true},
        {"-3.9", -3.9, -3, true},
        {"0", 0, 0, false},
        {"-0", 0, 0, false},
        {"NaN", 0, 0, false},
        {"Infinity", std::numeric_limits<double>::infinity(), 0, true},
        {"4294967297", 4294967297.0, 1, true},
        {"true", 1, 1, true},
        {"false", 0, 0, false},
        {"null", 0, 0, false},
        {"undefined", 0, 0, false},
        {"'12'", 12, 12, true},
        {"'abc'", 0, 0, true},
        {"''", 0, 0, false},
        {"({})", 0, 0, true},
        {"({valueOf() { return 9; }})", 9, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        JSValueRef value = eval(std::string("(") + c.source + ")");
        EXPECT_EQ(ScriptImmediate::toNumber(context, value), c.number);
        EXPECT_EQ(ScriptImmediate::toInteger(context, value), c.integer);
        EXPECT_EQ(ScriptImmediate::toBoolean(context, value), c.boolean);
    }
    // A missing argument reads as undefined.
    EXPECT_EQ(ScriptImmediate::toNumber(context, nullptr), 0.0);
    EXPECT_FALSE(ScriptImmediate::toBoolean(context, nullptr));
}

TEST_F(ScriptImmediateTest, MadeNumbersAreWhatTheScriptExpects)
{
    // JavaScriptCore packs numbers and pointers into the same 64 bits, so a NaN with arbitrary
    // payload bits could be taken for another kind of value. It has to become the ordinary NaN
    // before it is encoded.
    uint64_t oddNaNBits = 0xFFFFFFFFFFFFFFFFull; // a NaN that native arithmetic may give
    double oddNaN;
    // Copies the bits as they are, so that the unusual payload reaches makeNumber.
    std::memcpy(&oddNaN, &oddNaNBits, sizeof oddNaN);
    struct Case {
        double number;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {1.5, "1.5"},
        {2147483647, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648"},
        {1e300, "1e300"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
        {oddNaN, "NaN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        JSValueRef made = ScriptImmediate::makeNumber(context, c.number);
        // Compares the handles themselves, so the number must be encoded exactly as the engine
        // does it. The rows around 2147483647 matter here: that is the largest 32-bit integer, and
        // one more no longer fits.
        EXPECT_EQ(made, JSValueMakeNumber(context, c.number));
        setGlobal("made", made);
        // Object.is tells -0 from 0 and accepts NaN as equal to NaN; === would do neither.
        EXPECT_EQ(evalString(std::string("typeof made === 'number' && Object.is(made, ") + c.expected + ")"), "true");
    }
    setGlobal("t", ScriptImmediate::makeBoolean(context, true));
    setGlobal("n", ScriptImmediate::makeNull(context));
    setGlobal("u", ScriptImmediate::makeUndefined(context));
    EXPECT_EQ(evalString("t === true && n === null && u === undefined"), "true");
}

// ---- conversions ----

class ScriptConvertTest : public ScriptBindingContextTest {};

TEST_F(ScriptConvertTest, StringsCrossBothWaysIncludingNonAscii)
{
    // The text has a different length on each side: 18 bytes in UTF-8, which count() measures, but
    // 11 UTF-16 units in script, where the emoji takes two.
    const std::string text = "h\xC3\xA9llo \xE6\xBC\xA2\xE5\xAD\x97 \xF0\x9F\x98\x80"; // héllo 漢字 😀
    ScriptValue fromScript = ScriptValue::fromScript(Type::String, context, eval("'h\\u00e9llo \\u6f22\\u5b57 \\ud83d\\ude00'"));
    ASSERT_EQ(fromScript.tag(), Type::String);
    EXPECT_EQ(std::string(fromScript.text(), fromScript.count()), text);
    // The terminator lies just past count(), so text() can also be used as a C string.
    EXPECT_EQ(fromScript.text()[fromScript.count()], '\0');

    setGlobal("s", ScriptValue::fromString(text).toScript(context));
    EXPECT_EQ(evalString("s === 'h\\u00e9llo \\u6f22\\u5b57 \\ud83d\\ude00' && s.length === 11"), "true");

    // A surrogate without its partner is dropped.
    EXPECT_STREQ(ScriptValue::fromScript(Type::String, context, eval("'a\\ud800b\\udc00'")).text(), "ab");
    // Numbers and other values convert with the script's ToString.
    EXPECT_STREQ(ScriptValue::fromScript(Type::String, context, eval("1.25")).text(), "1.25");
    // A null handle is read as undefined and becomes that word, not empty text.
    EXPECT_STREQ(ScriptValue::fromScript(Type::String, context, nullptr).text(), "undefined");
}

TEST_F(ScriptConvertTest, FailedStringConversionPrintsAndGivesEmptyText)
{
    // Evaluated before the capture starts; only the later conversion calls toString, so that is
    // where the error is thrown.
    JSValueRef bad = eval("({ toString() { throw new Error('no text'); } })");
    ::testing::internal::CaptureStdout();
    // The script's error does not reach the caller. It is reported on standard output, and the
    // result is still a String value, so callers can use it without a check.
    ScriptValue value = ScriptValue::fromScript(Type::String, context, bad);
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(value.tag(), Type::String);
    EXPECT_EQ(value.count(), 0u);
    // rfind with position 0 matches only at the very start, so further output may follow the
    // message.
    EXPECT_EQ(printed.rfind("Failed toString\nError: no text\n", 0), 0u) << printed;
}

TEST_F(ScriptConvertTest, DetectsTheKindOfEachValue)
{
    // Some rows are less obvious. null is detected as an Object whose text is "null", NaN becomes
    // the number 0, and a clamped byte array counts as a Uint8Array. A string's count is in UTF-8
    // bytes, so 'xé' has 3. A plain array is an ordinary Object, and a symbol ends up as
    // Undefined.
    struct Case {
        const char* source;
        Type tag;
        uint32_t count;
        std::string text;
    } cases[] = {
        {"undefined", Type::Undefined, 0, "undefined"},
        {"null", Type::Object, 0, "null"},
        {"true", Type::Boolean, 0, "true"},
        {"2.5", Type::Number, 0, "2.500000"},
        {"NaN", Type::Number, 0, "0.000000"},
        {"'x\\u00e9'", Type::String, 3, "x\xC3\xA9"},
        {"new Int8Array(1)", Type::Int8Array, 1, ""},
        {"new Uint8Array(2)", Type::Uint8Array, 2, ""},
        {"new Uint8ClampedArray(3)", Type::Uint8Array, 3, ""},
        {"new Int16Array(4)", Type::Int16Array, 4, ""},
        {"new Uint16Array(5)", Type::Uint16Array, 5, ""},
        {"new Int32Array(6)", Type::Int32Array, 6, ""},
        {"new Uint32Array(7)", Type::Uint32Array, 7, ""},
        {"new Float32Array(8)", Type::Float32Array, 8, ""},
        {"new Float64Array(9)", Type::Float64Array, 9, ""},
        {"new ArrayBuffer(10)", Type::ArrayBuffer, 10, ""},
        {"({})", Type::Object, 0, "[Object]"},
        {"[1, 2]", Type::Object, 0, "[Object]"},
        {"Symbol('s')", Type::Undefined, 0, "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ScriptValue value = ScriptValue::detect(context, eval(std::string("(") + c.source + ")"));
        EXPECT_EQ(value.tag(), c.tag);
        EXPECT_EQ(value.toString(), c.text);
        // For objects the test makes no claim about count().
        if (c.tag != Type::Object) {
            EXPECT_EQ(value.count(), c.count);
        }
    }
    EXPECT_EQ(ScriptValue::detect(context, nullptr).tag(), Type::Undefined);
}

struct TypedCase {
    Type tag;
    const char* constructor;
};
// ArrayBuffer is missing here because a script can't index it directly; the tests that use this
// table check it separately.
constexpr TypedCase kTypedCases[] = {
    {Type::Int8Array, "Int8Array"},
    {Type::Uint8Array, "Uint8Array"},
    {Type::Int16Array, "Int16Array"},
    {Type::Uint16Array, "Uint16Array"},
    {Type::Int32Array, "Int32Array"},
    {Type::Uint32Array, "Uint32Array"},
    {Type::Float32Array, "Float32Array"},
    {Type::Float64Array, "Float64Array"},
};

// Element i of a typed value as a number.
double elementAt(const ScriptValue& value, size_t i)
{
    // Reads through the pointer type that matches the tag; every element type here fits exactly in
    // a double. There is no bounds check, so i must be below count().
    const void* d = value.data();
    switch (value.tag()) {
    case Type::Int8Array: return static_cast<const int8_t*>(d)[i];
    case Type::Uint8Array: return static_cast<const uint8_t*>(d)[i];
    case Type::Int16Array: return static_cast<const int16_t*>(d)[i];
    case Type::Uint16Array: return static_cast<const uint16_t*>(d)[i];
    case Type::Int32Array: return static_cast<const int32_t*>(d)[i];
    case Type::Uint32Array: return static_cast<const uint32_t*>(d)[i];
    case Type::Float32Array: return static_cast<const float*>(d)[i];
    case Type::Float64Array: return static_cast<const double*>(d)[i];
    // Reached for ArrayBuffer, whose contents are read as plain bytes.
    default: return static_cast<const uint8_t*>(d)[i];
    }
}

TEST_F(ScriptConvertTest, TypedArraysFromScriptPointIntoTheScriptStorage)
{
    // One script text serves all kinds: offset 8 is a multiple of every element size, 3 elements
    // of at most 8 bytes end at byte 32 of 64, and 100 still fits in an Int8Array.
    for (const TypedCase& c : kTypedCases) {
        SCOPED_TRACE(c.constructor);
        // A view with a byte offset: the value must start at the view.
        eval(std::string("var buffer = new ArrayBuffer(64); var view = new ") + c.constructor
            + "(buffer, 8, 3); view[0] = 1; view[1] = 2; view[2] = 100;");
        ScriptValue value = ScriptValue::fromScript(c.tag, context, eval("view"));
        ASSERT_EQ(value.tag(), c.tag);
        EXPECT_EQ(value.flags(), ScriptValue::kFlagBorrowed);
        ASSERT_EQ(value.count(), 3u);
        // A value that started at the buffer and not at the view would read 0 here.
        EXPECT_EQ(elementAt(value, 0), 1);
        EXPECT_EQ(elementAt(value, 2), 100);
        // Borrowed: the native view sees later script writes.
        eval("view[1] = 7;");
        // The same value is read again without a new conversion, so the 7 can only come from
        // shared storage.
        EXPECT_EQ(elementAt(value, 1), 7);
    }
    ScriptValue bytes = ScriptValue::fromScript(Type::ArrayBuffer, context, eval("new Uint8Array([5, 6, 7]).buffer"));
    ASSERT_EQ(bytes.count(), 3u);
    EXPECT_EQ(elementAt(bytes, 2), 7);
}

TEST_F(ScriptConvertTest, TypedArrayOfAnotherKindGivesAnEmptyValueOfTheRequestedTag)
{
    // The kind has to match exactly: even a Uint8Array, with elements of the same size, is not
    // accepted as an Int8Array.
    const char* sources[] = {"new Uint8Array(4)", "new Float64Array(2)", "[1, 2]", "({})", "7", "undefined"};
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        ScriptValue value = ScriptValue::fromScript(Type::Int8Array, context, eval(std::string("(") + source + ")"));
        // The requested tag stays, with null data and a count of 0, so a loop over the elements
        // simply does nothing.
        EXPECT_EQ(value.tag(), Type::Int8Array);
        EXPECT_EQ(value.flags(), ScriptValue::kFlagBorrowed);
        EXPECT_EQ(value.data(), nullptr);
        EXPECT_EQ(value.count(), 0u);
    }
}

TEST_F(ScriptConvertTest, TypedArraysToScriptCopyOrBorrow)
{
    for (const TypedCase& c : kTypedCases) {
        SCOPED_TRACE(c.constructor);
        // Room for the largest case, 3 doubles in 24 bytes.
        uint8_t raw[64] = {};
        // The script builds 3, 1, 4 in each element type, and the memcpy then brings the bytes
        // into native memory, so no native code per type is needed.
        ScriptValue fromScript = ScriptValue::fromScript(c.tag, context,
            eval(std::string("new ") + c.constructor + "([3, 1, 4])"));
        std::memcpy(raw, fromScript.data(), fromScript.byteLength());
        const size_t byteSize = fromScript.byteLength();

        ScriptValue copied = ScriptValue::fromTypedArray(c.tag, raw, byteSize);
        setGlobal("copied", copied.toScript(context));
        // Dropping the native value before the script looks at the array would expose an array
        // that still depended on the value's buffer.
        copied = ScriptValue(); // the script's array owns its own copy
        EXPECT_EQ(evalString(std::string("copied instanceof ") + c.constructor + " && copied.join() === '3,1,4'"), "true");

        ScriptValue borrowed = ScriptValue::fromTypedArray(c.tag, raw, byteSize, ValueOwnership::Borrow);
        setGlobal("borrowed", borrowed.toScript(context));
        eval("borrowed[1] = 9;");
        // A second view over raw reads the native bytes directly, without going through the
        // script's array.
        ScriptValue view = ScriptValue::fromTypedArray(c.tag, raw, byteSize, ValueOwnership::Borrow);
        EXPECT_EQ(elementAt(view, 1), 9) << "a borrowed array works on the native bytes";
        // The script lets go of the array before raw goes out of scope at the end of this pass.
        eval("borrowed = undefined;");
    }
    uint8_t bytes[] = {1, 2, 3};
    setGlobal("ab", ScriptValue::fromTypedArray(Type::ArrayBuffer, bytes, 3).toScript(context));
    EXPECT_EQ(evalString("ab instanceof ArrayBuffer && new Uint8Array(ab).join()"), "1,2,3");
    // Null data with a size of 0 still makes a real array of the right type, with length 0.
    setGlobal("empty", ScriptValue::fromTypedArray(Type::Float32Array, nullptr, 0).toScript(context));
    EXPECT_EQ(evalString("empty instanceof Float32Array && empty.length"), "0");
    // Runs the finalizers of the unreachable arrays inside this test, so a wrong release of a
    // buffer would happen here and not in some later test.
    collectGarbage();
}

TEST_F(ScriptConvertTest, ObjectArraysConvertElementByElement)
{
    auto* probe = new Probe(4);
    setGlobal("probe", ScriptObject::toScript(context, probe));
    // Covers the four kinds of element: a wrapped native object gives its own pointer, a plain
    // object arrives in a ScriptObjectHolder, and null and a number give null. No slot is dropped,
    // so the positions match the script's array.
    ScriptValue array = ScriptValue::fromScript(Type::ObjectArray, context, eval("[probe, null, {}, 5]"));
    ASSERT_EQ(array.tag(), Type::ObjectArray);
    ASSERT_EQ(array.count(), 4u);
    EXPECT_EQ(array.objects()[0], probe);
    EXPECT_EQ(array.objects()[1], nullptr);
    EXPECT_NE(dynamic_cast<ScriptObjectHolder*>(array.objects()[2]), nullptr);
    EXPECT_EQ(array.objects()[3], nullptr);

    ScriptObject* elements[] = {probe, nullptr};
    setGlobal("back", ScriptValue::fromObjectArray(elements, 2).toScript(context));
    // The === needs toScript to give the probe the same wrapper that it already has in script.
    EXPECT_EQ(evalString("Array.isArray(back) && back[0] === probe && back[1] === null"), "true");

    // A length property alone does not make an object count as an array.
    EXPECT_EQ(ScriptValue::fromScript(Type::ObjectArray, context, eval("({length: 2})")).count(), 0u);
    // The array gives back its references first, then the test gives back the one it got from new.
    array = ScriptValue();
    probe->releaseRef();
}

TEST_F(ScriptConvertTest, OtherValueKinds)
{
    EXPECT_EQ(evalString("typeof this"), "object");
    setGlobal("name", ScriptValue::fromPropertyName(ScriptPropertyName::kOnSuccess).toScript(context));
    EXPECT_EQ(evalString("name"), "onSuccess");
    JSValueRef raw = eval("({tag: 'raw'})");
    ScriptValue value = ScriptValue::fromScript(Type::Raw, context, raw);
    // Raw hands the same handle through in both directions without converting it.
    EXPECT_EQ(value.toScript(context), raw);
    // The requested tag decides: asking for Undefined ignores what the script value holds.
    EXPECT_EQ(ScriptValue::fromScript(Type::Undefined, context, raw).tag(), Type::Undefined);
    EXPECT_EQ(ScriptValue::fromScript(Type::Boolean, context, eval("NaN")).boolean(), false);
    // NaN from a script becomes 0, whereas a value made natively with fromNumber keeps its NaN.
    EXPECT_EQ(ScriptValue::fromScript(Type::Number, context, eval("NaN")).number(), 0.0);
}

} // namespace
} // namespace ostrel::testing
