// The script-engine, timer and clock functions of `ostrel_native`.

#include "engine/runtime/CoreObjectFunctions.h"

#include "engine/runtime/NativeContext.h"
#include "engine/runtime/Timers.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptHolder.h"
#include "engine/script/ScriptRefs.h"

namespace ostrel::coreobject {

namespace {

// Null without a current runtime. addTimer and removeTimer test this one pointer, so timer calls
// made then have no effect.
Timers* currentTimers()
{
    NativeContext* context = NativeContext::current();
    return context ? context->timers() : nullptr;
}

} // namespace

Result require(const ScriptArguments& arguments)
{
    // The engine is looked up from the calling script context, not through
    // NativeContext::current() as the timers are.
    if (ScriptEngine* engine = ScriptEngine::fromContext(arguments.context()))
        engine->runScriptFile(arguments.string(0));
    return undefined(arguments);
}

Result requireSource(const ScriptArguments& arguments)
{
    ScriptEngine* engine = ScriptEngine::fromContext(arguments.context());
    if (!engine)
        return undefined(arguments);
    ScriptValue result = engine->evaluate(arguments.string(0), arguments.string(1));
    // Only a raw, non-null value goes back to the script as it is; any other outcome becomes
    // undefined, because a native function must not return null.
    return result.tag() == ScriptValueType::Raw && result.raw() ? result.raw() : undefined(arguments);
}

Result gc(const ScriptArguments& arguments)
{
    if (ScriptEngine* engine = ScriptEngine::fromContext(arguments.context()))
        engine->collectGarbage();
    return undefined(arguments);
}

Result uncaughtPromise(const ScriptArguments& arguments)
{
    // A null second argument is replaced by the script's undefined value, so the report gets a
    // real value in its place.
    if (ScriptEngine* engine = ScriptEngine::fromContext(arguments.context()))
        engine->reportUnhandledRejection(arguments.at(0), arguments.at(1) ? arguments.at(1) : undefined(arguments));
    return undefined(arguments);
}

Result addTimer(const ScriptArguments& arguments)
{
    Timers* timers = currentTimers();
    ObjectRef<ScriptFunction> callback = ObjectRef<ScriptFunction>::adopt(ScriptFunction::getOrCreate(arguments.context(), arguments.at(0)));
    // Stays 0 when there are no timers or the first argument yields no function, so the script
    // still receives a number.
    uint32_t id = 0;
    if (timers && callback)
        id = timers->add(callback.get(), arguments.integer(1), arguments.boolean(2));
    return scriptNumber(arguments.context(), id);
}

Result removeTimer(const ScriptArguments& arguments)
{
    // The cast matches the unsigned id from addTimer; a negative argument wraps, so -1 asks for
    // 4294967295.
    if (Timers* timers = currentTimers())
        (void)timers->remove(static_cast<uint32_t>(arguments.integer(0)));
    return undefined(arguments);
}

Result performanceNow(const ScriptArguments& arguments)
{
    NativeContext* context = NativeContext::current();
    // Without a runtime the clock reads 0.0 rather than undefined, which keeps script arithmetic
    // on it numeric.
    return scriptNumber(arguments.context(), context ? context->performance().now() : 0.0);
}

} // namespace ostrel::coreobject
