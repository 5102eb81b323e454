/*
 * Exercises the channel through which host and script call each other by name. A script call
 * arrives as JSON text, is announced at once by a notification, and runs its handler later from
 * the main queue. A host call is announced at once as well, but waits in the task pool until
 * runCompletions passes it to the runtime's callCoreMethod. The tests move both queues themselves
 * with drainMainQueue and runCompletions. The channel is shared static state, so ChannelScope
 * resets it around each test and collects notifications and handler calls in one list to make
 * their order visible.
 */
#include "engine/runtime/ExternalInterface.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/Json.h"
#include "engine/base/Log.h"
#include "engine/runtime/ExternalInterfaceRuntime.h"
#include "engine/runtime/NativeContextTestFixture.h"
#include "engine/runtime/ScriptEngineTestSupport.h"
#include "engine/script/ScriptObject.h"
#include "os/foundation/NotificationCenter.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/SystemLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Puts the channel into a clean state for one test and back afterwards, with
// a task pool for host-to-script calls. Every notification of the channel and
// every handler call lands in `events`, in the order they happened.
class ChannelScope {
public:
    // The observer is added last. Calls left in the main queue and the notification that reset
    // itself posts are over by then and stay out of `events`.
    ChannelScope()
    {
        ExternalInterface::reset();
        ExternalInterface::setRuntime(nullptr);
        tasks.start();
        drainMainQueue();
        m_token = foundation::NotificationCenter::defaultCenter().addObserver(
            ExternalInterface::kNotificationName, [this](const foundation::Notification& notification) {
                const nlohmann::json& info = notification.userInfo;
                events.push_back("notify " + info.dump());
            });
    }

    ~ChannelScope()
    {
        // Goes first because the observer writes through `this`, and the reset below posts one
        // more notification.
        foundation::NotificationCenter::defaultCenter().removeObserver(m_token);
        ExternalInterface::setRuntime(nullptr);
        ExternalInterface::reset();
        // Handlers made by `recorder` hold a pointer to this scope, so calls still queued must run
        // now, while `events` exists.
        drainMainQueue();
    }

    // A handler that records "<tag>(<value>)".
    ExternalInterface::Handler recorder(const std::string& tag)
    {
        return [this, tag](const std::string& value) { events.push_back(tag + "(" + value + ")"); };
    }

    static std::string notice(const std::string& op, const std::string& name, const std::string& value)
    {
        // Builds the text the same way the observer does. nlohmann::json sorts object keys, so
        // both dumps agree whatever the order in which the members were set.
        return "notify " + nlohmann::json { { "op", op }, { "name", name }, { "value", value } }.dump();
    }

    // Leaves the list empty, so a test can drop the notices of its setup and then compare only
    // what follows.
    std::vector<std::string> takeEvents() { return std::exchange(events, {}); }

    // Declared before `tasks` and therefore destroyed after it, so the list is still there while
    // the pool shuts down.
    std::vector<std::string> events;
    // The runtime's task pool; its destructor shuts the pool down.
    AsyncTaskSystem tasks;

private:
    foundation::ObserverToken m_token;
};

// A runtime whose script side records what reaches it.
class FakeRuntime : public ExternalInterfaceRuntime {
public:
    bool logsExternalCalls() const override { return debugMode; }
    // A false result stands for a missing script object. The channel answers it with its
    // 'unregistered' warning, and nothing is recorded.
    bool callCoreMethod(const char* method, const std::string& argument) override
    {
        if (!hasCoreObject)
            return false;
        calls.push_back(std::string(method) + " " + argument);
        return true;
    }

    bool debugMode = false;
    bool hasCoreObject = true;
    std::vector<std::string> calls;
};

class ExternalInterfaceTest : public ::testing::Test {
protected:
    // The log level outlives a single test, so it is saved here and put back in TearDown for tests
    // that change it.
    void SetUp() override { m_savedLevel = logLevel(); }
    void TearDown() override { setLogLevel(m_savedLevel); }

    std::vector<std::string> logLines() const { return engineLogLines(log); }

