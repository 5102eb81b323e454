/*
 * Runs script snippets against native objects bound to test classes and compares the printed
 * results, to pin down what bound functions do with a wrong this, unusual arguments, arrays and
 * repeated registration. SetUp leaves three globals for the tests: base holds 5, child holds 6 and
 * other holds 99. Many tests walk a table that pairs a piece of script with the string it must
 * give. The rows of a test run in one context, so a change to base would reach the rows after it.
 */
#include "engine/script/ScriptTestClasses.h"

#include "engine/script/ScriptRefs.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::testing {
namespace {

class ScriptBindingTest : public ScriptBindingContextTest {
protected:
    void SetUp() override
    {
        ScriptBindingContextTest::SetUp();
        // An Other, which scripts cannot make, and two probes.
        m_other = ObjectRef<Probe>::adopt(new Probe(99, &kOtherClass));
        setGlobal("other", ScriptObject::toScript(context, m_other.get()));
        eval("var base = new ProbeBase(5), child = new ProbeChild(6);");
    }

    ObjectRef<Probe> m_other;
};

TEST_F(ScriptBindingTest, ClassWithoutConstructorRefusesNew)
{
    // The thrown value is a plain string, not an Error object, so a script that catches it finds
    // the text in e itself and has no e.message.
    EXPECT_EQ(evalString("try { new Other(); 'made' } catch (e) { typeof e + ':' + e }"),
        "string:TypeError: function is not a constructor");
    EXPECT_EQ(thrownBy("new Other(1, 2)"), "TypeError: function is not a constructor");
}

TEST_F(ScriptBindingTest, ConstructorsMakeBoundObjectsOfTheirClass)
{
    EXPECT_EQ(evalString("[base.value(), child.value(), base instanceof ProbeBase, child instanceof ProbeBase,"
                         " child instanceof ProbeChild, base instanceof ProbeChild, other instanceof Other].join()"),
        "5,6,true,true,true,false,true");
    EXPECT_EQ(evalString("new ProbeBase().value()"), "0") << "a missing integer argument reads as 0";
    // count is the same number times ten: writing 70 leaves value() at 7, and setValue(8) on the
    // next line makes count read 80.
    EXPECT_EQ(evalString("base.count = 70; [base.count, base.value()].join()"), "70,7");
    EXPECT_EQ(evalString("child.setValue(8); child.count"), "80") << "subclasses inherit functions and values";
}

TEST_F(ScriptBindingTest, ForeignThisReadsAsMissing)
{
    const char* thisObjects[] = {
        "({})", "ProbeBase.prototype", "ProbeChild.prototype", "other", "this", "5", "null", "ProbeBase",
    };
    for (const char* thisObject : thisObjects) {
        SCOPED_TRACE(thisObject);
        EXPECT_EQ(evalString(std::string("String(base.value.call(") + thisObject + "))"), "undefined");
        // A refused call must leave no trace either: a write that landed on base in spite of the
        // foreign this would show 1 in place of 5.
        EXPECT_EQ(evalString(std::string("base.setValue.call(") + thisObject + ", 1); base.value()"), "5");
    }
    // The engine gives class prototypes private data of its own: read as a
    // native object, it would be a type confusion.
    EXPECT_NE(JSObjectGetPrivate(JSValueToObject(context, eval("ProbeBase.prototype"), nullptr)), nullptr);
    // A subclass's this passes the base class's check; a base's this fails a
    // subclass-only check.
    EXPECT_EQ(evalString("base.value.call(child)"), "6");
    EXPECT_EQ(evalString("String(other.otherValue.call(base))"), "undefined");
    EXPECT_EQ(evalString("other.otherValue()"), "99");
}

TEST_F(ScriptBindingTest, WrongClassArgumentReadsAsMissing)
{
    // peek gives the value of the probe passed to it, or -1 when the argument yields none. The row
    // for other gives -1 although that object holds 99, because its class is neither ProbeBase nor
    // a subclass. The last row passes no argument at all.
    struct Case {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"base", "5"},
        {"child", "6"},
        {"other", "-1"},
        {"({})", "-1"},
        {"ProbeBase.prototype", "-1"},
        {"this", "-1"},
        {"'text'", "-1"},
        {"", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(evalString(std::string("base.peek(") + c.argument + ")"), c.expected);
    }
    EXPECT_EQ(ScriptBinding::nativeOfAny(context, eval("other"), {&kProbeChildClass, &kOtherClass}), m_other.get());
    EXPECT_EQ(ScriptBinding::nativeOfAny(context, eval("base"), {&kProbeChildClass, &kOtherClass}), nullptr);
}

// A plain object whose "$standInFor" property holds a wrapper stands in for it,
// as this and as an argument, of its class's functions only; a stand-in of
// a stand-in, or one that names anything but a live wrapper, reads as
// missing.
TEST_F(ScriptBindingTest, PlainObjectsStandInForTheWrapperTheyName)
{
    // Lookup of the property follows the prototype chain, so Object.create(standIn(base)) works in
    // the table. The name itself is followed one step only, so standIn(standIn(base)) ends at a
    // plain object and fails.
    eval("function standIn(target) { return Object.defineProperty({}, '$standInFor', { value: target }); }");
    struct Case {
        const char* standIn;
        const char* value;
        const char* peeked;
    } cases[] = {
        {"standIn(base)", "5", "5"},
        {"standIn(child)", "6", "6"},
        {"Object.create(standIn(base))", "5", "5"},
        {"standIn(standIn(base))", "undefined", "-1"},
        {"standIn({})", "undefined", "-1"},
        {"standIn(ProbeBase.prototype)", "undefined", "-1"},
        {"standIn(5)", "undefined", "-1"},
        {"standIn(other)", "undefined", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.standIn);
        EXPECT_EQ(evalString(std::string("String(base.value.call(") + c.standIn + "))"), c.value);
        EXPECT_EQ(evalString(std::string("base.peek(") + c.standIn + ")"), c.peeked);
    }
    // This comes after the table because it sets base to 9 while the rows expect 5. s does not
    // inherit from ProbeBase.prototype, which is why the functions are borrowed with call.
    EXPECT_EQ(evalString("var s = standIn(base); base.setValue.call(s, 9); [base.value(), s.value === undefined].join()"), "9,true")
        << "the stand-in changes the object it names and gains no properties";
}

TEST_F(ScriptBindingTest, MissingArgumentsReadAsNeutralValues)
{
    // describe prints number|integer|boolean|string|object. In the last row '12px' is not a number
    // and gives 0, the non-empty text 'false' counts as true, and 7 becomes text. In the row
    // before, -3.7 is cut towards zero to -3.
    struct Case {
        const char* arguments;
        const char* expected;
    } cases[] = {
        {"", "0.000000|0|false|undefined|null"},
        {"undefined, null, undefined, undefined, undefined", "0.000000|0|false|undefined|null"},
        {"NaN, NaN, NaN, null, {}", "0.000000|0|false|null|null"},
        {"2.5, -3.7, 1, '\\u00e9', base", "2.500000|-3|true|\xC3\xA9|object"},
        {"'4', '12px', 'false', 7, child", "4.000000|0|true|7|object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(evalString(std::string("base.describe(") + c.arguments + ")"), c.expected);
    }
}

TEST_F(ScriptBindingTest, TypedArrayArgumentsReadEveryKindInPlace)
{
    // The middle number counts bytes, not elements: three Int16 values give 6. A view counts only
    // its own part, so two floats at offset 4 of a 16-byte buffer give 8.
    struct Case {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"new Uint8Array(3)", "1:3:borrowed"},
        {"new Uint8ClampedArray(3)", "1:3:borrowed"},
        {"new Int8Array(3)", "2:3:borrowed"},
        {"new Uint16Array(3)", "3:6:borrowed"},
        {"new Int16Array(3)", "4:6:borrowed"},
        {"new Uint32Array(3)", "5:12:borrowed"},
        {"new Int32Array(3)", "6:12:borrowed"},
        {"new Float32Array(3)", "7:12:borrowed"},
        {"new Float64Array(3)", "8:24:borrowed"},
        {"new ArrayBuffer(5)", "9:5:borrowed"},
        {"new Float32Array(new ArrayBuffer(16), 4, 2)", "7:8:borrowed"},
        {"[1, 2]", "0:0:borrowed"},
        {"'text'", "0:0:borrowed"},
        {"", "0:0:borrowed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(evalString(std::string("native.kind(") + c.argument + ")"), c.expected);
    }
}

TEST_F(ScriptBindingTest, NumberArraysAcceptTheirKindOrPlainArrays)
{
    // A typed array must match the element type, so Float64Array gives no floats and Uint32Array
    // no ints, while a plain array is converted element by element. Integers wrap modulo 2^32:
    // 4294967297 becomes 1 and 2147483648 becomes -2147483648, while NaN and Infinity become 0.
    struct Case {
        const char* call;
        const char* expected;
    } cases[] = {
        {"native.floats([1.5, NaN, '2', undefined])", "1.500000,0.000000,2.000000,0.000000"},
        {"native.floats(new Float32Array([0.25, -1]))", "0.250000,-1.000000"},
        {"native.floats(new Float64Array([1]))", ""},
        {"native.floats([])", ""},
        {"native.floats({length: 2})", ""},
        {"native.ints([1.9, -2.5, NaN, 4294967297])", "1,-2,0,1"},
        {"native.ints(new Int32Array([7, -8]))", "7,-8"},
        {"native.ints(new Uint32Array([7]))", ""},
        // Holes, objects with a valueOf, a getter, and a valueOf that throws
        // (which leaves its element 0 and the rest read).
        {"native.floats([1, , {valueOf: function () { return 3; }}])", "1.000000,0.000000,3.000000"},
        {"var g = [1, 2]; Object.defineProperty(g, 1, {get: function () { return 5; }}); native.floats(g)", "1.000000,5.000000"},
        {"native.floats([1, {valueOf: function () { throw 'no'; }}, 3])", "1.000000,0.000000,3.000000"},
        {"native.ints([1, {valueOf: function () { throw 'no'; }}, 3])", "1,0,3"},
        {"native.ints(['-7', 2147483648, -2147483649, Infinity])", "-7,-2147483648,2147483647,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(evalString(c.call), c.expected);
    }
}

// Arrays of every length read whole, also one after a longer one, and a
// very long one, as the same elements read one by one would give.
TEST_F(ScriptBindingTest, NumberArraysOfAnyLengthReadWhole)
{
    eval("function numbers(length, scale) { var a = []; for (var i = 0; i < length; i++) a.push(i * scale - 3); return a; }"
         "function floatsText(a) { return a.map(function (n) { return n.toFixed(6); }).join(); }");
    for (const char* length : {"1", "64", "65", "1000", "3", "70000", "2"}) {
        SCOPED_TRACE(length);
        // The call is left open here; the lines below add the scale and the closing brackets. For
        // length 3 and scale 7 the elements are -3, 4 and 11. With scale 0.5 they are multiples of
        // one half, which a float holds exactly, so the printed decimals must agree.
        const std::string a = std::string("numbers(") + length;
        EXPECT_EQ(evalString("native.ints(" + a + ", 7)) === " + a + ", 7).join()"), "true");
        EXPECT_EQ(evalString("native.floats(" + a + ", 0.5)) === floatsText(" + a + ", 0.5))"), "true");
    }
}

TEST_F(ScriptBindingTest, ByteOutputsAreWrittenBack)
{
    struct Case {
        const char* setup;
        const char* expected;
    } cases[] = {
        {"var out = [0, 0, 'x']", "3:10,11,12"},
        {"var out = new Uint8Array(2)", "2:10,11"},
        {"var out = new Uint8ClampedArray(new ArrayBuffer(8), 2, 3)", "3:10,11,12"},
        {"var out = new Int8Array(2)", "0:0,0"},
        {"var out = []", "0:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        eval(std::string(c.setup) + ";");
        // Operands of + are evaluated from left to right, so fill has written before join reads.
        // fill stops at the length of out and returns how many bytes it wrote; an Int8Array is
        // refused and keeps its zeros.
        EXPECT_EQ(evalString("native.fill(out) + ':' + Array.prototype.join.call(out)"), c.expected);
    }
}

JSValueRef makeProbe(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    ScriptArguments args(context, count, values);
    // The local reference ends when the function returns, so from then on the script's wrapper has
    // to keep the probe alive.
    ObjectRef<Probe> probe = ObjectRef<Probe>::adopt(new Probe(args.integer(0), &kOtherClass));
    return scriptObject(context, probe.get());
}

constexpr ScriptFunctionEntry kFactoryFunctions[] = {{"make", makeProbe}};
constinit const ScriptClass kFactoryClass{"Factory", nullptr, {}, {}, nullptr, kFactoryFunctions};

TEST_F(ScriptBindingTest, ConstructorObjectsCarryTheirFunctions)
{
    kFactoryClass.registerOn(context, global);
    EXPECT_EQ(evalString("var made = Factory.make(12); made.otherValue() + ':' + (made instanceof Other)"), "12:true");
    EXPECT_EQ(thrownBy("new Factory()"), "TypeError: function is not a constructor");
}

TEST_F(ScriptBindingTest, ClassObjectsAreMadeOncePerProcess)
{
    JSClassRef first = kProbeChildClass.classRef();
    JSGlobalContextRef second = JSGlobalContextCreate(nullptr);
    JSObjectRef constructor = kProbeChildClass.registerOn(second, JSContextGetGlobalObject(second));
    EXPECT_NE(constructor, nullptr);
    EXPECT_EQ(kProbeChildClass.classRef(), first);
    EXPECT_EQ(kProbeBaseClass.registerOn(second, nullptr), nullptr); // class only, no constructor
    // Unbinding comes while the second context still exists; the release then gives back the
    // reference that JSGlobalContextCreate returned.
    ScriptObject::unbindAll();
    JSGlobalContextRelease(second);
}

} // namespace
} // namespace ostrel::testing
