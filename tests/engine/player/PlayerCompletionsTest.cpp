// Task-system completions between frames: a started player runs them on the
// main run loop's idle turns, so requests and file reads reach scripts
// without waiting for a frame, while the frame's own drain and the order of
// completions stay as they are.

#include "engine/player/PlayerTestFixture.h"

#include "engine/base/AsyncTaskSystem.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/gl/PngCodec.h"
#include "support/TestHttpServer.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace ostrel::testing {
namespace {

using namespace std::chrono_literals;

#if defined(OSTREL_HAS_TEST_HTTP_SERVER)

// Only reached when something is broken: no frame ever runs in the waits
// below, so what they wait for must come from the run loop alone.
constexpr auto kBound = 60s;

class PlayerCompletionsTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        NativeContext::setBuiltinScriptSource(&BuiltinScripts::compiled());
        ASSERT_TRUE(server.isListening());
    }
    void TearDown() override
    {
        PlayerTest::TearDown();
        NativeContext::setBuiltinScriptSource(nullptr);
    }

    // Serves the page and starts a player on it with its ticker running; no
    // frame has run yet.
    OstrelNativePlayer_ios& startGame(const std::string& body)
    {
        server.serve("/game/index.html", 200, "<!DOCTYPE html><html><body><script>" + body + "</script></body></html>",
            {}, "text/html");
        setOption("Entry", server.url("/game/index.html"));
        OstrelNativePlayer_ios& player = startPlayer();
        player.startMainLoop();
        return player;
    }

    std::string eval(const std::string& source)
    {
        NativeContext* context = OstrelNativePlayer_ios::getInstance()->getContext();
        ScriptValue result = context->scriptEngine()->evaluate(source, "test.js");
        if (result.tag() != ScriptValueType::Raw)
            return "<failed>";
        return scriptValueToUtf8(context->scriptEngine()->globalContext(), result.raw());
    }

    // Runs the main run loop, and no frame, until the script expression is
    // true.
    bool runLoopUntil(const std::string& expression)
    {
        return foundation::RunLoop::main().runUntil([&] { return eval(expression) == "true"; }, kBound);
    }

    uint32_t frameNumber() { return OstrelNativePlayer_ios::getInstance()->getContext()->frameNumber(); }

    test::TestHttpServer server;
};

// Queues completions that call `append` with their names, from a thread of
// their own, as a transfer or a worker would.
void postFromAnotherThread(const std::function<void(const std::string&)>& append, const std::vector<std::string>& names)
{
    std::thread poster([&] {
        for (const std::string& name : names)
            AsyncTaskSystem::postCompletion([append, name] { append(name); });
    });
    poster.join();
}

// A page script that gets `steps` URLs one after the other, each when the
// last has loaded, and records each in `steps`. `url` is an expression of the
// step number i.
std::string chainScript(const std::string& url, int steps)
{
    return "var steps = [];\n"
           "function get(i) {\n"
           "  var xhr = new XMLHttpRequest();\n"
           "  xhr.open('GET', " + url + ", true);\n"
           "  xhr.onload = function () {\n"
           "    steps.push(i + ':' + xhr.status + ':' + xhr.responseText);\n"
           "    if (i + 1 < " + std::to_string(steps) + ") get(i + 1);\n"
           "  };\n"
           "  xhr.onerror = function () { steps.push(i + ':error'); };\n"
           "  xhr.send();\n"
           "}\n"
           "get(0);\n";
}

