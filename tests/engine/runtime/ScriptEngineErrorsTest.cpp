/*
 * Checks how script errors are turned into text and who hears of them: the system log, the host's
 * error and board lines, the console record and the script's `onError` hook. Thrown exceptions and
 * unhandled promise rejections take different routes, and the tests pin down which receivers each
 * one reaches. Some tests call formatException() directly, to look at the text without a report.
 * Others put native functions on `ostrel_native`, so that a script can call back into the engine
 * while it runs. Reports can lead into script again through hooks and toString(), so the guards
 * against recursion are tested as well.
 */
#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/base/StringBuffer.h"
#include "engine/script/ScriptErrors.h"
#include "engine/script/ScriptObject.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// Installs a native function on `ostrel_native`.
void installNative(ScriptEngine& engine, const char* name, JSObjectCallAsFunctionCallback function)
{
    JSContextRef context = engine.globalContext();
    // `ostrel_native` has to exist by now, so the tests call this after engine.init().
    JSObjectRef core = JSValueToObject(context, getScriptProperty(context, JSContextGetGlobalObject(context), "ostrel_native"), nullptr);
    ScriptString functionName(name);
    setScriptProperty(context, core, functionName.get(), JSObjectMakeFunctionWithCallback(context, functionName.get(), function));
}

// rfind() with position 0 can match only at the start of the line, so this tests for the prefix
// without searching the rest. Each match adds 1.
int countLinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.rfind(prefix, 0) == 0;
    return count;
}

TEST_F(ScriptEngineTest, ASyntaxErrorReportsItsPosition)
{
    engine.init();
    engine.runScript("var a = 1;\nvar b = ;\n", "game/main.js", 1);
    ASSERT_EQ(host.jsErrors.size(), 1u);
    EXPECT_EQ(host.jsErrors[0], "SyntaxError: Unexpected token ';'\ngame/main.js:2:0\n");
    EXPECT_THAT(logLines(), ElementsAre("ERROR:load game/main.js error",
                                "ERROR:JS Error: SyntaxError: Unexpected token ';'\ngame/main.js:2:0\n"));
    // The board gets just the first line of the report; the position stays in the log and in the
    // host's error text.
    EXPECT_THAT(host.boardLines, ElementsAre(std::make_pair(std::string("load game/main.js error"), 2),
                                     std::make_pair(std::string("SyntaxError: Unexpected token ';'"), 2)));
}

TEST_F(ScriptEngineTest, AThrownErrorIsReportedWithItsStack)
{
    engine.init();
    eval("ostrel_native.onError = function (e) { ostrel_native.seen = 'onError saw ' + e.message; };");
    engine.runScript("function inner() { throw new Error('boom'); }\n"
                     "function outer() { inner(); }\n"
                     "outer();",
        "x.js", 1);
    ASSERT_EQ(host.jsErrors.size(), 1u);
    // Columns count from 1 and point at the opening parenthesis of the call: in the first line,
    // the one after `new Error` is character 35.
    EXPECT_EQ(host.jsErrors[0], "Error: boom\n"
                                "    at inner (x.js:1:35)\n"
                                "    at outer (x.js:2:25)\n"
                                "    at global code (x.js:3:6)\n");
    EXPECT_EQ(eval("ostrel_native.seen"), "onError saw boom");
}

TEST_F(ScriptEngineTest, AnExceptionFromANativeCallIntoScriptIsReported)
{
    engine.init();
    eval("ostrel_native.tickPendingReject = function () { null.property; };");
    // No runScript() is involved here: the engine calls the hook itself and must report what it
    // throws.
    engine.tickPendingRejections(true);
    ASSERT_EQ(host.jsErrors.size(), 1u);
    EXPECT_THAT(host.jsErrors[0], StartsWith("TypeError: null is not an object"));
    // The hook is an anonymous function: its stack line has no name.
    EXPECT_THAT(host.jsErrors[0], HasSubstr("\n    at  (test.js:1:"));
}

TEST_F(ScriptEngineTest, AnErrorThrownByOnErrorIsNotReportedAgain)
{
    engine.init();
    // Reporting the first error calls this hook, which throws during the report. Without a guard,
    // that second error would be reported in turn and call the hook again.
    eval("ostrel_native.onError = function (e) { throw new Error('in onError'); };");
    log.clear();
    engine.runScript("throw new Error('first');", "first.js", 1);
    EXPECT_EQ(host.jsErrors.size(), 1u);
    EXPECT_EQ(countLinesStartingWith(logLines(), "ERROR:JS Error:"), 1);
    EXPECT_THAT(logLines()[1], StartsWith("ERROR:JS Error: Error: first\n"));

    // The guard is only held during a report: the next error is reported.
    engine.runScript("throw new Error('second');", "second.js", 1);
    EXPECT_EQ(host.jsErrors.size(), 2u);
}

