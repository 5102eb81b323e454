/*
 * Runs whole engines on real JavaScriptCore contexts and checks them through the values scripts
 * return, the calls a recording host has stored, and the captured engine log. The shared fixture
 * supplies one engine, which a test inits itself when it needs it. Tests that vary mode, options
 * or bundle build a host and an engine per table row, because those settings must be in place
 * before init. The file tests use a derived fixture that inits up front and adds a temporary
 * folder. Settings that outlive an engine, such as the work directory and the main bundle path,
 * are saved first and put back at the end.
 */
#include "engine/runtime/ScriptEngineTestSupport.h"

#include "engine/files/FileUtils.h"
#include "engine/net/ResourceCache.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptConsole.h"
#include "engine/script/ScriptObject.h"
#include "os/foundation/Bundle.h"
#include "support/TestFolder.h"

#include <gmock/gmock.h>

namespace ostrel::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(ScriptEngineTest, EvaluateGivesTheResultOrUndefinedAfterAnError)
{
    engine.init();
    // A script's value comes back untyped, tagged Raw, so it needs the context to become a number.
    // The var also stays behind as a global, which the last check of this test reads.
    ScriptValue sum = engine.evaluate("var total = 40; total + 2", "sum.js");
    ASSERT_EQ(sum.tag(), ScriptValueType::Raw);
    EXPECT_EQ(JSValueToNumber(engine.globalContext(), sum.raw(), nullptr), 42);

    ScriptValue failed = engine.evaluate("undefinedFunction()", "broken.js");
    EXPECT_TRUE(failed.isUndefined());
    // One failure goes to two places: the log gets the text with an "ERROR:" prefix, the host's
    // board gets it bare, with type 2.
    EXPECT_THAT(logLines(), Contains("ERROR:load broken.js error"));
    ASSERT_FALSE(host.boardLines.empty());
    EXPECT_EQ(host.boardLines.front(), std::make_pair(std::string("load broken.js error"), 2));

    // The context survives the failure: the next script still runs.
    EXPECT_EQ(eval("total"), "40");
}

