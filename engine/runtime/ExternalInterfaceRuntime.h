#pragma once

#include <string>

namespace ostrel {

// What the external interface needs from the runtime that runs the game's
// scripts. The runtime context implements it; tests implement it with a
// recording fake. Every call comes from the main (script) thread.
class ExternalInterfaceRuntime {
public:
    virtual ~ExternalInterfaceRuntime() = default;

    // True in debug mode, where every call through the external interface is
    // logged with its name and value.
    [[nodiscard]] virtual bool logsExternalCalls() const = 0;

    // Calls the method `method` of the script's `ostrel_native` object with
    // `argument` as its only argument and discards the result; a script
    // exception goes to the script engine's report. Returns false, calling
    // nothing, while the runtime holds no core object (before the script
    // engine is initialised or after it has shut down).
    virtual bool callCoreMethod(const char* method, const std::string& argument) = 0;
};

} // namespace ostrel
