#pragma once

#include "engine/script/ScriptBinding.h"

#include <JavaScriptCore/JavaScript.h>

#include <optional>
#include <span>
#include <string>

namespace ostrel {

class ScriptObject;

// Where a script file is on disk and the charset its download declared (empty
// when none did).
struct ScriptFileLocation {
    std::string path;
    std::string charset;
};

// What the script engine needs from the runtime that owns it. The runtime
// context implements it; tests implement it with a recording fake. Every call
// comes from the main (script) thread, and the host outlives its engine.
class ScriptEngineHost {
public:
    virtual ~ScriptEngineHost() = default;

    // 0 browser mode, 1 mini-game mode, 2 mini-game scripts on a local entry
    // page. Read at initialisation: mode 1 has no DOM parser.
    [[nodiscard]] virtual int runtimeMode() const = 0;

    // True in debug mode, where the runtime logs external calls; the engine
    // then marks its script object as internal.
    [[nodiscard]] virtual bool logsExternalCalls() const = 0;

    // Receives whether native rendering is on, decided once at initialisation.
    virtual void setNativeRender(bool on) = 0;

    // The native representative of the script's `ostrel_native` object (the
    // core object). The host keeps it with one protect (a ScriptRef) from
    // initialisation until the runtime stops; the engine calls the script's
    // hooks ("onError", "tickPendingReject", "onTouch", "encodeArgs") through
    // it. setCoreObject does not take over the caller's reference.
    virtual void setCoreObject(ScriptObject* object) = 0;
    [[nodiscard]] virtual ScriptObject* coreObject() const = 0;

    // The runtime's text input and DOM parser, which the engine hands to the
    // script as `ostrel_native.textInput` and `ostrel_native.DomParser`. Null
    // while the runtime has none; no reference is passed.
    [[nodiscard]] virtual ScriptObject* textInputObject() const = 0;
    [[nodiscard]] virtual ScriptObject* domParserObject() const = 0;

    // The native functions of `ostrel_native`. The table outlives the engine.
    [[nodiscard]] virtual std::span<const ScriptFunctionEntry> coreFunctions() const = 0;

    // Registers the runtime's bound classes and namespace objects on `core`
    // (the `ostrel_native` object), in their fixed order. Called once, at
    // initialisation.
    virtual void registerScriptClasses(JSContextRef context, JSObjectRef core) = 0;

    // Where the script file of `url` is: the runtime looks it up in its
    // resource cache; without one (a runtime with no network) the URL names
    // the file itself. Nullopt when the cache has no entry for the URL.
    [[nodiscard]] virtual std::optional<ScriptFileLocation> locateScriptFile(const std::string& url) = 0;

    // Adds a line to the FPS board's log (type 0 white, 1 yellow, 2 red).
    virtual void sendFpsLogToBoard(const std::string& text, int type) = 0;

    // Hands a formatted script error to the host app (interface "@onJSError").
    virtual void reportJSError(const std::string& text) = 0;

    // Tells the host app whether console lines are sent to it (interface
    // "@enableConsole" with "true" or "false").
    virtual void reportConsoleToHost(bool enabled) = 0;
};

} // namespace ostrel