    foundation::SystemLogCapture log;
    ChannelScope channel;
    FakeRuntime runtime;

private:
    int m_savedLevel = kLogWarning;
};

TEST_F(ExternalInterfaceTest, ScriptCallNotifiesAtOnceAndRunsTheHandlerLaterOnTheMainQueue)
{
    ExternalInterface::registerInterface("login", channel.recorder("login"));
    EXPECT_THAT(channel.takeEvents(), ElementsAre(ChannelScope::notice("add", "login", "")));

    // The value is a text that happens to hold JSON. The channel undoes one level of escaping and
    // passes the inner text on without reading it.
    ExternalInterface::callNative(R"({"functionName":"login","value":"{\"user\":\"a b\"}"})");
    // An empty value is allowed, in contrast to an empty name, and the handler still runs with it.
    ExternalInterface::callNative(R"({"functionName":"login","value":""})");
    // The calling script has not returned yet: only the observers know.
    EXPECT_THAT(channel.events, ElementsAre(ChannelScope::notice("callnative", "login", R"({"user":"a b"})"),
                                    ChannelScope::notice("callnative", "login", "")));

    drainMainQueue();
    // The two wildcards are the notifications checked above; they are still in the list because
    // `events` was not emptied in between.
    EXPECT_THAT(channel.takeEvents(), ElementsAre(::testing::_, ::testing::_, R"(login({"user":"a b"}))", "login()"));
}

TEST_F(ExternalInterfaceTest, UnregisteredNameOnlyLogsNotFound)
{
    ExternalInterface::registerInterface("login", channel.recorder("login"));
    channel.takeEvents();

    ExternalInterface::callNative(R"({"functionName":"logout","value":"x"})");
    drainMainQueue();

    // An unknown name is not even announced to the observers.
    EXPECT_THAT(channel.events, IsEmpty());
    EXPECT_THAT(logLines(), Contains("WARNING:logout is not found."));
}

TEST_F(ExternalInterfaceTest, MalformedCallTextsReachNoHandler)
{
    // Most rows break the form itself: no JSON, no object, a member missing or of the wrong type,
    // or text behind the object. The last one is well formed and fails only on its empty name, so
    // it has a message of its own.
    struct Row {
        const char* text;
        const char* logLine;
    };
    // The rows keep pointers into this string, so it must live as long as they do.
    const std::string malformed = "ERROR:ExternalInterface: call text is not an object with text members functionName and value.";
    const Row rows[] = {
        { "", malformed.c_str() },
        { "not json", malformed.c_str() },
        { R"(["login","x"])", malformed.c_str() },
        { R"({"functionName":"login"})", malformed.c_str() },
        { R"({"value":"x"})", malformed.c_str() },
        { R"({"functionName":7,"value":"x"})", malformed.c_str() },
        { R"({"functionName":"login","value":{"a":1}})", malformed.c_str() },
        { R"({"functionName":"login","value":"x"} trailing)", malformed.c_str() },
        { R"({"functionName":"","value":"x"})", "ERROR:ExternalInterface: length of functionName is 0." },
    };
    ExternalInterface::registerInterface("login", channel.recorder("login"));
    // A handler is offered for the empty name too, so the last row would show up in `events` if
    // its call got through.
    ExternalInterface::registerInterface("", channel.recorder("empty"));
    channel.takeEvents();

    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Cleared for each row, because the check below demands exactly one log line.
        log.clear();
        ExternalInterface::callNative(row.text);
        drainMainQueue();
        EXPECT_THAT(channel.takeEvents(), IsEmpty());
        EXPECT_THAT(logLines(), ElementsAre(row.logLine));
    }
}

TEST_F(ExternalInterfaceTest, NameWithBarIsNeverRegistered)
{
    ExternalInterface::registerInterface("pay|result", channel.recorder("pay"));
    EXPECT_THAT(logLines(), Contains("WARNING:Warning: function name (pay|result) have illegal character"));
    // The name is refused before the 'add' notification is posted, so observers do not learn of
    // it.
    EXPECT_THAT(channel.events, IsEmpty());
    EXPECT_FALSE(ExternalInterface::hasInterface("pay|result"));

    // The same name in a call is treated like any unknown one: a 'not found' warning and no
    // notification.
    ExternalInterface::callNative(R"({"functionName":"pay|result","value":"ok"})");
    drainMainQueue();
    EXPECT_THAT(channel.events, IsEmpty());
    EXPECT_THAT(logLines(), Contains("WARNING:pay|result is not found."));
}

