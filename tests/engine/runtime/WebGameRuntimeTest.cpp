/*
 * Launches a game context with the compiled scripts and checks from inside the page that the
 * browser globals exist and that frame ticks drive them. Page state is read back through eval(),
 * and what the runtime reported is read from the log by counting matching lines. SetUp hands over
 * the script source before the context is started and launched, so that the launch finds it.
 */
#include "NativeContextTestFixture.h"

#include "engine/runtime/BuiltinScripts.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace ostrel::testing {
namespace {

// The compiled built-in scripts in a started runtime with the real
// `ostrel_native`: the launch evaluates them and the frame tick calls their
// hooks.
class WebGameRuntimeTest : public NativeContextTest {
protected:
    void SetUp() override
    {
        NativeContextTest::SetUp();
        NativeContext::setBuiltinScriptSource(&m_compiled);
        MediaSystem::setAudioEngineFactory({});
        startContext(0);
        context->launchGame();
    }

    // Counts lines, not occurrences: a line that holds the text twice adds one.
    size_t countLines(const std::string& text) const
    {
        const std::vector<std::string> lines = log.lines();
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    BuiltinScripts m_compiled;
};

TEST_F(WebGameRuntimeTest, TheLaunchInstallsTheBrowserEnvironment)
{
    // At the top level of a script `this` is the global object, so `window === this` checks that
    // globals and window properties are the same thing.
    EXPECT_EQ(eval("[typeof DOMParser, window === this, typeof document.querySelector, typeof Node.prototype.addEventListener,"
                   " document instanceof Node, typeof innerWidth, typeof navigator.userAgent,"
                   " typeof ostrel_native.launch, typeof ostrel_native.onTick, typeof ostrel_native.onTouch].join()"),
        "function,true,function,function,true,number,string,function,function,function");
    EXPECT_EQ(eval("new DOMParser().parseFromString('<r a=\"1\"/>', 'text/xml').documentElement.getAttribute('a')"), "1");
    EXPECT_EQ(countLines("load ostrel://native/"), 0u) << ::testing::PrintToString(log.lines());
}

TEST_F(WebGameRuntimeTest, FramesRunAnimationCallbacksAndReportARejectionOnce)
{
    // Nothing requests a second frame, so two ticks must leave `frames` at 1. The second tick
    // would also show a rejection that is reported again.
    eval("var frames = 0; requestAnimationFrame(function () { frames += 1; });"
         "Promise.reject(new Error('never handled'));");
    (void)context->tick(0.016f);
    (void)context->tick(0.016f);
    EXPECT_EQ(eval("frames"), "1");
    EXPECT_EQ(countLines("Uncaught (in promise): Error: never handled"), 1u) << ::testing::PrintToString(log.lines());
}

} // namespace
} // namespace ostrel::testing
