/*
 * Replaces the script console's methods with native functions and passes each call along up to
 * three routes: the engine log, the method that was there before, and the host as a JSON record.
 * hook() installs one callback per level; a callback finds its console through the context's
 * engine and enters call(), where three independent switches pick the routes. Uncaught exceptions
 * come in through sendUncaughtRecord() and use the host route only, meeting console calls again in
 * sendRecord(). The console object and the saved methods stay protected from hook() until the
 * destructor, so the context must still be alive when the destructor runs.
 */
#include "engine/script/ScriptConsole.h"

#include "engine/base/Log.h"
#include "engine/base/PlatformUtils.h"
#include "engine/base/StringBuffer.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptEngineHost.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptValue.h"
#include "engine/script/ScriptValueConvert.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ostrel {

namespace {

// Indexed by Level, like kEngineLogTypes and kCallbacks, so a new level needs an entry at the same
// position in all three. The names also become the "type" of host records.
constexpr const char* kMethodNames[ScriptConsole::kLevelCount] = { "debug", "info", "log", "warn", "error" };

// The script console line type of each level: "log" writes at JS:INFO like
// "info".
constexpr int kEngineLogTypes[ScriptConsole::kLevelCount] = { 0, 1, 1, 2, 3 };

// The callback signature has no room for a level, so each level gets its own instantiation with
// the number built in.
template <int Level>
JSValueRef consoleMethod(JSContextRef context, JSObjectRef, JSObjectRef thisObject, size_t argumentCount,
    const JSValueRef arguments[], JSValueRef*)
{
    if (ScriptEngine* engine = ScriptEngine::fromContext(context)) {
        // The hooked functions stay on the script's console object after shutdown() resets the
        // native console, so null is expected here and the call is dropped.
        if (ScriptConsole* console = engine->console())
            console->call(Level, context, thisObject, argumentCount, arguments);
    }
    return nullptr;
}

constexpr JSObjectCallAsFunctionCallback kCallbacks[ScriptConsole::kLevelCount] = {
    consoleMethod<ScriptConsole::kDebug>,
    consoleMethod<ScriptConsole::kInfo>,
    consoleMethod<ScriptConsole::kLog>,
    consoleMethod<ScriptConsole::kWarn>,
    consoleMethod<ScriptConsole::kError>,
};

JSObjectRef asFunction(JSContextRef context, JSValueRef value)
{
    if (!value || !JSValueIsObject(context, value))
        return nullptr;
    JSObjectRef object = JSValueToObject(context, value, nullptr);
    return object && JSObjectIsFunction(context, object) ? object : nullptr;
}

JSValueRef stackValue(JSContextRef context, const StringBuffer& stack)
{
    return scriptString(context, stack.data(), stack.length());
}

} // namespace

ScriptConsole::ScriptConsole(ScriptEngine& engine)
    : m_engine(engine)
{
}

ScriptConsole::~ScriptConsole()
{
    // Without a context hook() protected nothing, so there is nothing to give back.
    if (!m_context)
        return;
    for (JSObjectRef& method : m_savedMethods) {
        if (method)
            JSValueUnprotect(m_context, method);
        method = nullptr;
    }
    if (m_consoleObject)
        JSValueUnprotect(m_context, m_consoleObject);
    m_consoleObject = nullptr;
    m_context = nullptr;
}

const char* ScriptConsole::methodName(int level)
{
    return level >= 0 && level < kLevelCount ? kMethodNames[level] : nullptr;
}

void ScriptConsole::hook(JSGlobalContextRef context)
{
    if (m_context || !context)
        return;
    // Set before the console object is looked up, so a context without one still counts as hooked
    // and a later call stops at the check above.
    m_context = context;
    JSValueRef console = getScriptProperty(context, JSContextGetGlobalObject(context), "console");
    if (!console || !JSValueIsObject(context, console))
        return;
    m_consoleObject = JSValueToObject(context, console, nullptr);
    if (!m_consoleObject)
        return;
    JSValueProtect(context, m_consoleObject);
    for (int level = 0; level < kLevelCount; ++level) {
        // A skipped level keeps its null slot, which callSavedMethod() checks for.
        JSObjectRef saved = asFunction(context, getScriptProperty(context, m_consoleObject, kMethodNames[level]));
        if (!saved)
            continue;
        // Overwriting the property below may drop the last script reference to the old function;
        // the protect keeps the collector from freeing it.
        JSValueProtect(context, saved);
        m_savedMethods[level] = saved;
        ScriptString name(kMethodNames[level]);
        JSObjectRef replacement = JSObjectMakeFunctionWithCallback(context, name.get(), kCallbacks[level]);
        setScriptProperty(context, m_consoleObject, name.get(), replacement);
    }
}

