#include "engine/script/ScriptEngine.h"

#include "engine/base/ByteBuffer.h"
#include "engine/base/DeviceFacts.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StringBuffer.h"
#include "engine/files/FileUtils.h"
#include "engine/script/ScriptArguments.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptConsole.h"
#include "engine/script/ScriptEngineHost.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptHolder.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptPropertyName.h"
#include "engine/script/ScriptRefs.h"
#include "engine/script/ScriptValueConvert.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

// JavaScriptCore exports the hook that hears of promises still rejected
// without a handler once the reaction queue ran, but its public headers do
// not declare it.
extern "C" JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(
    JSGlobalContextRef context, JSObjectRef function, JSValueRef* exception);

namespace ostrel {

namespace {

// FPS board line colour of every error report.
constexpr int kBoardTypeError = 2;

// The live engines. A context's global object carries its engine as private
// data; fromContext only trusts that pointer when it names a live engine of
// that very context, so a foreign context is never mistaken for ours. Script
// thread only.
std::vector<ScriptEngine*> s_engines;

// `ostrel_native.reportError` (value): reports a value that the built-in
// scripts caught from a game's function (an event listener, an "on" handler,
// an animation frame) as an uncaught exception, so the scripts can go on with
// the other listeners and their caller while the host and the window still
// hear of it. A call made while a report is running (from the window's
// "error" listeners) is dropped like any nested report.
JSValueRef reportErrorFunction(JSContextRef context, JSObjectRef, JSObjectRef, size_t argumentCount,
    const JSValueRef arguments[], JSValueRef*)
{
    JSValueRef undefined = JSValueMakeUndefined(context);
    ScriptEngine::reportException(context, argumentCount > 0 ? arguments[0] : undefined);
    return undefined;
}

// Keeps the engine's collector from marking while scripts run. Under load,
// concurrent marking was seen to let the sweep free a wrapper that was
// protected and held by the running script, so the next wrapper made got
// the same address and two elements read as one. With marking done while
// scripts wait, that never happened. The engine reads its options from the
// environment once, when it is first used; a value the user set is kept.
void useCollectorThatStopsScripts()
{
    setenv("JSC_useConcurrentGC", "false", 0);
}

// Called by the script engine with (promise, reason) for each promise that
// was rejected and had no handler once the reactions of a script call ran.
// The built-in scripts keep it until the frame's rejection report through
// their hook "trackRejection"; without them it is reported at once.
JSValueRef unhandledRejectionFunction(JSContextRef context, JSObjectRef, JSObjectRef, size_t argumentCount,
    const JSValueRef arguments[], JSValueRef*)
{
    JSValueRef undefined = JSValueMakeUndefined(context);
    ScriptEngine* engine = ScriptEngine::fromContext(context);
    if (!engine)
        return undefined;
    JSValueRef promise = argumentCount > 0 ? arguments[0] : undefined;
    JSValueRef reason = argumentCount > 1 ? arguments[1] : undefined;
    if (!engine->trackRejection(promise, reason))
        engine->reportUnhandledRejection(promise, reason);
    return undefined;
}

} // namespace

ScriptEngine::ScriptEngine(ScriptEngineHost& host)
    : m_host(host)
{
    s_engines.push_back(this);
}

ScriptEngine::~ScriptEngine()
{
    // The runtime shuts the engine down before deleting it; an engine dropped
    // without that still lets go of its context.
    shutdown();
    s_engines.erase(std::remove(s_engines.begin(), s_engines.end(), this), s_engines.end());
}

ScriptEngine* ScriptEngine::fromContext(JSContextRef context)
{
    if (!context)
        return nullptr;
    const JSGlobalContextRef global = JSContextGetGlobalContext(context);
    const auto found = std::find_if(
        s_engines.begin(), s_engines.end(), [global](const ScriptEngine* engine) { return engine->m_globalContext == global; });
    return found != s_engines.end() ? *found : nullptr;
}

void ScriptEngine::init()
{
    if (m_globalContext)
        return;
    createContext();
    setUpConsole();

    ScriptPropertyName::createTable();
    setUpScriptValues(m_globalContext);
    ScriptObject::clearNewWrappers();
    ScriptObject::resetWrapperFrame();

    const bool nativeRender = hasTypedArrayInterface() && getOptionBool("nativeRender", false);
    m_host.setNativeRender(nativeRender);
    JSObjectRef global = JSContextGetGlobalObject(m_globalContext);
    setProperty(global, "nativeRender", JSValueMakeBoolean(m_globalContext, nativeRender));

    JSObjectRef core = installCoreObject();
    m_host.registerScriptClasses(m_globalContext, core);
    installRuntimeObjects(core);

    ScriptString name("unhandledRejection");
    JSGlobalContextSetUnhandledRejectionCallback(m_globalContext,
        JSObjectMakeFunctionWithCallback(m_globalContext, name.get(), unhandledRejectionFunction), nullptr);
}

bool ScriptEngine::trackRejection(JSValueRef promise, JSValueRef reason)
{
    ScriptObject* core = m_host.coreObject();
    if (!m_globalContext || !core)
        return false;
    JSContextRef context = m_globalContext;
    JSObjectRef coreScript = core->scriptObject();
    ScriptString name("trackRejection");
    JSValueRef hook = JSObjectGetProperty(context, coreScript, name.get(), nullptr);
    if (!hook || !JSValueIsObject(context, hook) || !JSObjectIsFunction(context, JSValueToObject(context, hook, nullptr)))
        return false;
    const JSValueRef arguments[] = { promise, reason };
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(context, JSValueToObject(context, hook, nullptr), coreScript, 2, arguments, &exception);
    if (exception)
        report(context, exception);
    return true;
}

void ScriptEngine::createContext()
{
    useCollectorThatStopsScripts();
    // OPTIMIZATION: the global object is a plain one, without a class of
    // ours. A global object with a class looks every property up through the
    // class on each access and lets the script engine cache none of them, so
    // each use of a built-in (`Math`, `Date`, typed arrays) or of an object
    // the runtime put on the global cost tens of times a cached read. The
    // engine finds itself by its context instead (fromContext).
    JSContextGroupRef group = JSContextGroupCreate();
    m_globalContext = JSGlobalContextCreateInGroup(group, nullptr);
    JSContextGroupRelease(group);
}

void ScriptEngine::setUpConsole()
{
    m_console = std::make_unique<ScriptConsole>(*this);
    m_console->setSendToHost(getOptionBool("jsConsole", false));
    m_console->setForwardToSavedMethods(isDevelopmentSigned());
    m_console->hook(m_globalContext);
    if (getOptionBool("jsConsole.noLogcat", false))
        m_console->setLogToEngine(false);
}

// Makes `ostrel_native` on the global object, sets its engine facts and hands
// its native representative (the core object) to the host.
JSObjectRef ScriptEngine::installCoreObject()
{
    JSContextRef context = m_globalContext;
    JSObjectRef global = JSContextGetGlobalObject(context);
    JSObjectRef core = ScriptBinding::registerNamespace(context, global, "ostrel_native", m_host.coreFunctions());
    setProperty(core, "global", global);
    setProperty(core, "nativeConsole", JSValueMakeBoolean(context, true));
    setProperty(core, "jsengine", scriptString(context, "jsc", 3));
    // A development-signed app offers the script inspector; the console's
    // forwarding was decided from the same signing.
    setProperty(core, "jsinspector", JSValueMakeBoolean(context, m_console->forwardToSavedMethods()));
    if (m_host.logsExternalCalls())
        setProperty(core, "internal", JSValueMakeBoolean(context, true));
    ScriptString reportErrorName("reportError");
    setProperty(core, "reportError", JSObjectMakeFunctionWithCallback(context, reportErrorName.get(), reportErrorFunction));

    ObjectRef<ScriptObject> coreObject = ObjectRef<ScriptObject>::adopt(ScriptObject::fromScript(context, core));
    m_host.setCoreObject(coreObject.get());

    const bool nativeGLBatch = hasTypedArrayInterface() && getOptionBool("nativeGLBatch", false);
    setProperty(core, "nativeGLBatch", JSValueMakeBoolean(context, nativeGLBatch));
    setProperty(core, "mode", ScriptImmediate::makeNumber(context, m_host.runtimeMode()));
    return core;
}

// The script objects of the runtime's own text input and DOM parser.
void ScriptEngine::installRuntimeObjects(JSObjectRef core)
{
    if (JSValueRef textInput = ScriptObject::toScript(m_globalContext, m_host.textInputObject()))
        setProperty(core, "textInput", textInput);
    if (m_host.runtimeMode() == 1)
        return;
    if (JSValueRef parser = ScriptObject::toScript(m_globalContext, m_host.domParserObject()))
        setProperty(core, "DomParser", parser);
}

void ScriptEngine::setProperty(JSObjectRef object, const char* name, JSValueRef value)
{
    setScriptProperty(m_globalContext, object, name, value);
}

void ScriptEngine::shutdown()
{
    if (!m_globalContext)
        return;
    ScriptObject::unbindAll();
    ScriptHolder::releaseAll();
    ScriptObject::clearNewWrappers();
    m_console.reset();
    // Nothing finalised while the context goes finds the engine by it.
    JSGlobalContextRelease(std::exchange(m_globalContext, nullptr));
}

void ScriptEngine::dispatchTouch(int type, int count, const int64_t* ids, const float* xs, const float* ys)
{
    ScriptObject* core = m_host.coreObject();
    if (!m_globalContext || !core)
        return;
    JSContextRef context = m_globalContext;
    const size_t n = (count > 0 && ids && xs && ys) ? static_cast<size_t>(count) : 0;
    std::vector<JSValueRef> idValues(n), xValues(n), yValues(n);
    for (size_t i = 0; i < n; ++i) {
        idValues[i] = ScriptImmediate::makeNumber(context, static_cast<double>(ids[i]));
        xValues[i] = ScriptImmediate::makeNumber(context, xs[i]);
        yValues[i] = ScriptImmediate::makeNumber(context, ys[i]);
    }
    ScriptValue arguments[4];
    arguments[0] = ScriptValue::fromNumber(type);
    arguments[1] = ScriptValue::fromRaw(JSObjectMakeArray(context, n, idValues.data(), nullptr));
    arguments[2] = ScriptValue::fromRaw(JSObjectMakeArray(context, n, xValues.data(), nullptr));
    arguments[3] = ScriptValue::fromRaw(JSObjectMakeArray(context, n, yValues.data(), nullptr));
    // Listener by listener, so that the promise reactions each one queues
    // run before the next one is called.
    core->callMethodInSteps(ScriptValueType::Undefined, "onTouchSteps", "onTouch", 4, arguments);
}

ScriptValue ScriptEngine::evaluate(std::string_view source, const std::string& path)
{
    JSValueRef result = evaluateScript(source, path, 0);
    return result ? ScriptValue::fromRaw(result) : ScriptValue::undefined();
}

void ScriptEngine::runScript(std::string_view source, const std::string& path, int firstLine)
{
    evaluateScript(source, path, firstLine);
}

JSValueRef ScriptEngine::evaluateScript(std::string_view source, const std::string& path, int firstLine)
{
    if (!m_globalContext)
        return nullptr;
    ScriptString text(source.data(), source.size());
    ScriptString url(path.c_str());
    JSValueRef exception = nullptr;
    JSValueRef result = JSEvaluateScript(m_globalContext, text.get(), nullptr, url.get(), firstLine, &exception);
    if (exception) {
        reportLoadError(path, exception);
        return nullptr;
    }
    return result;
}

void ScriptEngine::reportLoadError(const std::string& path, JSValueRef exception)
{
    StringBuffer text;
    text.format("load %s error", path.c_str());
    logMessage(kLogError, "%s", text.c_str());
    m_host.sendFpsLogToBoard(std::string(text.data(), text.length()), kBoardTypeError);
    report(m_globalContext, exception);
}

void ScriptEngine::runScriptFile(const std::string& url)
{
    std::optional<ScriptFileLocation> location = m_host.locateScriptFile(url);
    if (!location) {
        logMessage(kLogError, "%s does not exist.", url.c_str());
        return;
    }
    const std::string& path = location->path;
    const std::string& charset = location->charset;
    FileUtils& files = FileUtils::shared();
    if (!files.isFileExist(path)) {
        logMessage(kLogError, "%s does not exist.", path.c_str());
        return;
    }
    ByteBuffer text = files.readFile(path, FileReadMode::Text, charset);
    if (text.isEmpty()) {
        logMessage(kLogError, "%s is empty.", path.c_str());
        return;
    }
    runScript(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), url, 0);
}