TEST_F(ScriptEngineTest, ConsoleRecordOfAnUncaughtError)
{
    setOption("jsConsole", "true");
    engine.init();
    engine.runScript("function f() { throw 'plain text'; }\nf();", "u.js", 1);
    ASSERT_EQ(consoleLines.size(), 1u);
    // A thrown string carries no stack, so "stack" is present but empty. The "Uncaught" prefix
    // belongs to the console record; the host's error text goes without it.
    EXPECT_EQ(consoleLines[0], R"({"type":"error","args":["Uncaught plain text"],"stack":""})");
    EXPECT_THAT(host.jsErrors, ElementsAre("plain text\n"));
}

// Script entry to reportUnhandledRejection(), called with the promise and the reason. A missing
// argument is passed on as null.
JSValueRef reportRejection(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[], JSValueRef*)
{
    if (ScriptEngine* engine = ScriptEngine::fromContext(context))
        engine->reportUnhandledRejection(count > 0 ? arguments[0] : nullptr, count > 1 ? arguments[1] : nullptr);
    return nullptr;
}

TEST_F(ScriptEngineTest, AnUnhandledRejectionIsReportedOnce)
{
    setOption("jsConsole", "true");
    engine.init();
    installNative(engine, "uncaughtPromise", reportRejection);
    // track() collects rejections through a catch handler, which also makes the promise count as
    // handled, so the engine does not report it by itself. The hook swaps `pending` for an empty
    // list before reporting, so the second tick below finds nothing to report.
    eval("ostrel_native.onError = function () { ostrel_native.onErrorCalled = true; };"
         "var pending = [];"
         "function track(promise) {"
         "  promise.catch(function (reason) { pending.push([promise, reason]); }); }"
         "ostrel_native.tickPendingReject = function () {"
         "  var list = pending; pending = [];"
         "  list.forEach(function (entry) { ostrel_native.uncaughtPromise(entry[0], entry[1]); }); };"
         "function load() { return Promise.reject(new Error('nope')); }"
         "track(load());");
    log.clear();
    engine.tickPendingRejections(true);
    engine.tickPendingRejections(true);

    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith("ERROR:Uncaught (in promise): Error: nope\n    at load (test.js:1:"));
    EXPECT_THAT(host.boardLines, ElementsAre(std::make_pair(std::string("Uncaught (in promise): Error: nope"), 2)));
    ASSERT_EQ(consoleLines.size(), 1u);
    // The console record has no colon after "(in promise)", unlike the log and board lines.
    EXPECT_THAT(consoleLines[0], StartsWith(R"({"type":"error","args":["Uncaught (in promise) Error: nope"],"stack":")"));
    // A rejection does not count as a thrown exception: neither the host's error list nor the
    // script's `onError` hears of it.
    EXPECT_THAT(host.jsErrors, IsEmpty());
    EXPECT_EQ(eval("String(ostrel_native.onErrorCalled)"), "undefined");
}

// The script engine finds the rejections no handler took once a call's
// reactions ran: the hook "trackRejection" of `ostrel_native` gets them for
// the frame's report, and without that hook they are reported at once.
TEST_F(ScriptEngineTest, ARejectionNoHandlerTookGoesToTheTrackingHookOrIsReportedAtOnce)
{
    engine.init();
    // The rejection with a catch handler is the counterexample and must turn up in neither list.
    // broken() waits once before it throws, so its report follows the one for 'plain' although it
    // was called first.
    eval("var tracked = [];"
         "async function broken() { await null; throw new Error('async broke'); }"
         "broken(); Promise.reject('plain'); Promise.reject('handled').catch(function () {});");
    // The async function rejects its promise one reaction later.
    EXPECT_EQ(logLines(), std::vector<std::string>({ "ERROR:Uncaught (in promise): plain\n",
                              "ERROR:Uncaught (in promise): Error: async broke\n    at broken (test.js:1:71)\n" }));
    log.clear();
    eval("ostrel_native.trackRejection = function (promise, reason) {"
         "  tracked.push((promise instanceof Promise) + ' ' + reason); };"
         "broken(); Promise.reject('plain');");
    EXPECT_EQ(eval("tracked.join('|')"), "true plain|true Error: async broke");
    EXPECT_THAT(logLines(), IsEmpty());
}