void ScriptConsole::call(int level, JSContextRef context, JSObjectRef thisObject, size_t argumentCount,
    const JSValueRef arguments[])
{
    if (argumentCount == 0 || level < 0 || level >= kLevelCount)
        return;
    // Captured before the routes below can run other script code; it is filled for error calls
    // only.
    StringBuffer stack;
    if (level == kError)
        captureStack(context, stack, 1);
    if (m_logToEngine)
        writeToEngineLog(level, context, argumentCount, arguments);
    if (m_forwardToSavedMethods)
        callSavedMethod(level, context, thisObject, argumentCount, arguments);
    if (!m_sendToHost)
        return;
    JSObjectRef record = ScriptBinding::makePlainObject(context);
    setScriptProperty(context, record, "type", scriptString(context, kMethodNames[level], std::char_traits<char>::length(kMethodNames[level])));
    // Without a usable encoding the record still goes out, just without "args".
    JSValueRef encoded = encodeArguments(context, argumentCount, arguments);
    if (encoded && JSValueIsObject(context, encoded))
        setScriptProperty(context, record, "args", encoded);
    if (level == kError)
        setScriptProperty(context, record, "stack", stackValue(context, stack));
    sendRecord(context, record);
}

void ScriptConsole::sendUncaughtRecord(JSContextRef context, const char* prefix, JSValueRef exception)
{
    if (!m_sendToHost || !context)
        return;
    StringBuffer stack;
    captureStack(context, stack, 1);
    // With prefix "Uncaught" and the thrown string "boom" the message is "Uncaught boom"; a null
    // prefix leaves the leading blank.
    std::string message = prefix ? prefix : "";
    message += ' ';
    message += scriptValueToUtf8(context, exception);
    JSValueRef messageValue = scriptString(context, message);
    // A one-element array gives the record the "args" list of a console call without running the
    // script's encodeArgs.
    JSObjectRef args = JSObjectMakeArray(context, 1, &messageValue, nullptr);
    JSObjectRef record = ScriptBinding::makePlainObject(context);
    setScriptProperty(context, record, "type", scriptString(context, "error", 5));
    if (args)
        setScriptProperty(context, record, "args", args);
    setScriptProperty(context, record, "stack", stackValue(context, stack));
    sendRecord(context, record);
}

void ScriptConsole::writeToEngineLog(int level, JSContextRef context, size_t argumentCount, const JSValueRef arguments[])
{
    // For example, console.warn("a", 1) writes "a 1" with type 2.
    std::string line;
    for (size_t i = 0; i < argumentCount; ++i) {
        if (i > 0)
            line += ' ';
        line += scriptValueToUtf8(context, arguments[i]);
    }
    logJSMessage(kEngineLogTypes[level], line.c_str());
}

void ScriptConsole::callSavedMethod(int level, JSContextRef context, JSObjectRef thisObject, size_t argumentCount,
    const JSValueRef arguments[])
{
    JSObjectRef saved = m_savedMethods[level];
    if (!saved)
        return;
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(context, saved, thisObject, argumentCount, arguments, &exception);
    if (exception) {
        // The saved method only echoes the call; its failure is printed for
        // whoever watches standard output and goes no further.
        std::fputs(formatException(context, exception).c_str(), stdout);
        std::fflush(stdout);
    }
}

JSValueRef ScriptConsole::encodeArguments(JSContextRef, size_t argumentCount, const JSValueRef arguments[])
{
    ScriptObject* core = m_engine.host().coreObject();
    if (!core)
        return nullptr;
    std::vector<ScriptValue> values;
    values.reserve(argumentCount);
    for (size_t i = 0; i < argumentCount; ++i)
        values.push_back(ScriptValue::fromRaw(arguments[i]));
    // The arguments are passed separately, not as one array. A result that is not a raw value
    // counts as no encoding.
    ScriptValue result = core->callMethod(ScriptValueType::Raw, "encodeArgs", values.size(), values.data());
    return result.tag() == ScriptValueType::Raw ? result.raw() : nullptr;
}

void ScriptConsole::sendRecord(JSContextRef context, JSObjectRef record)
{
    JSValueRef exception = nullptr;
    // Null when the record has no JSON form, for instance because of a cycle in "args"; the text
    // logged below stays empty if no exception came with it.
    JSStringRef json = JSValueCreateJSONString(context, record, 0, &exception);
    if (!json) {
        StringBuffer text;
        if (exception)
            formatException(context, exception, text);
        logMessage(kLogError, "JS Error: %s", text.c_str());
        return;
    }
    // adopt() takes over the string that JSValueCreateJSONString created, so it needs no release
    // here.
    forwardConsoleLine(ScriptString::adopt(json).toUtf8());
}

} // namespace ostrel
