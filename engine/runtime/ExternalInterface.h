#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace ostrel {

class ExternalInterfaceRuntime;

// The message channel between the game's scripts and the host app.
//
// The host registers named handlers; a script calls one by name with a text
// value (the handler runs later on the main queue); the host calls a script
// function by name with a text value (delivered later on the main thread through
// the script method "invokeCallback"); the runtime reports its own events
// ("@onState", "@onError", "@onJSError", "@enableConsole",
// "@ostrelGameStarted") through the same registry. All values are texts; the
// channel never looks inside them.
//
// Every registration ("add"), script-to-host call of a registered name
// ("callnative"), host-to-script call ("calljs") and reset ("reset") is posted
// synchronously on the default notification centre as kNotificationName with
// the user information {"op", "name", "value"}.
//
// The registry is process-wide, ordered by byte-wise name comparison, and
// lives across runtimes; only reset() empties it.
//
// Thread: main thread only; nothing locks. Handlers and observers are host
// code and must not throw; the channel catches nothing they do.
class ExternalInterface {
public:
    // A host handler; receives the value text of each call of its name.
    using Handler = std::function<void(const std::string& value)>;

    static constexpr const char* kNotificationName = "OstrelExCall2017N2";
    // The script method that receives host-to-script calls.
    static constexpr const char* kScriptCallbackMethod = "invokeCallback";
    // The script function name of the runtime's global events.
    static constexpr const char* kGlobalEventName = "RTGlobalEvent";

    ExternalInterface() = delete;

    // Makes `runtime` the runtime of the process, whose scripts host-to-script
    // calls reach and whose debug mode decides call logging; null when no
    // runtime runs. The runtime context sets itself when it starts and clears
    // the pointer when it stops, and must shut its task pool down (which
    // drops calls still queued for it) before it is destroyed. No ownership.
    static void setRuntime(ExternalInterfaceRuntime* runtime);
    [[nodiscard]] static ExternalInterfaceRuntime* runtime();

    // Host side.

    // Registers the handler under `name`, replacing an earlier one (with a
    // warning). A name containing "|" is refused with a warning; nothing is
    // then posted or stored. The registry keeps a copy of the handler; a call
    // already queued for a replaced handler still runs it.
    static void registerInterface(const std::string& name, Handler handler);

    // Posts "calljs" and queues a call of the script function `name` with
    // `value` as a completion of the task pool: it reaches the script when
    // completions next run (between frames or in the next frame), after the
    // script code that is running now. Calls made in one frame arrive in order. With no runtime
    // the call is logged and dropped; calls still queued when the runtime
    // stops are dropped with its task pool.
    static void callScript(const std::string& name, const std::string& value);

    // Posts "reset" and empties the registry. The player calls it when it is
    // destroyed.
    static void reset();

    // Script side.

    // Handles the script's call text {"functionName": text, "value": text}:
    // dispatches the value to the handler of that name. A text that is not a
    // JSON object with those two text members, or an empty name, is logged at
    // ERROR and reaches no handler. Returns at once; the handler always runs
    // later.
    static void callNative(std::string_view callText);

    // Runtime side.

    // Posts "callnative" and queues the handler of `name` with a copy of
    // `value` on the main queue, so it runs after the current main-thread work
    // and after observers of the notification. A name without a handler is
    // logged as "%s is not found." and nothing is posted.
    static void dispatch(const std::string& name, const std::string& value);

    // Dispatches "@onState" with {"state":<state>}; `state` is "starting" or
    // "running".
    static void reportState(std::string_view state);

    // Dispatches "@onError" with {"error":"load","url":<url>,"code":"<code>"}
    // made from the load-error text {"url", "code"} of the resource loader:
    // "url" is copied as it was given, the integer "code" is written as
    // decimal text. A missing "url" reads as null and a missing or
    // non-integer "code" as 0, so the host still hears of the failure.
    static void reportLoadError(std::string_view errorJson);

    // Dispatches "@onJSError" with the formatted exception text.
    static void reportJSError(const std::string& text);

    // Calls the script function `name` with `value` now, through the script
    // method "invokeCallback" of `runtime` with the text
    // {"functionName":<name>,"value":<value>}. Without a runtime, or while the
    // runtime holds no core object, logs "ExternalInterface is unregistered".
    static void callScriptNow(const std::string& name, const std::string& value, ExternalInterfaceRuntime* runtime);

    // The number of registered names, for tests and diagnostics.
    [[nodiscard]] static size_t interfaceCount();
    [[nodiscard]] static bool hasInterface(const std::string& name);
};

// Sends the script the runtime's global event `command` at once, through the
// process's runtime: the text {"cmd": "<command>","data":<data>} goes to the
// script function "RTGlobalEvent". `data` is JSON text inserted unchanged; an
// empty `data` leaves the "data" member out. Main thread.
void sendGlobalEvent(std::string_view command, std::string_view data = {});

} // namespace ostrel
