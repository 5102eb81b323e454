/*
 * Checks the window-level parts of the script environment: browser facts, calls between host and
 * page, archive loading, the console and the encoding of values for an inspector. Each test drives
 * the environment through `eval` and looks at up to three outputs: the returned text, the native
 * calls recorded since the last `takeCalls`, and the engine log. Native answers are played by
 * calling the callbacks that a request left behind. Globals set by one `eval` stay for the next,
 * which several tests rely on.
 */
#include "engine/runtime/WebGameTestSupport.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

TEST_F(WebGameTest, WindowIsTheGlobalObjectWithTheBrowserFacts)
{
    // `join` prints null and undefined as empty text, hence the gap between the two commas where
    // ontouchstart stands.
    EXPECT_EQ(eval("[window === this, innerWidth, innerHeight, screen.availWidth, screen.availHeight,"
                   " devicePixelRatio, pageXOffset, clientTop, ontouchstart, performance.now()].join()"),
        "true,320,480,320,480,2,0,0,,1234.5");
    EXPECT_EQ(eval("[navigator.language, navigator.platform, navigator.appVersion, typeof navigator.vendor].join('|')"),
        "zh-CN|Linux|5.0 (Linux) AppleWebKit/537.36 OstrelNative|string");
    // createObjectURL hands back the very object it was given, so whatever takes such a URL must
    // accept the object itself.
    EXPECT_EQ(eval("var blob = {}; [URL.createObjectURL(blob) === blob, btoa('a'), atob('b')].join()"), "true,enc:a,dec:b");
    EXPECT_EQ(eval("getSystemInfo().platform + ' ' + ostrel_native.getSystemInfo().brand"), "ios Apple");
    // Calls recorded by the lines above are dropped, so the next check sees just those of its own
    // script.
    takeCalls();
    // alert goes both to the native call and to the log; scrollTo and focus can be called but
    // leave no native call.
    eval("alert('hi'); window.scrollTo(0, 10); window.focus();");
    EXPECT_EQ(takeCalls(), "alert(\"hi\")");
    EXPECT_THAT(logLines(), Contains("JS:INFO:alert hi"));
}

TEST_F(WebGameTest, HostCallsReachWindowFunctionsByName)
{
    eval("var got = []; window.onLogin = function (value) { got.push(value + ' ' + (this === window)); };");
    // The text is JSON naming a window function and its value. A name without a function is logged
    // as an error, and text that is not JSON is dropped without an exception reaching the host.
    eval("ostrel_native.invokeCallback('{\"functionName\":\"onLogin\",\"value\":\"token\"}');"
         "ostrel_native.invokeCallback('{\"functionName\":\"onPay\",\"value\":\"1\"}');"
         "ostrel_native.invokeCallback('not json');");
    EXPECT_EQ(eval("got.join()"), "token true");
    EXPECT_THAT(logLines(), Contains("JS:ERROR:ExternalInterface: window.onPay is undefined!"));
    EXPECT_TRUE(host.jsErrors.empty());

    // With the game framework present, the framework takes the call.
    eval("var ostrel = { ExternalInterface: { call: function (n, v) { got.push('framework ' + n + ' ' + v); },"
         "                                    addCallback: function (n) { got.push('callback ' + n); } } };"
         "ostrel_native.receivedPluginInfo = function (text) { got.push('framework got ' + text); };"
         "ostrel_native.invokeCallback('{\"functionName\":\"onLogin\",\"value\":\"again\"}');"
         "closeLoadingView(); ExternalInterface.addCallback('x', function () {});");
    // The first entry, from the call before the framework existed, is cut off. The framework
    // receives the whole JSON text, and window.onLogin is not run as well, or "again" would show
    // up here.
    EXPECT_EQ(eval("got.slice(1).join('|')"),
        "framework got {\"functionName\":\"onLogin\",\"value\":\"again\"}|framework @ostrelCustomGameStarted 1|callback x");
    takeCalls();
    // The value is itself JSON text and stays a string inside the outer object, so its quotes are
    // escaped once by the JSON and once more by the recorder.
    eval("ExternalInterface.call('login', '{\"a\":1}');");
    EXPECT_EQ(takeCalls(), R"(sendInfoToPlugin("{\"functionName\":\"login\",\"value\":\"{\\\"a\\\":1}\"}"))");
}