TEST_F(ScriptEngineTest, InstallsTheEngineFactsOnTheGlobalObject)
{
    struct Row {
        const char* name;
        int mode;
        bool debugMode;
        const char* nativeOptions;
        const char* expected;
    };
    // The expected text is the nine facts in the order of the script's array. The second row
    // reads: nativeRender is a boolean and true, global and console true, "jsc", inspector false,
    // internal true, nativeGLBatch true, mode 1.
    const Row rows[] = {
        { "browser mode, options absent", 0, false, "false", "boolean false true true jsc false false false 0" },
        { "debug mini-game mode, options on", 1, true, "true", "boolean true true true jsc false true true 1" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Options are not part of an engine, so those of the previous row would carry over into
        // this one.
        clearOptions();
        setOption("nativeRender", row.nativeOptions);
        setOption("nativeGLBatch", row.nativeOptions);
        // Declared before the engine and so destroyed after it; the engine calls its host from
        // init on.
        RecordingHost rowHost;
        rowHost.mode = row.mode;
        rowHost.debugMode = row.debugMode;
        ScriptEngine rowEngine(rowHost);
        rowEngine.init();
        // join writes undefined as an empty string, so a missing ostrel_native fact shows up as a
        // gap in the text. A missing nativeRender global throws instead and fails the tag check
        // below.
        ScriptValue facts = rowEngine.evaluate(
            "[typeof nativeRender, nativeRender, ostrel_native.global === this, ostrel_native.nativeConsole,"
            " ostrel_native.jsengine, ostrel_native.jsinspector, ostrel_native.internal === true,"
            " ostrel_native.nativeGLBatch, ostrel_native.mode].join(' ')",
            "facts.js");
        ASSERT_EQ(facts.tag(), ScriptValueType::Raw);
        EXPECT_EQ(scriptValueToUtf8(rowEngine.globalContext(), facts.raw()), row.expected);
        // The option has a second way out besides the script global: the host is told through
        // setNativeRender.
        EXPECT_EQ(rowHost.nativeRender, std::string(row.nativeOptions) == "true");
        ASSERT_TRUE(rowHost.core);
        rowEngine.shutdown();
    }
}

extern const ScriptClass kRuntimeObjectClass;
// constinit makes the compiler reject an initializer that would have to run at startup, so the
// class is ready before any test. Only the name is filled in.
constinit const ScriptClass kRuntimeObjectClass { "RuntimeObject", nullptr, {}, {} };

// A native object of the runtime that native code hands to scripts.
class RuntimeObject : public ScriptObject {
public:
    // Passing this ties the wrapper to the native object; isBound() reports that tie until the
    // engine shuts down.
    void createScriptObject(JSContextRef context) override { makeWrapper(context, kRuntimeObjectClass, this); }
};

TEST_F(ScriptEngineTest, HandsTheRuntimeObjectsToTheScript)
{
    struct Row {
        int mode;
        const char* expected;
    };
    // typeof gives "undefined" for an absent property instead of throwing. The host offers both
    // objects in each row, so mode 1 is the engine's own reason to leave DomParser out.
    const Row rows[] = { { 0, "object object" }, { 1, "object undefined" }, { 2, "object object" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        // adopt takes over the reference a new object starts with, without adding one. That is why
        // the count has to be back at exactly 1 after shutdown.
        ObjectRef<ScriptObject> textInput = ObjectRef<ScriptObject>::adopt(new RuntimeObject);
        ObjectRef<ScriptObject> domParser = ObjectRef<ScriptObject>::adopt(new RuntimeObject);
        RecordingHost rowHost;
        rowHost.mode = row.mode;
        // The host stores plain pointers, so the two ObjectRefs must outlive it and the engine,
        // which their place above both ensures.
        rowHost.textInput = textInput.get();
        rowHost.domParser = domParser.get();
        ScriptEngine rowEngine(rowHost);
        rowEngine.init();
        ScriptValue kinds = rowEngine.evaluate("typeof ostrel_native.textInput + ' ' + typeof ostrel_native.DomParser", "kinds.js");
        EXPECT_EQ(scriptValueToUtf8(rowEngine.globalContext(), kinds.raw()), row.expected);
        EXPECT_TRUE(textInput->isBound());
        rowEngine.shutdown();
        // Shutting down unbinds them; the runtime still owns the objects.
        EXPECT_FALSE(textInput->isBound());
        EXPECT_EQ(textInput->refCount(), 1);
    }
}

TEST_F(ScriptEngineTest, TheCoreObjectReachesTheScriptHooks)
{
    engine.init();
    ASSERT_TRUE(host.core);
    // The hooks are put on ostrel_native after init, so this works only if the engine does not
    // settle on its hooks during init. Touches are kept as JSON so that one string shows all four
    // arguments.
    eval("ostrel_native.onTouch = function (type, ids, xs, ys) {"
         "  ostrel_native.lastTouch = JSON.stringify([type, ids, xs, ys]); };"
         "ostrel_native.ticks = 0;"
         "ostrel_native.tickPendingReject = function () { ostrel_native.ticks++; };");

    // The second id does not fit in 32 bits; cut to that size it would arrive as 705032704. The
    // coordinates are exact in binary, so they print the same after widening to double.
    const int64_t ids[] = { 1, 5000000000 };
    const float xs[] = { 1.5f, 2.0f };
    const float ys[] = { 3.0f, 4.25f };
    engine.dispatchTouch(2, 2, ids, xs, ys);
    EXPECT_EQ(eval("ostrel_native.lastTouch"), "[2,[1,5000000000],[1.5,2],[3,4.25]]");

    // Only a call with true runs the hook, so three calls make two ticks.
    engine.tickPendingRejections(true);
    engine.tickPendingRejections(false);
    engine.tickPendingRejections(true);
    EXPECT_EQ(eval("ostrel_native.ticks"), "2");
}

TEST_F(ScriptEngineTest, HooksThatTheScriptsLeftOutAreSkipped)
{
    engine.init();
    const int64_t id = 7;
    const float position = 1;
    // With a count of 1, the address of a single variable serves as each array.
    engine.dispatchTouch(0, 1, &id, &position, &position);
    engine.tickPendingRejections(true);
    EXPECT_THAT(host.jsErrors, IsEmpty());
}

TEST_F(ScriptEngineTest, FindsItselfByItsOwnContextOnly)
{
    engine.init();
    EXPECT_EQ(ScriptEngine::fromContext(engine.globalContext()), &engine);
    EXPECT_EQ(ScriptEngine::fromContext(nullptr), nullptr);
    // A context that no engine made must give null, not some engine that happens to exist. The
    // test created it, so the test releases it.
    JSGlobalContextRef other = JSGlobalContextCreate(nullptr);
    EXPECT_EQ(ScriptEngine::fromContext(other), nullptr);
    JSGlobalContextRelease(other);
}

TEST_F(ScriptEngineTest, ShutdownReleasesTheContextAndItsHolders)
{
    engine.init();
    ASSERT_NE(engine.globalContext(), nullptr);
    EXPECT_EQ(ScriptEngine::fromContext(engine.globalContext()), &engine);
    // The hook throws so that a call slipping through after shutdown would leave an entry in
    // jsErrors; the empty list further down shows it did not run.
    eval("ostrel_native.tickPendingReject = function () { throw new Error('after shutdown'); };");

    engine.shutdown();
    EXPECT_EQ(engine.globalContext(), nullptr);
    EXPECT_EQ(engine.console(), nullptr);
    // The host still holds the core object, but it has no script value left:
    // calls through it do nothing.
    ASSERT_TRUE(host.core);
    EXPECT_EQ(host.core->scriptObject(), nullptr);
    engine.tickPendingRejections(true);
    EXPECT_THAT(host.jsErrors, IsEmpty());
    // Everything else is a no-op without a context.
    EXPECT_TRUE(engine.evaluate("1", "late.js").isUndefined());
    engine.runScript("1", "late.js", 0);
    engine.collectGarbage();
    engine.printStack();
    // A repeated shutdown has to be harmless, as TearDown calls it once more.
    engine.shutdown();

    // A new engine (as after a reload) starts a fresh context on the same host.
    ScriptEngine second(host);
    second.init();
    // The hook was set in the old context, so finding it here would mean that state leaked from
    // one context to the next.
    ScriptValue value = second.evaluate("typeof ostrel_native.tickPendingReject", "second.js");
    ASSERT_EQ(value.tag(), ScriptValueType::Raw);
    EXPECT_EQ(scriptValueToUtf8(second.globalContext(), value.raw()), "undefined");
    // After the second init the host's core object has a script value again, so calls through it
    // work as before.
    EXPECT_NE(host.core->scriptObject(), nullptr);
    second.collectGarbage();
    second.shutdown();
}

TEST_F(ScriptEngineTest, AnEngineDroppedWithoutShutdownStillReleasesItsContext)
{
    RecordingHost otherHost;
    {
        ScriptEngine dropped(otherHost);
        dropped.init();
        dropped.runScript("var kept = { big: new Array(1000).fill(1) };", "dropped.js", 0);
    }
    // Leaving the block ran only the destructor, yet the outcome matches an explicit shutdown: the
    // host's core object remains, without a script value.
    EXPECT_EQ(otherHost.core->scriptObject(), nullptr);
    engine.init();
    EXPECT_EQ(eval("typeof kept"), "undefined");
}

TEST_F(ScriptEngineTest, InitTwiceKeepsTheFirstContext)
{
    engine.init();
    JSGlobalContextRef first = engine.globalContext();
    // The marker backs up the pointer comparison: in a replaced context reading it would throw,
    // and eval would give "<failed>" instead of "first".
    eval("var marker = 'first';");
    engine.init();
    EXPECT_EQ(engine.globalContext(), first);
    EXPECT_EQ(eval("marker"), "first");
}

// Adds an engine that is already running and a folder for script files. The base SetUp goes first,
// so options are cleared and the console forwarder is in place before init.
class ScriptFileTest : public ScriptEngineTest {
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        engine.init();
    }
    std::string writeFile(const std::string& name, const std::string& content)
    {
        // The returned path serves both as the url to run and as the text expected in messages.
        return m_folder.write(name, content).string();
    }
    std::string folder() const { return m_folder.path().string(); }

private:
    TestFolder m_folder;
};

TEST_F(ScriptFileTest, RunsAFileWithItsUrlAsSourceName)
{
    std::string path = writeFile("main.js", "\xEF\xBB\xBFvar loaded = 'yes';\nnotDefined();\n");
    engine.runScriptFile(path);
    EXPECT_EQ(eval("loaded"), "yes");
    ASSERT_EQ(host.jsErrors.size(), 1u);
    EXPECT_NE(host.jsErrors[0].find("(" + path + ":2:"), std::string::npos) << host.jsErrors[0];
}

TEST_F(ScriptFileTest, AMissingOrEmptyFileIsLoggedAndSkipped)
{
    const std::string missing = folder() + "/missing.js";
    const std::string empty = writeFile("empty.js", "");
    // Three bytes long, but nothing is left once the mark is removed, so it counts as empty too.
    const std::string bomOnly = writeFile("bom.js", "\xEF\xBB\xBF");
    engine.runScriptFile(missing);
    engine.runScriptFile(empty);
    engine.runScriptFile(bomOnly);
    // ElementsAre permits no further lines, so init must not have logged anything either, apart
    // from the thread line that engineLogLines drops.
    EXPECT_THAT(logLines(), ElementsAre("ERROR:" + missing + " does not exist.", "ERROR:" + empty + " is empty.",
                                "ERROR:" + bomOnly + " is empty."));
    EXPECT_THAT(host.jsErrors, IsEmpty());
}

TEST_F(ScriptFileTest, FindsTheFileOfAUrlInTheResourceCache)
{
    const std::string savedWorkDirectory = FileUtils::shared().getWorkDirectory();
    // The cache's files are looked up below the work directory, under the url's scheme, host and
    // path as folders.
    FileUtils::shared().setWorkDirectory(folder());
    ResourceCache cache(0);
    cache.setGameUrl("http://example.com/game/index.html");
    host.cache = &cache;
    // A cached download in GBK, as its response's content type says.
    writeFile("http/example.com/game/gbk.js", "var greeting = '\xC4\xE3\xBA\xC3';\nthrow new Error('late');");
    // The response headers lie beside the body under the same name plus "#header"; the charset for
    // decoding the script comes from there.
    writeFile("http/example.com/game/gbk.js#header", "content-type: application/javascript; charset=GBK\r\n");
    log.clear();

    engine.runScriptFile("http://example.com/game/gbk.js");
    engine.runScriptFile("http://example.com/game/none.js");

    // Read as GBK, C4 E3 is U+4F60 and BA C3 is U+597D. The same bytes are not valid UTF-8, so the
    // text is right only if the charset was honoured.
    EXPECT_EQ(eval("greeting"), "\u4F60\u597D");
    ASSERT_EQ(host.jsErrors.size(), 1u);
    // Script errors name the url that was asked for, while the message for a missing file names
    // the path in the cache.
    EXPECT_NE(host.jsErrors[0].find("(http://example.com/game/gbk.js:2:"), std::string::npos) << host.jsErrors[0];
    EXPECT_THAT(logLines(), Contains("ERROR:" + folder() + "/http/example.com/game/none.js does not exist."));
    FileUtils::shared().setWorkDirectory(savedWorkDirectory);
}

TEST_F(ScriptEngineTest, DevelopmentSigningOffersTheInspectorAndForwardsTheConsole)
{
    const std::string originalBundle = foundation::Bundle::mainBundle().resourcePath();
    for (bool signedForDebugging : { false, true }) {
        SCOPED_TRACE(signedForDebugging ? "development profile" : "no profile");
        // A new folder for each row, so the profile of one row cannot be found by another.
        TestFolder bundle;
        bundle.write("Info.json", R"({"CFBundleIdentifier": "com.example.game"})");
        if (signedForDebugging) {
            bundle.write("embedded.mobileprovision",
                "<plist version=\"1.0\"><dict><key>Entitlements</key><dict>"
                "<key>get-task-allow</key><true/></dict></dict></plist>");
        }
        // Has to come before the engine is made, as both its console forwarding and jsinspector
        // depend on the bundle's profile.
        foundation::Bundle::setMainBundlePath(bundle.path().string());
        RecordingHost rowHost;
        ScriptEngine rowEngine(rowHost);
        rowEngine.init();
        ASSERT_NE(rowEngine.console(), nullptr);
        EXPECT_EQ(rowEngine.console()->forwardToSavedMethods(), signedForDebugging);
        ScriptValue inspector = rowEngine.evaluate("ostrel_native.jsinspector", "inspector.js");
        EXPECT_EQ(JSValueToBoolean(rowEngine.globalContext(), inspector.raw()), signedForDebugging);
        // Passing the call on to the console's own method changes nothing in
        // the engine log.
        log.clear();
        rowEngine.runScript("console.log('once');", "once.js", 1);
        // A single expected element also catches a line logged twice, which is the risk in the row
        // that forwards.
        EXPECT_THAT(logLines(), ElementsAre("JS:INFO:once"));
        rowEngine.shutdown();
    }
    // Until here the path still names the last row's folder, which would be wrong for later tests.
    foundation::Bundle::setMainBundlePath(originalBundle);
}

} // namespace
} // namespace ostrel::testing
