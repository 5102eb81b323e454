/*
 * Checks how native objects and their JavaScriptCore wrappers keep each other alive, and how
 * native code calls into scripts. The wrapper holds a reference on the native object, while a
 * protect count on the native side keeps the wrapper from the collector; the tests drop one side,
 * collect, and read the counts. The live, new-wrapper and holder counts are static, shared by all
 * objects. Later tests keep script values in holders and call them with different argument shapes.
 * The last fixture swaps the bare context for a full engine to follow exceptions to the host.
 */
#include "engine/runtime/ScriptEngineTestSupport.h"
#include "engine/script/ScriptTestClasses.h"

#include "engine/script/ScriptRefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::testing {
namespace {

using Type = ScriptValueType;

// Hands an object to the script without keeping its wrapper in the caller's
// frame, where the collector's stack scan would find it.
__attribute__((noinline)) bool handOver(JSContextRef context, ScriptObject* object)
{
    return ScriptObject::toScript(context, object) != nullptr;
}

class ScriptObjectTest : public ScriptBindingContextTest {
protected:
    // The native object of a global script variable that holds a wrapper.
    Probe* probeOf(const char* name) { return kProbeBaseClass.nativeAs<Probe>(context, eval(name)); }
};

TEST_F(ScriptObjectTest, ScriptConstructedObjectDiesWithItsWrapper)
{
    // The loop runs inside a function that returns nothing, so neither a global nor the script's
    // result keeps the last wrapper.
    eval("(function () { for (var i = 0; i < 50; i++) new ProbeBase(i); })();");
    // Not compared with 50, since the collector may already run during the loop.
    EXPECT_GT(Probe::alive, 0);
    collectGarbage();
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(ScriptObject::liveCount(), 0u);
}

TEST_F(ScriptObjectTest, NativeReferenceOutlivesTheWrapperAndGetsAFreshOne)
{
    eval("var kept = new ProbeBase(7); kept.tag = 'first';");
    // Built from a plain pointer, ObjectRef adds a reference of its own, unlike adopt; with the
    // wrapper's that makes 2.
    ObjectRef<Probe> ref(probeOf("kept"));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->refCount(), 2); // the wrapper's and ours
    eval("kept = null;");
    collectGarbage();
    // The collected wrapper gave its reference back, 2 down to 1, and ours alone keeps the probe.
    // An ObjectRef does not protect the wrapper itself.
    ASSERT_EQ(Probe::alive, 1);
    EXPECT_FALSE(ref->isBound());
    EXPECT_EQ(ref->refCount(), 1);

    // Handed over again, it gets a new wrapper (the old identity is gone).
    setGlobal("again", ScriptObject::toScript(context, ref.get()));
    // The 7 lives in the native object and survives; the tag was a property of the old wrapper and
    // went with it.
    EXPECT_EQ(evalString("again.value() + ':' + again.tag"), "7:undefined");
    EXPECT_EQ(ScriptObject::newWrapperCount(), 1u);
}

TEST_F(ScriptObjectTest, NativeMadeWrapperStaysProtectedForFiveFrames)
{
    ObjectRef<Probe> probe = ObjectRef<Probe>::adopt(new Probe(3));
    ASSERT_TRUE(handOver(context, probe.get()));
    handOver(context, probe.get()); // same frame: listed once
    EXPECT_EQ(ScriptObject::newWrapperCount(), 1u);
    EXPECT_EQ(probe->protectCount(), 1);

    // The wrapper carries the frame it was handed over in. Five frames on it is still listed, and
    // the protection keeps it through each collection; the sixth advance below takes it off the
    // list.
    for (int frame = 1; frame <= 5; ++frame) {
        ScriptObject::advanceFrame();
        collectGarbage();
        ASSERT_TRUE(probe->isBound()) << "after frame " << frame;
    }
    ScriptObject::advanceFrame();
    EXPECT_EQ(ScriptObject::newWrapperCount(), 0u);
    EXPECT_EQ(probe->protectCount(), 0);
    // The end of the protection does not unbind by itself; it only lets this collection take the
    // wrapper.
    collectGarbage();
    EXPECT_FALSE(probe->isBound());
    EXPECT_EQ(probe->refCount(), 1);
}

