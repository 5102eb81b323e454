#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>

namespace ostrel {

class ScriptEngine;

// The script's console, routed into the engine log. Hooking replaces the
// console's "debug", "info", "log", "warn" and "error" methods with native
// functions that write the joined arguments to the engine log (whatever its
// minimum level), optionally pass the call on to the method the console had
// before (so an attached debugger still sees it), and optionally send the
// call to the host app as JSON.
//
// Owned by its ScriptEngine, which releases it before the context goes.
// Main (script) thread only.
class ScriptConsole {
public:
    // Level indices, in the order of the hooked methods.
    enum Level : int { kDebug = 0, kInfo, kLog, kWarn, kError, kLevelCount };

    // Flags as the engine starts: logging to the engine log on, everything
    // else off. The engine is the owner and outlives the console.
    explicit ScriptConsole(ScriptEngine& engine);
    // Unprotects the console object and the saved methods.
    ~ScriptConsole();
    ScriptConsole(const ScriptConsole&) = delete;
    ScriptConsole& operator=(const ScriptConsole&) = delete;

    // Replaces the methods of the global "console" that are functions; methods
    // that are missing or not functions are left alone, and nothing happens
    // when there is no console object. Runs once per console; later calls do
    // nothing.
    void hook(JSGlobalContextRef context);

    // A hooked method call at `level` with the script's this-object and
    // arguments. A call without arguments does nothing at all.
    void call(int level, JSContextRef context, JSObjectRef thisObject, size_t argumentCount, const JSValueRef arguments[]);

    // When sending to the host is on, sends it an "error" record for a thrown
    // value: its args hold `prefix`, a blank and the value's string
    // conversion; its stack is the current script stack.
    void sendUncaughtRecord(JSContextRef context, const char* prefix, JSValueRef exception);

    void setLogToEngine(bool on) { m_logToEngine = on; }
    void setForwardToSavedMethods(bool on) { m_forwardToSavedMethods = on; }
    void setSendToHost(bool on) { m_sendToHost = on; }
    bool logToEngine() const { return m_logToEngine; }
    bool forwardToSavedMethods() const { return m_forwardToSavedMethods; }
    bool sendToHost() const { return m_sendToHost; }

    // The script name of a level ("debug" … "error"), null out of range.
    static const char* methodName(int level);

private:
    void writeToEngineLog(int level, JSContextRef context, size_t argumentCount, const JSValueRef arguments[]);
    void callSavedMethod(int level, JSContextRef context, JSObjectRef thisObject, size_t argumentCount, const JSValueRef arguments[]);
    JSValueRef encodeArguments(JSContextRef context, size_t argumentCount, const JSValueRef arguments[]);
    // Turns the record into JSON and hands it to the host's console; a record
    // that cannot be written logs "JS Error: %s" with the failure instead.
    void sendRecord(JSContextRef context, JSObjectRef record);

    ScriptEngine& m_engine;
    JSGlobalContextRef m_context = nullptr;
    JSObjectRef m_consoleObject = nullptr;
    JSObjectRef m_savedMethods[kLevelCount] = {};
    bool m_logToEngine = true;
    bool m_forwardToSavedMethods = false;
    bool m_sendToHost = false;
};

} // namespace ostrel
