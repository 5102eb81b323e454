// Direct against batched drawing calls in the engine's runtime, in-process:
// the built-in browser scripts with the start option "nativeGLBatch" off
// (every call is a native call) and on (calls are written to the batch
// stream and run in one native call a flush).
//
//   Canvas2D/{direct,batched}/N  N times save, translate, fillRect, restore in
//                                one colour, then the frame's flush and a
//                                one-pixel read that renders the frame.
//   WebGL/{direct,batched}/N     N times uniform4f and drawArrays of a small
//                                triangle on a 64 x 64 WebGL canvas of its own,
//                                then the flush and a one-pixel read.
//   Reader/N                     the stream reader alone on a prepared stream
//                                of N groups of the Canvas2D calls, then the
//                                same one-pixel read.
//
// "per_call" is the time of one drawing call (four a group in Canvas2D and
// Reader, two in WebGL), wall time.
//
// Usage, from the build folder:
//   ./bench_glbatch [--benchmark_repetitions=5 --benchmark_report_aggregates_only=true]

#include "BenchMain.h"
#include "BenchScript.h"
#include "engine/base/Log.h"
#include "engine/base/RuntimeOptions.h"
#include "engine/files/FileUtils.h"
#include "engine/render/canvas/CanvasRenderingContext2D.h"
#include "engine/render/gl/GLContext.h"
#include "engine/render/webgl/GLBatch.h"
#include "engine/runtime/BuiltinScripts.h"
#include "engine/runtime/NativeContext.h"
#include "engine/runtime/iOSNativeContext.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptValueConvert.h"
#include "os/foundation/RunLoop.h"
#include "os/foundation/Sandbox.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace ostrel;

// The drawing of both modes: a 2D canvas and a 64 x 64 WebGL canvas with a
// one-colour triangle program (the screen canvas has a 2D context, so the
// WebGL canvas gets a GL context of its own).
constexpr const char* kSetup = R"JS(
ostrel_native.getContext(ostrel_native.createCanvas(true), 0);
var c2 = document.createElement('canvas'); c2.width = 256; c2.height = 256;
var x = c2.getContext('2d');
x.fillStyle = '#f80';
function drawCanvas(n) {
    for (var i = 0; i < n; ++i) {
        x.save(); x.translate(i % 240, 7); x.fillRect(0, 0, 8, 8); x.restore();
    }
    ostrel_native.onTick(0);
    x.getImageData(0, 0, 1, 1);
}
var cw = document.createElement('canvas'); cw.width = 64; cw.height = 64;
var gl = cw.getContext('webgl');
function shader(type, source) { var s = gl.createShader(type); gl.shaderSource(s, source); gl.compileShader(s); return s; }
var program = gl.createProgram();
gl.attachShader(program, shader(gl.VERTEX_SHADER, 'attribute vec2 p; void main() { gl_Position = vec4(p, 0.0, 1.0); }'));
gl.attachShader(program, shader(gl.FRAGMENT_SHADER, 'precision mediump float; uniform vec4 colour; void main() { gl_FragColor = colour; }'));
gl.bindAttribLocation(program, 0, 'p');
gl.linkProgram(program);
gl.useProgram(program);
var colour = gl.getUniformLocation(program, 'colour');
var buffer = gl.createBuffer();
gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-0.1, -0.1, 0.1, -0.1, 0, 0.1]), gl.STATIC_DRAW);
gl.enableVertexAttribArray(0);
gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
var pixel = new Uint8Array(4);
function drawWebGL(n) {
    for (var i = 0; i < n; ++i) {
        gl.uniform4f(colour, (i & 255) / 255, 0.5, 0.25, 1);
        gl.drawArrays(gl.TRIANGLES, 0, 3);
    }
    ostrel_native.onTick(0);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
}
String(gl.getProgramParameter(program, gl.LINK_STATUS));
)JS";