TEST_F(ScriptObjectTest, HandingOverRenewsTheFrameStamp)
{
    ObjectRef<Probe> probe = ObjectRef<Probe>::adopt(new Probe(3));
    ScriptObject::toScript(context, probe.get());
    for (int frame = 1; frame <= 4; ++frame)
        ScriptObject::advanceFrame();
    ScriptObject::toScript(context, probe.get()); // stamp 4
    // With stamp 4, these advances lead to frame 9, an age of 5, so the entry stays. With the
    // first stamp it would have expired at frame 6.
    for (int frame = 1; frame <= 5; ++frame)
        ScriptObject::advanceFrame();
    EXPECT_EQ(ScriptObject::newWrapperCount(), 1u);
    ScriptObject::advanceFrame();
    EXPECT_EQ(ScriptObject::newWrapperCount(), 0u);
}

TEST_F(ScriptObjectTest, ScriptRefKeepsTheWrapperAlive)
{
    eval("var held = new ProbeBase(5); held.mark = 'same';");
    // Unlike an ObjectRef, a ScriptRef also protects the wrapper, so properties that scripts put
    // on it survive.
    ScriptRef<Probe> ref(probeOf("held"));
    eval("held = null;");
    collectGarbage();
    ASSERT_TRUE(ref->isBound());
    setGlobal("back", ScriptObject::toScript(context, ref.get()));
    EXPECT_EQ(evalString("back.mark"), "same");
    ref.reset(ref.get()); // resetting to the same object never lets it go
    // The 1 is the ScriptRef's own. Handing over an object that already has a wrapper does not
    // list it as new, so no second protection is added.
    EXPECT_EQ(ref->protectCount(), 1);
    ref.reset();
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(ScriptObjectTest, UnbindDetachesTheWrapperAndLeavesTheLists)
{
    ObjectRef<Probe> probe = ObjectRef<Probe>::adopt(new Probe(2));
    setGlobal("p", ScriptObject::toScript(context, probe.get()));
    EXPECT_EQ(probe->refCount(), 3); // ours, the wrapper's, the new-wrapper list's protect
    probe->unbind();
    // One unbind drops both the wrapper's reference and the list's, 3 down to 1.
    EXPECT_EQ(probe->refCount(), 1);
    EXPECT_EQ(ScriptObject::newWrapperCount(), 0u);
    // liveCount counts bound objects: the probe itself still exists here, held by our reference.
    EXPECT_EQ(ScriptObject::liveCount(), 0u);
    // The old wrapper is inert: its methods give undefined.
    EXPECT_EQ(evalString("p.value()"), "undefined");
}

TEST_F(ScriptObjectTest, UnbindingNewWrappersInAnyOrderKeepsTheRestListedAndProtected)
{
    std::vector<ObjectRef<Probe>> probes;
    for (int value = 0; value < 4; ++value) {
        probes.push_back(ObjectRef<Probe>::adopt(new Probe(value)));
        ASSERT_TRUE(handOver(context, probes.back().get()));
    }
    // The first leaves, the last takes its place and then leaves from there.
    probes[0]->unbind();
    // The list goes from 0,1,2,3 to 3,1,2 and then to 2,1. An entry that moves must have its
    // stored position updated, or this call would remove the wrong one and leave its protection
    // unbalanced.
    probes[3]->unbind();
    EXPECT_EQ(ScriptObject::newWrapperCount(), 2u);
    for (int value : { 1, 2 })
        EXPECT_EQ(probes[value]->protectCount(), 1) << value;

    // The others still expire after their frames.
    for (int frame = 1; frame <= 6; ++frame)
        ScriptObject::advanceFrame();
    EXPECT_EQ(ScriptObject::newWrapperCount(), 0u);
    for (int value : { 1, 2 })
        EXPECT_EQ(probes[value]->protectCount(), 0) << value;
}

TEST_F(ScriptObjectTest, ShutDownUnbindsEverything)
{
    eval("var a = new ProbeBase(1), b = new ProbeChild(2);");
    EXPECT_EQ(ScriptObject::liveCount(), 2u);
    ScriptObject::unbindAll();
    EXPECT_EQ(ScriptObject::liveCount(), 0u);
    // The wrappers held the only references, so unbinding destroys both probes at once, although
    // the script variables still point to the wrappers.
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(evalString("String(a.value())"), "undefined");
}

TEST_F(ScriptObjectTest, SameScriptValueGivesTheSameHolder)
{
    JSValueRef function = eval("(function (a, b) { return a + b; })");
    // fromScript returns a reference that the caller owns, hence adopt. Asking again for the same
    // value adds one to the existing holder, which is why the count below is 2.
    ObjectRef<ScriptObject> first = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context, function));
    ObjectRef<ScriptObject> second = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context, function));
    ASSERT_NE(dynamic_cast<ScriptFunction*>(first.get()), nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first->refCount(), 2);
    ObjectRef<ScriptFunction> third = ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(context, function));
    // Both ways of asking share one registry; the cast is there only to compare pointers of the
    // same type.
    EXPECT_EQ(static_cast<ScriptObject*>(third.get()), first.get());

    JSValueRef object = eval("({})");
    ObjectRef<ScriptObject> holder = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context, object));
    EXPECT_NE(dynamic_cast<ScriptObjectHolder*>(holder.get()), nullptr);
    // A plain object is no function and a number is no object, so both requests give null, not an
    // empty holder.
    EXPECT_EQ(ScriptFunction::getOrCreate(context, object), nullptr);
    EXPECT_EQ(ScriptObject::fromScript(context, eval("5")), nullptr);

    // Compared as a difference because the function's holder is still registered. Dropping the
    // last reference takes the entry out.
    const size_t holders = ScriptHolder::holderCount();
    holder.reset();
    EXPECT_EQ(ScriptHolder::holderCount(), holders - 1);
}

