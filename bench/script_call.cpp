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

#include <chrono>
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

// Typed-array readers: the sum of a Float32ArrayArgument or an
// Int32ArrayArgument.
template <class Argument, class Element>
JSValueRef sumOf(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*)
{
    Argument array(context, count ? values[0] : nullptr);
    const auto* elements = static_cast<const Element*>(array.data());
    double sum = 0;
    for (uint64_t i = 0; i < array.byteSize() / sizeof(Element); ++i)
        sum += elements[i];
    return scriptNumber(context, sum);
}

constexpr ScriptFunctionEntry kNativeFunctions[] = {
    {"sumFloats", sumOf<Float32ArrayArgument, float>}, {"sumIntegers", sumOf<Int32ArrayArgument, int32_t>}};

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
                 // Arrays of 4 (a uniform4fv), 16 (a matrix) and 256
                 // elements, typed and plain, the plain ones of fractions
                 // (as positions and colours are) or of integers.
                 "var arrays = {};"
                 "[4, 16, 256].forEach(function (size) {"
                 "  var f32 = new Float32Array(size), i32 = new Int32Array(size), plain = [], ints = [];"
                 "  for (var i = 0; i < size; i++) { f32[i] = i + 0.5; i32[i] = i; plain.push(i + 0.5); ints.push(i); }"
                 "  arrays[size] = { f32: f32, i32: i32, plain: plain, ints: ints };"
                 "});"
                 "function typed(n, size) { var a = arrays[size].f32; for (var i = 0; i < n; i++) native.sumFloats(a); }"
                 "function plainArray(n, size) { var a = arrays[size].plain; for (var i = 0; i < n; i++) native.sumFloats(a); }"
                 "function typedIntegers(n, size) { var a = arrays[size].i32; for (var i = 0; i < n; i++) native.sumIntegers(a); }"
                 "function plainIntegers(n, size) { var a = arrays[size].ints; for (var i = 0; i < n; i++) native.sumIntegers(a); }"
                 // A plain array made for each call, as `uniform4fv([r, g, b, a])`
                 // is written.
                 "function literalArray(n) { for (var i = 0; i < n; i++) native.sumFloats([i, 0.25, 0.5, 1]); }"
                 "function literalTyped(n) { for (var i = 0; i < n; i++) native.sumFloats(new Float32Array([i, 0.25, 0.5, 1])); }");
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

    // Runs the script function `name` with kCallsPerRun (and `size`).
    void run(benchmark::State& state, const char* name, int size = 0)
    {
        JSObjectRef function = scriptFunction(name);
        const JSValueRef arguments[] = {JSValueMakeNumber(m_context, kCallsPerRun), JSValueMakeNumber(m_context, size)};
        for (auto _ : state) {
            JSValueRef result = JSObjectCallAsFunction(m_context, function, nullptr, 2, arguments, nullptr);
            benchmark::DoNotOptimize(result);
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
    }

    // Runs `name` as run() does, and `baseline` as many times, alternating
    // run by run so both meet the same load. The row's time is that of
    // `name`; the counter `x_baseline` is its time over the baseline's, and
    // the label gives the goal of that ratio.
    void runAgainst(benchmark::State& state, const char* name, const char* baseline, int size, const char* goal)
    {
        JSObjectRef function = scriptFunction(name);
        JSObjectRef other = scriptFunction(baseline);
        const JSValueRef arguments[] = {JSValueMakeNumber(m_context, kCallsPerRun), JSValueMakeNumber(m_context, size)};
        using Clock = std::chrono::steady_clock;
        Clock::duration own {}, theirs {};
        for (auto _ : state) {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(JSObjectCallAsFunction(m_context, function, nullptr, 2, arguments, nullptr));
            const auto middle = Clock::now();
            own += middle - start;
            state.PauseTiming();
            benchmark::DoNotOptimize(JSObjectCallAsFunction(m_context, other, nullptr, 2, arguments, nullptr));
            theirs += Clock::now() - middle;
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kCallsPerRun);
        if (theirs.count() > 0) {
            const double calls = static_cast<double>(state.iterations()) * kCallsPerRun;
            state.counters["baseline_ns"] = std::chrono::duration<double, std::nano>(theirs).count() / calls;
            state.counters["x_baseline"] = std::chrono::duration<double>(own).count() / std::chrono::duration<double>(theirs).count();
        }
        state.SetLabel(goal);
    }

private:
    JSObjectRef scriptFunction(const char* name)
    {
        JSObjectRef global = JSContextGetGlobalObject(m_context);
        return JSValueToObject(m_context, getScriptProperty(m_context, global, name), nullptr);
    }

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
void BM_Float32ArrayArgument(benchmark::State& state) { bench().run(state, "typed", static_cast<int>(state.range(0))); }
void BM_Int32ArrayArgument(benchmark::State& state) { bench().run(state, "typedIntegers", static_cast<int>(state.range(0))); }

// The goal of a plain array argument: at most three times the same call
// with a typed array.
constexpr const char* kPlainArrayGoal = "goal: x_baseline <= 3 (baseline: the typed array)";

void BM_PlainArrayAsFloat32Argument(benchmark::State& state)
{
    bench().runAgainst(state, "plainArray", "typed", static_cast<int>(state.range(0)), kPlainArrayGoal);
}
void BM_PlainArrayAsInt32Argument(benchmark::State& state)
{
    bench().runAgainst(state, "plainIntegers", "typedIntegers", static_cast<int>(state.range(0)), kPlainArrayGoal);
}
// uniform4fv([r, g, b, a]) against uniform4fv(new Float32Array([r, g, b, a])).
void BM_NewPlainArrayAsFloat32Argument(benchmark::State& state)
{
    bench().runAgainst(state, "literalArray", "literalTyped", 4, kPlainArrayGoal);
}

BENCHMARK(BM_BareEmptyCallback);
BENCHMARK(BM_ClassEmptyCallback);
BENCHMARK(BM_BoundEmptyMethod);
BENCHMARK(BM_BareCallback);
BENCHMARK(BM_BoundMethod);
BENCHMARK(BM_Float32ArrayArgument)->Arg(4)->Arg(16)->Arg(256);
BENCHMARK(BM_PlainArrayAsFloat32Argument)->Arg(4)->Arg(16)->Arg(256);
BENCHMARK(BM_Int32ArrayArgument)->Arg(4)->Arg(256);
BENCHMARK(BM_PlainArrayAsInt32Argument)->Arg(4)->Arg(256);
BENCHMARK(BM_NewPlainArrayAsFloat32Argument);

} // namespace
