#pragma once

#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StageMetrics.h"
#include "engine/files/FileUtils.h"
#include "engine/render/gl/GLContext.h"
#include "engine/runtime/ExternalInterface.h"
#include "engine/runtime/MediaSystem.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/ScriptEngineTestSupport.h"
#include "engine/runtime/iOSNativeContext.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/SerialQueue.h"
#include "os/foundation/SystemLog.h"
#include "support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ostrel::testing {

inline void drainMainQueue()
{
    using namespace std::chrono_literals;
    while (foundation::RunLoop::main().runOnce(0ms)) { }
}

// A built-in script block made of the test's own scripts.
class FakeBuiltinScripts : public BuiltinScriptSource {
public:
    bool inflate() override
    {
        ++inflates;
        return true;
    }
    std::string_view script(std::string_view url) const override
    {
        const auto it = scripts.find(std::string(url));
        return it == scripts.end() ? std::string_view {} : std::string_view(it->second);
    }
    void release() override { ++releases; }

    std::map<std::string, std::string> scripts;
    int inflates = 0;
    int releases = 0;
};

// An audio engine that records what the runtime asks of it into a shared
// list.
class RecordingAudioEngine : public AudioEngine {
public:
    explicit RecordingAudioEngine(std::vector<std::string>& calls) : m_calls(calls) { }
    void update(float) override { m_calls.push_back("media.update"); }
    void pause() override { m_calls.push_back("media.pause"); }
    void resume() override { m_calls.push_back("media.resume"); }

private:
    std::vector<std::string>& m_calls;
};

// An audio engine that runs a function on every frame update.
class CallbackAudioEngine : public AudioEngine {
public:
    explicit CallbackAudioEngine(std::function<void()> onUpdate) : m_onUpdate(std::move(onUpdate)) { }
    void update(float) override { m_onUpdate(); }
    void pause() override { }
    void resume() override { }

private:
    std::function<void()> m_onUpdate;
};

// The host events that record the runtime reaching the starting and the
// running state.
inline const std::string kStarting = R"(state {"state":"starting"})";
inline const std::string kRunning = R"(state {"state":"running"})";

// A sandbox and work directory of its own, a clean external-interface
// registry with "@onState" and "@onError" recorded into `hostEvents`, the
// fake built-in scripts and a recording audio engine. Everything is put back
// afterwards.
class NativeContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearOptions();
        m_savedLevel = logLevel();
        foundation::setHomeDirectory(home.path().string());
        FileUtils::shared().reset();
        FileUtils::shared().setWorkDirectory((home.path() / "work").string());
        ExternalInterface::reset();
        ExternalInterface::setRuntime(nullptr);
        ExternalInterface::registerInterface("@onState", [this](const std::string& value) { hostEvents.push_back("state " + value); });
        ExternalInterface::registerInterface("@onError", [this](const std::string& value) { hostEvents.push_back("error " + value); });
        drainMainQueue();
        NativeContext::setBuiltinScriptSource(&scripts);
        MediaSystem::setAudioEngineFactory([this](NativeContext&) { return std::make_unique<RecordingAudioEngine>(calls); });
    }

    void TearDown() override
    {
        context.reset();
        NativeContext::setBuiltinScriptSource(nullptr);
        MediaSystem::setAudioEngineFactory({});
        ExternalInterface::reset();
        drainMainQueue();
        clearOptions();
        FileUtils::shared().reset();
        foundation::setHomeDirectory("");
        resetStageMetrics(nullptr);
        setLogLevel(m_savedLevel);
    }

    // Makes and starts a context in the runtime mode; fails the test when the
    // start fails.
    void startContext(int mode)
    {
        if (mode != 0)
            setOption("runtime.mode", std::to_string(mode));
        context = std::make_unique<iOSNativeContext>();
        ASSERT_NE(context->screenContext(), nullptr) << "no GL context on the surfaceless EGL platform";
        ASSERT_TRUE(context->start());
    }

    // Evaluates a script in the context's engine and gives its result as text.
    std::string eval(const std::string& source)
    {
        ScriptValue result = context->scriptEngine()->evaluate(source, "test.js");
        if (result.tag() != ScriptValueType::Raw)
            return "<failed>";
        return scriptValueToUtf8(context->scriptEngine()->globalContext(), result.raw());
    }

    std::vector<std::string> takeHostEvents()
    {
        drainMainQueue();
        return std::exchange(hostEvents, {});
    }

    TestFolder home;
    foundation::SystemLogCapture log;
    FakeBuiltinScripts scripts;
    std::vector<std::string> calls;
    std::vector<std::string> hostEvents;
    std::unique_ptr<iOSNativeContext> context;

private:
    int m_savedLevel = kLogWarning;
};

} // namespace ostrel::testing