TEST_F(ScriptObjectTest, PendingCallbackStaysCallableAfterCollection)
{
    // The script keeps no reference: only the holder protects the callback.
    ObjectRef<ScriptFunction> callback = ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(context,
        eval("(function () { var seen = 'kept'; return function (n) { return seen + n; }; })()")));
    ObjectRef<ScriptObject> target = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context,
        eval("({ onSuccess: function (a, b) { this.result = a + '/' + b; return 1; } })")));
    // Makes garbage for the collector, so that a callback left unprotected would be likely to go
    // with it.
    eval("(function () { for (var i = 0; i < 1000; i++) ({ junk: [i] }); })();");
    collectGarbage();

    ScriptValue argument = ScriptValue::fromNumber(42);
    EXPECT_EQ(callback->call(Type::String, nullptr, 1, &argument).toString(), "kept42");
    // The null string arrives in the script as null, which the concatenation turns into "a/null".
    target->callMethodByIndexWithStrings(ScriptPropertyName::kOnSuccess, "a", nullptr);
    // valueOf returns the object itself; the requested type String makes the call convert it.
    EXPECT_EQ(target->callMethod(Type::String, "valueOf", 0, nullptr).tag(), Type::String);
    // Reads what the script stored on this, which shows that the method ran with the held object
    // as its receiver.
    ScriptValue result = ScriptValue::fromScript(Type::String, context,
        getScriptProperty(context, static_cast<ScriptHolder*>(target.get())->value(), "result"));
    EXPECT_EQ(result.toString(), "a/null");

    // After the context's holders are released, calls give undefined.
    ScriptHolder::releaseAll();
    // The native holders still exist through our references, but their script values are gone, so
    // a call has to notice that and not use the old value.
    EXPECT_TRUE(callback->call(Type::Detect, nullptr, 1, &argument).isUndefined());
    EXPECT_TRUE(target->callMethod(Type::Detect, "onSuccess", 0, nullptr).isUndefined());
}

