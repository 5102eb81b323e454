// Cost of a script-to-native call through the binding layer against a bare
// engine callback, and of typed-array arguments given as typed arrays or as
// plain arrays.

#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptHolder.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptValueConvert.h"

#include <JavaScriptCore/JavaScript.h>
#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace ostrel;

constexpr int kCallsPerRun = 1000;

extern const ScriptClass kCounterClass;

class Counter : public ScriptObject {
public:
    double total = 0;
};

// The bound method: class-checked this, two numbers read from the value
// encoding, a number made the same way.
JSValueRef counterAdd(Counter& self, const ScriptArguments& args)
{
    self.total += args.number(0) + args.number(1);
    return scriptNumber(args.context(), self.total);
}

// Nothing but the this-check.
JSValueRef counterTouch(Counter&, const ScriptArguments&)
{
    return nullptr;
}

// The floor: a bare engine callback that does nothing.
JSValueRef bareEmpty(JSContextRef, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*)
{
    return nullptr;
}

ScriptObject* newCounter(const ScriptArguments&) { return new Counter(); }

constexpr ScriptFunctionEntry kCounterFunctions[] = {
    {"add", ScriptBinding::method<Counter, kCounterClass, &counterAdd>},
    {"touch", ScriptBinding::method<Counter, kCounterClass, &counterTouch>},
    // The same empty callback without the binding layer, on the same object,
    // so the difference is the this-check alone.
    {"rawTouch", bareEmpty},
};
constinit const ScriptClass kCounterClass{"Counter", nullptr, kCounterFunctions, {},
    ScriptBinding::constructor<kCounterClass, &newCounter>};

// The same work as a bare engine callback, through the engine's public value
// functions, with no this-check.
double s_bareTotal = 0;
JSValueRef bareAdd(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    double a = count > 0 ? JSValueToNumber(context, values[0], nullptr) : 0;
    double b = count > 1 ? JSValueToNumber(context, values[1], nullptr) : 0;
    s_bareTotal += a + b;
    return JSValueMakeNumber(context, s_bareTotal);
}

// Typed-array readers: the sum of a Float32ArrayArgument.
JSValueRef sumFloats(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    Float32ArrayArgument array(context, count ? values[0] : nullptr);
    const auto* floats = static_cast<const float*>(array.data());
    double sum = 0;
    for (uint64_t i = 0; i < array.byteSize() / 4; ++i)
        sum += floats[i];
    return scriptNumber(context, sum);
}

constexpr ScriptFunctionEntry kNativeFunctions[] = {{"sumFloats", sumFloats}};

class ScriptBench {
public:
    ScriptBench()
    {
        m_context = JSGlobalContextCreate(nullptr);
        ScriptPropertyName::createTable();
        setUpScriptValues(m_context);
        JSObjectRef global = JSContextGetGlobalObject(m_context);
        kCounterClass.registerOn(m_context, global);
        ScriptBinding::registerNamespace(m_context, global, "native", kNativeFunctions);
        ScriptString bareName("bareAdd");
        setScriptProperty(m_context, global, "bareAdd", JSObjectMakeFunctionWithCallback(m_context, bareName.get(), bareAdd));
        ScriptString emptyName("bareEmpty");
        setScriptProperty(m_context, global, "bareEmptyCallback", JSObjectMakeFunctionWithCallback(m_context, emptyName.get(), bareEmpty));
        evaluate("var counter = new Counter();"
                 "function bound(n) { for (var i = 0; i < n; i++) counter.add(i, 1); }"
                 "function bare(n) { for (var i = 0; i < n; i++) bareAdd(i, 1); }"
                 "function boundEmpty(n) { for (var i = 0; i < n; i++) counter.touch(i, 1); }"
                 "function rawEmpty(n) { for (var i = 0; i < n; i++) counter.rawTouch(i, 1); }"
                 "function bareEmpty(n) { for (var i = 0; i < n; i++) bareEmptyCallback(i, 1); }"
                 "var f32 = new Float32Array(256), plain = [];"
                 "for (var i = 0; i < 256; i++) { f32[i] = i; plain.push(i); }"
                 "function typed(n) { for (var i = 0; i < n; i++) native.sumFloats(f32); }"
                 "function plainArray(n) { for (var i = 0; i < n; i++) native.sumFloats(plain); }");
    }

    ~ScriptBench()
    {
        ScriptObject::unbindAll();
        ScriptHolder::releaseAll();
        ScriptObject::clearNewWrappers();
        JSGlobalContextRelease(m_context);
    }

    void evaluate(const char* source)
    {
        ScriptString text(source);
        JSEvaluateScript(m_context, text.get(), nullptr, nullptr, 0, nullptr);
    }

    // Runs the script function `name` with kCallsPerRun.
    void run(benchmark::State& state, const char* name)
    {
        JSObjectRef global = JSContextGetGlobalObject(m_context);
        JSObjectRef function = JSValueToObject(m_context, getScriptProperty(m_context, global, name), nullptr);
        JSValueRef count = JSValueMakeNumber(m_context, kCallsPerRun);
        for (auto _ : state) {
            JSValueRef result = JSObjectCallAsFunction(m_context, function, nullptr, 1, &count, nullptr);
            benchmark::DoNotOptimize(result);
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    }

private:
    JSGlobalContextRef m_context = nullptr;
};

ScriptBench& bench()
{
    static ScriptBench instance;
    return instance;
}

void BM_BareEmptyCallback(benchmark::State& state) { bench().run(state, "bareEmpty"); }
void BM_ClassEmptyCallback(benchmark::State& state) { bench().run(state, "rawEmpty"); }
void BM_BoundEmptyMethod(benchmark::State& state) { bench().run(state, "boundEmpty"); }
void BM_BareCallback(benchmark::State& state) { bench().run(state, "bare"); }
void BM_BoundMethod(benchmark::State& state) { bench().run(state, "bound"); }
void BM_Float32ArrayArgument(benchmark::State& state) { bench().run(state, "typed"); }
void BM_PlainArrayAsFloat32Argument(benchmark::State& state) { bench().run(state, "plainArray"); }

BENCHMARK(BM_BareEmptyCallback);
BENCHMARK(BM_ClassEmptyCallback);
BENCHMARK(BM_BoundEmptyMethod);
BENCHMARK(BM_BareCallback);
BENCHMARK(BM_BoundMethod);
BENCHMARK(BM_Float32ArrayArgument);
BENCHMARK(BM_PlainArrayAsFloat32Argument);

} // namespace
