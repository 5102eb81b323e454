/*
 * Gives the binding layer's tests a native object whose number scripts can read and write, and
 * free functions that report how typed-array arguments arrive. A script call goes through a
 * ScriptBinding template to one of the small inline functions, which work on a Probe and its
 * arguments and hand back a script value. The class tables further down tie script names to those
 * functions. The fixture at the end registers the tables on each test's new global object and
 * resets the instance counter that the probes share.
 */
#pragma once

// Small bound classes for the binding layer's tests:
//   ProbeBase (new ProbeBase(n)), ProbeChild extends ProbeBase (new
//   ProbeChild(n)), Other (no constructor; only native code makes it);
// and a namespace object "native" with typed-array readers.

#include "engine/script/ScriptTestContext.h"

#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptBinding.h"

#include <string>

namespace ostrel::testing {

// Declared ahead of their definitions because Probe's default argument and the function tables
// name these classes, while the definitions in turn need the tables.
extern const ScriptClass kProbeBaseClass;
extern const ScriptClass kProbeChildClass;
extern const ScriptClass kOtherClass;

// A native object that counts its living instances.
class Probe : public ScriptObject {
public:
    // The wrapper class is picked per instance, so one C++ type can appear in script as ProbeBase
    // or as ProbeChild. The pointer is kept and not copied, so the class must outlive the probe;
    // the ones used here are globals.
    explicit Probe(int value = 0, const ScriptClass* wrapperClass = &kProbeBaseClass)
        : value(value), m_wrapperClass(wrapperClass) { ++alive; }
    ~Probe() override { --alive; }
    void createScriptObject(JSContextRef context) override { makeWrapper(context, *m_wrapperClass, this); }