TEST_F(ScriptObjectTest, CallsPassArgumentsAndThis)
{
    ObjectRef<Probe> probe = ObjectRef<Probe>::adopt(new Probe(9));
    ObjectRef<ScriptFunction> function = ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(context,
        eval("(function () { return this.value() + ':' + Array.prototype.join.call(arguments); })")));
    std::vector<ScriptValue> arguments;
    for (int i = 0; i < 10; ++i) // more than fit on the stack
        arguments.push_back(ScriptValue::fromNumber(i));
    arguments.push_back(ScriptValue::fromCString("x"));
    // The probe becomes this, so this.value() gives the 9; all eleven arguments follow in order.
    EXPECT_EQ(function->call(Type::String, probe.get(), arguments.size(), arguments.data()).toString(),
        "9:0,1,2,3,4,5,6,7,8,9,x");

    setGlobal("probe", ScriptObject::toScript(context, probe.get()));
    // Each call adds one entry with its arguments joined by "|"; join writes null as an empty
    // string.
    eval("probe.got = []; probe.record = function () { this.got.push(Array.prototype.slice.call(arguments).join('|')); };");
    probe->callMethodWithString("record", "text");
    probe->callMethodWithString("record", nullptr);
    probe->callMethodWithStringInt("record", "s", 3);
    probe->callMethodWithInts("record", -1, 2);
    probe->callMethodWithIntString("record", 5, nullptr);
    probe->callMethodByIndexWithString(ScriptPropertyName::kOnClose, "ignored"); // no such method
    uint8_t bytes[] = {1, 2};
    // Borrow leaves the bytes with this test, so the array must stay valid during the calls and
    // can be changed afterwards.
    ScriptValue buffer = ScriptValue::fromTypedArray(Type::ArrayBuffer, bytes, 2, ValueOwnership::Borrow);
    eval("probe.onMsg = function (t, b) { this.got.push(t + '#' + new Uint8Array(b).join()); };");
    probe->callMethodByIndexWithStringValue(ScriptPropertyName::kOnMsg, "bin", buffer);
    // In order: "text", an empty entry for the null string, "s|3", "-1|2", "5|" with the null
    // string after the bar, and "bin#1,2". The kOnClose call left no entry.
    EXPECT_EQ(evalString("probe.got.join(';')"), "text;;s|3;-1|2;5|;bin#1,2");
    // A script may keep the buffer it was handed; it must hold its own bytes,
    // not a view of the caller's, which the caller is free to reuse.
    eval("probe.onMsg = function (t, b) { this.kept = b; };");
    probe->callMethodByIndexWithStringValue(ScriptPropertyName::kOnMsg, "bin", buffer);
    // Changed only after the call has returned; a script buffer sharing this memory would now read
    // 9,2.
    bytes[0] = 9;
    EXPECT_EQ(evalString("new Uint8Array(probe.kept).join()"), "1,2");
    EXPECT_TRUE(probe->callMethod(Type::Detect, "missing", 0, nullptr).isUndefined());
    EXPECT_TRUE(probe->callMethod(Type::Detect, "got", 0, nullptr).isUndefined()); // not a function
}

TEST_F(ScriptObjectTest, ThrowingMethodGivesNoValue)
{
    ObjectRef<ScriptObject> target = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context,
        eval("({ fail: function () { throw new Error('boom'); } })")));
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(target->callMethod(Type::Detect, "fail", 0, nullptr).isUndefined());
    // A requested type is kept even when the method throws: the caller gets a Boolean that is
    // false, while Detect gives undefined.
    ScriptValue asBool = target->callMethod(Type::Boolean, "fail", 0, nullptr);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(asBool.tag(), Type::Boolean);
    EXPECT_FALSE(asBool.boolean());
}

TEST_F(ScriptObjectTest, FailedPropertyReadPrints)
{
    ObjectRef<ScriptObject> target = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context,
        eval("({ get fail() { throw new Error('getter'); } })")));
    ::testing::internal::CaptureStdout();
    // The getter throws while the method is being looked up, so there is nothing to call.
    EXPECT_TRUE(target->callMethod(Type::Detect, "fail", 0, nullptr).isUndefined());
    std::string printed = ::testing::internal::GetCapturedStdout();
    // rfind from position 0 tests for a prefix, which leaves room for more text after the error
    // line.
    EXPECT_EQ(printed.rfind("Failed to get property\nError: getter\n", 0), 0u) << printed;
}

// Exceptions of script functions that native code calls reach the engine's
// report, and through it the host.
class ScriptObjectReportTest : public ScriptEngineTest {};

TEST_F(ScriptObjectReportTest, ThrownExceptionsReachTheEngineReport)
{
    engine.init();
    JSGlobalContextRef context = engine.globalContext();
    ScriptValue target = engine.evaluate("({ fail: function () { throw new Error('boom'); } })", "test.js");
    ObjectRef<ScriptObject> holder = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context, target.raw()));
    ObjectRef<ScriptFunction> function = ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(context,
        engine.evaluate("(function () { throw new TypeError('call'); })", "test.js").raw()));
    // Either conversion gives null for a value of the wrong kind, and the calls below would then
    // go through a null pointer.
    ASSERT_TRUE(holder && function);

    EXPECT_TRUE(holder->callMethod(Type::Detect, "fail", 0, nullptr).isUndefined());
    EXPECT_TRUE(function->call(Type::Detect, nullptr, 0, nullptr).isUndefined());
    // One report for each failed call, in call order, whether a method or a bare function threw.
    ASSERT_EQ(host.jsErrors.size(), 2u);
    EXPECT_EQ(host.jsErrors[0].rfind("Error: boom\n", 0), 0u) << host.jsErrors[0];
    EXPECT_EQ(host.jsErrors[1].rfind("TypeError: call\n", 0), 0u) << host.jsErrors[1];
}

} // namespace
} // namespace ostrel::testing
