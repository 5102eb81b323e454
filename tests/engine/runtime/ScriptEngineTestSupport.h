/*
 * Supplies a host that answers the engine from plain public fields and writes down what the engine
 * tells it, and a fixture that joins this host with an engine and a log capture. A test sets the
 * fields before init and reads the recorded vectors afterwards. Class registration, the core
 * function table and file lookup are not faked but passed on to the runtime's own functions. The
 * fixture clears options before and after each test and shuts the engine down before its members
 * are destroyed.
 */
#pragma once

// A script engine in a real context with a recording host, for the engine's
// tests.

#include "engine/base/Log.h"
#include "engine/base/PlatformUtils.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/runtime/ScriptClassTable.h"
#include "engine/runtime/ScriptFileLocator.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptEngineHost.h"
#include "engine/script/ScriptRefs.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/foundation/SystemLog.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ostrel::testing {

// Records what the engine tells its runtime.
class RecordingHost : public ScriptEngineHost {
public:
    int runtimeMode() const override { return mode; }
    bool logsExternalCalls() const override { return debugMode; }
    void setNativeRender(bool on) override { nativeRender = on; }
    void setCoreObject(ScriptObject* object) override { core.reset(object); }
    ScriptObject* coreObject() const override { return core.get(); }
    ScriptObject* textInputObject() const override { return textInput; }
    ScriptObject* domParserObject() const override { return domParser; }
    std::span<const ScriptFunctionEntry> coreFunctions() const override { return coreFunctionTable(); }
    void registerScriptClasses(JSContextRef context, JSObjectRef object) override
    {
        // The qualification is needed: a bare name would find this member, which hides the free
        // function of the same name. The mode goes along, so it has to be set before init.
        ostrel::registerScriptClasses(context, object, mode);
    }
    std::optional<ScriptFileLocation> locateScriptFile(const std::string& url) override
    {
        // The cache may be null, as in tests that run a script by its file path.
        return ostrel::locateScriptFile(cache, url);
    }
    void sendFpsLogToBoard(const std::string& text, int type) override { boardLines.emplace_back(text, type); }
    void reportJSError(const std::string& text) override { jsErrors.push_back(text); }
    void reportConsoleToHost(bool enabled) override { consoleToHost.push_back(enabled); }

    int mode = 0;
    bool debugMode = false;
    bool nativeRender = false;
    ResourceCache* cache = nullptr;
    // Neither pointer is owned; the test keeps the objects alive for as long as the engine may use
    // them.
    ScriptObject* textInput = nullptr;
    ScriptObject* domParser = nullptr;
    // A counted reference, so the core object outlives the engine's shutdown and tests can check
    // that its script value is gone.
    ScriptRef<ScriptObject> core;
    std::vector<std::pair<std::string, int>> boardLines;
    std::vector<std::string> jsErrors;
    std::vector<bool> consoleToHost;
};

// Engine log lines without the system log's thread prefix (":<n>:"), so a
// console line reads "JS:INFO:text".
inline std::vector<std::string> engineLogLines(const foundation::SystemLogCapture& capture)
{
    std::vector<std::string> lines;
    for (const std::string& line : capture.lines()) {
        // For ":12:JS:INFO:once" the search from index 1 finds the colon at 3, and the text from 4
        // on is "JS:INFO:once". A line without a leading colon, or without a second one, stays
        // whole; the size check keeps line[0] off an empty string.
        size_t second = line.size() > 1 && line[0] == ':' ? line.find(':', 1) : std::string::npos;
        std::string text = second == std::string::npos ? line : line.substr(second + 1);
        // Dropped so that tests can compare exact lists of lines.
        if (text != "OstrelNative:thread_attached")
            lines.push_back(text);
    }
    return lines;
}

// A fresh engine per test; options, the log level and the console forwarder
// are put back afterwards.
class ScriptEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearOptions();
        m_savedLevel = logLevel();
        setConsoleLineForwarder([this](std::string_view line) { consoleLines.emplace_back(line); });
    }

    void TearDown() override
    {
        // Comes first, while the forwarder and host are still in place. It also runs for engines
        // that were never inited or are already shut down.
        engine.shutdown();
        // The forwarder captured this, so it must go before the fixture does; a later console line
        // would write into a destroyed vector.
        setConsoleLineForwarder({});
        setLogLevel(m_savedLevel);
        clearOptions();
    }

    // Evaluates a script and gives the string conversion of its result.
    std::string eval(const std::string& source)
    {
        ScriptValue result = engine.evaluate(source, "test.js");
        // After an error the value is undefined and not tagged Raw, so a failed script gives a
        // marker that no expected text matches.
        if (result.tag() != ScriptValueType::Raw)
            return "<failed>";
        return scriptValueToUtf8(engine.globalContext(), result.raw());
    }

    std::vector<std::string> logLines() const { return engineLogLines(log); }

    RecordingHost host;
    // Needs the host above it: members are built in this order and destroyed in reverse, so the
    // host is there for the engine's whole life.
    ScriptEngine engine { host };
    foundation::SystemLogCapture log;
    std::vector<std::string> consoleLines;

private:
    int m_savedLevel = kLogWarning;
};

} // namespace ostrel::testing
