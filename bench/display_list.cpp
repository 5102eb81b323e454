// Frame time of the native display list against the 2D canvas for N moving
// 32 × 32 sprites (N = 1,000 and 10,000) on an 800 × 600 screen, in the
// running engine with the built-in browser scripts and native rendering on.
// One benchmark iteration is one frame:
//   - display list: the script moves every sprite through the
//     NativeDisplayObject writer, the batch goes to nrUpdate, nrRender draws
//     the list and a one-pixel nrGetPixels waits for GL to finish;
//     "shared" sprites all show one bitmap data (their draws merge),
//     "distinct" ones each have their own (they share a texture atlas page,
//     so their draws merge too; "distinct_own_textures" turns the atlas off:
//     one draw per sprite, as before it);
//   - canvas: the same sprites drawn with drawImage on a 2D canvas, finished
//     by a one-pixel getImageData; "distinct" images share the canvas's
//     image atlas pages, "distinct_own_textures" turns that atlas off.
// "items_per_second" is sprites a second.
//
// Usage, from the build folder:
//   ./bench_display_list [--benchmark_min_time=3] [--benchmark_repetitions=3]
// Machines are shared: note the load (uptime) with the figures.

#include "BenchMain.h"
#include "BenchFrameSink.h"
#include "BenchScript.h"
#include "engine/base/AsyncTaskSystem.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/base/StageMetrics.h"
#include "engine/files/FileUtils.h"
#include "engine/render/canvas/CanvasImageAtlas.h"
#include "engine/render/displaylist/OpenGLRenderer.h"
#include "engine/render/gl/ScreenGLContext.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/iOSNativeContext.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"
#include "os/gl/Drawable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using namespace ostrel;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// A 32 × 32 sprite: an opaque orange square with a darker frame.
constexpr const char* kSceneScript = R"JS(
var N = ostrel_native;
var bench = (function () {
    var sprite = document.createElement('canvas');
    sprite.width = 32; sprite.height = 32;
    var sctx = sprite.getContext('2d');
    sctx.fillStyle = '#a04000'; sctx.fillRect(0, 0, 32, 32);
    sctx.fillStyle = '#ff8020'; sctx.fillRect(3, 3, 26, 26);
    var image = new Image();
    var state = { ready: false, frame: 0, nodes: [], datas: [], canvas: null, ctx: null };
    image.onload = function () { state.ready = true; };
    image.src = sprite.toDataURL();
    var pixel = new Uint8Array(4);
    function place(i) {
        return [(i * 37 + state.frame * 3) % (800 - 32), (i * 91 + state.frame * 5) % (600 - 32)];
    }
    var D = null, stage = null;
    state.setupList = function (count, shared) {
        N.initNativeRender();
        N.nrResize(800, 600);
        D = N.NativeDisplayObject;
        if (!stage) stage = new D(13);
        var one = null;
        for (var i = 0; i < count; ++i) {
            var data = shared && one ? one : new N.NativeBitmapData();
            if (data !== one) { D.setSourceToNativeBitmapData(data, image); state.datas.push(data); }
            if (shared) one = data;
            var node = new D(1);
            node.setTexture(data);
            D.setValuesToNativeBitmapData(node, [0, 0, 32, 32, 0, 0, 32, 32, 32, 32, 0]);
            node.setWidth(32); node.setHeight(32);
            stage.addChildAt(node, i);
            state.nodes.push(node);
        }
        N.updateNativeRender();
    };
    state.clearList = function () {
        for (var i = 0; i < state.nodes.length; ++i) stage.removeChild(state.nodes[i]);
        state.nodes = []; state.datas = [];
        // The next case starts without this one's bitmap data: collected,
        // then deleted by a frame's flush.
        N.gc();
        N.updateNativeRender();
        N.nrRender();
    };
    state.listFrame = function () {
        for (var i = 0; i < state.nodes.length; ++i) {
            var at = place(i);
            state.nodes[i].setX(at[0]); state.nodes[i].setY(at[1]);
        }
        N.updateNativeRender();
        N.nrRender();
        N.nrGetPixels(0, 0, 1, 1, pixel);
        state.frame++;
    };
    // Images of their own for the 2D canvas: the sprite with one corner
    // pixel that differs, so no two share their bytes, as Chromium's page
    // makes them.
    state.images = [];
    state.imagesLoaded = 0;
    state.makeImages = function (count) {
        for (var i = state.images.length; i < count; ++i) {
            sctx.fillStyle = '#a04000'; sctx.fillRect(0, 0, 32, 32);
            sctx.fillStyle = '#ff8020'; sctx.fillRect(3, 3, 26, 26);
            sctx.fillStyle = 'rgb(' + (i & 255) + ',' + ((i >> 8) & 255) + ',0)';
            sctx.fillRect(0, 0, 1, 1);
            var one = new Image();
            one.onload = function () { state.imagesLoaded++; };
            one.src = sprite.toDataURL();
            state.images.push(one);
        }
    };
    state.canvasFrame = function (count, distinct) {
        if (!state.canvas) {
            state.canvas = document.createElement('canvas');
            state.canvas.width = 800; state.canvas.height = 600;
            state.ctx = state.canvas.getContext('2d');
        }
        var ctx = state.ctx;
        ctx.clearRect(0, 0, 800, 600);
        for (var i = 0; i < count; ++i) {
            var at = place(i);
            ctx.drawImage(distinct ? state.images[i] : image, at[0], at[1]);
        }
        ctx.getImageData(0, 0, 1, 1);
        state.frame++;
    };
    return state;
})();
void 0;
)JS";