TEST_F(ScriptEngineTest, FormatsThrownValuesAndStackLines)
{
    struct Row {
        const char* script;
        const char* expected;
    };
    const Row rows[] = {
        { "throw 'plain'", "plain\n" },
        { "throw 42", "42\n" },
        { "var e = new Error('m'); e.stack = 'f@a.js:1:2\\n@b.js:3:4\\nno location\\n\\nafter the blank'; throw e;",
            "Error: m\n    at f (a.js:1:2)\n    at  (b.js:3:4)\n    at no location\n" },
        { "var e = new Error('no stack'); e.stack = undefined; throw e;", "Error: no stack\n" },
        { "throw { toString: function () { throw 1; } }", "\n" },
        { "var s = new SyntaxError('made'); s.line = 0; s.column = 0; s.sourceURL = ''; s.stack = ''; throw s;",
            "SyntaxError: made\n" },
        { "var s = new SyntaxError('made'); s.line = 3; s.column = 9; s.sourceURL = 'p.js'; s.stack = ''; throw s;",
            "SyntaxError: made\np.js:3:9\n" },
        { "var t = new TypeError('not syntax'); t.line = 3; t.column = 9; t.stack = ''; throw t;",
            "TypeError: not syntax\n" },
    };
    engine.init();
    JSContextRef context = engine.globalContext();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        ScriptString source(row.script);
        JSValueRef exception = nullptr;
        // Evaluated directly and not through runScript(), so the exception comes back to the test
        // instead of being reported.
        JSEvaluateScript(context, source.get(), nullptr, nullptr, 0, &exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(formatException(context, exception), row.expected);
    }
}

// Formats a value while an outer formatException() may still be running, which is how the next
// test gets into recursion.
JSValueRef formatNested(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*)
{
    std::string nested = formatException(context, JSValueMakeNumber(context, 1));
    ScriptString text(nested.c_str());
    return JSValueMakeString(context, text.get());
}

TEST_F(ScriptEngineTest, FormattingThatLeadsBackIntoFormattingStops)
{
    engine.init();
    installNative(engine, "formatNested", formatNested);
    ScriptString source("throw { toString: function () { return 'outer ' + ostrel_native.formatNested(); } }");
    JSValueRef exception = nullptr;
    JSEvaluateScript(engine.globalContext(), source.get(), nullptr, nullptr, 0, &exception);
    ASSERT_NE(exception, nullptr);
    // The inner call returns the marker with its own line break, toString() puts "outer " before
    // it, and the outer call adds its line break; hence the two at the end.
    EXPECT_EQ(formatException(engine.globalContext(), exception), "outer [!!recursive exception!!]\n\n");
    // The guard is released afterwards.
    EXPECT_EQ(formatException(engine.globalContext(), JSValueMakeNumber(engine.globalContext(), 1)), "1\n");
}

JSValueRef captureFromNative(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*)
{
    StringBuffer stack;
    captureStack(context, stack, 1);
    ScriptString text(stack.c_str());
    return JSValueMakeString(context, text.get());
}

// Works only when called from an engine's own context, since the engine found there is used
// without a check.
JSValueRef printStackFromNative(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*)
{
    ScriptEngine::fromContext(context)->printStack();
    return nullptr;
}

TEST_F(ScriptEngineTest, CapturesAndPrintsTheCurrentStack)
{
    engine.init();
    installNative(engine, "capture", captureFromNative);
    installNative(engine, "printStack", printStackFromNative);
    // The stack starts at the script function `where`; the native function that captures it gets
    // no line.
    EXPECT_EQ(eval("function where() { return ostrel_native.capture(); }\nwhere()"),
        "    at where (test.js:1:48)\n    at global code (test.js:2:6)\n");

    log.clear();
    eval("function show() { ostrel_native.printStack(); }\nshow();");
    std::vector<std::string> lines = logLines();
    // The whole stack goes out as a single log entry, with its line breaks inside.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], StartsWith("ERROR:JS: PrintStack: Error\n"));
    EXPECT_THAT(lines[0], HasSubstr("    at show (test.js:1:"));
}

TEST_F(ScriptEngineTest, AReportFromAContextOfNoEngineIsOnlyLogged)
{
    // This context is made without an engine, and the fixture's engine is not initialised, so the
    // report has no host to go to. The context is released only after the report, because the
    // reported value belongs to it.
    JSGlobalContextRef foreign = JSGlobalContextCreate(nullptr);
    ScriptEngine::reportException(foreign, JSValueMakeNumber(foreign, 7));
    JSGlobalContextRelease(foreign);
    EXPECT_THAT(logLines(), ElementsAre("ERROR:JS Error: 7\n"));
    EXPECT_THAT(host.jsErrors, IsEmpty());
}

} // namespace
} // namespace ostrel::testing