// A started runtime with the built-in browser scripts and the setup above,
// with the batch stream on or off.
class BatchRuntime {
public:
    explicit BatchRuntime(bool batched)
        : m_batched(batched)
    {
        setLogLevel(kLogWarning);
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        m_home = std::filesystem::temp_directory_path() / ("ostrel-bench-glbatch-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_home / "work");
        foundation::setHomeDirectory(m_home.string());
        FileUtils::shared().setWorkDirectory((m_home / "work").string());
        setOption("nativeGLBatch", batched ? "YES" : "NO");
        NativeContext::setBuiltinScriptSource(&m_scripts);
        m_context = std::make_unique<iOSNativeContext>();
        if (!m_context->screenContext() || !m_context->start()) {
            m_error = "the runtime did not start (no GL?)";
            return;
        }
        m_context->screenContext()->makeCurrent();
        m_context->launchGame();
        if (eval("String(ostrel_native.nativeGLBatch)") != (batched ? "true" : "false"))
            m_error = "the batch stream option did not reach the scripts";
        else if (eval(kSetup) != "1")
            m_error = "the WebGL program did not link";
    }

    ~BatchRuntime()
    {
        m_context.reset();
        NativeContext::setBuiltinScriptSource(nullptr);
        clearOptions();
        std::error_code ignored;
        std::filesystem::remove_all(m_home, ignored);
    }

    bool batched() const { return m_batched; }
    const std::string& error() const { return m_error; }

    std::string eval(const std::string& source) { return bench::evalScript(*m_context, source); }

    template <class T>
    T* nativeOf(const ScriptClass& scriptClass, const char* expression)
    {
        ScriptValue value = m_context->scriptEngine()->evaluate(expression, "bench.js");
        return scriptClass.nativeAs<T>(m_context->scriptEngine()->globalContext(), value.raw());
    }

private:
    bool m_batched = false;
    std::filesystem::path m_home;
    BuiltinScripts m_scripts;
    std::unique_ptr<iOSNativeContext> m_context;
    std::string m_error;
};

// One runtime at a time: a benchmark of the other mode replaces it. main
// lets the last one go (with its folder) before it returns: a runtime torn
// down after main has returned meets engine globals that are already gone.
BatchRuntime*& runtimeSlot()
{
    static BatchRuntime* instance = nullptr;
    return instance;
}

BatchRuntime& runtime(bool batched)
{
    BatchRuntime*& instance = runtimeSlot();
    if (!instance || instance->batched() != batched) {
        delete instance;
        instance = new BatchRuntime(batched);
    }
    return *instance;
}

void reportPerCall(benchmark::State& state, int64_t callsPerIteration)
{
    state.SetItemsProcessed(state.iterations() * callsPerIteration);
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(callsPerIteration),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runScript(benchmark::State& state, bool batched, const char* function, int64_t callsPerGroup)
{
    BatchRuntime& page = runtime(batched);
    if (!page.error().empty()) {
        state.SkipWithError(page.error().c_str());
        return;
    }
    const std::string call = std::string(function) + "(" + std::to_string(state.range(0)) + ")";
    page.eval(call);
    for (auto _ : state)
        page.eval(call);
    reportPerCall(state, state.range(0) * callsPerGroup);
}

void BM_Canvas2D_direct(benchmark::State& state) { runScript(state, false, "drawCanvas", 4); }
void BM_Canvas2D_batched(benchmark::State& state) { runScript(state, true, "drawCanvas", 4); }
void BM_WebGL_direct(benchmark::State& state) { runScript(state, false, "drawWebGL", 2); }
void BM_WebGL_batched(benchmark::State& state) { runScript(state, true, "drawWebGL", 2); }

// Writes a little-endian word or float.
void put(std::vector<uint8_t>& bytes, uint32_t word)
{
    const size_t at = bytes.size();
    bytes.resize(at + 4);
    std::memcpy(bytes.data() + at, &word, 4);
}

void putFloat(std::vector<uint8_t>& bytes, float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    put(bytes, word);
}

void BM_Reader(benchmark::State& state)
{
    BatchRuntime& page = runtime(true);
    if (!page.error().empty()) {
        state.SkipWithError(page.error().c_str());
        return;
    }
    // A 2D context of its own, which the writer does not know.
    auto* context = page.nativeOf<CanvasRenderingContext2D>(kCanvasRenderingContext2DClass,
        "var reader2d = reader2d || ostrel_native.getContext(ostrel_native.createCanvas(false), 0); reader2d");
    auto batch = ObjectRef<GLBatch>::adopt(new GLBatch());
    const int32_t target = context ? batch->getContextBatchId(*context) : -1;
    if (target <= 0) {
        state.SkipWithError("no target for the 2D context");
        return;
    }
    std::vector<uint8_t> stream;
    put(stream, GLBatch::kSelectTarget);
    put(stream, static_cast<uint32_t>(target));
    put(stream, 3029);
    put(stream, 0xFF8800FF);
    for (int64_t i = 0; i < state.range(0); ++i) {
        put(stream, 3006);
        put(stream, 3003), putFloat(stream, static_cast<float>(i % 240)), putFloat(stream, 7);
        put(stream, 3036), putFloat(stream, 0), putFloat(stream, 0), putFloat(stream, 8), putFloat(stream, 8);
        put(stream, 3007);
    }
    const int64_t words = static_cast<int64_t>(stream.size() / 4);
    uint8_t pixel[4];
    for (auto _ : state) {
        batch->flushCmd(stream.data(), stream.size(), words);
        context->readPixels(0, 0, 1, 1, pixel, sizeof pixel);
    }
    // The target holds a reference on the batch: the context lets it go.
    context->setBatchTarget(batch.get(), nullptr);
    reportPerCall(state, state.range(0) * 4);
}

BENCHMARK(BM_Canvas2D_direct)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WebGL_direct)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Canvas2D_batched)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WebGL_batched)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_Reader)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, [] {
        delete runtimeSlot();
        runtimeSlot() = nullptr;
    });
}
