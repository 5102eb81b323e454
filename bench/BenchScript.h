#pragma once

// Script helpers shared by the benchmarks that drive a runtime of their own.

#include "engine/runtime/NativeContext.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/foundation/RunLoop.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace bench {

// The value of a script as text, or "<failed>" when it threw.
inline std::string evalScript(ostrel::NativeContext& context, const std::string& source)
{
    ostrel::ScriptValue result = context.scriptEngine()->evaluate(source, "bench.js");
    if (result.tag() != ostrel::ScriptValueType::Raw)
        return "<failed>";
    return ostrel::scriptValueToUtf8(context.scriptEngine()->globalContext(), result.raw());
}

// Runs the main queue and then `step` until the script condition holds;
// false after ten seconds without it.
inline bool waitForScript(ostrel::NativeContext& context, const std::string& condition, const std::function<void()>& step)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (evalScript(context, "String(!!(" + condition + "))") != "true") {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        while (foundation::RunLoop::main().runOnce(std::chrono::milliseconds(0))) { }
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace bench