TEST_F(WebGameTest, NativeLoadArchiveMountsOnlyWhatArrivedWithStatus200)
{
    struct Row {
        const char* name;
        const char* answer; // run against `ostrel_native.lastRequest`
        const char* outcome;
        const char* logLine; // empty when nothing is logged
    };
    // A row passes through one of three ends: success, error or time-out. The logged code is the
    // HTTP status, the code in the error's JSON, or 0 when the JSON has none. An archive that
    // arrives but does not mount reports an error without a log line.
    const Row rows[] = {
        { "mounted", "r.onHeader('{}', 200); r.onSuccess('u', 'pack.zip');", "success", "" },
        { "does not mount", "r.onHeader('{}', 200); r.onSuccess('u', 'bad.zip');", "error", "" },
        { "status 404", "r.onHeader('{}', 404); r.onSuccess('u', 'pack.zip');", "error",
            "JS:ERROR:Downloading http://cdn/pack.zip FAILED. errorCode: 404" },
        { "download error", "r.onError('{\"url\":\"u\",\"path\":\"\",\"code\":-1009}');", "error",
            "JS:ERROR:Downloading http://cdn/pack.zip FAILED. errorCode: -1009" },
        { "time-out", "r.onTimeout('{}');", "error", "JS:ERROR:Downloading http://cdn/pack.zip FAILED. errorCode: 0" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log.clear();
        // `outcome` starts empty for each row, and its joined text must match as a whole, so a
        // callback that ran twice, or both of them, would fail the row. `r` is a global, which
        // lets the row's script reach the request.
        eval("var outcome = [];"
             "nativeLoadArchive('http://cdn/pack.zip', {"
             "  success: function () { outcome.push('success'); }, error: function () { outcome.push('error'); } });"
             "var r = ostrel_native.lastRequest;");
        eval(row.answer);
        EXPECT_EQ(eval("outcome.join()"), row.outcome);
        if (*row.logLine)
            EXPECT_THAT(logLines(), ElementsAre(row.logLine));
        else
            EXPECT_TRUE(logLines().empty());
    }
}

// The environment without the engine's own console hook.
class WebGameConsoleTest : public WebGameTest {
protected:
    std::string adjustments() const override
    {
        // The page's own console has just log and assert, so the other methods must work without
        // one to pass on to.
        return "ostrel_native.nativeConsole = false;"
               "var ownCalls = [];"
               "console = { log: function () { ownCalls.push('own log ' + arguments.length); },"
               "            assert: function () { ownCalls.push('own assert'); } };";
    }
};

TEST_F(WebGameConsoleTest, ConsoleMethodsAlsoWriteToTheEngineLog)
{
    takeCalls();
    // Levels run from 0 for debug through 1 for info and log and 2 for warn to 3 for error, with
    // arguments joined by spaces. A failed assert is logged at level 3 and a passed one is not
    // logged, yet the page's own assert receives both.
    eval("console.debug('d'); console.info('i', 2); console.log('l', true, null); console.warn('w'); console.error('e', [1, 2]);"
         "console.assert(true, 'quiet'); console.assert(0, 'loud', 3);");
    EXPECT_EQ(takeCalls(),
        "log(0, \"d\"); log(1, \"i 2\"); log(1, \"l true null\"); log(2, \"w\"); log(3, \"e 1,2\"); "
        "log(3, \"Assertion failed: loud 3\")");
    EXPECT_EQ(eval("ownCalls.join('|')"), "own log 3|own assert|own assert");
}

TEST_F(WebGameTest, EncodeArgsDescribesValuesForTheInspector)
{
    struct Row {
        const char* args;
        const char* json;
    };
    // "a" holds the arguments in order and "o" the objects they refer to: {"t":6,"v":2} in "a"
    // means entry 2 of "o". The "t" codes of the two lists are separate, as 4 is a function in "a"
    // and a Date in "o". Simple values stand in "a" as they are, while undefined and BigInt, which
    // JSON cannot hold, get a tagged form.
    const Row rows[] = {
        { "true, 1.5, 'text', null, undefined", R"({"a":[true,1.5,"text",null,{"t":0}],"o":[]})" },
        { "function named() {}, Symbol.for('key'), BigInt(12)",
            R"({"a":[{"t":4,"v":"named"},{"t":8,"v":"key"},{"t":7,"v":"12"}],"o":[]})" },
        { "[7, 'x']", R"({"a":[{"t":6,"v":0}],"o":[{"t":10,"l":2,"p":{"0":7,"1":"x"}}]})" },
        { "new Map([[1, 2]]), new Set(), new Date(5), /a+/g, new Uint8Array(0), new ArrayBuffer(3)",
            R"({"a":[{"t":6,"v":0},{"t":6,"v":1},{"t":6,"v":2},{"t":6,"v":3},{"t":6,"v":4},{"t":6,"v":5}],)"
            R"("o":[{"t":12,"s":1,"p":{}},{"t":11,"s":0,"p":{}},{"t":4,"v":5,"p":{}},{"t":5,"s":"a+","f":"g","p":{}},)"
            R"({"t":32,"l":0,"p":{}},{"t":30,"l":3,"p":{}}]})" },
        { "Object.assign(new String('ab'), { extra: 1 }), new Number(3), new Boolean(false)",
            R"({"a":[{"t":6,"v":0},{"t":6,"v":1},{"t":6,"v":2}],"o":[{"t":3,"v":"ab","p":{"extra":1}},{"t":2,"p":{}},{"t":1,"p":{}}]})" },
        // A cycle is described once; a throwing getter is shown as text.
        { "(function () { var o = { get bad() { throw new Error('no'); } }; o.self = o; return o; })()",
            R"({"a":[{"t":6,"v":0}],"o":[{"p":{"bad":"[Exception: no]","self":{"t":6,"v":0}}}]})" },
        { "new (function Point() { this.x = 1; })()", R"({"a":[{"t":6,"v":0}],"o":[{"n":"Point","p":{"x":1}}]})" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        EXPECT_EQ(eval(std::string("JSON.stringify(ostrel_native.encodeArgs(") + row.args + "))"), row.json);
    }
    // The stack differs from run to run, so it is compared with the error's own instead of a fixed
    // text.
    EXPECT_EQ(eval("var e = new TypeError('bad'); var d = ostrel_native.encodeArgs(e).o[0];"
                   "[d.t, d.n, d.m, d.s === e.stack].join()"),
        "20,TypeError,bad,true");
    // At most 100 objects are described. The 100th argument refers to entry 99, and the 101st gets
    // -1, which refers to no entry.
    EXPECT_EQ(eval("var many = []; for (var i = 0; i < 101; ++i) many.push({});"
                   "var encoded = ostrel_native.encodeArgs.apply(null, many);"
                   "[encoded.o.length, encoded.a[99].v, encoded.a[100].v].join()"),
        "100,99,-1");
}

} // namespace
} // namespace ostrel::testing