TEST_F(ExternalInterfaceTest, SecondRegistrationWarnsAndReplacesTheHandler)
{
    ExternalInterface::registerInterface("share", channel.recorder("first"));
    ExternalInterface::registerInterface("share", channel.recorder("second"));
    // The replacing registration posts 'add' just like the first one; only the log tells them
    // apart.
    EXPECT_THAT(channel.takeEvents(),
        ElementsAre(ChannelScope::notice("add", "share", ""), ChannelScope::notice("add", "share", "")));
    EXPECT_THAT(logLines(), ElementsAre("WARNING:Warning: share already exists."));
    // The second handler takes the place of the first, so the name still counts once.
    EXPECT_EQ(ExternalInterface::interfaceCount(), 1u);

    ExternalInterface::dispatch("share", "pic");
    drainMainQueue();
    EXPECT_THAT(channel.takeEvents(), ElementsAre(ChannelScope::notice("callnative", "share", "pic"), "second(pic)"));
}

TEST_F(ExternalInterfaceTest, EmptyHandlerOnlyGetsItsNotification)
{
    ExternalInterface::registerInterface("share", ExternalInterface::Handler());
    ExternalInterface::dispatch("share", "pic");
    drainMainQueue();
    // Registration and call are announced as usual, but with an empty handler there is nothing to
    // run, so draining the queue adds no event.
    EXPECT_THAT(channel.events,
        ElementsAre(ChannelScope::notice("add", "share", ""), ChannelScope::notice("callnative", "share", "pic")));
}

TEST_F(ExternalInterfaceTest, QueuedCallRunsTheHandlerItWasMadeForAfterReplacementAndReset)
{
    ExternalInterface::registerInterface("share", channel.recorder("old"));
    // The handler is fixed at the moment of the call: 'one' is queued with the old handler and
    // 'two' with the new one. Replacement and reset change only the table of names.
    ExternalInterface::dispatch("share", "one");
    ExternalInterface::registerInterface("share", channel.recorder("new"));
    ExternalInterface::dispatch("share", "two");
    ExternalInterface::reset();
    // Drops the notifications made so far, which leaves room for the handler calls alone.
    channel.takeEvents();

    drainMainQueue();
    EXPECT_THAT(channel.events, ElementsAre("old(one)", "new(two)"));
    EXPECT_EQ(ExternalInterface::interfaceCount(), 0u);
}

TEST_F(ExternalInterfaceTest, ResetNotifiesAndUnregistersEveryName)
{
    for (const char* name : { "login", "pay", "@onState" })
        ExternalInterface::registerInterface(name, channel.recorder(name));
    channel.takeEvents();

    ExternalInterface::reset();
    // The whole channel is announced with one notice whose name is empty, not with one for each
    // name.
    EXPECT_THAT(channel.takeEvents(), ElementsAre(ChannelScope::notice("reset", "", "")));

    for (const char* name : { "login", "pay", "@onState" })
        ExternalInterface::dispatch(name, "v");
    drainMainQueue();
    EXPECT_THAT(channel.events, IsEmpty());
    EXPECT_THAT(logLines(), ElementsAre("WARNING:login is not found.", "WARNING:pay is not found.", "WARNING:@onState is not found."));
}

