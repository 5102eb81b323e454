#pragma once

#include <JavaScriptCore/JavaScript.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/script/ScriptValue.h"

namespace ostrel {

class ScriptConsole;
class ScriptEngineHost;

// The runtime's one script context: a global context in a context group of
// its own, whose global object carries `ostrel_native` and every bound class,
// the script console routed into the engine log, and the one place where
// script exceptions and unhandled promise rejections are reported.
//
// The global object's private data is the engine, so any native callback
// finds its engine (and through it the runtime) from its context.
//
// Lifecycle: created by the runtime with no context; init() makes and fills
// the context; scripts run; shutdown() unbinds every native object, releases
// every holder and the context; then the runtime deletes the engine. A reload
// makes a new runtime with a new engine.
//
// Thread: main (script) thread only; nothing locks.
class ScriptEngine {
public:
    // The host is the owning runtime; it must outlive the engine.
    explicit ScriptEngine(ScriptEngineHost& host);
    // Does nothing more than free what shutdown() left; the runtime calls
    // shutdown() first.
    virtual ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // Makes the context and installs the console hook, `ostrel_native` with
    // its properties and the bound classes. Once per engine; a second call
    // does nothing.
    virtual void init();
    // Unbinds every bound native object, releases the values of all holders,
    // empties the new-wrapper list, frees the console and releases the
    // context. Nothing when there is no context.
    virtual void shutdown();

    // Calls the script hook "onTouch" with the type and three arrays of
    // `count` numbers: the touch ids and the view positions.
    virtual void dispatchTouch(int type, int count, const int64_t* ids, const float* xs, const float* ys);

    // Evaluates UTF-8 source with `path` as the source URL and first line 0.
    // Returns the result as a raw value (valid during the current call only),
    // or undefined after an error, which is reported.
    [[nodiscard]] virtual ScriptValue evaluate(std::string_view source, const std::string& path);
    // The same without a result, from the given first line. A failure is
    // logged as "load <path> error", sent to the FPS board and reported;
    // the caller goes on with the next script.
    virtual void runScript(std::string_view source, const std::string& path, int firstLine);

    // Reports a promise rejection that no handler took (only the reason is
    // used): the host's console record, the FPS board and the engine log.
    // Neither the host's "@onJSError" nor the script's "onError" hear of it.
    virtual void reportUnhandledRejection(JSValueRef promise, JSValueRef reason);
    // Hands a promise that the script engine found rejected without a
    // handler to the script hook "trackRejection", which keeps it for the
    // frame's report. False when there is no such hook.
    bool trackRejection(JSValueRef promise, JSValueRef reason);

    // Switches sending console calls to the host and tells the host
    // ("@enableConsole"). Nothing before init().
    virtual void setConsoleToHost(bool on);
    // Runs the script engine's garbage collector. Nothing without a context.
    virtual void collectGarbage();
    // Logs "JS: PrintStack: %s" at ERROR with the current script stack.
    virtual void printStack();
    // When on, calls the script hook "tickPendingReject" without arguments.
    // The runtime calls it once per frame.
    virtual void tickPendingRejections(bool on);

    // Finds the file of a URL through the host's resource cache and runs it
    // with the URL as source name. A missing file logs "%s does not exist."
    // and an empty one "%s is empty." (with the local path) at ERROR.
    void runScriptFile(const std::string& url);

    // Reports a thrown script value: the host's console record, the script
    // hook "onError", the FPS board, the engine log ("JS Error: %s") and the
    // host's "@onJSError". Every native call into script code and every
    // evaluation hands its exceptions here, and the built-in scripts hand
    // over, through `ostrel_native.reportError`, what they caught from a
    // game's listener so that their dispatch can go on. The engine is found through the
    // context; a report that starts while another is running is dropped, so
    // an exception thrown by "onError" is not reported again. A context of no
    // engine only logs the formatted exception.
    static void reportException(JSContextRef context, JSValueRef exception);

    // The engine whose global object belongs to the context, or null.
    [[nodiscard]] static ScriptEngine* fromContext(JSContextRef context);

    [[nodiscard]] JSGlobalContextRef globalContext() const { return m_globalContext; }
    [[nodiscard]] ScriptConsole* console() const { return m_console.get(); }
    [[nodiscard]] ScriptEngineHost& host() const { return m_host; }

private:
    void createContext();
    void setUpConsole();
    JSObjectRef installCoreObject();
    void installRuntimeObjects(JSObjectRef core);
    // The script's result, or null after a reported failure.
    JSValueRef evaluateScript(std::string_view source, const std::string& path, int firstLine);
    void reportLoadError(const std::string& path, JSValueRef exception);
    void report(JSContextRef context, JSValueRef exception);
    void setProperty(JSObjectRef object, const char* name, JSValueRef value);

    ScriptEngineHost& m_host;
    JSGlobalContextRef m_globalContext = nullptr;
    std::unique_ptr<ScriptConsole> m_console;
    bool m_reporting = false;
};

} // namespace ostrel
