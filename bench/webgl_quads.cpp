// WebGL quad throughput in the running engine: frames of 1,000 and 10,000
// textured 32x32 quads on an 800x600 WebGL canvas, drawn with one
// drawArrays each (a uniform2f places each quad) or with one drawElements
// for all (their corners written to one buffer first), each frame finished
// by a one-pixel readPixels. The frames are drawn by the script of
// bench/pages/quads.html in the engine's runtime with the built-in browser
// scripts and an 800x600 screen, so the page's first canvas is the screen's
// as in the player; one benchmark iteration is one frame as the player runs
// it.
// "items_per_second" is quads a second; "main_thread_ms" the CPU time a
// frame of the player's main thread.
//
// Usage, from the build folder:
//   ./bench_webgl_quads [--benchmark_min_time=3] [--benchmark_repetitions=3]
//
// The same page in a browser, for comparison ("#cases;seconds" picks what it
// measures, and it prints one line a case):
//   chromium --headless --no-sandbox --enable-logging=stderr --disable-frame-rate-limit --disable-gpu-vsync
//       --use-angle=swiftshader --user-data-dir=$(mktemp -d)
//       "file://$SOURCE/bench/pages/quads.html#arrays1000,elements1000;5" 2>&1 | grep 'quads '
// (one command line). bench/draw_pairs.sh runs both in interleaved rounds.

#include "BenchMain.h"
#include "BenchPageRuntime.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr const char* kQuadsPage = OSTREL_SOURCE_DIR "/bench/pages/quads.html";

bench::PageRuntime& quadRuntime()
{
    return bench::programPageRuntime(kQuadsPage, "quads.html", "quadBench", 800, 600);
}

void runQuads(benchmark::State& state, const char* style)
{
    bench::PageRuntime& page = quadRuntime();
    if (!page.error().empty()) {
        state.SkipWithError(page.error().c_str());
        return;
    }
    const int64_t count = state.range(0);
    page.eval(std::string("quadBench.frames = 0; quadBench.loop('") + style + "', " + std::to_string(count) + ");");
    for (int i = 0; i < 5; ++i)
        page.frame();
    // The last frame must have drawn: the read pixel is a quad's or the
    // clear colour's, never left untouched by GL.
    if (page.eval("String(quadBench.pixel[3])") != "255") {
        state.SkipWithError("the WebGL canvas did not draw");
        page.eval("quadBench.stop();");
        return;
    }
    page.eval("quadBench.frames = 0;");
    const double cpuBefore = bench::threadCpuSeconds();
    for (auto _ : state)
        page.frame();
    const double mainThread = bench::threadCpuSeconds() - cpuBefore;
    page.eval("quadBench.stop();");
    page.frame();
    const long drawn = std::strtol(page.eval("String(quadBench.frames)").c_str(), nullptr, 10);
    if (drawn < static_cast<long>(state.iterations()))
        state.SkipWithError("the page drew fewer frames than were run");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["main_thread_ms"] = mainThread * 1000 / static_cast<double>(state.iterations());
}

void BM_QuadsDrawArrays(benchmark::State& state)
{
    runQuads(state, "arrays");
}

void BM_QuadsDrawElements(benchmark::State& state)
{
    runQuads(state, "elements");
}

BENCHMARK(BM_QuadsDrawArrays)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QuadsDrawElements)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return bench::runBenchmarks(argc, argv, [] { bench::releaseProgramPageRuntime(); });
}