TEST_F(ExternalInterfaceTest, HostCallsReachTheScriptInOrderInTheNextFrame)
{
    ExternalInterface::setRuntime(&runtime);
    ExternalInterface::callScript("onLogin", R"({"token":"t"})");
    ExternalInterface::callScript("onPay", "line\n\"quoted\"");
    // Observers hear of a host call when it is made, long before the script receives it.
    EXPECT_THAT(channel.events, ElementsAre(ChannelScope::notice("calljs", "onLogin", R"({"token":"t"})"),
                                    ChannelScope::notice("calljs", "onPay", "line\n\"quoted\"")));

    // The main queue is not the frame's completion phase.
    drainMainQueue();
    EXPECT_THAT(runtime.calls, IsEmpty());

    channel.tasks.runCompletions();
    // The runtime gets a method name and one JSON text. The value goes in as a string even when it
    // holds JSON itself, so its quotes and line breaks arrive escaped.
    EXPECT_THAT(runtime.calls,
        ElementsAre(R"(invokeCallback {"functionName":"onLogin","value":"{\"token\":\"t\"}"})",
            R"(invokeCallback {"functionName":"onPay","value":"line\n\"quoted\""})"));
}

TEST_F(ExternalInterfaceTest, HostCallWithoutARuntimeIsDroppedAndLogged)
{
    // ChannelScope has set the runtime to null, so this call finds none. It is still announced
    // before it is dropped.
    ExternalInterface::callScript("onLogin", "x");
    EXPECT_THAT(channel.events, ElementsAre(ChannelScope::notice("calljs", "onLogin", "x")));
    EXPECT_THAT(logLines(), Contains("WARNING:ExternalInterface: no runtime is running; call of onLogin dropped."));

    // A runtime that starts afterwards does not receive it.
    ExternalInterface::setRuntime(&runtime);
    channel.tasks.runCompletions();
    EXPECT_THAT(runtime.calls, IsEmpty());
}

TEST_F(ExternalInterfaceTest, HostCallsQueuedWhenTheRuntimeStopsAreDropped)
{
    ExternalInterface::setRuntime(&runtime);
    ExternalInterface::callScript("onLogin", "x");
    // Shutting the pool down discards the waiting call. The runtime stays set, so the empty list
    // below is due to the cleared queue and not to a missing receiver.
    AsyncTaskSystem::shutdown();
    // The pool is started again so that a call which had survived the shutdown would now be
    // delivered.
    channel.tasks.start();
    channel.tasks.runCompletions();
    EXPECT_THAT(runtime.calls, IsEmpty());
}

TEST_F(ExternalInterfaceTest, ScriptCallWithoutRuntimeOrCoreObjectIsUnregistered)
{
    FakeRuntime coreless;
    coreless.hasCoreObject = false;
    // The casts give both entries the same type, without which the loop's initializer list could
    // not be deduced.
    for (ExternalInterfaceRuntime* target : { static_cast<ExternalInterfaceRuntime*>(nullptr), static_cast<ExternalInterfaceRuntime*>(&coreless) }) {
        log.clear();
        // callScriptNow takes its receiver as an argument and bypasses the queue, so neither
        // setRuntime nor runCompletions is needed here.
        ExternalInterface::callScriptNow("onLogin", "x", target);
        EXPECT_THAT(logLines(), ElementsAre("WARNING:ExternalInterface is unregistered"));
    }
    EXPECT_THAT(coreless.calls, IsEmpty());
}