// A started runtime with native rendering on, the built-in browser scripts
// idle in an empty page, and an 800 × 600 screen to draw on.
class SceneRuntime {
public:
    SceneRuntime()
    {
        setLogLevel(kLogError);
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        m_home = std::filesystem::temp_directory_path() / ("ostrel-bench-dl-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_home / "work");
        foundation::setHomeDirectory(m_home.string());
        FileUtils::shared().setWorkDirectory((m_home / "work").string());
        NativeContext::setBuiltinScriptSource(&m_scripts);
        setOption("nativeRender", "YES");
        m_context = std::make_unique<iOSNativeContext>();
        if (!m_context->screenContext() || !m_context->start()) {
            m_error = "the runtime did not start (no GL?)";
            return;
        }
        auto* screen = dynamic_cast<ScreenGLContext*>(m_context->screenContext());
        if (!screen || !screen->setDrawable(gl::Drawable { kWidth, kHeight, &m_sink })) {
            m_error = "no screen to draw on";
            return;
        }
        // The view's size, as the player gives it after the start.
        setViewSize(kWidth, kHeight, 1);
        screen->makeCurrent();
        m_context->launchGame();
        if (eval(kSceneScript) != "undefined" || !waitFor("bench.ready"))
            m_error = "the sprite did not load";
    }

    ~SceneRuntime()
    {
        m_context.reset();
        NativeContext::setBuiltinScriptSource(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    const std::string& error() const { return m_error; }

    std::string eval(const std::string& source) { return bench::evalScript(*m_context, source); }

    // Runs the main queue and the task completions until the condition
    // holds; false after ten seconds.
    bool waitFor(const std::string& condition)
    {
        return bench::waitForScript(*m_context, condition, [this] { m_context->taskSystem()->runCompletions(); });
    }

private:
    std::filesystem::path m_home;
    BuiltinScripts m_scripts;
    bench::HeadlessFrameSink m_sink;
    std::unique_ptr<iOSNativeContext> m_context;
    std::string m_error;
};

// Made at the first benchmark and destroyed by main before the program
// exits: torn down among the static objects at exit, after GL and the script
// engine have begun their own teardown, it crashed the program.
std::unique_ptr<SceneRuntime>& sceneInstance()
{
    static std::unique_ptr<SceneRuntime> instance;
    return instance;
}

SceneRuntime& runtime()
{
    std::unique_ptr<SceneRuntime>& instance = sceneInstance();
    if (!instance)
        instance = std::make_unique<SceneRuntime>();
    return *instance;
}

void runListFrames(benchmark::State& state, bool shared, bool atlas = true)
{
    SceneRuntime& scene = runtime();
    if (!scene.error().empty()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    const int64_t count = state.range(0);
    scene.eval("bench.setupList(" + std::to_string(count) + ", " + (shared ? "true" : "false") + ");");
    if (OpenGLRenderer* renderer = OpenGLRenderer::current())
        renderer->setTextureAtlasAllowed(atlas);
    // The first frames make the textures.
    for (int i = 0; i < 3; ++i)
        scene.eval("bench.listFrame()");
    for (auto _ : state)
        scene.eval("bench.listFrame()");
    scene.eval("bench.clearList()");
    if (OpenGLRenderer* renderer = OpenGLRenderer::current())
        renderer->setTextureAtlasAllowed(true);
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_DisplayListShared(benchmark::State& state)
{
    runListFrames(state, true);
}

void BM_DisplayListDistinct(benchmark::State& state)
{
    runListFrames(state, false);
}

void BM_DisplayListDistinctOwnTextures(benchmark::State& state)
{
    runListFrames(state, false, false);
}

void runCanvasFrames(benchmark::State& state, bool distinct, bool atlas = true)
{
    SceneRuntime& scene = runtime();
    if (!scene.error().empty()) {
        state.SkipWithError(scene.error().c_str());
        return;
    }
    const std::string count = std::to_string(state.range(0));
    if (distinct) {
        scene.eval("bench.makeImages(" + count + ")");
        if (!scene.waitFor("bench.imagesLoaded >= " + count)) {
            state.SkipWithError("the images did not load");
            return;
        }
    }
    const std::string frame = "bench.canvasFrame(" + count + (distinct ? ", true)" : ", false)");
    CanvasImageAtlas::setAllowed(atlas);
    for (int i = 0; i < 3; ++i)
        scene.eval(frame);
    for (auto _ : state)
        scene.eval(frame);
    CanvasImageAtlas::setAllowed(true);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Canvas(benchmark::State& state)
{
    runCanvasFrames(state, false);
}

void BM_CanvasDistinct(benchmark::State& state)
{
    runCanvasFrames(state, true);
}

void BM_CanvasDistinctOwnTextures(benchmark::State& state)
{
    runCanvasFrames(state, true, false);
}

BENCHMARK(BM_DisplayListShared)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayListDistinct)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DisplayListDistinctOwnTextures)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Canvas)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasDistinct)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasDistinctOwnTextures)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, [] { sceneInstance().reset(); });
}