void ScriptEngine::reportException(JSContextRef context, JSValueRef exception)
{
    if (ScriptEngine* engine = fromContext(context)) {
        engine->report(context, exception);
        return;
    }
    // A context that no engine owns has nobody to tell but the log.
    StringBuffer text;
    formatException(context, exception, text);
    logMessage(kLogError, "JS Error: %s", text.c_str());
}

void ScriptEngine::report(JSContextRef context, JSValueRef exception)
{
    if (m_reporting)
        return;
    if (!exception)
        exception = JSValueMakeUndefined(context);
    m_reporting = true;
    if (m_console)
        m_console->sendUncaughtRecord(context, "Uncaught", exception);
    if (ScriptObject* core = m_host.coreObject()) {
        ScriptValue argument = ScriptValue::fromRaw(exception);
        core->callMethodByIndex(ScriptValueType::Undefined, ScriptPropertyName::kOnError, 1, &argument);
    }
    m_host.sendFpsLogToBoard(scriptValueToUtf8(context, exception), kBoardTypeError);
    StringBuffer text;
    formatException(context, exception, text);
    logMessage(kLogError, "JS Error: %s", text.c_str());
    m_host.reportJSError(std::string(text.data(), text.length()));
    m_reporting = false;
}

void ScriptEngine::reportUnhandledRejection(JSValueRef, JSValueRef reason)
{
    JSContextRef context = m_globalContext;
    if (!context)
        return;
    static constexpr const char* kPrefix = "Uncaught (in promise)";
    if (!reason)
        reason = JSValueMakeUndefined(context);
    if (m_console)
        m_console->sendUncaughtRecord(context, kPrefix, reason);
    StringBuffer board;
    board.format("%s: %s", kPrefix, scriptValueToUtf8(context, reason).c_str());
    m_host.sendFpsLogToBoard(std::string(board.data(), board.length()), kBoardTypeError);
    StringBuffer text;
    formatException(context, reason, text);
    logMessage(kLogError, "Uncaught (in promise): %s", text.c_str());
}

void ScriptEngine::setConsoleToHost(bool on)
{
    if (!m_console)
        return;
    m_console->setSendToHost(on);
    m_host.reportConsoleToHost(on);
}

void ScriptEngine::collectGarbage()
{
    if (m_globalContext)
        JSGarbageCollect(m_globalContext);
}

void ScriptEngine::printStack()
{
    if (!m_globalContext)
        return;
    ScriptString source("throw new Error()");
    JSValueRef exception = nullptr;
    JSEvaluateScript(m_globalContext, source.get(), nullptr, nullptr, 0, &exception);
    StringBuffer text;
    if (exception)
        formatException(m_globalContext, exception, text);
    logMessage(kLogError, "JS: PrintStack: %s", text.c_str());
}

void ScriptEngine::tickPendingRejections(bool on)
{
    if (!on)
        return;
    if (ScriptObject* core = m_host.coreObject())
        core->callMethod(ScriptValueType::Undefined, "tickPendingReject", 0, nullptr);
}

} // namespace ostrel