TEST_F(ExternalInterfaceTest, DebugModeLogsCallsBothWays)
{
    // The call lines are INFO lines, so the level is opened for them.
    setLogLevel(kLogDebug);
    runtime.debugMode = true;
    ExternalInterface::setRuntime(&runtime);
    ExternalInterface::registerInterface("login", channel.recorder("login"));

    ExternalInterface::callNative(R"({"functionName":"login","value":"v1"})");
    ExternalInterface::callNative(R"({"functionName":"","value":"v2"})");
    ExternalInterface::callScriptNow("onLogin", "v3", &runtime);
    // A call is logged before its name is checked, so the empty name still leaves a line with only
    // its value, followed by the error.
    EXPECT_THAT(logLines(),
        ElementsAre("INFO:External: ToNative -> login(v1)", "INFO:External: ToNative -> (v2)",
            "ERROR:ExternalInterface: length of functionName is 0.", "INFO:External: ToJS -> onLogin(v3)"));

    // Outside debug mode the calls themselves are not logged.
    log.clear();
    runtime.debugMode = false;
    ExternalInterface::callNative(R"({"functionName":"login","value":"v1"})");
    ExternalInterface::callScriptNow("onLogin", "v3", &runtime);
    // The level is still open, so it is the runtime's debugMode that holds the lines back.
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(ExternalInterfaceTest, RuntimeEventsReachTheHostAsTheirInterfaces)
{
    struct Row {
        std::function<void()> report;
        const char* name;
        const char* value;
    };
    // reportLoadError builds a new text: `path` is dropped and a numeric code becomes text, so 404
    // turns into "404". A report that cannot be read still reaches the host, with a null url and
    // code "0".
    const Row rows[] = {
        { [] { ExternalInterface::reportState("starting"); }, "@onState", R"({"state":"starting"})" },
        { [] { ExternalInterface::reportState("running"); }, "@onState", R"({"state":"running"})" },
        { [] { ExternalInterface::reportLoadError(R"({"url":"http://h/g/index.html","path":"/tmp/p","code":404})"); },
            "@onError", R"({"error":"load","url":"http://h/g/index.html","code":"404"})" },
        { [] { ExternalInterface::reportLoadError(R"({"code":-1001,"url":"http://h/a\"b"})"); }, "@onError",
            R"({"error":"load","url":"http://h/a\"b","code":"-1001"})" },
        { [] { ExternalInterface::reportLoadError("not json"); }, "@onError", R"({"error":"load","url":null,"code":"0"})" },
        { [] { ExternalInterface::reportJSError("TypeError: x is undefined\n at main.js:3"); }, "@onJSError",
            "TypeError: x is undefined\n at main.js:3" },
        { [] { ExternalInterface::dispatch("@enableConsole", "true"); }, "@enableConsole", "true" },
        { [] { ExternalInterface::dispatch("@ostrelGameStarted", "1534"); }, "@ostrelGameStarted", "1534" },
    };
    for (const char* name : { "@onState", "@onError", "@onJSError", "@enableConsole", "@ostrelGameStarted" })
        ExternalInterface::registerInterface(name, channel.recorder(name));

    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.value);
        // Removes the 'add' notices on the first pass and the events of the row before on later
        // ones.
        channel.takeEvents();
        row.report();
        drainMainQueue();
        // Runtime events take the same way as script calls: the observers first, then the handler
        // from the main queue, both with the same value.
        EXPECT_THAT(channel.events,
            ElementsAre(ChannelScope::notice("callnative", row.name, row.value), std::string(row.name) + "(" + row.value + ")"));
    }
}

TEST_F(ExternalInterfaceTest, GlobalEventsGoToTheScriptAtOnce)
{
    struct Row {
        const char* command;
        const char* data;
        const char* value;
    };
    // The data text is put into the value unchanged, so `[1, 2]` keeps its space. With empty data
    // the `data` member is left out.
    const Row rows[] = {
        { "AudioInterruptionBegin", "", R"({"cmd": "AudioInterruptionBegin"})" },
        { "AccelerometerChange", R"({"x":0.5,"y":-1,"z":9.8})", R"({"cmd": "AccelerometerChange","data":{"x":0.5,"y":-1,"z":9.8}})" },
        { "GyroscopeChange", "[1, 2]", R"({"cmd": "GyroscopeChange","data":[1, 2]})" },
    };
    ExternalInterface::setRuntime(&runtime);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command);
        runtime.calls.clear();
        sendGlobalEvent(row.command, row.data);
        // The expected text is built with rapidjson, which keeps members in the order they are
        // added and escapes the quotes of the value. StringRef does not copy, but the row's text
        // outlives the document.
        rapidjson::Document expected;
        expected.SetObject();
        expected.AddMember("functionName", "RTGlobalEvent", expected.GetAllocator());
        expected.AddMember("value", rapidjson::StringRef(row.value), expected.GetAllocator());
        // There is no runCompletions before this check: a global event skips the queue.
        EXPECT_THAT(runtime.calls, ElementsAre("invokeCallback " + jsonToString(expected)));
    }
    // Global events also skip the observers, unlike calls made with callScript.
    EXPECT_THAT(channel.events, IsEmpty());

    ExternalInterface::setRuntime(nullptr);
    // The data argument may be left out, and with no runtime the event is only logged.
    sendGlobalEvent("AudioInterruptionEnd");
    EXPECT_THAT(logLines(), ElementsAre("WARNING:ExternalInterface is unregistered"));
}

// The channel with a real script context: the script reaches the host through
// a native function, and the host answers through the script's
// `ostrel_native.invokeCallback`.
class ExternalInterfaceScriptTest : public ScriptEngineTest, public ExternalInterfaceRuntime {
protected:
    bool logsExternalCalls() const override { return false; }
    bool callCoreMethod(const char* method, const std::string& argument) override
    {
        // The script object exists only after the engine is initialised; until then the false
        // result makes the channel report 'unregistered'.
        ScriptObject* core = host.coreObject();
        if (!core)
            return false;
        core->callMethodWithString(method, argument.c_str());
        return true;
    }

    static JSValueRef sendInfoToPlugin(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef*)
    {
        // A call without arguments is ignored, so arguments[0] is read only when it exists.
        if (count > 0)
            ExternalInterface::callNative(scriptValueToUtf8(context, arguments[0]));
        return JSValueMakeUndefined(context);
    }

    // Must run after engine.init, because it adds members to the script's `ostrel_native` object.
    void installBridge()
    {
        JSGlobalContextRef context = engine.globalContext();
        // The native function is first put on the global object, from where the script text below
        // can assign it to `ostrel_native`.
        setScriptProperty(context, JSContextGetGlobalObject(context), "testSendInfoToPlugin",
            JSObjectMakeFunctionWithCallback(context, nullptr, &sendInfoToPlugin));
        eval("ostrel_native.sendInfoToPlugin = testSendInfoToPlugin;"
             "var received = [];"
             "ostrel_native.invokeCallback = function (text) {"
             "  var call = JSON.parse(text); received.push(call.functionName + ':' + call.value); };");
    }

    // As a member of the derived class it is destroyed before the engine in the base class, and
    // its destructor takes this runtime out of the channel.
    ChannelScope channel;
};

TEST_F(ExternalInterfaceScriptTest, ScriptAndHostCallEachOtherByName)
{
    engine.init();
    installBridge();
    ExternalInterface::setRuntime(this);
    bool handlerRanInsideScript = false;
    bool scriptReturned = false;
    // The handler captures local variables by reference, which is sound here because the main
    // queue is drained before the test returns.
    ExternalInterface::registerInterface("echo", [&](const std::string& value) {
        // Stays false if the handler runs after the script call has returned, since scriptReturned
        // is set only then.
        handlerRanInsideScript = !scriptReturned;
        ExternalInterface::callScript("onEcho", value + "!");
        ExternalInterface::callScript("onEcho", "\"again\"");
    });

    // The length is read in the same script run as the call, so '0' shows that nothing came back
    // while the script was still running.
    EXPECT_EQ(eval("ostrel_native.sendInfoToPlugin(JSON.stringify({functionName: 'echo', value: 'hi'}));"
                   "received.length"),
        "0");
    scriptReturned = true;
    drainMainQueue();
    EXPECT_FALSE(handlerRanInsideScript);
    // The handler has run by now, but its two answers wait for the frame's completion phase.
    EXPECT_EQ(eval("received.length"), "0");

    channel.tasks.runCompletions();
    // Both answers arrive in the order they were made, and the quotes round 'again' survive the
    // trip through JSON.
    EXPECT_EQ(eval("received.join('|')"), "onEcho:hi!|onEcho:\"again\"");
}

TEST_F(ExternalInterfaceScriptTest, HostCallBeforeTheScriptEngineStartsIsUnregistered)
{
    ExternalInterface::setRuntime(this);
    // A runtime is set here, so the call is queued and not dropped at once. It fails only on
    // delivery, when no script object is found.
    ExternalInterface::callScript("onEcho", "early");
    channel.tasks.runCompletions();
    EXPECT_THAT(logLines(), Contains("WARNING:ExternalInterface is unregistered"));
}

} // namespace
} // namespace ostrel::testing