    // Shared by all probes whatever their wrapper class. Tests compare it with 0 to see that the
    // last reference really deleted the object.
    static inline int alive = 0;
    int value;

private:
    const ScriptClass* m_wrapperClass;
};

inline JSValueRef probeValue(Probe& self, const ScriptArguments& args)
{
    return scriptNumber(args.context(), self.value);
}

inline JSValueRef probeSetValue(Probe& self, const ScriptArguments& args)
{
    self.value = args.integer(0);
    return nullptr;
}

// The value of a ProbeBase argument (its class or a subclass), -1 otherwise.
inline JSValueRef probePeek(Probe&, const ScriptArguments& args)
{
    // A probe that itself holds -1 gives the same answer as a failed lookup, so a test needs other
    // values to tell them apart.
    Probe* other = args.objectAs<Probe>(0, kProbeBaseClass);
    return scriptNumber(args.context(), other ? other->value : -1);
}

// How the first five arguments read: number, integer, boolean, text, object.
inline JSValueRef probeDescribe(Probe&, const ScriptArguments& args)
{
    // std::to_string writes a double with six decimals: the arguments (1.5, 2, true, "x", probe)
    // give "1.500000|2|true|x|object".
    std::string text = std::to_string(args.number(0)) + "|" + std::to_string(args.integer(1)) + "|"
        + (args.boolean(2) ? "true" : "false") + "|" + args.string(3) + "|"
        + (args.object(4, kProbeBaseClass) ? "object" : "null");
    return scriptString(args.context(), text);
}

// The factor of ten makes the accessor visible: with value 4 the script reads 40. The setter
// divides as integers, so writing 47 stores 4 and reads back as 40.
inline JSValueRef probeCount(Probe& self, JSContextRef context) { return scriptNumber(context, self.value * 10); }
inline void probeSetCount(Probe& self, JSContextRef context, JSValueRef value)
{
    self.value = ScriptImmediate::toInteger(context, value) / 10;
}

inline ScriptObject* newProbe(const ScriptArguments& args) { return new Probe(args.integer(0), &kProbeBaseClass); }
inline ScriptObject* newProbeChild(const ScriptArguments& args) { return new Probe(args.integer(0), &kProbeChildClass); }

inline constexpr ScriptFunctionEntry kProbeFunctions[] = {
    {"value", ScriptBinding::method<Probe, kProbeBaseClass, &probeValue>},
    {"setValue", ScriptBinding::method<Probe, kProbeBaseClass, &probeSetValue>},
    {"peek", ScriptBinding::method<Probe, kProbeBaseClass, &probePeek>},
    {"describe", ScriptBinding::method<Probe, kProbeBaseClass, &probeDescribe>},
};
inline constexpr ScriptPropertyEntry kProbeProperties[] = {
    {"count", ScriptBinding::getter<Probe, kProbeBaseClass, &probeCount>,
     ScriptBinding::setter<Probe, kProbeBaseClass, &probeSetCount>},
};
// Reuses probeValue and the C++ type Probe but binds them to kOtherClass, so only the script class
// differs from ProbeBase's "value".
inline constexpr ScriptFunctionEntry kOtherFunctions[] = {
    {"otherValue", ScriptBinding::method<Probe, kOtherClass, &probeValue>},
};

inline constinit const ScriptClass kProbeBaseClass{"ProbeBase", nullptr, kProbeFunctions, kProbeProperties,
    ScriptBinding::constructor<kProbeBaseClass, &newProbe>};
// ProbeChild lists no functions or properties; it names ProbeBase as its parent instead.
inline constinit const ScriptClass kProbeChildClass{"ProbeChild", &kProbeBaseClass, {}, {},
    ScriptBinding::constructor<kProbeChildClass, &newProbeChild>};
inline constinit const ScriptClass kOtherClass{"Other", nullptr, kOtherFunctions, {}};

// "native.kind(a)": "<element kind>:<byte size>:<owned>" of a TypedArrayArgument.
inline JSValueRef nativeKind(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    // values[0] may be read only when count is above 0, so a call without arguments passes a null
    // handle on.
    TypedArrayArgument array(context, count ? values[0] : nullptr);
    std::string text = std::to_string(static_cast<int>(array.kind())) + ":" + std::to_string(array.byteSize()) + ":"
        + (array.owned() ? "owned" : "borrowed");
    return scriptString(context, text);
}

// "native.floats(a)": the Float32ArrayArgument's elements joined by ",".
inline JSValueRef nativeFloats(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    Float32ArrayArgument array(context, count ? values[0] : nullptr);
    std::string text;
    const auto* floats = static_cast<const float*>(array.data());
    // A float takes 4 bytes, so 12 bytes are 3 elements. With no bytes the loop never touches the
    // pointer and the text stays empty. The elements 1.5 and 2 give "1.500000,2.000000".
    for (uint64_t i = 0; i < array.byteSize() / 4; ++i)
        text += (i ? "," : "") + std::to_string(floats[i]);
    return scriptString(context, text);
}

// "native.ints(a)": the Int32ArrayArgument's elements joined by ",".
inline JSValueRef nativeInts(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    Int32ArrayArgument array(context, count ? values[0] : nullptr);
    std::string text;
    const auto* ints = static_cast<const int32_t*>(array.data());
    for (uint64_t i = 0; i < array.byteSize() / 4; ++i)
        text += (i ? "," : "") + std::to_string(ints[i]);
    return scriptString(context, text);
}

// "native.fill(out)": writes byte i = 10 + i into a ByteArrayArgument and
// gives the number of bytes.
inline JSValueRef nativeFill(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    ByteArrayArgument out(context, count ? values[0] : nullptr);
    auto* bytes = static_cast<uint8_t*>(out.data());
    // The cast keeps the low 8 bits, so the pattern wraps: byte 245 is 255 and byte 246 is 0
    // again.
    for (uint64_t i = 0; i < out.byteSize(); ++i)
        bytes[i] = static_cast<uint8_t>(10 + i);
    return scriptNumber(context, static_cast<double>(out.byteSize()));
}

inline constexpr ScriptFunctionEntry kNativeFunctions[] = {
    {"kind", nativeKind},
    {"floats", nativeFloats},
    {"ints", nativeInts},
    {"fill", nativeFill},
};

// A context with the test classes registered on the global object.
class ScriptBindingContextTest : public ScriptContextTest {
protected:
    void SetUp() override
    {
        // Must come first: it creates the context and global object that the registrations below
        // use.
        ScriptContextTest::SetUp();
        Probe::alive = 0;
        kProbeBaseClass.registerOn(context, global);
        kProbeChildClass.registerOn(context, global);
        kOtherClass.registerOn(context, global);
        ScriptBinding::registerNamespace(context, global, "native", kNativeFunctions);
    }
};

} // namespace ostrel::testing