TEST_F(PlayerCompletionsTest, CompletionsRunBetweenFramesInOrderAndTheTickKeepsItsOwnDrain)
{
    OstrelNativePlayer_ios& player = startGame("var log = [];");
    // The entry page itself arrives through completions.
    ASSERT_TRUE(runLoopUntil("typeof log === 'object'"));
    EXPECT_EQ(frameNumber(), 0u);
    auto append = [this](const std::string& name) { eval("log.push('" + name + "')"); };

    // Queued before a frame and not yet drained: the frame runs it before the
    // game's frame callbacks.
    eval("requestAnimationFrame(function () { log.push('frame'); })");
    postFromAnotherThread(append, { "a" });
    links.refresh();
    EXPECT_EQ(eval("log.join()"), "a,frame");

    // Between frames, the run loop runs them in the order they were queued.
    postFromAnotherThread(append, { "b", "c", "d" });
    ASSERT_TRUE(runLoopUntil("log.length === 5"));
    EXPECT_EQ(eval("log.join()"), "a,frame,b,c,d");
    EXPECT_EQ(frameNumber(), 1u);

    // While no frame may run, none runs between frames either; afterwards
    // what waited runs first.
    struct Hold {
        const char* name;
        std::function<void()> begin;
        std::function<void()> end;
    };
    auto& center = foundation::NotificationCenter::defaultCenter();
    const Hold holds[] = {
        { "paused", [&] { player.pause(); }, [&] { player.resume(); } },
        { "inactive", [&] { center.post(OstrelRenderTicker::kWillResignActiveNotification); },
            [&] { center.post(OstrelRenderTicker::kDidBecomeActiveNotification); } },
    };
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        eval("log = []");
        hold.begin();
        postFromAnotherThread(append, { "held" });
        drainMainRunLoop();
        EXPECT_EQ(eval("log.join()"), "");
        hold.end();
        postFromAnotherThread(append, { "next" });
        ASSERT_TRUE(runLoopUntil("log.length === 2"));
        EXPECT_EQ(eval("log.join()"), "held,next");
    }
    EXPECT_EQ(frameNumber(), 1u);
}

// A chain of requests, each sent when the last has loaded: every step (the
// headers, the body, the read of the cached copy) is a completion, and none
// waits for a frame.
TEST_F(PlayerCompletionsTest, AChainOfRequestsRunsWithoutFrames)
{
    constexpr int kSteps = 10;
    server.get("/game/small.txt", [](const httplib::Request& request, httplib::Response& response) {
        response.set_header("Cache-Control", request.has_param("u") ? "no-store" : "max-age=3600");
        response.set_content("small", "text/plain");
    });
    struct Row {
        const char* mode;
        const char* url; // of step i
        int served;      // requests the server sees
    };
    const Row rows[] = {
        { "cached", "'small.txt'", 1 },
        { "uncached", "'small.txt?u=' + i", kSteps },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const int servedBefore = server.requestCount("/game/small.txt");
        startGame(chainScript(row.url, kSteps));
        ASSERT_TRUE(runLoopUntil("typeof steps === 'object' && steps.length === " + std::to_string(kSteps)))
            << eval("String(typeof steps === 'object' && steps.join())");
        EXPECT_EQ(frameNumber(), 0u);
        EXPECT_EQ(eval("steps[0] + ' ' + steps[" + std::to_string(kSteps - 1) + "]"),
            "0:200:small " + std::to_string(kSteps - 1) + ":200:small");
        EXPECT_EQ(server.requestCount("/game/small.txt") - servedBefore, row.served);
        destroyPlayer();
        drainMainRunLoop();
    }
}

// A picture that arrives between frames is decoded and handed to GL there,
// and the game can draw it and read it back at once.
TEST_F(PlayerCompletionsTest, APictureLoadedBetweenFramesCanBeDrawnThere)
{
    gl::RgbaImage red { 2, 2, {} };
    for (int i = 0; i < 4; ++i)
        red.pixels.insert(red.pixels.end(), { 255, 0, 0, 255 });
    const std::string file = (home.path() / "red.png").string();
    ASSERT_TRUE(gl::writePngFile(file, red));
    std::ifstream in(file, std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    server.serve("/game/red.png", 200, png, {}, "image/png");

    startGame("var canvas = document.createElement('canvas'); canvas.width = 4; canvas.height = 4;"
              "var g = canvas.getContext('2d'); var drawn = '';"
              "var img = new Image();"
              "img.onload = function () {"
              "  g.drawImage(img, 0, 0);"
              "  drawn = Array.prototype.join.call(g.getImageData(1, 1, 1, 1).data, ',');"
              "};"
              "img.onerror = function () { drawn = 'error'; };"
              "img.src = 'red.png';");
    ASSERT_TRUE(runLoopUntil("typeof drawn === 'string' && drawn !== ''"));
    EXPECT_EQ(eval("drawn"), "255,0,0,255");
    EXPECT_EQ(frameNumber(), 0u);
}

#endif // OSTREL_HAS_TEST_HTTP_SERVER

} // namespace
} // namespace ostrel::testing
