// Sprite throughput of the 2D canvas in the running engine: frames of 500,
// 2,000 and 8,000 drawImage calls of one 32x32 image on an 800x600 canvas,
// each frame finished by a one-pixel getImageData. The frames are drawn by
// the script of bench/pages/sprites.html, evaluated in the engine's runtime
// with the built-in browser scripts; one benchmark iteration is one frame as
// the player runs it (begin frame, tick with the page's animation frame and
// the render pass, swap). "items_per_second" is sprites a second.
//
// Usage, from the build folder:
//   ./bench_canvas_sprites [--benchmark_min_time=3] [--benchmark_repetitions=3]
//
// The same page in a browser, for comparison (frames uncapped, as here;
// "#counts;seconds" picks what it measures, and it prints one line a count):
//   chromium --headless --no-sandbox --enable-logging=stderr --disable-frame-rate-limit --disable-gpu-vsync
//       --user-data-dir=$(mktemp -d) "file://$SOURCE/bench/pages/sprites.html#500,2000,8000;5" 2>&1 | grep 'sprites '
// (one command line).
// Machines are shared: compare the two in interleaved runs and note the load.

#include "BenchScript.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/render/gl/GLContext.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/iOSNativeContext.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptObject.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace ostrel;

constexpr const char* kPagePath = OSTREL_SOURCE_DIR "/bench/pages/sprites.html";

// Serves the page's bytes to every request on a loopback port, from a
// thread of its own, until destroyed: the runtime loads its entry page over
// HTTP, as the player does.
class PageServer {
public:
    explicit PageServer(const char* path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const std::string body = bytes.str();
        if (body.empty())
            return;
        m_response = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size())
            + "\r\nConnection: close\r\n\r\n" + body;
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_socket, 8) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~PageServer()
    {
        if (m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }

    // 0 when the page could not be read or the port not opened.
    int port() const { return m_port; }

private:
    void serve()
    {
        for (;;) {
            const int client = ::accept(m_socket, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            size_t sent = 0;
            while (sent < m_response.size()) {
                const ssize_t put = ::send(client, m_response.data() + sent, m_response.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                    break;
                sent += static_cast<size_t>(put);
            }
            ::close(client);
        }
    }

    std::string m_response;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A started runtime with the built-in browser scripts, the page loaded as
// the game's entry page and its sprite image loaded.
class SpriteRuntime {
public:
    SpriteRuntime()
    {
        setLogLevel(kLogWarning);
        // No sound device is needed.
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        m_home = std::filesystem::temp_directory_path() / ("ostrel-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_home / "work");
        foundation::setHomeDirectory(m_home.string());
        FileUtils::shared().setWorkDirectory((m_home / "work").string());
        NativeContext::setBuiltinScriptSource(&m_scripts);
        m_context = std::make_unique<iOSNativeContext>();
        if (!m_context->screenContext() || !m_context->start()) {
            m_error = "the runtime did not start (no GL?)";
            return;
        }
        // The player's way in: the runtime downloads the page and runs its
        // script; "#manual" keeps the page from measuring by itself.
        if (m_server.port() == 0) {
            m_error = "cannot serve ";
            m_error += kPagePath;
            return;
        }
        setOption("Entry", "http://127.0.0.1:" + std::to_string(m_server.port()) + "/sprites.html#manual");
        m_context->launchGame();
        if (!waitFor("typeof spriteBench === 'object'")) {
            m_error = "the page did not load from ";
            m_error += kPagePath;
            return;
        }
        eval("spriteBench.setup();");
        if (!waitFor("spriteBench.ready"))
            m_error = "the sprite image did not load";
    }

    ~SpriteRuntime()
    {
        m_context.reset();
        NativeContext::setBuiltinScriptSource(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    const std::string& error() const { return m_error; }

    std::string eval(const std::string& source) { return bench::evalScript(*m_context, source); }

    // Runs frames and the main queue until the script condition holds; false
    // after ten seconds without it.
    bool waitFor(const std::string& condition)
    {
        return bench::waitForScript(*m_context, condition, [this] { frame(); });
    }

    // One frame the way the player's ticker runs it.
    void frame()
    {
        GLContext* screen = m_context->screenContext();
        screen->makeCurrent();
        m_context->beginFrame();
        if (m_context->tick(1.0f / 60)) {
            screen->swapBuffers();
            ScriptObject::advanceFrame();
        }
    }

private:
    PageServer m_server { kPagePath };
    std::filesystem::path m_home;
    BuiltinScripts m_scripts;
    std::unique_ptr<iOSNativeContext> m_context;
    std::string m_error;
};

// Made at the first benchmark and destroyed by main before the program
// exits: torn down among the static objects at exit, after GL and the script
// engine have begun their own teardown, it corrupted the heap.
std::unique_ptr<SpriteRuntime>& runtimeInstance()
{
    static std::unique_ptr<SpriteRuntime> instance;
    return instance;
}

SpriteRuntime& runtime()
{
    std::unique_ptr<SpriteRuntime>& instance = runtimeInstance();
    if (!instance)
        instance = std::make_unique<SpriteRuntime>();
    return *instance;
}

void BM_CanvasSprites(benchmark::State& state)
{
    SpriteRuntime& page = runtime();
    if (!page.error().empty()) {
        state.SkipWithError(page.error().c_str());
        return;
    }
    const int64_t count = state.range(0);
    page.eval("spriteBench.frames = 0; spriteBench.loop(" + std::to_string(count) + ");");
    // A few frames first, so the run starts with warm caches.
    for (int i = 0; i < 5; ++i)
        page.frame();
    page.eval("spriteBench.frames = 0;");
    for (auto _ : state)
        page.frame();
    page.eval("spriteBench.stop();");
    page.frame();
    const long drawn = std::strtol(page.eval("String(spriteBench.frames)").c_str(), nullptr, 10);
    // Every timed frame must have drawn the page's frame, or the figure
    // means nothing.
    if (drawn < static_cast<long>(state.iterations()))
        state.SkipWithError("the page drew fewer frames than were run");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Rates go by wall time; the CPU column is the whole process's, the GL
// driver's rasteriser threads included, which shows the cost of a frame also
// when a busy machine stretches its wall time.
BENCHMARK(BM_CanvasSprites)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    runtimeInstance().reset();
    return 0;
}
